/*
 * Derives a dialog's size and font sizes from the screen's long side, and sets up the frameless,
 * translucent window whose body paintEvent draws.
 */
#include "dialogs/frameddialog.h"

#include "dialogs/dialogframe.h"
#include "dialogs/windowshaper.h"
#include "widgetkit/getscreenlongside.h"

FramedDialog::FramedDialog(QWidget *parent) : QDialog(parent) {}

int FramedDialog::frameSide(int longSide, const Frame &frame)
{
    const double x = longSide * frame.factor;
    return int(x > frame.base ? x : double(frame.base));
}

QSize FramedDialog::frameSize(int longSide, const Frame &frame)
{
    const int a = frameSide(longSide, frame);
    // The 20 extra pixels are not scaled. For side 465, height 200 and base 350 the result is 485
    // by 285.
    return QSize(a + 20, a * frame.height / frame.base + 20);
}

float FramedDialog::frameScale(int longSide, const Frame &frame)
{
    return float(frameSide(longSide, frame)) / float(frame.base);
}

void FramedDialog::setFrameFlags(Kind kind)
{
    Qt::WindowFlags flags = Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                            | Qt::WindowMaximizeButtonHint | Qt::WindowStaysOnTopHint;
    if (kind == Kind::Tool)
        flags |= Qt::Tool;
    // setWindowFlags hides a widget that is already visible, so this belongs before the first
    // show.
    setWindowFlags(flags);
    setAttribute(Qt::WA_TranslucentBackground);
    WindowShaper::attach(this);
}

void FramedDialog::sizeFrame(const Frame &frame, std::initializer_list<std::pair<const char *, int>> fonts)
{
    const int longSide = getScreenLongSide();
    resize(frameSize(longSide, frame));
    const float scale = frameScale(longSide, frame);
    // Sizes are cut to whole pixels: 16 at a scale of 465/350 becomes 21.
    for (const auto &font : fonts)
        dialogframe::setPixelSize(this, font.first, int(scale * float(font.second)));
}

void FramedDialog::paintEvent(QPaintEvent *)
{
    dialogframe::paintBody(this);
}
