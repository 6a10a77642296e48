/*
 * Loads an icon font once and puts its glyphs on labels and buttons.
 */
#include "widgetkit/iconhelper.h"

#include <QAbstractButton>
#include <QFontDatabase>
#include <QLabel>

IconHelper::IconHelper(QObject *parent) : QObject(parent)
{
    const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/res/fontawesome-webfont.ttf"));
    // A font that fails to load gives id -1 and no families, so the default font stays.
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (!families.isEmpty())
        m_iconFont = QFont(families.first());
}

void IconHelper::setIcon(QLabel *label, QChar glyph, int pointSize)
{
    // Resizes the shared font, so iconFont() reports the size last used.
    m_iconFont.setPointSize(pointSize);
    label->setFont(m_iconFont);
    label->setText(glyph);
}

void IconHelper::setIcon(QAbstractButton *button, QChar glyph, int pointSize)
{
    m_iconFont.setPointSize(pointSize);
    button->setFont(m_iconFont);
    button->setText(glyph);
}
