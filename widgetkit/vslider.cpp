/*
 * Fills three style templates with sizes scaled to the primary screen's width and turns a left
 * click into a value. Construction only prepares the text; applyStyle() rebuilds it and sets it,
 * so a changed accent colour or screen width shows after that call.
 */
#include "widgetkit/vslider.h"

#include "widgetkit/screenprovider.h"

#include <QDebug>
#include <QMouseEvent>

#include <cmath>

VSlider::VSlider(QWidget *parent)
    : QSlider(parent), m_accentColor(QStringLiteral("dc4b29")),
      m_grooveTemplate(QStringLiteral("QSlider::groove:horizontal,QSlider::add-page:horizontal{background:#808080;"
                                      "height:%1px;border-radius:%2px;}")),
      m_subPageTemplate(QStringLiteral("QSlider::sub-page:horizontal{height:%1px;border-radius:%2px;background:"
                                       "qlineargradient(spread:pad,x1:0,y1:0,x2:0,y2:1,stop:0 #%3, stop:1 #%3);}")),
      m_handleTemplate(QStringLiteral("QSlider::handle:horizontal{width:%1px;margin-top:-%2px;margin-bottom:-%2px;"
                                      "border-radius:%3px;background:qradialgradient(spread:pad, cx:1, cy:1, "
                                      "radius:1, fx:1, fy:1,stop:0 #%4, stop:1 #%4);}"))
{
    buildStyleText();
}

void VSlider::buildStyleText()
{
    const int width = ScreenProvider::primaryGeometry().width();
    const float reference = ScreenProvider::referenceWidth();
    // Each size is truncated to whole pixels: on a screen 1.5 times the reference width, 6, 3 and
    // 13 become 9, 4 and 19. The groove height also serves as the handle's corner radius.
    const QString a = QString::number(int(float(6 * width) / reference));
    const QString b = QString::number(int(float(3 * width) / reference));
    const QString c = QString::number(int(float(13 * width) / reference));
    m_styleText = m_grooveTemplate.arg(a, b) + m_subPageTemplate.arg(a, b, m_accentColor)
                  + m_handleTemplate.arg(c, b, a, m_accentColor);
}

void VSlider::applyStyle()
{
    buildStyleText();
    setStyleSheet(m_styleText);
}

int VSlider::setAccentColor(const QString &color)
{
    m_accentColor = color;
    return 0;
}

void VSlider::mousePressEvent(QMouseEvent *e)
{
    // The press never reaches QSlider: the handle cannot be dragged and a
    // click on the groove does not page.
    if (e->button() != Qt::LeftButton || width() <= 0)
        return;
    const int p = int(std::floor(e->localPos().x() + 0.5));
    // The 64-bit range keeps the product from overflowing before the division. With range 0 to 100
    // and width 200, a click at 50 gives 25.
    const int value = int(minimum() + (qint64(maximum()) - minimum()) * p / width());
    emit jumpClicked(value);
    qDebug("??");
}
