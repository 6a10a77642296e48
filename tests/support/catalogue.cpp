#include "tests/support/catalogue.h"

#include <QCoreApplication>
#include <QTranslator>

namespace testenv {

bool installEnglishCatalogue(QTranslator &translator)
{
    if (!translator.load(QStringLiteral(":/lang/en.qm")))
        return false;
    QCoreApplication::installTranslator(&translator);
    return true;
}

} // namespace testenv
