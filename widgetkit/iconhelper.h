#pragma once

#include <QChar>
#include <QFont>
#include <QObject>

class QAbstractButton;
class QLabel;

// Puts a glyph of the icon font carried in the resources
// (":/res/fontawesome-webfont.ttf") onto a label or a button.
class IconHelper : public QObject {
public:
    explicit IconHelper(QObject *parent = nullptr);

    void setIcon(QLabel *label, QChar glyph, int pointSize);
    void setIcon(QAbstractButton *button, QChar glyph, int pointSize);

    QFont iconFont() const { return m_iconFont; }

private:
    QFont m_iconFont;
};
