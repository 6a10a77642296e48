#pragma once

class QTranslator;

namespace testenv {

// Loads the program's English catalogue (":/lang/en.qm", compiled in with
// the resources library) into translator and installs it, as the program
// always runs with one. False when it cannot be loaded.
bool installEnglishCatalogue(QTranslator &translator);

} // namespace testenv
