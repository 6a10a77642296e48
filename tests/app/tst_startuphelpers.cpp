// The small start-up pieces: address detection, language and catalogue
// choice, window placement, second-instance message handling, style sheet,
// start-up block, the instance protocol's names and checksums, and the crash
// report's helpers.
#include "app/loadstylesheet.h"
#include "app/loadtranslator.h"
#include "app/oninstancemessage.h"
#include "app/singleapplication_p.h"
#include "app/windowplacement.h"
#include "core/crashinfor.h"
#include "core/crashreporter.h"
#include "core/createsingleinstancememory.h"
#include "core/hasipaddress.h"
#include "core/logger.h"
#include "core/logprivacy.h"
#include "platform/crash.h"
#include "platform/locale.h"
#include "tests/support/testenv.h"

#include <QApplication>
#include <QDirIterator>
#include <QImageReader>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTranslator>
#include <QUrlQuery>
#include <QWidget>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

// Stands in for the main window: records what it was handed.
class FakeMainWindow : public QWidget {
public:
    void handleInstanceMessage(const QString &message) { received << message; }
    // Keeps one entry per call in call order, repeats included, so an empty list proves that
    // nothing was handed on.
    QStringList received;
};

// Sets (or clears, for an empty value) one environment variable for a scope.
class EnvGuard {
public:
    // Whether the variable was set is noted in the initialiser list, before the body changes
    // anything; asked later, the answer would describe the guard's own change. The name is kept as
    // a bare pointer, so it must outlive the guard, as the string literals used here do.
    EnvGuard(const char *name, const QByteArray &value) : m_name(name), m_had(qEnvironmentVariableIsSet(name))
    {
        m_old = qgetenv(name);
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    // Puts back the state found at construction whatever happened in between, so a test may call
    // qputenv on a guarded variable as often as it likes.
    ~EnvGuard()
    {
        // An empty old value is ambiguous: the variable may have been unset or set to nothing. The
        // flag decides which of the two is restored.
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};


// One catalogue's messages as its source file holds them, by context and
// source text.
struct CatalogueMessage {
    QString translation;
    // False by default, so looking up a key that a map lacks yields an empty, unfinished message.
    bool finished = false;
};
using CatalogueKey = QPair<QString, QString>;

// Walks the XML once and relies on document order: a context's name comes before its messages, and
// each source before its translation. The error text is written only on failure and never cleared,
// so one string can serve several calls and be checked once at the end.
QMap<CatalogueKey, CatalogueMessage> readCatalogue(const QString &language, QString *error)
{
    // A QMap sorts by key, so the key lists of two catalogues can be compared even if their files
    // hold the messages in a different order.
    QMap<CatalogueKey, CatalogueMessage> messages;
    QFile file(testenv::sourceDir() + QStringLiteral("/resources/lang/%1.ts").arg(language));
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.fileName() + QStringLiteral(": ") + file.errorString();
        return messages;
    }
    QXmlStreamReader xml(&file);
    // These outlive a loop pass on purpose: one context name applies to every message after it
    // until the next name is read.
    QString context, source;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("source")) {
            source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            CatalogueMessage message;
            // A finished message has no type attribute, and value() gives an empty string for a
            // missing one. Any type at all, such as "unfinished" or "obsolete", therefore counts
            // as not finished.
            message.finished = xml.attributes().value(QLatin1String("type")).isEmpty();
            // By default readElementText raises an error on a nested element; this mode adds the
            // nested text to the result instead.
            message.translation = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            // A second message with the same context and source replaces the first, so the last
            // one in the file wins.
            messages.insert({context, source}, message);
        }
    }
    // A parse error also makes atEnd() true, so the loop ends the same way for a broken file as
    // for a complete one. Only this check tells them apart.
    if (xml.hasError())
        *error = file.fileName() + QStringLiteral(": ") + xml.errorString();
    // After a parse error this still holds the messages read up to that point, so callers must
    // look at the error before they trust the map.
    return messages;
}

// The placeholders and markup of a text, in a fixed order.
QStringList textMarks(const QString &text)
{
    // Matches "%1", "%L1" and "%12", and anything between angle brackets. "<b>%1</b> of %2" gives,
    // once sorted, "%1", "%2", "</b>", "<b>".
    static const QRegularExpression marks(QStringLiteral("%L?\\d+|<[^>]*>"));
    QStringList found;
    for (auto it = marks.globalMatch(text); it.hasNext();)
        found << it.next().captured();
    // Word order differs between languages, so a translation may move its placeholders. Sorting
    // forgives that, while a lost or doubled mark still shows because repeats are kept.
    found.sort();
    return found;
}
} // namespace

// QTest runs the private slots in the order they are declared, all on one object in one process. A
// slot ending in _data fills the table for the slot of the same name, which then runs once per
// row.
class TestStartupHelpers : public QObject {
    Q_OBJECT
private slots:
    void hasIPAddress_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expected");
        QTest::newRow("plain") << "192.168.1.5" << true;
        QTest::newRow("embedded") << "x10.0.0.1y" << true;
        QTest::newRow("999 holds 99") << "999.1.1.1" << true;
        QTest::newRow("256 holds 56") << "256.1.1.1" << true;
        QTest::newRow("three parts") << "1.2.3" << false;
        QTest::newRow("keyword") << "sharescreen" << false;
        QTest::newRow("pin") << "pin:123456" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("letters between") << "1.2.x.4" << false;
    }
    void hasIPAddress()
    {
        QFETCH(QString, text);
        QFETCH(bool, expected);
        // The leading colons are needed: inside the class the plain name means this test slot,
        // which hides the function under test.
        QCOMPARE(::hasIPAddress(text), expected);
    }

    // The ids are Windows language ids, whose low ten bits give the language and the rest the
    // region. The choice goes by the whole id, not the language alone: Chinese for Singapore
    // (4100) and Portuguese for Portugal (2070) get English, though related catalogues exist.
    void catalogueForLanguageId_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("catalogue");
        QTest::newRow("zh-TW") << 1028 << "tw";
        QTest::newRow("zh-HK") << 3076 << "tw";
        QTest::newRow("zh-CN") << 2052 << "zh";
        QTest::newRow("zh-SG") << 4100 << "en";
        QTest::newRow("zh-MO") << 5124 << "en";
        QTest::newRow("en-US") << 1033 << "en";
        QTest::newRow("en-GB") << 2057 << "en";
        QTest::newRow("ja") << 1041 << "ja";
        QTest::newRow("pl") << 1045 << "pl";
        QTest::newRow("pt-BR") << 1046 << "pt";
        QTest::newRow("pt-PT") << 2070 << "en";
        QTest::newRow("ru") << 1049 << "ru";
        QTest::newRow("vi") << 1066 << "vi";
        QTest::newRow("es traditional") << 1034 << "es";
        QTest::newRow("es-MX") << 2058 << "es";
        QTest::newRow("es-ES") << 3082 << "es";
        // Spanish ids are 1024 apart, from 1034 up to 20490, which is 1034 + 19 * 1024. The next
        // step, 21514, must already fall back to English, and so must 3000, which lies in the
        // range but not on a step.
        QTest::newRow("es-PR, last") << 20490 << "es";
        QTest::newRow("es-US, past the table") << 21514 << "en";
        QTest::newRow("between es ids") << 3000 << "en";
        QTest::newRow("de") << 1031 << "en";
        QTest::newRow("zero") << 0 << "en";
    }
    void catalogueForLanguageId()
    {
        QFETCH(int, id);
        QFETCH(QString, catalogue);
        QCOMPARE(::catalogueForLanguageId(quint16(id)), catalogue);
    }

    // Names come in the POSIX form, language_REGION.encoding@modifier, and the encoding and
    // modifier must not affect the id. German keeps its own id, 1031, here; the fallback to
    // English belongs to catalogueForLanguageId. Unknown names, "C" and "POSIX" give 1033.
    void languageIdForLocaleName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("id");
        QTest::newRow("zh_TW") << "zh_TW.UTF-8" << 1028;
        QTest::newRow("zh_HK") << "zh_HK.UTF-8" << 3076;
        QTest::newRow("zh_CN") << "zh_CN.UTF-8" << 2052;
        QTest::newRow("zh_SG") << "zh_SG" << 4100;
        QTest::newRow("zh") << "zh" << 2052;
        QTest::newRow("ja") << "ja_JP.UTF-8" << 1041;
        QTest::newRow("pl") << "pl_PL.UTF-8" << 1045;
        QTest::newRow("pt_BR") << "pt_BR.UTF-8" << 1046;
        QTest::newRow("pt_PT") << "pt_PT.UTF-8" << 2070;
        QTest::newRow("ru") << "ru_RU.UTF-8" << 1049;
        QTest::newRow("vi") << "vi_VN" << 1066;
        QTest::newRow("es_ES") << "es_ES.UTF-8@euro" << 3082;
        QTest::newRow("es_MX") << "es_MX.UTF-8" << 2058;
        QTest::newRow("es_AR") << "es_AR" << 11274;
        QTest::newRow("en_US") << "en_US.UTF-8" << 1033;
        QTest::newRow("en_GB") << "en_GB.UTF-8" << 2057;
        QTest::newRow("de_DE") << "de_DE.UTF-8" << 1031;
        QTest::newRow("C") << "C" << 1033;
        QTest::newRow("C.UTF-8") << "C.UTF-8" << 1033;
        QTest::newRow("POSIX") << "POSIX" << 1033;
        QTest::newRow("unknown") << "xx_YY" << 1033;
    }
    void languageIdForLocaleName()
    {
        QFETCH(QString, name);
        QFETCH(int, id);
        QCOMPARE(int(plat::languageIdForLocaleName(name)), id);
    }

    // Each step sets a stronger variable and leaves the weaker ones in place, so every new result
    // proves precedence: LANG, then LC_MESSAGES, LC_ALL and finally LANGUAGE.
    void userUiLanguageIdFollowsGettextOrder()
    {
        // All four are cleared first, or the settings of the machine running the test would leak
        // in. The guards also undo the qputenv calls below.
        EnvGuard language("LANGUAGE", {}), all("LC_ALL", {}), messages("LC_MESSAGES", {}), lang("LANG", {});
        QCOMPARE(plat::userUiLanguageId(), quint16(1033));
        qputenv("LANG", "ru_RU.UTF-8");
        QCOMPARE(plat::userUiLanguageId(), quint16(1049));
        qputenv("LC_MESSAGES", "ja_JP.UTF-8");
        QCOMPARE(plat::userUiLanguageId(), quint16(1041));
        qputenv("LC_ALL", "pl_PL.UTF-8");
        QCOMPARE(plat::userUiLanguageId(), quint16(1045));
        // LANGUAGE is a colon-separated list of preferences; the first entry, Vietnamese, has to
        // win over the English after it.
        qputenv("LANGUAGE", "vi_VN:en");
        QCOMPARE(plat::userUiLanguageId(), quint16(1066));
        // gettext ignores LANGUAGE under the C locale.
        qputenv("LC_ALL", "C");
        // LANGUAGE still holds "vi_VN:en" at this point, so English can only come from the C
        // locale switching it off.
        QCOMPARE(plat::userUiLanguageId(), quint16(1033));
    }

    // Each of the nine catalogues is built into the program and holds the
    // program's texts; every other language gets English.
    void loadTranslator_data()
    {
        QTest::addColumn<QByteArray>("locale");
        QTest::addColumn<QString>("disconnect");
        // The locale column needs an explicit QByteArray, since QTest stores a bare string literal
        // as a QString and the column types must match.
        QTest::newRow("en") << QByteArray("en_US.UTF-8") << "Disconnect";
        QTest::newRow("zh") << QByteArray("zh_CN.UTF-8") << QString::fromUtf8("断开连接");
        QTest::newRow("tw") << QByteArray("zh_TW.UTF-8") << QString::fromUtf8("中斷連線");
        QTest::newRow("ja") << QByteArray("ja_JP.UTF-8") << QString::fromUtf8("切断");
        QTest::newRow("es") << QByteArray("es_MX.UTF-8") << "Desconectar";
        QTest::newRow("pt") << QByteArray("pt_BR.UTF-8") << "Desconectar";
        QTest::newRow("ru") << QByteArray("ru_RU.UTF-8") << QString::fromUtf8("Отключить");
        QTest::newRow("pl") << QByteArray("pl_PL.UTF-8") << QString::fromUtf8("Rozłącz");
        QTest::newRow("vi") << QByteArray("vi_VN.UTF-8") << QString::fromUtf8("Ngắt kết nối");
        QTest::newRow("fallback de") << QByteArray("de_DE.UTF-8") << "Disconnect";
        QTest::newRow("fallback pt_PT") << QByteArray("pt_PT.UTF-8") << "Disconnect";
    }
    void loadTranslator()
    {
        QFETCH(QByteArray, locale);
        QFETCH(QString, disconnect);
        // LANGUAGE would outrank LC_ALL, so it has to be cleared. LC_MESSAGES and LANG rank below
        // LC_ALL and can keep whatever they hold.
        EnvGuard language("LANGUAGE", {}), all("LC_ALL", locale);
        // All rows run in one process, so a catalogue loaded by an earlier row must not answer for
        // a later one. The German row, for instance, comes after the Vietnamese one and still
        // expects English.
        QVERIFY(::loadTranslator());
        // The window's texts are ids; every catalogue, English too, reads them.
        QCOMPARE(QCoreApplication::translate("VexoraClientMain", "dirsconnect"), disconnect);
        // translate() returns the id itself when no catalogue knows it, so an unloaded catalogue
        // would show "MainWindow" here. The title is the same in every language.
        QCOMPARE(QCoreApplication::translate("VexoraClientMain", "MainWindow"), QStringLiteral("Tavelo"));
    }

    // The nine catalogues hold the same messages and translate every one of
    // them (an unfinished message shows its id, such as "str_ok", to the
    // user), keeping the placeholders and markup of the source; the compiled
    // catalogue answers with the same texts. Two texts are shown as they stand.
    void cataloguesTranslateEveryText_data()
    {
        QTest::addColumn<QString>("language");
        for (const char *language : {"en", "es", "ja", "pl", "pt", "ru", "tw", "vi", "zh"})
            QTest::newRow(language) << QString::fromLatin1(language);
    }
    void cataloguesTranslateEveryText()
    {
        QFETCH(QString, language);
        // These two must stay untranslated: the loop below expects them empty both in the source
        // file and in the compiled catalogue, so filling one in fails the test until it is taken
        // off this list.
        const QSet<CatalogueKey> asTheyStand{{"DialogPassword", "input password"}, {"PassWorddialog", "TextLabel"}};
        // Angle brackets that are text, not markup ("Network: <Ethernet>").
        const QSet<CatalogueKey> literalBrackets{{"VexoraClientMain", "current network is Ethernet"}};
        QString error;
        const auto english = readCatalogue(QStringLiteral("en"), &error);
        const auto catalogue = readCatalogue(language, &error);
        // Has to come before the comparisons, because a failed read leaves an empty or partial
        // map. One check covers both reads, as they share the string.
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Two empty maps would compare equal and the loop would then check nothing, so a minimum
        // size is required first.
        QVERIFY(english.size() > 40);
        QCOMPARE(catalogue.keys(), english.keys());
        QTranslator compiled;
        // Loaded into a translator of its own that is never installed, so catalogues installed by
        // loadTranslator cannot answer in its place.
        QVERIFY(compiled.load(QStringLiteral(":/lang/%1.qm").arg(language)));
        for (auto it = catalogue.cbegin(); it != catalogue.cend(); ++it) {
            const QString where = it.key().first + QLatin1Char('/') + it.key().second;
            // Unlike QCoreApplication::translate, a QTranslator gives an empty string for a text
            // it lacks, so a missing entry is not hidden behind its id.
            const QString shown = compiled.translate(qPrintable(it.key().first), qPrintable(it.key().second));
            if (asTheyStand.contains(it.key())) {
                QVERIFY2(it->translation.isEmpty(), qPrintable(where));
                QVERIFY2(shown.isEmpty(), qPrintable(where));
                continue;
            }
            QVERIFY2(it->finished && !it->translation.isEmpty(), qPrintable(where));
            // A text named by an id ("ReconnectingTip01") has its placeholders
            // only in the translations: every language keeps English's.
            static const QRegularExpression id(QStringLiteral("^[A-Za-z]+\\d+$"));
            const QString &source = it.key().second;
            // "ReconnectingTip01" is letters followed by digits, so its marks are compared with
            // those of the English translation. "str_ok" does not match because of the underscore,
            // so the source text itself is the reference.
            const QString reference = id.match(source).hasMatch() ? english.value(it.key()).translation : source;
            if (!literalBrackets.contains(it.key()))
                QVERIFY2(textMarks(it->translation) == textMarks(reference), qPrintable(where));
            // Catches a compiled catalogue that no longer agrees with its source file.
            QVERIFY2(shown == it->translation, qPrintable(where));
        }
    }

    // Every picture a form, a style sheet or the code names is in the
    // bundle (a missing one leaves a button blank), and the animations move.
    void picturesNamedInTheSourcesAreInTheBundle()
    {
        // The picker's two choice logos are named by a configuration of the
        // picker that is never shown; no picture exists for them.
        const QStringList neverShown{QString::fromUtf8(":/res/切图/镜像icon.png"),
                                     QString::fromUtf8(":/res/切图/扩展屏幕icon.png")};
        // The excluded characters end a name at a quote, a closing parenthesis as in url(...), a
        // blank or a tag. Excluding the percent sign leaves out names completed at run time, such
        // as ":/res/%1.png", which cannot be looked up as written.
        static const QRegularExpression named(QStringLiteral(":/res/[^\"')\\s%<>]+\\.(png|gif)"));
        QStringList missing;
        int found = 0;
        QDirIterator it(testenv::sourceDir(), {"*.cpp", "*.h", "*.ui", "*.css"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString relative = QDir(testenv::sourceDir()).relativeFilePath(path);
            // Paths are relative to the source root, so this drops the tests, whose picture names
            // need not exist, and every top-level entry whose name starts with "build".
            if (relative.startsWith(QLatin1String("tests/")) || relative.startsWith(QLatin1String("build")))
                continue;
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(file.readAll());
            for (auto match = named.globalMatch(text); match.hasNext();) {
                const QString picture = match.next().captured();
                ++found;
                // A path starting with ":/" is looked up in the resources compiled into the
                // program, not on disk.
                if (!QFile::exists(picture) && !neverShown.contains(picture))
                    missing << relative + QStringLiteral(": ") + picture;
            }
        }
        // Guards against a scan that reads the wrong folder or a pattern that stops matching: with
        // no names found, nothing would be missing and the test would pass. Repeats count too.
        QVERIFY(found > 40);
        missing.removeDuplicates();
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char('\n'))));
        for (const char *animation : {":/res/ui/main_finding.gif", ":/res/loader.gif"}) {
            QImageReader reader(QString::fromLatin1(animation));
            // A still picture would load as well, so more than one frame is required.
            QVERIFY2(reader.canRead() && reader.imageCount() > 1, animation);
        }
    }

    // The expected numbers fit (right - width) / 2 across and (bottom - height) / 2 + 75 down,
    // where QRect's right and bottom are one less than the size. For 1920x1080 that is (1919 -
    // 880) / 2 = 519 and (1079 - 800) / 2 + 75 = 214. In the oversized row, -105 / 2 is -52 and
    // -301 / 2 + 75 is -75.
    void mainWindowPosition_data()
    {
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QPoint>("position");
        QTest::newRow("1920x1080") << QRect(0, 0, 1920, 1080) << QSize(880, 800) << QPoint(519, 214);
        QTest::newRow("1366x768") << QRect(0, 0, 1366, 768) << QSize(904, 620) << QPoint(230, 148);
        // Integer division rounds toward zero, also for a window larger than the screen.
        QTest::newRow("too large") << QRect(0, 0, 800, 600) << QSize(904, 900) << QPoint(-52, -75);
    }
    void mainWindowPosition()
    {
        QFETCH(QRect, screen);
        QFETCH(QSize, window);
        QFETCH(QPoint, position);
        QCOMPARE(::mainWindowPosition(screen, window), position);
    }

    void pinCodesStayOutOfTheLog()
    {
        // The prefix stays, in the letter case it was typed in, so the log still shows that a code
        // was given but not which one.
        QCOMPARE(argumentForLog("pin:123456"), QString("pin:"));
        QCOMPARE(argumentForLog("PIN:654321"), QString("PIN:"));
        QCOMPARE(argumentForLog("192.168.1.5"), QString("192.168.1.5"));
        QCOMPARE(withoutPinCodes("startArg&&10.0.0.2&&pin:123456&&PIN:654321&&sharescreen"),
                 QString("startArg&&10.0.0.2&&pin:&&PIN:&&sharescreen"));
        // The cut runs to the next "&&" or the end of the text, not just over the digits; stopping
        // at the blank would leave "34" in the log.
        QCOMPARE(withoutPinCodes("startArg&&Pin:12 34"), QString("startArg&&Pin:"));
    }

    void onInstanceMessage_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QStringList>("handed");
        QTest::newRow("startArg") << QByteArray("startArg&&192.168.1.5&&sharescreen")
                                  << QStringList{"startArg&&192.168.1.5&&sharescreen"};
        QTest::newRow("startArg alone") << QByteArray("startArg") << QStringList{"startArg"};
        // The length must be given, or QByteArray would stop at the zero byte and the case would
        // test nothing: 17 characters, the zero and "junk" make 22.
        QTest::newRow("up to a zero byte") << QByteArray("startArg&&1.2.3.4\0junk", 22)
                                           << QStringList{"startArg&&1.2.3.4"};
        QTest::newRow("restore") << QByteArray("restore") << QStringList{};
        // "restore" has to match exactly, so a single trailing blank makes it an unknown message
        // that neither hands anything on nor raises the window.
        QTest::newRow("restore and blank") << QByteArray("restore ") << QStringList{};
        QTest::newRow("startArg inside") << QByteArray("xstartArg&&1.2.3.4") << QStringList{};
        QTest::newRow("lower case") << QByteArray("startarg&&1.2.3.4") << QStringList{};
    }
    void onInstanceMessage()
    {
        QFETCH(QByteArray, message);
        QFETCH(QStringList, handed);
        // A new window for each row starts hidden and with nothing received, so both checks below
        // can only see the effect of this one call.
        FakeMainWindow window;
        ::onInstanceMessage(&window, 7, message);
        QCOMPARE(window.received, handed);
        // "restore" and "startArg..." bring the window up; anything else does not.
        const bool raised = message == "restore" || message.startsWith("startArg");
        QCOMPARE(window.isVisible(), raised);
    }

    // The order matters: the blue theme has to be in place before the missing one is asked for,
    // since only then does an empty sheet prove that an unknown name clears the old one. The
    // button colour must be the same after either call.
    void loadStyleSheetAppliesBlueTheme()
    {
        loadStyleSheet(QStringLiteral("blue"));
        QVERIFY(qApp->styleSheet().contains(QLatin1String("#5CACEE")));
        QVERIFY(qApp->styleSheet().contains(QLatin1String("MirrorContent")));
        QCOMPARE(QApplication::palette().color(QPalette::Button), QColor("#F0F0F0"));

        loadStyleSheet(QStringLiteral("missing"));
        QCOMPARE(qApp->styleSheet(), QString());
        QCOMPARE(QApplication::palette().color(QPalette::Button), QColor("#F0F0F0"));
    }

    void startupBlockIsHeldOncePerProcess()
    {
        QTemporaryDir runtime;
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Declared after the directory and so destroyed before it: the variable is restored before
        // the folder it points to is deleted.
        EnvGuard env("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        QCOMPARE(createSingleInstanceMemory(QStringLiteral("com.vexora.test")), 0);
        // The hold from the first call is still in force, so a second request is refused even
        // within the same process.
        QCOMPARE(createSingleInstanceMemory(QStringLiteral("com.vexora.test")), -1);
        QVERIFY(QFile::exists(runtime.path() + QStringLiteral("/tavelo/com.vexora.test.lock")));
        // QFile's permission flags use hexadecimal digits, so 0x0077 covers the group and all
        // others. None of those bits may be set on the folder.
        QCOMPARE(QFileInfo(runtime.path() + QStringLiteral("/tavelo")).permissions() & 0x0077, QFile::Permissions());
    }

    void instanceProtocolNames()
    {
        // Fixed as a literal because instances can only meet under the same name; a change to how
        // it is computed would cut a new build off from a running older one.
        QCOMPARE(SingleApplicationPrivate::makeBlockServerName(),
                 QString("FfExM0RxrZ3pT4vbHBSzwaZsAcVmIJ6WwdnIiV9mrDY="));
        QCOMPARE(SingleApplicationPrivate::checksumText("123456789"), QByteArray("\xE7\xC5"));
        const QByteArray greeting =
            SingleApplicationPrivate::greeting(SingleApplicationPrivate::makeBlockServerName(), 'R', 1);
        // The layout is a 44-character server name, one type byte, a four-byte number and a
        // two-byte checksum, 51 bytes in all.
        QCOMPARE(greeting.size(), 44 + 1 + 4 + 2);
        // The number 1 is sent low byte first. The explicit length is needed because the expected
        // bytes contain zeros.
        QCOMPARE(greeting.mid(44, 5), QByteArray("R\x01\x00\x00\x00", 5));
        QCOMPARE(greeting.right(2), QByteArray("\xC3\x96"));
    }

    // The last allowed time is what counts, and a refusal must not renew it: 1060 is allowed as 60
    // seconds after 1000, but would be refused as 30 seconds after 1030. The final call is 4900
    // seconds before the stored 5000, and that negative gap must not pass for a recent crash.
    void restartGuard()
    {
        QTemporaryDir dir;
        // The file does not exist yet, so the first call also shows that a missing stamp allows
        // the restart.
        const QString stamp = dir.filePath("stamp");
        QVERIFY(restartAllowed(stamp, 1000));   // first crash
        QVERIFY(!restartAllowed(stamp, 1030));  // again within a minute: no loop
        QVERIFY(!restartAllowed(stamp, 1059));
        QVERIFY(restartAllowed(stamp, 1060));   // a minute later it restarts again
        QVERIFY(restartAllowed(stamp, 5000));
        QVERIFY(restartAllowed(stamp, 100));    // a clock set back is no reason to stop
    }

    // Parameters, a trailing const and compiler clone suffixes such as ".isra.0" are dropped.
    // Cutting at the first parenthesis would not do: "(anonymous namespace)::recurseForever" would
    // come out empty and "Foo::operator()" would lose its own pair.
    void readableFunctionName_data()
    {
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("name");
        QTest::newRow("C") << "main" << "main";
        QTest::newRow("mangled") << "_ZN3Foo3barEi" << "Foo::bar";
        QTest::newRow("const method") << "_ZNK3Foo3bazEv" << "Foo::baz";
        QTest::newRow("clone") << "_ZN12_GLOBAL__N_114recurseForeverEPVc.isra.0"
                               << "(anonymous namespace)::recurseForever";
        QTest::newRow("call operator") << "_ZN3FooclEi" << "Foo::operator()";
        QTest::newRow("plain with params") << "QObject::event(QEvent*)" << "QObject::event";
    }
    void readableFunctionName()
    {
        QFETCH(QString, symbol);
        QFETCH(QString, name);
        QCOMPARE(plat::crash::readableFunctionName(symbol), name);
    }

    // The crash form: six fields in order, every reserved byte encoded, so a
    // form decoder gets the report back unchanged.
    void crashFormBody()
    {
        const CrashIdentity identity{"AA:BB:CC:DD:EE:FF", "192.168.1.20", "my host"};
        // Holds the characters that would break a form if sent raw: line ends, a plus sign, an
        // ampersand and an equals sign.
        const QString message = QStringLiteral("ErrorCode:C0000005\r\nf+g():[a&b=c](File:N/A@LineN/A)\r\n");
        const QByteArray body = CrashInfor::formBody(identity, "101", message);
        // The plus sign has to become %2B, since form decoders read a bare one as a blank.
        QVERIFY(body.contains("log_message=ErrorCode%3AC0000005%0D%0Af%2Bg"));
        QVERIFY(!body.contains(' '));
        QStringList names;
        QMap<QString, QString> values;
        for (const QByteArray &pair : body.split('&')) {
            const QList<QByteArray> kv = pair.split('=');
            // An unencoded "&" or "=" in the message would give extra pieces here, so splitting
            // without decoding first is itself part of the test.
            QCOMPARE(kv.size(), 2);
            names << QString::fromUtf8(kv.at(0));
            // fromPercentEncoding leaves a plus sign alone, so "my host" only comes back intact if
            // its blank was sent as %20.
            values[names.last()] = QUrl::fromPercentEncoding(kv.at(1));
        }
        // The order is checked on the list, because the map sorts its keys and would lose it.
        QCOMPARE(names, QStringList({"tv_mac_address", "tv_ip_address", "tv_device_name", "tv_check_table",
                                     "log_code", "log_message"}));
        QCOMPARE(values["tv_mac_address"], identity.macAddress);
        QCOMPARE(values["tv_device_name"], identity.hostName);
        QCOMPARE(values["tv_check_table"], QString("1"));
        QCOMPARE(values["log_code"], QString("101"));
        QCOMPARE(values["log_message"], message);
    }

    void crashReportText()
    {
        plat::crash::PendingCrash crash;
        crash.errorCode = 0xC0000005u;
        crash.address = 0x55FCDBF2D73EULL; // more than eight digits: never cut
        crash.signalCode = 1;
        CrashInfor infor;
        // Asked before describeException on purpose: without a crash described, the code reads
        // "N/A" rather than zero.
        QCOMPARE(infor.errorCodeText(), QString("N/A"));
        infor.describeException(crash);
        // 150 frames exceed the 100 the report keeps, so the line count below shows the cut.
        QVector<plat::crash::StackFrame> frames(150, {"libfoo.so", "f", "N/A", "N/A"});
        frames[0] = {"tavelo", "main", "/src/main.cpp", "12"};
        const QString report = infor.reportText(frames);
        const QStringList lines = report.split("\r\n");
        // Five header lines, 100 frames, and the empty piece that split() leaves after the final
        // CRLF make 106.
        QCOMPARE(lines.size(), 5 + 100 + 1); // the last line ends with CRLF too
        QCOMPARE(lines.at(0), QString("ErrorCode:C0000005"));
        QCOMPARE(lines.at(1), QString("Address:55FCDBF2D73E"));
        QCOMPARE(lines.at(2), QString("Flags:00000001"));
        QCOMPARE(lines.at(3), QString("Version:V2.0.627")); // the version the program reports everywhere
        QCOMPARE(lines.at(4), QString("CallStack:"));
        QCOMPARE(lines.at(5), QString("main():[tavelo](File:/src/main.cpp@Line12)"));
        QCOMPARE(lines.at(6), QString("f():[libfoo.so](File:N/A@LineN/A)"));
        QCOMPARE(lines.last(), QString());
    }
};

int main(int argc, char *argv[])
{
    // The minimal platform: no display needed, and it frees its screen at exit.
    qputenv("QT_QPA_PLATFORM", "minimal");
    // Qt reads the platform variable while the application object is constructed, so it must be
    // set before this line. It has to be a QApplication because the tests use widgets, style
    // sheets and palettes.
    QApplication app(argc, argv);
    TestStartupHelpers test;
    // Returns the number of failed tests, so the process exits with zero only when all pass.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_startuphelpers.moc"
