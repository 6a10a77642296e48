/*
 * Sets up and paints frameless dialogs and builds their rows and buttons in code. A dialog calls
 * makeFrameless once while it is constructed and paintBody from its paintEvent; the background is
 * translucent, so what paintBody draws is what shows, and the two belong together. Buttons get
 * object names, by which setPixelSize can find them later.
 */
#include "dialogs/dialogframe.h"

#include "dialogs/windowshaper.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>

namespace dialogframe {

QString fontFamily()
{
    return QString::fromUtf8("\xe5\xbe\xae\xe8\xbd\xaf\xe9\x9b\x85\xe9\xbb\x91"); // 微软雅黑
}

void makeFrameless(QDialog *dialog)
{
    dialog->setWindowFlags(Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                           | Qt::WindowMaximizeButtonHint | Qt::WindowStaysOnTopHint);
    dialog->setAttribute(Qt::WA_TranslucentBackground);
    WindowShaper::attach(dialog);
}

void paintBody(QWidget *widget)
{
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRect body(10, 10, widget->width() - 20, widget->height() - 20);
    painter.fillRect(body, Qt::white);
    paintShadow(painter, body);
    // Without a compositing manager the shadow cannot show: a window keeps
    // an edge on a white background (the main window's page) all the same.
    if (widget->isWindow())
        WindowShaper::paintOpaqueEdge(painter, body);
}

void paintShadow(QPainter &painter, const QRect &body)
{
    QColor color(0, 0, 0);
    for (int i = 0; i < 10; ++i) {
        // The cast cuts fractions: i = 0 gives 15, i = 1 gives 13.5 and so 13, i = 9 gives 1.5 and
        // so 1.
        color.setAlpha(int(15.0 - 1.5 * i));
        painter.setPen(color);
        painter.drawRect(body.adjusted(-i, -i, i, i));
    }
}

QHBoxLayout *row(QWidget *parent, const char *layoutName, const QList<QWidget *> &items, const QList<int> &stretch)
{
    auto *layout = new QHBoxLayout(parent);
    layout->setObjectName(QLatin1String(layoutName));
    layout->setContentsMargins(0, 0, 0, 0);
    // stretch drives the loop, so items needs stretch.size() / 2 entries. With {25, 125, 20, 125,
    // 25} the places 1 and 3 take items 0 and 1.
    for (int i = 0; i < stretch.size(); ++i) {
        if (i % 2 == 0)
            layout->addStretch(stretch.at(i));
        else
            layout->addWidget(items.at(i / 2), stretch.at(i));
    }
    return layout;
}

QPushButton *button(const char *name, const QString &text, const char *style)
{
    auto *b = new QPushButton(text);
    b->setObjectName(QLatin1String(name));
    b->setStyleSheet(QLatin1String(style));
    b->setAutoDefault(false);
    return b;
}

void setPixelSize(QWidget *root, const char *name, int pixels)
{
    QWidget *w = root->findChild<QWidget *>(QLatin1String(name));
    if (!w)
        return;
    // Starting from the widget's own font keeps its family.
    QFont font = w->font();
    font.setPixelSize(pixels);
    font.setWeight(QFont::Normal);
    w->setFont(font);
}

} // namespace dialogframe
