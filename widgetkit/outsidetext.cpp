#include "widgetkit/outsidetext.h"

#include <QImage>
#include <QLabel>

namespace outsidetext {

void keepPlain(std::initializer_list<QLabel *> labels)
{
    for (QLabel *label : labels)
        label->setTextFormat(Qt::PlainText);
}

QString toolTip(const QString &text)
{
    // Qt takes a tool tip for rich text exactly when it looks like markup.
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpacePre) : text;
}

} // namespace outsidetext

QVariant InertTextDocument::loadResource(int type, const QUrl &)
{
    // Qt reads an image's file by itself when the document has nothing for
    // it: every image gets one transparent pixel instead.
    if (type == QTextDocument::ImageResource) {
        QImage pixel(1, 1, QImage::Format_ARGB32);
        pixel.fill(Qt::transparent);
        return pixel;
    }
    return QVariant();
}
