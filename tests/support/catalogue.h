#pragma once

#include <QString>
#include <QTranslator>

namespace testenv {

// Loads the program's English catalogue (":/lang/en.qm", compiled in with
// the resources library) into translator and installs it, as the program
// always runs with one. False when it cannot be loaded.
bool installEnglishCatalogue(QTranslator &translator);

// The catalogue of another language (":/lang/<language>.qm"), installed over
// the ones already in place for as long as this object lives: windows built
// meanwhile take its texts. Tests look at Russian, whose texts are the
// longest, to see that nothing is cut off.
class ScopedCatalogue {
public:
    explicit ScopedCatalogue(const QString &language);
    ~ScopedCatalogue();
    ScopedCatalogue(const ScopedCatalogue &) = delete;
    ScopedCatalogue &operator=(const ScopedCatalogue &) = delete;

    bool isInstalled() const { return m_installed; }

private:
    QTranslator m_translator;
    bool m_installed = false;
};

} // namespace testenv
