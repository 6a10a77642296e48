#pragma once

// A mirroring sender in a thread of its own: it connects to the stream
// server on 127.0.0.1 and writes what it is given with blocking sends, so a
// receiver that stops reading slows it down as TCP slows a real box.

#include <QByteArray>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

class StreamSender {
public:
    ~StreamSender() { stop(); }

    bool connectTo(quint16 port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (m_fd < 0 || ::connect(m_fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0)
            return false;
        const int one = 1;
        ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        m_thread = std::thread([this] { run(); });
        return true;
    }

    // Queues bytes to send once; with `repeat` they are sent again and
    // again until stop().
    void send(const QByteArray &bytes, bool repeat = false)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pending.push_back({bytes, repeat});
        m_wake.notify_all();
    }

    // Waits until everything queued once has gone into the socket.
    bool waitSent(int timeoutMs = 30000)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_wake.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                               [&] { return m_failed || (m_pending.empty() && !m_busy); });
    }

    long long bytesSent() const { return m_sent; }

    void stop()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
            m_wake.notify_all();
        }
        if (m_fd >= 0)
            ::shutdown(m_fd, SHUT_RDWR);
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    struct Item {
        QByteArray bytes;
        bool repeat;
    };

    void run()
    {
        for (;;) {
            Item item;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_wake.wait(lock, [&] { return m_stop || !m_pending.empty(); });
                if (m_stop)
                    return;
                item = m_pending.front();
                if (!item.repeat)
                    m_pending.pop_front();
                m_busy = true;
            }
            const char *p = item.bytes.constData();
            qsizetype left = item.bytes.size();
            while (left > 0 && !m_stop) {
                const ssize_t n = ::send(m_fd, p, size_t(left), MSG_NOSIGNAL);
                if (n <= 0) {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_failed = true;
                    m_busy = false;
                    m_wake.notify_all();
                    return;
                }
                p += n;
                left -= n;
                m_sent += n;
            }
            std::lock_guard<std::mutex> lock(m_mutex);
            m_busy = false;
            m_wake.notify_all();
        }
    }

    int m_fd = -1;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Item> m_pending;
    bool m_busy = false;
    bool m_failed = false;
    std::atomic<bool> m_stop{false};
    std::atomic<long long> m_sent{0};
};
