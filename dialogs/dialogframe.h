#pragma once

#include <QList>
#include <QRect>
#include <QString>

class QDialog;
class QHBoxLayout;
class QPainter;
class QPushButton;
class QWidget;

// The frame and the building blocks the receiver prompts share: a frameless
// dialog that paints its own white body and soft shadow, rows of widgets
// between stretch spacers, and text sizes that follow the screen.
namespace dialogframe {

// The font family the prompts are drawn in.
QString fontFamily();

// Frameless, always on top, with a see-through background outside the body
// that paintBody draws.
void makeFrameless(QDialog *dialog);

// Paints the white body 10 pixels in from every edge and a 10-pixel shadow
// that fades towards the edges around it.
void paintBody(QWidget *widget);

// The shadow alone: ten 1-pixel outlines around body, the innermost on its
// edge, in black whose alpha falls from 15 to 1 outward.
void paintShadow(QPainter &painter, const QRect &body);

// A row on parent: spacer, item, spacer, ... with the given stretch factors;
// the items stand at the odd places.
QHBoxLayout *row(QWidget *parent, const char *layoutName, const QList<QWidget *> &items, const QList<int> &stretch);

// A push button with a style sheet that Enter never presses by default.
QPushButton *button(const char *name, const QString &text, const char *style);

// Gives the named child of root a font of this pixel size and normal weight;
// nothing when there is no such child.
void setPixelSize(QWidget *root, const char *name, int pixels);

} // namespace dialogframe
