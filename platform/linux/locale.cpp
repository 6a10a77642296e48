/*
 * Turns the locale settings in the environment into a Windows language id. userUiLanguageId()
 * picks the variable that counts and hands its value to languageIdForLocaleName(), which splits
 * the name and searches constant tables, first by language and then by country. An unlisted
 * country falls back to the language's own default, and an unknown or empty language to US
 * English, so a lookup does not fail.
 */
#include "platform/locale.h"

#include <QByteArray>
#include <QStringList>

namespace plat {

namespace {

constexpr quint16 kEnglishUs = 1033;

// The sub-language sits above the ten bits of the primary language: langId(0x09, 1) is 1024 + 9 =
// 1033, the same as kEnglishUs.
constexpr quint16 langId(quint16 primary, quint16 sub)
{
    return quint16((sub << 10) | primary);
}

struct CountryId {
    const char *country;
    quint16 id;
};

// The strings are compared exactly after the name has been normalised, so languages must be lower
// case here and countries upper case.
struct LanguageIds {
    const char *language;
    quint16 fallback;          // the language without a country, or an unlisted country
    const CountryId *countries; // terminated by a null country
};

// Windows sub-language ids per country for the languages that have a
// catalogue of their own (and English).
const CountryId kChinese[] = {{"TW", langId(0x04, 1)}, {"CN", langId(0x04, 2)}, {"HK", langId(0x04, 3)},
                              {"SG", langId(0x04, 4)}, {"MO", langId(0x04, 5)}, {nullptr, 0}};
const CountryId kPortuguese[] = {{"BR", langId(0x16, 1)}, {"PT", langId(0x16, 2)}, {nullptr, 0}};
const CountryId kSpanish[] = {{"ES", langId(0x0a, 3)},  {"MX", langId(0x0a, 2)},  {"GT", langId(0x0a, 4)},
                              {"CR", langId(0x0a, 5)},  {"PA", langId(0x0a, 6)},  {"DO", langId(0x0a, 7)},
                              {"VE", langId(0x0a, 8)},  {"CO", langId(0x0a, 9)},  {"PE", langId(0x0a, 10)},
                              {"AR", langId(0x0a, 11)}, {"EC", langId(0x0a, 12)}, {"CL", langId(0x0a, 13)},
                              {"UY", langId(0x0a, 14)}, {"PY", langId(0x0a, 15)}, {"BO", langId(0x0a, 16)},
                              {"SV", langId(0x0a, 17)}, {"HN", langId(0x0a, 18)}, {"NI", langId(0x0a, 19)},
                              {"PR", langId(0x0a, 20)}, {"US", langId(0x0a, 21)}, {nullptr, 0}};
const CountryId kEnglish[] = {{"US", langId(0x09, 1)}, {"GB", langId(0x09, 2)}, {"AU", langId(0x09, 3)},
                              {"CA", langId(0x09, 4)}, {"NZ", langId(0x09, 5)}, {"IE", langId(0x09, 6)},
                              {nullptr, 0}};
// Holds only the terminator, so the country loop ends at once and the fallback is used.
const CountryId kNone[] = {{nullptr, 0}};

const LanguageIds kLanguages[] = {
    {"zh", langId(0x04, 2), kChinese},
    {"pt", langId(0x16, 2), kPortuguese},
    {"es", langId(0x0a, 3), kSpanish},
    {"en", kEnglishUs, kEnglish},
    {"ja", langId(0x11, 1), kNone},
    {"pl", langId(0x15, 1), kNone},
    {"ru", langId(0x19, 1), kNone},
    {"vi", langId(0x2a, 1), kNone},
    // Languages without a catalogue still get their own id.
    {"ar", langId(0x01, 1), kNone},
    {"cs", langId(0x05, 1), kNone},
    {"da", langId(0x06, 1), kNone},
    {"de", langId(0x07, 1), kNone},
    {"el", langId(0x08, 1), kNone},
    {"fi", langId(0x0b, 1), kNone},
    {"fr", langId(0x0c, 1), kNone},
    {"he", langId(0x0d, 1), kNone},
    {"hu", langId(0x0e, 1), kNone},
    {"it", langId(0x10, 1), kNone},
    {"ko", langId(0x12, 1), kNone},
    {"nl", langId(0x13, 1), kNone},
    {"nb", langId(0x14, 1), kNone},
    {"ro", langId(0x18, 1), kNone},
    {"sv", langId(0x1d, 1), kNone},
    {"th", langId(0x1e, 1), kNone},
    {"tr", langId(0x1f, 1), kNone},
    {"id", langId(0x21, 1), kNone},
    {"uk", langId(0x22, 1), kNone},
};

} // namespace

// "pt-br.UTF-8" loses its codeset, becomes "pt_br", splits into "pt" and "BR", and gives 1024 + 22
// = 1046. "pt_AO" has no entry and gets the fallback, 2048 + 22 = 2070.
quint16 languageIdForLocaleName(const QString &name)
{
    // language[_COUNTRY][.codeset][@modifier]
    QString base = name.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
    base.replace(QLatin1Char('-'), QLatin1Char('_'));
    const QString language = base.section(QLatin1Char('_'), 0, 0).toLower();
    const QString country = base.section(QLatin1Char('_'), 1, 1).toUpper();
    // "C.UTF-8" also ends here, since its codeset is already cut off.
    if (language.isEmpty() || language == QLatin1String("c") || language == QLatin1String("posix"))
        return kEnglishUs;
    for (const LanguageIds &entry : kLanguages) {
        if (language != QLatin1String(entry.language))
            continue;
        for (const CountryId *c = entry.countries; c->country; ++c) {
            if (country == QLatin1String(c->country))
                return c->id;
        }
        // Also covers a name without a country: the empty string matches no entry, so "de" gives
        // 1024 + 7 = 1031.
        return entry.fallback;
    }
    return kEnglishUs;
}

quint16 userUiLanguageId()
{
    // LANGUAGE is a colon-separated priority list; gettext ignores it when
    // the message locale is "C".
    const QByteArray all = qgetenv("LC_ALL");
    const QByteArray messages = qgetenv("LC_MESSAGES");
    const QByteArray lang = qgetenv("LANG");
    // LC_ALL wins over LC_MESSAGES, which wins over LANG. A variable that is set but empty counts
    // as unset.
    const QByteArray locale = !all.isEmpty() ? all : !messages.isEmpty() ? messages : lang;
    // Only the first entry of the list is used. With LANGUAGE=de:fr and LANG=en_US.UTF-8 the
    // result is that of "de"; with no locale set at all, LANGUAGE is ignored and the empty name
    // gives US English.
    const QByteArray language = qgetenv("LANGUAGE").split(':').value(0);
    if (!language.isEmpty() && !locale.isEmpty() && locale != "C" && locale != "POSIX")
        return languageIdForLocaleName(QString::fromLatin1(language));
    return languageIdForLocaleName(QString::fromLatin1(locale));
}

} // namespace plat
