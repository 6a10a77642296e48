/*
 * Loads translation catalogues from the compiled-in resources and installs them on the
 * application, through a translator the caller owns or one tied to an object's lifetime.
 */
#include "tests/support/catalogue.h"

#include <QCoreApplication>

namespace testenv {

bool installEnglishCatalogue(QTranslator &translator)
{
    if (!translator.load(QStringLiteral(":/lang/en.qm")))
        return false;
    // The application does not take ownership, so translator must live as long as its texts are
    // wanted.
    QCoreApplication::installTranslator(&translator);
    return true;
}

ScopedCatalogue::ScopedCatalogue(const QString &language)
{
    if (m_translator.load(QStringLiteral(":/lang/%1.qm").arg(language)))
        m_installed = QCoreApplication::installTranslator(&m_translator);
}

ScopedCatalogue::~ScopedCatalogue()
{
    if (m_installed)
        QCoreApplication::removeTranslator(&m_translator);
}

} // namespace testenv
