#pragma once

#include <QByteArray>

// Joins the control channel's lines across socket reads. TCP may cut a line
// anywhere, so the unterminated end of a read is kept and put in front of the
// next one; only whole lines are handed on. A kept end that is already a
// complete JSON object is handed on at once, so a receiver that leaves out
// the final line feed is still understood.
class ChannelLineBuffer {
public:
    // A kept line end longer than this is dropped: no message is that long,
    // and a peer that never sends a line feed must not grow memory forever.
    static constexpr int kMaxPending = 64 * 1024;

    // Takes one read's bytes (cut at a zero byte: the rest of that read is
    // dropped) and returns the bytes ready for the parser: whole lines with
    // their line feeds, possibly followed by one complete object without one.
    QByteArray feed(const QByteArray &block);

    // Forgets a kept line end; called for every new connection.
    void clear() { m_pending.clear(); }

    int pendingSize() const { return m_pending.size(); }

private:
    QByteArray m_pending;
};
