#pragma once

// Header-only, so that only the tests that use it link the program's logger.

#include "app/logger.h"

#include <QMutex>
#include <QStringList>

#include <memory>

namespace testenv {

// Collects every line the program's logger writes (level Trace) for the
// life of the object, from any thread.
class LogCapture {
public:
    LogCapture() : m_shared(std::make_shared<Shared>())
    {
        Log::Logger::instance().setLoggingLevel(Log::TraceLevel);
        Log::Logger::instance().addDestination(std::make_unique<Destination>(m_shared));
    }
    ~LogCapture() { Log::Logger::instance().removeAllDestinations(); }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QStringList lines() const
    {
        QMutexLocker lock(&m_shared->mutex);
        return m_shared->lines;
    }
    // Lines that contain text.
    QStringList matching(const QString &text) const { return lines().filter(text); }
    void clear()
    {
        QMutexLocker lock(&m_shared->mutex);
        m_shared->lines.clear();
    }

private:
    struct Shared {
        QMutex mutex;
        QStringList lines;
    };
    class Destination : public Log::Destination {
    public:
        explicit Destination(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) {}
        void write(const QString &line, Log::Level) override
        {
            QMutexLocker lock(&m_shared->mutex);
            m_shared->lines.append(line);
        }

    private:
        std::shared_ptr<Shared> m_shared;
    };
    std::shared_ptr<Shared> m_shared;
};

} // namespace testenv
