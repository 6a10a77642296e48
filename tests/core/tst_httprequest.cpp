/*
 * Tests the HttpRequest parser and the text form of HttpCookie without a network, by cutting input
 * into chunks and checking what comes out. A ChunkDevice stands in for the socket: feed() releases
 * one chunk at a time and drain() steps the parser until the waiting bytes are used, the message
 * ends or a step makes no progress. Tests then compare state, body, headers, parameters, files or
 * cookies, and a MessageCatcher collects warnings where their text matters or would be noise.
 * Sizes in the data rows are worked out to the byte around the parser's limits, so a change to a
 * helper or a limit shifts many expected values at once.
 */
#include "core/httpcookie.h"
#include "core/httprequest.h"
#include "tests/support/chunkdevice.h"

#include <QtTest>

#include <climits>

using Chunks = QList<QByteArray>;

namespace {

// Collects the warnings and critical messages emitted while it lives; debug
// messages go on to the test's own output.
class MessageCatcher {
public:
    // s_current is set before the handler goes in, so a message arriving at once finds a catcher.
    // Only one catcher may live at a time, because there is a single s_current and the destructor
    // clears it.
    MessageCatcher()
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&MessageCatcher::handle);
    }
    // Reverse order of the constructor: the old handler is back before s_current becomes null, so
    // handle() does not run with a null pointer. Being a destructor, it also runs when a failed
    // QCOMPARE returns early from a test.
    ~MessageCatcher()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    // In order of emission and without type, so a warning and a critical message with the same
    // text look alike.
    QStringList messages;

private:
    // Static because qInstallMessageHandler takes a plain function pointer, so the object has to
    // be reached through s_current. Warnings and criticals stop here and do not show up in the
    // test log; other types, fatal ones included, are passed on if there was a previous handler.
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (type == QtWarningMsg || type == QtCriticalMsg)
            s_current->messages << text;
        else if (s_current->m_previous)
            s_current->m_previous(type, context, text);
    }
    static MessageCatcher *s_current;
    QtMessageHandler m_previous = nullptr;
};
MessageCatcher *MessageCatcher::s_current = nullptr;

// Steps the parser the way its callers do: while bytes are waiting and the
// message is neither complete nor aborted. False when a step read nothing
// and changed nothing, i.e. a caller would spin for ever.
bool drain(HttpRequest &request, ChunkDevice &device)
{
    // The state test relies on the enum order: Complete and whatever follows it, such as Aborted,
    // mean that no more may be read. Bytes still waiting then are left in the device for the
    // caller to count.
    while (device.bytesAvailable() > 0 && request.state() < HttpRequest::Complete) {
        const qint64 before = device.bytesAvailable();
        const HttpRequest::RequestState state = request.state();
        request.readSocketData(&device);
        // Both conditions are needed. A step may change state without reading, as with a negative
        // Content-Length and bytes of the next message waiting, and that counts as progress.
        if (device.bytesAvailable() == before && request.state() == state)
            return false;
    }
    // True says only that the parser did not stall; the message may still be incomplete or
    // aborted, so callers check the state themselves.
    return true;
}

// Releases the chunks one by one, draining the parser after each.
bool feed(HttpRequest &request, ChunkDevice &device)
{
    // Goes on releasing chunks after the message has ended. drain() then does nothing, and the
    // unread bytes add up for the "left" checks.
    while (device.releaseNext()) {
        if (!drain(request, device))
            return false;
    }
    return true;
}

// All headers as "name=first|second|..." lines, values in arrival order.
QByteArray headerText(const HttpRequest &request)
{
    const QMultiMap<QByteArray, QByteArray> map = request.headerMap();
    QList<QByteArray> lines;
    // uniqueKeys() comes sorted by byte value, so expected texts list names in that order, upper
    // case before lower case, whatever the order of arrival.
    for (const QByteArray &name : map.uniqueKeys()) {
        QList<QByteArray> values = map.values(name);
        // QMultiMap::values() gives the most recently inserted value first; reversing restores the
        // order of arrival.
        std::reverse(values.begin(), values.end());
        lines << name + '=' + values.join('|');
    }
    return lines.join('\n');
}

// A reply head (first line, headers, empty line) of exactly total bytes,
// padded by an "X-Pad" header placed after the given headers.
QByteArray paddedHead(int total, const QByteArray &headers = QByteArray(), bool withEmptyLine = true)
{
    // With total 16000 and no extra headers, start has 24 bytes and end 4, which leaves 15972
    // bytes of padding. total must be at least the size of start and end together, or the result
    // is longer than asked for.
    const QByteArray start = "RTSP/1.0 200 OK\r\n" + headers + "X-Pad: ";
    const QByteArray end = withEmptyLine ? "\r\n\r\n" : "\r\n";
    return start + QByteArray(total - start.size() - end.size(), 'p') + end;
}

const QByteArray ok = "RTSP/1.0 200 OK\r\n";
// These texts are compared with the parser's messages to the letter. messages() also uses the two
// size texts to decide whether limitExceeded() must be true.
const char *const brokenFirstLine = "HttpRequest: received broken HTTP request, invalid first line";
const char *const tooLarge = "HttpRequest: expected body is too large";
const char *const tooMany = "HttpRequest: received too many bytes";

// Multipart body of exactly size bytes: a form field "title" and a file
// "upload" whose bytes (every value, line breaks included) fill the rest.
QByteArray multipartBody(int size, QByteArray *fileBytes)
{
    const QByteArray head = "--BOUNDARY\r\n"
                            "Content-Disposition: form-data; name=\"title\"\r\n"
                            "\r\n"
                            "hello\r\n"
                            "--BOUNDARY\r\n"
                            "Content-Disposition: form-data; name=\"upload\"; filename=\"a.bin\"\r\n"
                            "Content-Type: application/octet-stream\r\n"
                            "\r\n";
    // The leading line break belongs to the boundary, not to the file, so it must not turn up in
    // the uploaded bytes.
    const QByteArray tail = "\r\n--BOUNDARY--\r\n";
    // size has to be larger than head and tail together, since the rest becomes the length of the
    // file.
    QByteArray file(size - head.size() - tail.size(), Qt::Uninitialized);
    // 7 and 256 share no factor, so 256 successive bytes take every value once. A line feed falls
    // at offset 38 and a carriage return at 75, apart from each other, so lone ones inside the
    // data must survive the line-based reading.
    for (int i = 0; i < file.size(); ++i)
        file[i] = char((i * 7) % 256);
    *fileBytes = file;
    return head + file + tail;
}

} // namespace

class TestHttpRequest : public QObject {
    Q_OBJECT
private slots:
    void messages_data()
    {
        QTest::addColumn<Chunks>("chunks");
        // Numeric HttpRequest::RequestState: 3 is Complete, 4 is Aborted.
        QTest::addColumn<int>("state");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("headers"); // null: not checked
        QTest::addColumn<int>("left");           // bytes the parser must leave unread
        QTest::addColumn<QStringList>("warnings");

        const QStringList none;
        // Null, which switches the header check off. QByteArray("") is empty but not null, so a
        // row using it demands that there are no headers at all.
        const QByteArray unchecked;

        // First line
        QTest::newRow("RTSP 200 reply with body")
            << Chunks{ok + "CSeq: 1\r\nContent-Length: 5\r\n\r\nhello"} << 3 << QByteArray("hello")
            << QByteArray("CSeq=1\nContent-Length=5") << 0 << none;
        // The first line must split at blanks into exactly three parts, and this one has four. The
        // parser stops right behind that line, so "CSeq: 1" with its line break and the empty
        // line, 7 + 2 + 2 = 11 bytes, stay unread.
        QTest::newRow("reason phrase with a blank aborts")
            << Chunks{"RTSP/1.0 404 Not Found\r\nCSeq: 1\r\n\r\n"} << 4 << QByteArray() << QByteArray("")
            << 11 << QStringList{brokenFirstLine};
        QTest::newRow("doubled blank aborts") << Chunks{"RTSP/1.0  200 OK\r\n"} << 4 << QByteArray() << unchecked
                                              << 0 << QStringList{brokenFirstLine};
        QTest::newRow("two parts abort") << Chunks{"GET /\r\n"} << 4 << QByteArray() << unchecked << 0
                                         << QStringList{brokenFirstLine};
        // A lone line feed counts as an empty line too, so both forms are skipped here.
        QTest::newRow("empty lines before the first line are skipped")
            << Chunks{"\r\n\n" + ok + "\r\n"} << 3 << QByteArray() << QByteArray("") << 0 << none;
        QTest::newRow("first line in pieces") << Chunks{"RTS", "P/1.0 2", "00 OK\r", "\n\r\n"} << 3 << QByteArray()
                                              << QByteArray("") << 0 << none;

        // Content-Length variants; a message never reads into the next one
        QTest::newRow("no Content-Length") << Chunks{ok + "CSeq: 2\r\n\r\nNEXT"} << 3 << QByteArray()
                                           << QByteArray("CSeq=2") << 4 << none;
        QTest::newRow("Content-Length 0") << Chunks{ok + "Content-Length: 0\r\n\r\nNEXT"} << 3 << QByteArray()
                                          << unchecked << 4 << none;
        // Text that is no number counts as length 0, so the message ends at the empty line and
        // NEXT is left.
        QTest::newRow("Content-Length not a number") << Chunks{ok + "Content-Length: abc\r\n\r\nNEXT"} << 3
                                                     << QByteArray() << unchecked << 4 << none;
        QTest::newRow("content-length in lower case is not the length")
            << Chunks{ok + "content-length: 4\r\n\r\nNEXT"} << 3 << QByteArray() << QByteArray("content-length=4")
            << 4 << none;
        // The four waiting bytes make drain() take one more step, and that step completes the
        // message without reading them.
        QTest::newRow("negative Content-Length completes empty, reads nothing")
            << Chunks{ok + "Content-Length: -5\r\n\r\nNEXT"} << 3 << QByteArray() << unchecked << 4 << none;
        // The last chunk holds the end of one body and the start of the next message. Only 789 may
        // be taken from it; the 17 bytes of the next first line remain.
        QTest::newRow("body over several reads, next message left")
            << Chunks{ok + "Content-Length: 10\r\n\r\n012", "3456", "789RTSP/1.0 200 OK\r\n"} << 3
            << QByteArray("0123456789") << unchecked << 17 << none;
        QTest::newRow("bare line feeds") << Chunks{"RTSP/1.0 200 OK\nContent-Length: 2\n\nok"} << 3
                                         << QByteArray("ok") << QByteArray("Content-Length=2") << 0 << none;
        // Every cut falls between a carriage return and its line feed, the empty line included, so
        // a line may only be judged once its line feed is there.
        QTest::newRow("CR and LF in different reads")
            << Chunks{ok + "CSeq: 1\r", "\nContent-Length: 2\r", "\n\r", "\nok"} << 3 << QByteArray("ok")
            << QByteArray("CSeq=1\nContent-Length=2") << 0 << none;

        // Header lines
        QTest::newRow("continuation lines append")
            << Chunks{ok + "A: one\r\n two\r\n\tthree\r\n\r\n"} << 3 << QByteArray()
            << QByteArray("A=one|one two|one two three") << 0 << none;
        // A line that starts with a colon has no name and is treated like one that starts with a
        // blank: with no earlier header to append to, it is lost.
        QTest::newRow("continuation before any header is dropped")
            << Chunks{ok + " lost\r\n:also lost\r\nB: x\r\n\r\n"} << 3 << QByteArray() << QByteArray("B=x") << 0
            << none;
        // Blanks around the value are trimmed, but the one before the colon stays part of the
        // name, hence "Name =v".
        QTest::newRow("names are case-sensitive, repeats kept")
            << Chunks{ok + "X: 1\r\nx: 2\r\nX: 3\r\nName :  v  \r\n\r\n"} << 3 << QByteArray()
            << QByteArray("Name =v\nX=1|3\nx=2") << 0 << none;

        // The 16000-byte limit
        QTest::newRow("15990-byte head, 10-byte body fills the limit")
            << Chunks{paddedHead(15990, "Content-Length: 10\r\n") + "0123456789"} << 3 << QByteArray("0123456789")
            << unchecked << 0 << none;
        // 15990 + 20 = 16010 exceeds 16000. The refusal comes from the declared length at the end
        // of the head, so all 20 body bytes are still unread.
        QTest::newRow("15990-byte head, 20-byte body is too large")
            << Chunks{paddedHead(15990, "Content-Length: 20\r\n") + QByteArray(20, 'b')} << 4 << QByteArray()
            << unchecked << 20 << QStringList{tooLarge};
        // The received bytes plus this length wrap a 32-bit sum to a negative number.
        QTest::newRow("Content-Length INT_MAX")
            << Chunks{ok + "Content-Length: 2147483647\r\n\r\nxyz"} << 4 << QByteArray() << unchecked << 3
            << QStringList{tooLarge};
        // Must not fall back to length 0 as "abc" does, or the message would complete empty
        // instead of being refused.
        QTest::newRow("Content-Length beyond 32 bits")
            << Chunks{ok + "Content-Length: 99999999999\r\n\r\nxyz"} << 4 << QByteArray() << unchecked << 3
            << QStringList{tooLarge};
        QTest::newRow("head of exactly 16000 bytes") << Chunks{paddedHead(16000)} << 3 << QByteArray() << unchecked
                                                     << 0 << none;
        // The header lines alone use up the 16000 bytes. The parser reads one byte beyond the
        // limit to notice the excess, which leaves 1 of the 2 bytes of the empty line.
        QTest::newRow("16000 bytes before the empty line")
            << Chunks{paddedHead(16000, QByteArray(), false) + "\r\n"} << 4 << QByteArray() << unchecked << 1
            << QStringList{tooMany};
        // The line has 5 + 16100 + 11 = 16116 bytes. Reading stops after 16001, one past the
        // limit, and 115 are left.
        QTest::newRow("first line longer than the limit")
            << Chunks{"GET /" + QByteArray(16100, 'a') + " HTTP/1.1\r\n"} << 4 << QByteArray() << unchecked
            << 115 << QStringList{tooMany};

        // A line in two reads counts its first piece again.
        const QByteArray head = paddedHead(15990);
        const int padAt = head.indexOf("X-Pad");
        // 5 bytes count twice: 15990 + 5 = 15995, still within 16000.
        QTest::newRow("15990-byte head, pad line split after 5 bytes")
            << Chunks{head.left(padAt + 5), head.mid(padAt + 5)} << 3 << QByteArray() << unchecked << 0 << none;
        QTest::newRow("15990-byte head, pad line split after 20 bytes")
            << Chunks{head.left(padAt + 20), head.mid(padAt + 20)} << 4 << QByteArray() << unchecked << 2
            << QStringList{tooMany};
    }
    void messages()
    {
        QFETCH(Chunks, chunks);
        QFETCH(int, state);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, headers);
        QFETCH(int, left);
        QFETCH(QStringList, warnings);

        HttpRequest request;
        ChunkDevice device(chunks);
        MessageCatcher catcher;
        // Checked first, since a stalled parser would make the later comparisons fail for a less
        // obvious reason.
        QVERIFY2(feed(request, device), "the parser stopped reading while bytes were waiting");
        QCOMPARE(int(request.state()), state);
        QCOMPARE(request.body(), body);
        if (!headers.isNull())
            QCOMPARE(headerText(request), headers);
        QCOMPARE(device.bytesAvailable(), qint64(left));
        // The whole list is compared, so an additional warning fails the row just as a missing one
        // does.
        QCOMPARE(catcher.messages, warnings);
        // A size bound broken, as opposed to a malformed message: the
        // readers of replies drop the connection for the first only.
        QCOMPARE(request.limitExceeded(),
                 warnings.contains(QLatin1String(tooLarge)) || warnings.contains(QLatin1String(tooMany)));
    }

    // Replies go through the same three fields as requests, filled by position: the protocol lands
    // in method(), the status code in rawPath() and the reason in version().
    void statusLineParts()
    {
        HttpRequest request;
        ChunkDevice device({"RTSP/1.0 200 OK\r\n\r\n"});
        QVERIFY(feed(request, device));
        QCOMPARE(request.method(), QByteArray("RTSP/1.0"));
        QCOMPARE(request.rawPath(), QByteArray("200"));
        QCOMPARE(request.version(), QByteArray("OK"));
    }

    // A negative length moves to the body state; the body step after it
    // completes at once without touching the socket.
    void negativeLengthCompletesOnTheNextStep()
    {
        HttpRequest request;
        ChunkDevice device({ok + "Content-Length: -1\r\n\r\n"});
        QVERIFY(feed(request, device));
        // With the head used up nothing is waiting, so drain() stopped before the body step. A
        // caller that only steps while bytes are waiting would see this state, too.
        QCOMPARE(request.state(), HttpRequest::WaitForBody);
        request.readSocketData(&device);
        QCOMPARE(request.state(), HttpRequest::Complete);
        QVERIFY(request.body().isEmpty());
    }

    void multipart_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("declared");
        QTest::addColumn<int>("state");
        QTest::addColumn<QStringList>("warnings");
        QTest::newRow("999999 bytes, the largest accepted") << 999999 << 999999 << 3 << QStringList();
        // The two checks meet the limit differently: a declared length is refused only above
        // 1000000, while the count of bytes read is refused on reaching it. So 1000000 passes the
        // first check and fails the second, and the warning text tells which one stepped in.
        QTest::newRow("1000000 bytes refused while reading")
            << 1000000 << 1000000 << 4 << QStringList{"HttpRequest: received too many multipart bytes"};
        QTest::newRow("1000001 declared refused before reading")
            << 1000001 << 1000001 << 4 << QStringList{"HttpRequest: expected multipart body is too large"};
    }
    void multipart()
    {
        QFETCH(int, size);
        QFETCH(int, declared);
        QFETCH(int, state);
        QFETCH(QStringList, warnings);

        QByteArray file;
        const QByteArray body = multipartBody(size, &file);
        // The rows lie one byte apart, so a helper that is off by one would test the wrong side of
        // the limit.
        QCOMPARE(body.size(), size);
        const QByteArray head = "POST /upload HTTP/1.1\r\n"
                                "Content-Type: multipart/form-data; boundary=BOUNDARY\r\n"
                                "Content-Length: " + QByteArray::number(declared) + "\r\n\r\n";
        HttpRequest request;
        ChunkDevice device({head, body});
        MessageCatcher catcher;
        QVERIFY(feed(request, device)); // the head
        device.releaseNext();
        if (request.state() == HttpRequest::WaitForBody) {
            // The body goes to the file in pieces of at most 64 KiB.
            request.readSocketData(&device);
            QCOMPARE(device.bytesAvailable(), qint64(size - 65536));
        }
        QVERIFY(drain(request, device));
        QCOMPARE(int(request.state()), state);
        QCOMPARE(catcher.messages, warnings);
        if (state != HttpRequest::Complete) {
            // Refused input must not leave half of its form behind, not even the "title" field
            // that came in full before the limit was hit.
            QVERIFY(request.parameterMap().isEmpty());
            return;
        }
        QCOMPARE(request.parameter("title"), QByteArray("hello"));
        // For a file part the parameter holds the file name; the content is only reachable through
        // uploadedFile().
        QCOMPARE(request.parameter("upload"), QByteArray("a.bin"));
        QTemporaryFile *upload = request.uploadedFile("upload");
        QVERIFY(upload);
        // The file must be handed over rewound, otherwise readAll() would start at the end and
        // return nothing.
        QCOMPARE(upload->pos(), qint64(0));
        QCOMPARE(upload->readAll(), file);
        QVERIFY(!request.uploadedFile("title"));
    }

    void multipartParts()
    {
        // Covers, in order: text before the first boundary, a value with a line break inside, an
        // empty file, a part that is not form-data, and a part behind the closing boundary.
        // Content-Length spans all of it, so the last part is ignored because of the closing
        // boundary and not for lack of bytes.
        const QByteArray body = "preamble\r\n"
                                "--b-1\r\n"
                                "Content-Disposition: form-data; name=\"text\"\r\n"
                                "\r\n"
                                "line one\r\nline two\r\n"
                                "--b-1\r\n"
                                "Content-Disposition: form-data; name=\"empty\"; filename=\"e.txt\"\r\n"
                                "\r\n"
                                "\r\n"
                                "--b-1\r\n"
                                "Content-Disposition: attachment; name=\"skip\"\r\n"
                                "\r\n"
                                "dropped\r\n"
                                "--b-1--\r\n"
                                "--b-1\r\n"
                                "Content-Disposition: form-data; name=\"after\"\r\n"
                                "\r\n"
                                "never read\r\n";
        // The boundary is quoted here and contains a hyphen; the quotes must be stripped before it
        // is compared with the lines of the body.
        const QByteArray head = "POST / HTTP/1.1\r\n"
                                "Content-Type: multipart/form-data; boundary=\"b-1\"\r\n"
                                "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
        HttpRequest request;
        ChunkDevice device({head + body});
        QVERIFY(feed(request, device));
        QCOMPARE(request.state(), HttpRequest::Complete);
        // The inner line break is part of the value, the one before the next boundary is not.
        QCOMPARE(request.parameter("text"), QByteArray("line one\r\nline two"));
        QCOMPARE(request.parameter("empty"), QByteArray("e.txt"));
        QVERIFY(request.uploadedFile("empty"));
        // A file part without content still gets a file, so a caller can tell an empty upload from
        // a missing one.
        QCOMPARE(request.uploadedFile("empty")->size(), qint64(0));
        QVERIFY(!request.parameterMap().contains("skip"));
        QVERIFY(!request.parameterMap().contains("after"));
        // A multipart body goes into parameters and files only; body() does not keep a second
        // copy.
        QVERIFY(request.body().isEmpty());
    }

    // Each kept file part holds a descriptor: 9000 parts must not open 9000
    // files. Parts past the limit are dropped; a part whose field was kept
    // already replaces it as before.
    void multipartFileLimit()
    {
        // The 300 parts come to about 22000 bytes, above the 16000-byte message limit but far
        // below the multipart one, so only the number of files matters here.
        QByteArray body;
        for (int i = 0; i < 300; ++i) {
            body += "--b\r\nContent-Disposition: form-data; name=\"f" + QByteArray::number(i)
                + "\"; filename=\"x\"\r\n\r\ndata" + QByteArray::number(i) + "\r\n";
        }
        // Arrives when the limit has long been reached. It must still replace the first f0, since
        // replacing a file does not raise the number kept.
        body += "--b\r\nContent-Disposition: form-data; name=\"f0\"; filename=\"y\"\r\n\r\nagain\r\n--b--\r\n";
        const QByteArray head = "POST / HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=b\r\n"
                                "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
        // Keeps warnings out of the test log; their text is not compared.
        MessageCatcher catcher;
        HttpRequest request;
        ChunkDevice device({head + body});
        QVERIFY(feed(request, device));
        QCOMPARE(request.state(), HttpRequest::Complete);
        int kept = 0;
        for (int i = 0; i < 300; ++i)
            kept += request.uploadedFile("f" + QByteArray::number(i)) != nullptr;
        QCOMPARE(kept, HttpRequest::kMaxUploadedFiles);
        // The first parts win, so with 16 files kept these are f0 to f15. The two names are
        // written out and have to follow if kMaxUploadedFiles changes.
        QVERIFY(request.uploadedFile("f15"));
        QVERIFY(!request.uploadedFile("f16"));
        QCOMPARE(request.uploadedFile("f0")->readAll(), QByteArray("again"));
    }

    // A reader of replies switches multipart off: such a body is read like
    // any other, within the message limit, and no file is made for it.
    void multipartOff()
    {
        const QByteArray body = "--b\r\nContent-Disposition: form-data; name=\"f\"; filename=\"x\"\r\n\r\ndata\r\n--b--\r\n";
        const QByteArray head = ok + "Content-Type: multipart/form-data; boundary=b\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\n\r\n";
        HttpRequest request;
        // Has to come before the first read, because the head decides how the body is treated. The
        // tests above leave multipart at its default, which is on.
        request.setMultipartAllowed(false);
        ChunkDevice device({head + body});
        QVERIFY(feed(request, device));
        QCOMPARE(request.state(), HttpRequest::Complete);
        QCOMPARE(request.body(), body);
        QVERIFY(!request.uploadedFile("f"));

        // And the plain limit holds: a "multipart" body of 20000 bytes is too large.
        HttpRequest large;
        large.setMultipartAllowed(false);
        MessageCatcher catcher;
        // Only the head is sent: 20000 is over the 16000-byte limit by itself, so the abort must
        // not wait for body bytes.
        ChunkDevice big({ok + "Content-Type: multipart/form-data; boundary=b\r\nContent-Length: 20000\r\n\r\n"});
        QVERIFY(feed(large, big));
        QCOMPARE(large.state(), HttpRequest::Aborted);
        QVERIFY(large.limitExceeded());
    }

    void parameters()
    {
        HttpRequest request;
        // No Content-Type is given, and the body is still read as form data, even for a GET. Its 7
        // bytes "z=%41&w" join the query parameters in the same map.
        ChunkDevice device({"GET /some%20path?x=1&y=a+b&flag HTTP/1.1\r\nContent-Length: 7\r\n\r\nz=%41&w"});
        QVERIFY(feed(request, device));
        QCOMPARE(request.state(), HttpRequest::Complete);
        QCOMPARE(request.rawPath(), QByteArray("/some%20path"));
        QCOMPARE(request.decodedPath(), QByteArray("/some path"));
        // Names without "=" are kept with an empty value, and both plus signs and escapes are
        // decoded.
        const QMultiMap<QByteArray, QByteArray> expected{
            {"x", "1"}, {"y", "a b"}, {"flag", ""}, {"z", "A"}, {"w", ""}};
        QCOMPARE(request.parameterMap(), expected);

        // A body of another type is not form data.
        HttpRequest typed;
        ChunkDevice typedDevice({"POST /p HTTP/1.1\r\nContent-Type: text/plain\r\nContent-Length: 3\r\n\r\na=1"});
        QVERIFY(feed(typed, typedDevice));
        QVERIFY(typed.parameterMap().isEmpty());
        QCOMPARE(typed.body(), QByteArray("a=1"));
    }

    void percentDecode_data()
    {
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QByteArray>("decoded");
        // %41 is hexadecimal for A; %zz has no hex digits and passes through unchanged instead of
        // being dropped.
        QTest::newRow("plus, escape, bad escape") << QByteArray("a+b%41%zz") << QByteArray("a bA%zz");
        // %25 gives a percent sign, and the following 41 stays plain text. Decoding in a second
        // pass would wrongly give A.
        QTest::newRow("a decoded percent is not decoded again") << QByteArray("%2541") << QByteArray("%41");
        QTest::newRow("both cases of hex") << QByteArray("%7e%7E") << QByteArray("~~");
        // Too few characters follow for an escape, so decoding must neither look past the end nor
        // lose the sign.
        QTest::newRow("percent at the end") << QByteArray("100%") << QByteArray("100%");
    }
    void percentDecode()
    {
        QFETCH(QByteArray, source);
        QFETCH(QByteArray, decoded);
        QCOMPARE(HttpRequest::percentDecode(source), decoded);
    }

    void cookies()
    {
        HttpRequest request;
        ChunkDevice device({ok + "Cookie: a=1; b=\"x;y\"\r\nCookie: a=2; bare; =v\r\n\r\n"});
        QVERIFY(feed(request, device));
        // Both Cookie lines end up in one map, where the later a=2 replaces a=1. Quotes protect
        // the semicolon in b and are removed. A piece without "=" becomes a value with an empty
        // name, while "=v" is taken whole as a name.
        const QMap<QByteArray, QByteArray> expected{{"a", "2"}, {"b", "x;y"}, {"", "bare"}, {"=v", ""}};
        QCOMPARE(request.cookieMap(), expected);
        // Cookie lines are moved to the cookie map and do not remain among the headers.
        QVERIFY(request.headerValues("Cookie").isEmpty());
    }

    void cookieText()
    {
        MessageCatcher catcher;
        const HttpCookie parsed = HttpCookie::fromHeaderText(
            "sid=abc; Path=/; Max-Age=60; Domain=example.org; Comment=\"hi; there\"; Version=2; Other=1; Secure");
        QCOMPARE(parsed.name(), QByteArray("sid"));
        QCOMPARE(parsed.value(), QByteArray("abc"));
        QCOMPARE(parsed.path(), QByteArray("/"));
        QCOMPARE(parsed.maxAge(), 60);
        QCOMPARE(parsed.domain(), QByteArray("example.org"));
        QCOMPARE(parsed.comment(), QByteArray("hi; there"));
        QCOMPARE(parsed.version(), 2);
        // A bare "Secure" has no name, so it is an unknown attribute.
        QVERIFY(!parsed.secure());
        // The extra parentheses are needed: braces do not stop the preprocessor from splitting
        // macro arguments at the comma in the list.
        QCOMPARE(catcher.messages, (QStringList{"HttpCookie: Ignoring unknown Other=1",
                                                "HttpCookie: Ignoring unknown =Secure"}));
        QVERIFY(HttpCookie::fromHeaderText("a=1; Secure=1").secure());

        // A maximum age of 0 and empty attributes are left out, whereas Version is written even if
        // never set, with 1 as its default.
        QCOMPARE(HttpCookie("a", "1", 0).toHeaderText(), QByteArray("a=1; Version=1"));
        // The constructor takes age, path, comment and domain in that order after name and value,
        // but the text lists the attributes alphabetically.
        QCOMPARE(HttpCookie("a", "1", 5, "/p", "c", "d", true).toHeaderText(),
                 QByteArray("a=1; Comment=c; Domain=d; Max-Age=5; Path=/p; Secure; Version=1"));
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The moc include must follow
// the class, because a Q_OBJECT class defined in a .cpp file gets its meta-object code only that
// way.
QTEST_GUILESS_MAIN(TestHttpRequest)
#include "tst_httprequest.moc"
