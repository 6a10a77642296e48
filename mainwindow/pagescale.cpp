/*
 * Computes sizes for large screens and applies font sizes to widgets.
 */
#include "mainwindow/pagescale.h"

#include <QWidget>

namespace pagescale {

int lengthFor(int longSide, int length)
{
    // Multiplied in 64 bits to avoid overflow; a side of 2560 turns 30 into 40.
    return longSide > kReferenceSide ? int(qint64(longSide) * length / kReferenceSide) : length;
}

float factorFor(int longSide)
{
    return longSide > kReferenceSide ? float(longSide) / kReferenceSide : 1.0f;
}

void setPixelSize(QWidget *widget, int pixels, QFont::Weight weight)
{
    QFont font = widget->font();
    font.setPixelSize(pixels);
    font.setWeight(weight);
    widget->setFont(font);
}

} // namespace pagescale
