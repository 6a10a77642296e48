#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QWaitCondition>

#include <deque>
#include <optional>
#include <utility>

// A queue of at most `capacity` items between one producer thread and one
// consumer thread: put() waits while it is full, take() while it is empty.
// close() wakes both for good: a blocked or later put() drops its item and
// returns false, take() returns what is still queued and then nothing, so
// neither side can hang in a shutdown whatever the other one does.
template <typename T>
class BoundedBlockingQueue {
public:
    explicit BoundedBlockingQueue(int capacity) : m_capacity(capacity > 0 ? capacity : 1) {}
    BoundedBlockingQueue(const BoundedBlockingQueue &) = delete;
    BoundedBlockingQueue &operator=(const BoundedBlockingQueue &) = delete;

    bool put(T item)
    {
        QMutexLocker lock(&m_mutex);
        while (!m_closed && int(m_items.size()) >= m_capacity)
            m_notFull.wait(&m_mutex);
        if (m_closed)
            return false;
        m_items.push_back(std::move(item));
        m_notEmpty.wakeOne();
        return true;
    }

    // The oldest item; empty once the queue is closed and drained.
    std::optional<T> take()
    {
        QMutexLocker lock(&m_mutex);
        while (!m_closed && m_items.empty())
            m_notEmpty.wait(&m_mutex);
        if (m_items.empty())
            return std::nullopt;
        T item = std::move(m_items.front());
        m_items.pop_front();
        m_notFull.wakeOne();
        return item;
    }

    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_items.clear();
        m_notFull.wakeAll();
    }

    void close()
    {
        QMutexLocker lock(&m_mutex);
        m_closed = true;
        m_notFull.wakeAll();
        m_notEmpty.wakeAll();
    }

    bool isClosed() const
    {
        QMutexLocker lock(&m_mutex);
        return m_closed;
    }

    int size() const
    {
        QMutexLocker lock(&m_mutex);
        return int(m_items.size());
    }

    int capacity() const { return m_capacity; }

private:
    const int m_capacity;
    mutable QMutex m_mutex;
    QWaitCondition m_notFull;
    QWaitCondition m_notEmpty;
    std::deque<T> m_items;
    bool m_closed = false;
};
