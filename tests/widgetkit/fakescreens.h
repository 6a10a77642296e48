#pragma once

#include "widgetkit/screenprovider.h"

#include <QList>
#include <QRect>

// Stands in for the machine's screens while it lives: the kit measures these
// geometries (primary first) and places every widget on screen `widgetScreen`.
class FakeScreens : public ScreenProvider {
public:
    explicit FakeScreens(QList<QRect> screens, int widgetScreen = 0)
        : m_screens(std::move(screens)), m_widgetScreen(widgetScreen)
    {
        ScreenProvider::install(this);
    }
    explicit FakeScreens(const QSize &primary) : FakeScreens(QList<QRect>{QRect(QPoint(0, 0), primary)}) {}
    ~FakeScreens() override { ScreenProvider::install(nullptr); }
    FakeScreens(const FakeScreens &) = delete;
    FakeScreens &operator=(const FakeScreens &) = delete;

    QList<QRect> screenGeometries() const override { return m_screens; }
    int screenNumber(const QWidget *) const override { return m_widgetScreen; }

private:
    QList<QRect> m_screens;
    int m_widgetScreen;
};
