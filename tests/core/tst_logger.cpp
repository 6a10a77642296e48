/*
 * Writes log lines with the LOG_ macros or Qt's message functions into a file in a temporary
 * folder, then reads the file back with readLines() and compares the text. The logger is one
 * shared instance, so destinations and level would carry over from one test to the next; cleanup()
 * resets both after each test.
 */
#include "core/logger.h"

#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

Q_LOGGING_CATEGORY(bearerCategory, "qt.network.bearer")

// Counts how often an item is turned into text.
struct Probe {
    // Points at a counter in the test, because the operator receives the probe as const.
    int *count;
};
QDebug operator<<(QDebug d, const Probe &p)
{
    ++*p.count;
    return d << "probe";
}

// A file that cannot be opened gives an empty list. "a\nb\n" splits into "a", "b" and an empty
// text; dropping that last one makes size() the number of lines.
QStringList readLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

class TestLogger : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        Log::Logger::instance().removeAllDestinations();
        Log::Logger::instance().setLoggingLevel(Log::InfoLevel);
    }

    void lineFormat()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Tavelo.txt"));
        Log::Logger::instance().setLoggingLevel(Log::TraceLevel);
        Log::Logger::instance().addDestination(std::make_unique<Log::FileDestination>(path, 10485760, 2));

        const QString name = QStringLiteral("box");
        LOG_TRACE() << "t";
        LOG_DEBUG() << "desktop_rtsp::startRTSP" << "ip" << name << 42;
        LOG_INFO() << "i";
        LOG_WARN() << "w";
        LOG_ERROR() << "e";
        LOG_FATAL() << "f";

        const QStringList lines = readLines(path);
        QCOMPARE(lines.size(), 6);
        const QRegularExpression re(
            QStringLiteral("^(TRACE|DEBUG|INFO |WARN |ERROR|FATAL) \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} (.*)$"));
        const QStringList levels{"TRACE", "DEBUG", "INFO ", "WARN ", "ERROR", "FATAL"};
        for (int i = 0; i < lines.size(); ++i) {
            const auto m = re.match(lines.at(i));
            QVERIFY2(m.hasMatch(), qPrintable(lines.at(i)));
            QCOMPARE(m.captured(1), levels.at(i));
        }
        // Literal texts stand as they are, text values in quotes, numbers in decimal.
        QVERIFY(lines.at(1).endsWith(QStringLiteral(" desktop_rtsp::startRTSP ip \"box\" 42")));
    }

    void levelCheckedBeforeTheMessageIsBuilt()
    {
        // No destination is added here: the count shows whether the text was built, not whether it
        // was written.
        int count = 0;
        Log::Logger::instance().setLoggingLevel(Log::InfoLevel);
        LOG_DEBUG() << Probe{&count};
        QCOMPARE(count, 0);
        LOG_INFO() << Probe{&count};
        QCOMPARE(count, 1);
    }

    void rotationKeepsTwoOldFiles()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Tavelo.txt"));
        Log::Logger::instance().setLoggingLevel(Log::TraceLevel);
        // Each line is 5 + 1 + 23 + 1 + 70 + 1 = 101 bytes; 1000 bytes hold 9 lines.
        Log::Logger::instance().addDestination(std::make_unique<Log::FileDestination>(path, 1000, 2));
        // Passed on as constData(), since QDebug would put a QByteArray in quotes and make the
        // line longer than 101 bytes.
        const QByteArray filler(70, 'x');
        for (int i = 0; i < 40; ++i)
            LOG_INFO() << filler.constData();

        QVERIFY(QFile::exists(path));
        QVERIFY(QFile::exists(path + ".1"));
        QVERIFY(QFile::exists(path + ".2"));
        QVERIFY(!QFile::exists(path + ".3"));
        for (const QString &p : {path, path + ".1", path + ".2"})
            QVERIFY2(QFileInfo(p).size() <= 1000, qPrintable(p));
        QCOMPARE(readLines(path + ".1").size(), 9);
        // 40 lines in all: 9 + 9 in the old files, the rest since the last rotation.
        QCOMPARE(readLines(path).size(), 40 - 4 * 9);
    }

    // Qt's own messages land in the log file with the matching level and
    // their category, those from before the log was set up included; the
    // logger's level holds for them too.
    void qtMessagesGoToTheLog()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Tavelo.txt"));
        const QtMessageHandler previous = Log::installQtMessageHandler();
        qDebug("load en.qm");
        Log::setupProgramLog(dir.path());
        qInfo() << "slide value" << 3;
        qCWarning(bearerCategory) << "no polling";
        qCritical("cannot open %s", "x");
        Log::Logger::instance().setLoggingLevel(Log::InfoLevel);
        qDebug("below the level");
        // Restored before the comparisons, because a failing one returns from the test and would
        // leave the handler installed.
        qInstallMessageHandler(previous);

        QStringList got;
        // Cuts out the time, which differs in each run: 5 characters of level and a space are
        // kept, then 23 of time and a space are skipped, so the text starts at 30.
        for (const QString &line : readLines(path))
            got << line.left(6) + line.mid(30);
        QCOMPARE(got, QStringList({"DEBUG load en.qm", "INFO  slide value 3",
                                   "WARN  qt.network.bearer: no polling", "ERROR cannot open x"}));
    }
};

QTEST_GUILESS_MAIN(TestLogger)
#include "tst_logger.moc"
