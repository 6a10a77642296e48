/*
 * Formats levelled messages into lines and hands each one to the destinations of a single
 * process-wide logger. Message objects and Qt's message handler both end in Logger::write, which
 * holds one mutex while the destinations write, so lines from different threads do not mix. Qt
 * messages that reach the handler before a destination exists are kept in a short list, which
 * setupProgramLog replays into the file before it adds the terminal.
 */
#include "core/logger.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cstdio>

namespace Log {

QString levelName(Level level)
{
    switch (level) {
    case TraceLevel: return QStringLiteral("TRACE");
    case DebugLevel: return QStringLiteral("DEBUG");
    case InfoLevel: return QStringLiteral("INFO ");
    case WarnLevel: return QStringLiteral("WARN ");
    case ErrorLevel: return QStringLiteral("ERROR");
    case FatalLevel: return QStringLiteral("FATAL");
    case OffLevel: break;
    }
    return QStringLiteral("     ");
}

FileDestination::FileDestination(const QString &path, qint64 maxSize, int maxOldFiles)
    : m_path(path), m_maxSize(maxSize), m_maxOldFiles(maxOldFiles)
{
    // Append mode keeps what an earlier run wrote, and the size on disk seeds m_size so that those
    // bytes count towards the limit. If opening fails, m_file stays null and write() drops its
    // lines.
    m_file = std::fopen(QFile::encodeName(m_path).constData(), "ab");
    if (!m_file)
        qWarning("Log::FileDestination: cannot open %s", qPrintable(m_path));
    else
        m_size = QFileInfo(m_path).size();
}

FileDestination::~FileDestination()
{
    if (m_file)
        std::fclose(m_file);
}

void FileDestination::rotate()
{
    std::fclose(m_file);
    m_file = nullptr;
    // Drop the oldest, then shift name.(k) to name.(k+1) and name to name.1.
    QFile::remove(m_path + QLatin1Char('.') + QString::number(m_maxOldFiles));
    // Runs from the highest number down because QFile::rename does not overwrite an existing file.
    // With m_maxOldFiles 2 only k = 1 runs: name.2 is already removed, so name.1 can take its
    // place.
    for (int k = m_maxOldFiles - 1; k >= 1; --k) {
        QFile::rename(m_path + QLatin1Char('.') + QString::number(k),
                      m_path + QLatin1Char('.') + QString::number(k + 1));
    }
    if (m_maxOldFiles > 0)
        QFile::rename(m_path, m_path + QStringLiteral(".1"));
    else
        QFile::remove(m_path);
    // "wb" empties a file still left under this name, so a size of 0 holds even if the rename
    // failed.
    m_file = std::fopen(QFile::encodeName(m_path).constData(), "wb");
    m_size = 0;
}

void FileDestination::write(const QString &line, Level)
{
    if (!m_file)
        return;
    const QByteArray bytes = line.toUtf8() + '\n';
    // An empty file is not rotated, so a line longer than m_maxSize is still written whole. With a
    // limit of 100 and 90 bytes held, a line of 10 bytes with its line feed fits, while one of 11
    // rotates first.
    if (m_size > 0 && m_size + bytes.size() > m_maxSize) {
        rotate();
        if (!m_file)
            return;
    }
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), m_file);
    // Flushed with each line, so a crash right after it does not lose the text.
    std::fflush(m_file);
    m_size += bytes.size();
}

void DebugOutputDestination::write(const QString &line, Level level)
{
    if (level < m_minimum)
        return;
    const QByteArray bytes = line.toLocal8Bit() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

namespace {

// Set once the logger has been destroyed at exit: Qt may still have
// something to say while the process's statics go.
std::atomic<bool> g_loggerGone{false};

} // namespace

Logger &Logger::instance()
{
    static Logger logger;
    return logger;
}

Logger::~Logger()
{
    g_loggerGone = true;
}

void Logger::addDestination(std::unique_ptr<Destination> destination)
{
    QMutexLocker lock(&m_mutex);
    m_destinations.push_back(std::move(destination));
}

void Logger::removeAllDestinations()
{
    QMutexLocker lock(&m_mutex);
    m_destinations.clear();
}

bool Logger::hasDestinations()
{
    QMutexLocker lock(&m_mutex);
    return !m_destinations.empty();
}

void Logger::write(Level level, const QString &message)
{
    write(level, message, QDateTime::currentDateTime());
}

// The level is not compared with m_level here; the LOG_* macros, writeEarly and handleQtMessage do
// that before they call.
void Logger::write(Level level, const QString &message, const QDateTime &time)
{
    const QString line = levelName(level) + QLatin1Char(' ')
        + time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")) + QLatin1Char(' ') + message;
    QMutexLocker lock(&m_mutex);
    for (const auto &d : m_destinations)
        d->write(line, level);
}

// In a LOG_* statement the temporary dies at the end of the full expression, after the last item
// was streamed.
Message::~Message()
{
    m_debug.reset(); // flushes the text into m_text
    // QDebug puts a blank after every item; the message ends without one.
    if (m_text.endsWith(QLatin1Char(' ')))
        m_text.chop(1);
    Logger::instance().write(m_level, m_text);
}

Level terminalLevel()
{
    const QByteArray debug = qgetenv("TAVELO_DEBUG");
    return debug.isEmpty() || debug == "0" ? WarnLevel : TraceLevel;
}

namespace {

Level levelOf(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg: return DebugLevel;
    case QtInfoMsg: return InfoLevel;
    case QtWarningMsg: return WarnLevel;
    case QtCriticalMsg: return ErrorLevel;
    case QtFatalMsg: return FatalLevel;
    }
    return WarnLevel;
}

// Set while this thread is inside the handler: a message raised by the
// logger itself then goes straight to standard error instead of looping.
thread_local bool t_inHandler = false;

// Qt's messages from before the log was set up (the translation's choice,
// the platform's start), written into the log once it exists.
struct EarlyMessage {
    Level level;
    QString text;
    // Time of arrival, so the replayed line does not carry the time of the setup.
    QDateTime time;
};
constexpr int kEarlyMessages = 256;
QMutex g_earlyMutex;
QList<EarlyMessage> g_early;

void keepEarly(Level level, const QString &text)
{
    QMutexLocker lock(&g_earlyMutex);
    if (g_early.size() < kEarlyMessages)
        g_early.append({level, text, QDateTime::currentDateTime()});
}

void writeEarly(Logger &logger)
{
    // The list is swapped out and g_earlyMutex released before writing, so it is never held
    // together with the logger's mutex.
    QList<EarlyMessage> early;
    {
        QMutexLocker lock(&g_earlyMutex);
        early.swap(g_early);
    }
    for (const EarlyMessage &m : qAsConst(early)) {
        if (m.level >= logger.loggingLevel())
            logger.write(m.level, m.text, m.time);
    }
}

void writeToTerminal(Level level, const QString &message)
{
    if (level < terminalLevel())
        return;
    const QByteArray bytes = message.toLocal8Bit() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

void handleQtMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    const Level level = levelOf(type);
    QString message = text;
    // Category "a.b" with text "failed" gives "a.b: failed".
    if (context.category && qstrcmp(context.category, "default") != 0)
        message = QLatin1String(context.category) + QStringLiteral(": ") + text;

    // Tested before Logger::instance(), since a destroyed logger must not be used. Within the
    // handler this thread may already hold the logger's mutex, which is not recursive, so
    // hasDestinations() would deadlock.
    if (g_loggerGone || t_inHandler) {
        writeToTerminal(level, message);
        return;
    }
    Logger &logger = Logger::instance();
    if (!logger.hasDestinations()) {
        keepEarly(level, message);
        writeToTerminal(level, message);
        return;
    }
    if (level < logger.loggingLevel())
        return;
    t_inHandler = true;
    logger.write(level, message);
    t_inHandler = false;
}

} // namespace

QtMessageHandler installQtMessageHandler()
{
    return qInstallMessageHandler(handleQtMessage);
}

void setupProgramLog(const QString &dataFolder)
{
    Logger &logger = Logger::instance();
    // Must precede writeEarly, which filters by this level: the initial InfoLevel would discard
    // kept debug messages.
    logger.setLoggingLevel(TraceLevel);
    logger.addDestination(std::make_unique<FileDestination>(dataFolder + QStringLiteral("/Tavelo.txt"),
                                                            10485760, 2));
    // What Qt said before goes to the file only: the terminal had it then.
    writeEarly(logger);
    logger.addDestination(std::make_unique<DebugOutputDestination>(terminalLevel()));
    installQtMessageHandler();
}

} // namespace Log
