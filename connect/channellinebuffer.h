#pragma once

#include <QByteArray>

// Joins the control channel's lines across socket reads. TCP may cut a line
// anywhere, so the unterminated end of a read is kept and put in front of the
// next one; only whole lines are handed on. A kept end that is already a
// complete JSON object is handed on at once, so a receiver that leaves out
// the final line feed is still understood.
//
// The kept end is looked at incrementally: each byte is scanned once, for
// line feeds and for the brackets of a JSON object, and the end is parsed at
// most once per line, when its object has closed. A receiver that trickles a
// line byte by byte therefore costs nothing more than its bytes.
class ChannelLineBuffer {
public:
    // A kept line end longer than this is dropped, with the rest of its line
    // up to the next line feed: no message is that long, and a peer that
    // never sends a line feed must not grow memory forever.
    static constexpr int kMaxPending = 64 * 1024;

    // Takes one read's bytes (cut at a zero byte: the rest of that read is
    // dropped) and returns the bytes ready for the parser: whole lines with
    // their line feeds, possibly followed by one complete object without one.
    QByteArray feed(const QByteArray &block);

    // Forgets a kept line end; called for every new connection.
    void clear();

    int pendingSize() const { return m_pending.size(); }
    // Lines dropped for being too long since the buffer was made.
    int droppedLines() const { return m_droppedLines; }
    // Times a kept end was handed to the JSON parser since the buffer was made.
    int parseAttempts() const { return m_parseAttempts; }

private:
    // Takes bytes without a line feed onto the kept end and scans them.
    void keep(const QByteArray &bytes);
    void resetScan();
    // The kept end, when it is one complete object: handed on and forgotten.
    QByteArray takeCompleteObject();

    QByteArray m_pending;
    bool m_discarding = false; // in the rest of a line that was too long
    int m_droppedLines = 0;
    int m_parseAttempts = 0;

    // The scan of m_pending: can it still be one JSON object, and where does
    // the object stand?
    bool m_candidate = true;
    bool m_opened = false;   // its first non-blank byte was '{'
    bool m_closed = false;   // that object has closed; only blanks may follow
    bool m_inString = false;
    bool m_escape = false;
    int m_depth = 0;
};
