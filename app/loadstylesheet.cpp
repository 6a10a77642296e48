/*
 * Reads a style sheet from the Qt resources and applies it together with a fixed palette; the
 * QApplication must exist first, as the sheet is set through qApp.
 */
#include "app/loadstylesheet.h"

#include <QApplication>
#include <QColor>
#include <QFile>
#include <QPalette>

void loadStyleSheet(const QString &name)
{
    QFile file(QStringLiteral(":/res/%1.css").arg(name));
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    // The text ends at its first zero byte.
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    qApp->setStyleSheet(QString::fromUtf8(bytes));
    QApplication::setPalette(QPalette(QColor(QStringLiteral("#F0F0F0"))));
}
