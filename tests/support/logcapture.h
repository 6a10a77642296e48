#pragma once

#include "core/logger.h"

#include <QMutex>
#include <QStringList>

#include <memory>

namespace testenv {

// Collects every line the program's logger writes while it exists (at the
// most detailed level), for tests that check what reaches the log and what
// never may. Header-only, so that only test programs linking the app library
// pull in the logger.
class LogCapture {
public:
    LogCapture() : m_savedLevel(Log::Logger::instance().loggingLevel())
    {
        auto sink = std::make_unique<Sink>();
        m_sink = sink.get();
        Log::Logger::instance().addDestination(std::move(sink));
        Log::Logger::instance().setLoggingLevel(Log::TraceLevel);
    }
    ~LogCapture()
    {
        // The logger keeps the sink until its destinations are replaced; it
        // only stops collecting here.
        QMutexLocker lock(&m_sink->mutex);
        m_sink->active = false;
        m_sink->lines.clear();
        Log::Logger::instance().setLoggingLevel(m_savedLevel);
    }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QStringList lines() const
    {
        QMutexLocker lock(&m_sink->mutex);
        return m_sink->lines;
    }
    // Lines that contain every one of the given parts.
    QStringList linesWith(const QStringList &parts) const
    {
        QStringList found;
        for (const QString &line : lines()) {
            bool all = true;
            for (const QString &part : parts)
                all = all && line.contains(part);
            if (all)
                found.append(line);
        }
        return found;
    }
    bool contains(const QString &text) const { return !linesWith({text}).isEmpty(); }
    void clear()
    {
        QMutexLocker lock(&m_sink->mutex);
        m_sink->lines.clear();
    }

private:
    struct Sink : Log::Destination {
        void write(const QString &line, Log::Level) override
        {
            QMutexLocker lock(&mutex);
            if (active)
                lines.append(line);
        }
        QMutex mutex;
        QStringList lines;
        bool active = true;
    };
    Sink *m_sink = nullptr; // owned by the logger
    Log::Level m_savedLevel;
};

} // namespace testenv
