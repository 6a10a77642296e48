#pragma once

#include <QFont>

class QWidget;

// Sizes of the connect pages' rows and small widgets: drawn for a screen
// whose longer side is 1920 pixels, and grown with larger screens only.
namespace pagescale {

constexpr int kReferenceSide = 1920;

// length, or longSide x length / 1920 (whole pixels) when longSide > 1920.
int lengthFor(int longSide, int length);
// 1, or longSide / 1920 when longSide > 1920.
float factorFor(int longSide);
// The widget's own font at this pixel size and weight.
void setPixelSize(QWidget *widget, int pixels, QFont::Weight weight = QFont::Normal);

} // namespace pagescale
