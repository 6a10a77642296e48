#pragma once

#include <QString>
#include <QtGlobal>

namespace plat {

// The user-interface language as a Windows language id (LANGID: primary
// language in the low 10 bits, sub-language above), which is how the
// program's catalogue table is keyed. Read from the locale variables in the
// order gettext uses for messages: LANGUAGE (its first entry), LC_ALL,
// LC_MESSAGES, LANG. "C", "POSIX" and unknown languages give 1033 (English,
// United States).
quint16 userUiLanguageId();

// The same mapping for one locale name such as "pt_BR.UTF-8" or "zh_TW".
quint16 languageIdForLocaleName(const QString &name);

} // namespace plat
