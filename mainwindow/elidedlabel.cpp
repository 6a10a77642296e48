#include "mainwindow/elidedlabel.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QTextDocument>

ElidedLabel::ElidedLabel(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

void ElidedLabel::setText(const QString &text)
{
    QLabel::setText(text);
    // Escaped into a paragraph: a tooltip would read markup in the text.
    setToolTip(text.isEmpty() ? QString() : Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal));
}

QRect ElidedLabel::textRect() const
{
    const int m = margin();
    return contentsRect().adjusted(m, m, -m, -m);
}

QString ElidedLabel::shownText() const
{
    return fontMetrics().elidedText(text(), Qt::ElideRight, textRect().width());
}

QSize ElidedLabel::minimumSizeHint() const
{
    // As narrow as an ellipsis; as high as the text.
    const QSize full = QLabel::minimumSizeHint();
    const int m = margin();
    return QSize(fontMetrics().horizontalAdvance(QStringLiteral("\u2026")) + contentsMargins().left()
                     + contentsMargins().right() + 2 * m,
                 full.height());
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    // What QLabel draws for a plain text, with the text cut to the room.
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    drawFrame(&painter);
    const int flags = QStyle::visualAlignment(layoutDirection(), alignment());
    style()->drawItemText(&painter, textRect(), flags, option.palette, isEnabled(), shownText(), foregroundRole());
}
