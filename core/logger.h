#pragma once

#include <QDateTime>
#include <QDebug>
#include <QMutex>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

// Levelled logging into "<data folder>/Tavelo.txt" and standard error.
// A line is the level name padded to five characters, a blank, the local
// time as "yyyy-MM-dd hh:mm:ss.zzz", a blank and the message. Messages are
// built with the LOG_* macros, which check the level before anything of the
// message is evaluated:
//
//   LOG_INFO() << "desktop_rtsp::startRTSP" << "ip" << ip;
//
// Items are joined by one blank; text values are written in double quotes.
namespace Log {

enum Level { TraceLevel = 0, DebugLevel, InfoLevel, WarnLevel, ErrorLevel, FatalLevel, OffLevel };

// The five-character level name of a log line ("TRACE", "INFO ", ...).
QString levelName(Level level);

class Destination {
public:
    virtual ~Destination() = default;
    virtual void write(const QString &line, Level level) = 0;
};

// Appends lines to a file. When a line would take the file past maxSize
// bytes the file is rotated: "name.1" becomes "name.2" and so on, the
// current file becomes "name.1", and at most maxOldFiles old files are kept.
class FileDestination : public Destination {
public:
    FileDestination(const QString &path, qint64 maxSize, int maxOldFiles);
    ~FileDestination() override;
    void write(const QString &line, Level level) override;

private:
    void rotate();

    QString m_path;
    qint64 m_maxSize;
    int m_maxOldFiles;
    FILE *m_file = nullptr;
    qint64 m_size = 0;
};

// The debugger-output destination: standard error on this system. It
// writes only lines of `minimum` and above, so that the terminal stays quiet
// while the log file keeps every detail.
class DebugOutputDestination : public Destination {
public:
    explicit DebugOutputDestination(Level minimum = TraceLevel) : m_minimum(minimum) {}
    void write(const QString &line, Level level) override;

private:
    Level m_minimum;
};

// The lowest level the terminal shows: warnings, or everything when the
// environment variable TAVELO_DEBUG is set to anything but "" or "0".
Level terminalLevel();

class Logger {
public:
    static Logger &instance();

    void setLoggingLevel(Level level) { m_level = level; }
    Level loggingLevel() const { return m_level; }
    void addDestination(std::unique_ptr<Destination> destination);
    void removeAllDestinations();
    bool hasDestinations();

    // Formats and writes one message to every destination, stamped with the
    // current time or the time given.
    void write(Level level, const QString &message);
    void write(Level level, const QString &message, const QDateTime &time);

private:
    Logger() = default;
    ~Logger();

    QMutex m_mutex;
    std::vector<std::unique_ptr<Destination>> m_destinations;
    Level m_level = InfoLevel;
};

// Collects one message through QDebug and writes it when it goes out of scope.
class Message {
public:
    explicit Message(Level level) : m_level(level) { m_debug.emplace(&m_text); }
    ~Message();
    QDebug &stream() { return *m_debug; }

private:
    Level m_level;
    QString m_text;
    std::optional<QDebug> m_debug;
};

// Sends Qt's own messages (qDebug, qWarning, ...) through the logger, with
// their category in front unless it is "default". Until the logger has a
// destination they go to standard error at the terminal's level and are
// kept (the first 256), to be written once setupProgramLog has set up the
// log. Returns the handler it replaced.
QtMessageHandler installQtMessageHandler();

// Sets up the program's log: level Trace, "<folder>/Tavelo.txt" rotated at
// 10485760 bytes with two old files kept, standard error at terminalLevel(),
// and Qt's messages through the logger.
void setupProgramLog(const QString &dataFolder);

} // namespace Log

// A loop that runs once or not at all, not an if: the macro then holds no
// "else" that could take the one of an if around it.
#define TAVELO_LOG_AT(level) \
    for (bool tavelo_log_once = Log::Logger::instance().loggingLevel() <= (level); tavelo_log_once; \
         tavelo_log_once = false) \
        Log::Message(level).stream()

#define LOG_TRACE() TAVELO_LOG_AT(Log::TraceLevel)
#define LOG_DEBUG() TAVELO_LOG_AT(Log::DebugLevel)
#define LOG_INFO() TAVELO_LOG_AT(Log::InfoLevel)
#define LOG_WARN() TAVELO_LOG_AT(Log::WarnLevel)
#define LOG_ERROR() TAVELO_LOG_AT(Log::ErrorLevel)
#define LOG_FATAL() TAVELO_LOG_AT(Log::FatalLevel)
