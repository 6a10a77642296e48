#pragma once

#include <QString>
#include <QtGlobal>

// The catalogue ("en", "es", "ja", "pl", "pt", "ru", "tw", "vi", "zh") for a
// Windows language id: traditional Chinese for Taiwan and Hong Kong,
// simplified Chinese for China only, Spanish for every Spanish id from 1034
// in steps of 1024 up to 20490, Portuguese for Brazil; English for 1033 and
// for every id without a catalogue of its own (Singapore and Macao Chinese,
// Portugal Portuguese included).
QString catalogueForLanguageId(quint16 languageId);

// Loads ":/lang/<catalogue>.qm" for the user-interface language into one
// translator kept for the life of the process and installs it. Returns
// whether it was installed. A catalogue is always loaded, English included.
bool loadTranslator();
