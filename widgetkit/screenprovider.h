#pragma once

#include <QList>
#include <QRect>

class QWidget;

// Where the kit learns the size of the screens. Every pixel size of the kit
// follows the primary screen: lengths are scaled by its width over a
// 1920-pixel reference (1080 pixels when the screen is narrower than it is
// tall). The sizes are read at the moment of use, never cached, so a widget
// built after a screen change gets the new factor.
//
// The default provider asks Qt (GUI thread only). Tests install a provider of
// their own to measure the kit on screens the test machine does not have.
class ScreenProvider {
public:
    virtual ~ScreenProvider();

    // Geometries of all screens, the primary screen first. Empty when there
    // is no screen at all.
    virtual QList<QRect> screenGeometries() const;
    // Number of the screen a widget is on (index into screenGeometries()),
    // -1 when it is on none.
    virtual int screenNumber(const QWidget *widget) const;

    // The provider in use. install() replaces it (not owned); nullptr goes
    // back to Qt's screens.
    static const ScreenProvider &current();
    static void install(const ScreenProvider *provider);

    // Geometry of the primary screen, and of screen n (the primary one when
    // n names no screen).
    static QRect primaryGeometry();
    static QRect geometry(int screen);

    // 1080 on a portrait primary screen (narrower than tall), else 1920.
    static float referenceWidth();
    // The vertical reference: 1920 on a portrait primary screen, else 1080.
    static float referenceHeight();
    // Primary screen width / referenceWidth().
    static float screenFactor();
};
