/*
 * Chooses a translation catalogue by the user's interface language and installs it for the whole
 * application. loadTranslator() gets the language id from the platform layer and maps it with
 * catalogueForLanguageId(). The application object must exist first, since it becomes the
 * translator's parent.
 */
#include "app/loadtranslator.h"

#include "platform/locale.h"

#include <QCoreApplication>
#include <QTranslator>

QString catalogueForLanguageId(quint16 languageId)
{
    switch (languageId) {
    case 1028:
    case 3076:
        return QStringLiteral("tw");
    case 1033:
        return QStringLiteral("en");
    case 1041:
        return QStringLiteral("ja");
    case 1045:
        return QStringLiteral("pl");
    case 1046:
        return QStringLiteral("pt");
    case 1049:
        return QStringLiteral("ru");
    case 1066:
        return QStringLiteral("vi");
    case 2052:
        return QStringLiteral("zh");
    default:
        break;
    }
    // Spanish ids lie 1024 apart: 2058 - 1034 is 1024, remainder 0, so "es"; 2070 - 1034 is 1036,
    // remainder 12, so "en".
    if (languageId >= 1034 && languageId <= 20490 && (languageId - 1034) % 1024 == 0)
        return QStringLiteral("es");
    return QStringLiteral("en");
}

bool loadTranslator()
{
    const QString catalogue = catalogueForLanguageId(plat::userUiLanguageId());
    if (catalogue == QLatin1String("en"))
        qDebug("load en.qm");
    else if (catalogue == QLatin1String("zh"))
        qDebug("load zh.qm");
    // One translator for the life of the process; it is never removed.
    static QTranslator *translator = new QTranslator(QCoreApplication::instance());
    translator->load(QStringLiteral(":/lang/%1.qm").arg(catalogue));
    return QCoreApplication::installTranslator(translator);
}
