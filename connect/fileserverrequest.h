#pragma once

#include <QByteArray>
#include <QtGlobal>

// Reading what a client asks of the file server: the request head (request
// line and header lines, without the empty line that ends it) and the one
// range of bytes a "Range" header may ask for. Pure functions of their
// input, so that they can be tried with any bytes on their own.

struct FileServerRequest {
    // 0: a GET or HEAD to answer; otherwise the error status to answer with
    // (400 not an HTTP/1.x request line, 405 another method).
    int status = 0;
    bool headOnly = false;
    QByteArray method;
    QByteArray path;  // as sent: still percent-encoded
    QByteArray range; // the value of the last "Range" header; empty when none
};

FileServerRequest parseFileServerRequest(const QByteArray &head);

// The bytes of a file of `size` bytes that a "Range" value asks for. Only
// one range of bytes is honoured ("bytes=first-last", "bytes=first-",
// "bytes=-suffix"); anything else, several ranges included, asks for the
// whole file. Part: first <= last < size.
struct ByteRange {
    enum Kind { Whole, Part, Unsatisfiable };
    Kind kind = Whole;
    qint64 first = 0;
    qint64 last = 0;
};

ByteRange parseByteRange(const QByteArray &value, qint64 size);
