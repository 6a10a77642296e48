// The RTSP-style request parser: a table of requests as the receiver box
// and this program's own casting session write them, and the malformed ones
// that must end the connection; feeding in any cutting gives the same
// request; several requests in one read.

#include "airplay/rtsp_request.h"
#include "airplay/rtsp_response.h"

#include <QtTest>

namespace {

// One parsing run reduced to plain values, so that two runs over the same bytes can be compared as
// a whole. parse() fills it through snapshot() while the request object still exists, and the
// tests then look only at this copy.
struct Parsed {
    bool complete = false;
    // The parser's error name, empty when it reported none.
    QByteArray error;
    QByteArray method;
    QByteArray url;
    // A list rather than a map: it keeps the order of arrival and repeated names, so a cutting
    // that reorders, drops or doubles a header shows up as a difference.
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // Bytes of the input that lie beyond the end of the completed request. It stays 0 when the
    // request failed or never completed.
    int rest = 0;

    // Compares each field, also for failed requests. What the parser had stored before an error
    // therefore has to be the same for every cutting, not just the error name.
    bool operator==(const Parsed &o) const
    {
        return complete == o.complete && error == o.error && method == o.method && url == o.url
            && headers == o.headers && body == o.body && rest == o.rest;
    }
};

// Copies what the getters return into byte arrays of its own, so the result outlives the request.
// It has to run before rtsp_request_destroy().
Parsed snapshot(rtsp_request_t *request, int rest)
{
    Parsed p;
    p.complete = rtsp_request_is_complete(request);
    p.error = rtsp_request_has_error(request) ? rtsp_request_get_error_name(request) : "";
    p.method = rtsp_request_get_method(request);
    p.url = rtsp_request_get_url(request);
    for (int i = 0; i < rtsp_request_get_header_count(request); ++i) {
        const char *name, *value;
        rtsp_request_get_header_at(request, i, &name, &value);
        p.headers.append(qMakePair(QByteArray(name), QByteArray(value)));
    }
    int length = 0;
    // The body is taken with its length, not as a C string, so zero bytes inside it would be kept.
    const char *data = rtsp_request_get_data(request, &length);
    p.body = QByteArray(data, length);
    p.rest = rest;
    return p;
}

// Feeds `input` in pieces of `step` bytes (all at once for 0) until the
// request completes or fails; `rest` is what the completing call returned.
Parsed parse(const QByteArray &input, int step = 0)
{
    rtsp_request_t *request = rtsp_request_init();
    int rest = 0;
    // With step 0 the piece is the whole input, which makes a single call. An empty input makes no
    // call at all, and the snapshot then shows a request that was given nothing.
    const int size = step > 0 ? step : qMax(1, input.size());
    for (int pos = 0; pos < input.size(); pos += size) {
        const int n = qMin(size, input.size() - pos);
        const int r = rtsp_request_add_data(request, input.constData() + pos, n);
        // Both states are asked for after each piece, because the returned count alone doesn't
        // tell them apart: 0 comes back when everything was used and also after an error.
        if (rtsp_request_is_complete(request)) {
            // Adding the two parts makes the result independent of the step. For the 122 bytes of
            // twoRequestsInOneInput(), whose first request takes 75, one call returns 47 and
            // nothing is unfed; in pieces of 5 the call at position 70 returns 0 and 122 - 70 - 5
            // = 47 bytes were never fed.
            rest = r + (input.size() - pos - n); // what this call left plus what was never fed
            break;
        }
        if (rtsp_request_has_error(request))
            break;
    }
    const Parsed p = snapshot(request, rest);
    rtsp_request_destroy(request);
    return p;
}

} // namespace

class TestRtspRequest : public QObject {
    Q_OBJECT

private slots:
    // Supplies the rows for table(). A row with an error name leaves the last three columns empty;
    // table() doesn't look at them then, so they say nothing about what the parser stored before
    // it failed.
    void table_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("error");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("url");
        QTest::addColumn<QByteArray>("body");

        QTest::newRow("options star") << QByteArray("OPTIONS * RTSP/1.0\r\nCSeq: 1\r\n\r\n") << QByteArray()
                                      << QByteArray("OPTIONS") << QByteArray("*") << QByteArray();
        // The body is complete after exactly the 4 bytes that Content-Length announces; no line
        // end follows it.
        QTest::newRow("post fp-setup http") << QByteArray("POST /fp-setup HTTP/1.1\r\nContent-Length: 4\r\n\r\nabcd")
                                            << QByteArray() << QByteArray("POST") << QByteArray("/fp-setup")
                                            << QByteArray("abcd");
        QTest::newRow("setup host port path")
            << QByteArray("SETUP rtsp://h:7000/x RTSP/1.0\r\nCSeq: 2\r\n\r\n") << QByteArray() << QByteArray("SETUP")
            << QByteArray("rtsp://h:7000/x") << QByteArray();
        // The same absolute URL as in the row before, to show that the protocol name after it
        // makes no difference to how it is read.
        QTest::newRow("setup host port path http")
            << QByteArray("SETUP rtsp://h:7000/x HTTP/1.1\r\nCSeq: 2\r\n\r\n") << QByteArray() << QByteArray("SETUP")
            << QByteArray("rtsp://h:7000/x") << QByteArray();
        // What this program's own casting session sends: a host and nothing else, CSeq 0.
        QTest::newRow("authority only")
            << QByteArray("SETUP rtsp://127.0.0.1 RTSP/1.0\r\nCSeq: 0\r\nContent-Length: 3\r\n\r\nxyz")
            << QByteArray() << QByteArray("SETUP") << QByteArray("rtsp://127.0.0.1") << QByteArray("xyz");
        // The colons inside the brackets belong to the address; only the one after the closing
        // bracket starts the port.
        QTest::newRow("ipv6 host") << QByteArray("OPTIONS rtsp://[fe80::1]:7000/s RTSP/1.0\r\nCSeq: 1\r\n\r\n")
                                   << QByteArray() << QByteArray("OPTIONS") << QByteArray("rtsp://[fe80::1]:7000/s")
                                   << QByteArray();
        // A line feed alone ends a line, and two in a row end the headers.
        QTest::newRow("bare line feeds") << QByteArray("RECORD /s RTSP/1.0\nCSeq: 5\n\n") << QByteArray()
                                         << QByteArray("RECORD") << QByteArray("/s") << QByteArray();
        // The extension after the semicolon is skipped and the chunks of 3 and 2 bytes are joined
        // to "abcde". The trailer and its empty line still belong to the request: table() expects
        // 0 bytes left over.
        QTest::newRow("chunked") << QByteArray("POST /a HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n"
                                               "3;x=y\r\nabc\r\n2\r\nde\r\n0\r\nTrailer: t\r\n\r\n")
                                 << QByteArray() << QByteArray("POST") << QByteArray("/a") << QByteArray("abcde");

        QTest::newRow("lower-case method") << QByteArray("setup rtsp://h/x RTSP/1.0\r\n\r\n")
                                           << QByteArray("HPE_INVALID_METHOD") << QByteArray() << QByteArray()
                                           << QByteArray();
        QTest::newRow("unknown method") << QByteArray("FETCH /x RTSP/1.0\r\n\r\n") << QByteArray("HPE_INVALID_METHOD")
                                        << QByteArray() << QByteArray() << QByteArray();
        QTest::newRow("no scheme slashes") << QByteArray("SETUP rtsp:h RTSP/1.0\r\n\r\n")
                                           << QByteArray("HPE_INVALID_URL") << QByteArray() << QByteArray()
                                           << QByteArray();
        // Unlike the row before, the slashes are there, so the failure moves from the URL to the
        // host.
        QTest::newRow("empty host") << QByteArray("SETUP rtsp:// RTSP/1.0\r\n\r\n") << QByteArray("HPE_INVALID_HOST")
                                    << QByteArray() << QByteArray() << QByteArray();
        // The blank after \x01 also ends the hex escape; a hex digit in its place would become
        // part of it.
        QTest::newRow("control character in path") << QByteArray("GET /a\x01 HTTP/1.1\r\n\r\n")
                                                   << QByteArray("HPE_INVALID_PATH") << QByteArray() << QByteArray()
                                                   << QByteArray();
        QTest::newRow("protocol name") << QByteArray("OPTIONS * XTSP/1.0\r\n\r\n")
                                       << QByteArray("HPE_INVALID_CONSTANT") << QByteArray() << QByteArray()
                                       << QByteArray();
        QTest::newRow("version 0") << QByteArray("OPTIONS * RTSP/0.9\r\n\r\n") << QByteArray("HPE_INVALID_VERSION")
                                   << QByteArray() << QByteArray() << QByteArray();
        QTest::newRow("version above 999") << QByteArray("OPTIONS * RTSP/1000.0\r\n\r\n")
                                           << QByteArray("HPE_INVALID_VERSION") << QByteArray() << QByteArray()
                                           << QByteArray();
        // The X right after the CR is enough to fail; the headers need not end first.
        QTest::newRow("CR without LF") << QByteArray("OPTIONS * RTSP/1.0\rX") << QByteArray("HPE_LF_EXPECTED")
                                       << QByteArray() << QByteArray() << QByteArray();
        QTest::newRow("blank in header name") << QByteArray("OPTIONS * RTSP/1.0\r\nC Seq: 1\r\n\r\n")
                                              << QByteArray("HPE_INVALID_HEADER_TOKEN") << QByteArray()
                                              << QByteArray() << QByteArray();
        // The length is given because the constructor would otherwise stop at the zero byte, after
        // 27 of the 33 bytes, and leave an unfinished request instead of a bad one. It has to be
        // counted again when the text changes.
        QTest::newRow("zero byte in value") << QByteArray("OPTIONS * RTSP/1.0\r\nCSeq: 1\0x\r\n\r\n", 33)
                                            << QByteArray("HPE_INVALID_HEADER_TOKEN") << QByteArray()
                                            << QByteArray() << QByteArray();
        QTest::newRow("bad content-length") << QByteArray("SETUP * RTSP/1.0\r\nContent-Length: 1x\r\n\r\n")
                                            << QByteArray("HPE_INVALID_CONTENT_LENGTH") << QByteArray()
                                            << QByteArray() << QByteArray();
        QTest::newRow("empty content-length") << QByteArray("SETUP * RTSP/1.0\r\nContent-Length:\r\n\r\n")
                                              << QByteArray("HPE_INVALID_CONTENT_LENGTH") << QByteArray()
                                              << QByteArray() << QByteArray();
        // The two names differ in case only and still count as the same header. Their values
        // disagree, so the end of the body would be ambiguous.
        QTest::newRow("two different lengths")
            << QByteArray("SETUP * RTSP/1.0\r\nContent-Length: 1\r\ncontent-length: 2\r\n\r\nab")
            << QByteArray("HPE_INVALID_CONTENT_LENGTH") << QByteArray() << QByteArray() << QByteArray();
        // The body cap: 4 MiB passes the header check, one byte more does not.
        QTest::newRow("body over 4 MiB") << QByteArray("SETUP * RTSP/1.0\r\nContent-Length: 4194305\r\n\r\n")
                                         << QByteArray("HPE_INVALID_CONTENT_LENGTH") << QByteArray() << QByteArray()
                                         << QByteArray();
        // More than a 64-bit integer can hold: the number must be refused while it is read, not
        // wrap round to a small length that passes the cap.
        QTest::newRow("huge content-length") << QByteArray("SETUP * RTSP/1.0\r\nContent-Length: 99999999999999999999999\r\n\r\n")
                                             << QByteArray("HPE_INVALID_CONTENT_LENGTH") << QByteArray()
                                             << QByteArray() << QByteArray();
        // The cap holds for the sum of the chunks. The first one, hexadecimal 400000, is 4194304
        // bytes and fills it exactly; the next, of a single byte, goes over it, and the error is
        // then that of the chunk size.
        QTest::newRow("chunks over 4 MiB") << QByteArray("POST /a HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n"
                                                         "400000\r\n")
                                                  + QByteArray(0x400000, 'a')
                                                  + QByteArray("\r\n1\r\n")
                                           << QByteArray("HPE_INVALID_CHUNK_SIZE") << QByteArray() << QByteArray()
                                           << QByteArray();
        QTest::newRow("bad chunk size") << QByteArray("POST /a HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n")
                                        << QByteArray("HPE_INVALID_CHUNK_SIZE") << QByteArray() << QByteArray()
                                        << QByteArray();
        // 81920 header bytes are allowed; one more overflows.
        const QByteArray start("OPTIONS * RTSP/1.0\r\nX: ");
        // The count covers the request line and the closing empty line too: 23 bytes of start,
        // 81893 letters and the 4 bytes of the two line ends make 81920.
        const QByteArray fits = start + QByteArray(81920 - start.size() - 4, 'a') + "\r\n\r\n";
        QTest::newRow("81920 header bytes") << fits << QByteArray() << QByteArray("OPTIONS") << QByteArray("*")
                                            << QByteArray();
        QTest::newRow("81921 header bytes") << (start + QByteArray(81921 - start.size() - 4, 'a') + "\r\n\r\n")
                                            << QByteArray("HPE_HEADER_OVERFLOW") << QByteArray() << QByteArray()
                                            << QByteArray();
    }

    void table()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, error);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, url);
        QFETCH(QByteArray, body);

        const Parsed whole = parse(input);
        QCOMPARE(whole.error, error);
        // A row without an error must complete, and one with an error must not.
        QCOMPARE(whole.complete, error.isEmpty());
        if (error.isEmpty()) {
            QCOMPARE(whole.method, method);
            QCOMPARE(whole.url, url);
            QCOMPARE(whole.body, body);
            QCOMPARE(whole.rest, 0);
        }
        // Any cutting of the stream gives the same request (or the same error).
        if (input.size() < 100000) {
            // Pieces of 1 byte put a boundary between all neighbouring bytes, inside names,
            // numbers and line ends alike; the longer ones mix whole and cut tokens in one call.
            for (int step : {1, 2, 7, 64}) {
                const Parsed cut = parse(input, step);
                QVERIFY2(cut == whole, qPrintable(QStringLiteral("pieces of %1 bytes").arg(step)));
            }
        }
    }

    void headersAreFoundWithoutRegardToCase()
    {
        const QByteArray input("SETUP rtsp://h/x RTSP/1.0\r\ncseq: 7\r\nX-A:   spaced value  \r\nCSEQ: 8\r\n"
                               "Empty:\r\n\r\n");
        rtsp_request_t *request = rtsp_request_init();
        rtsp_request_add_data(request, input.constData(), input.size());
        QVERIFY(rtsp_request_is_complete(request));
        QCOMPARE(QByteArray(rtsp_request_get_header(request, "CSeq")), QByteArray("7")); // the first of two wins
        // Blanks around a value are dropped, those inside it stay.
        QCOMPARE(QByteArray(rtsp_request_get_header(request, "x-a")), QByteArray("spaced value"));
        QCOMPARE(QByteArray(rtsp_request_get_header(request, "Empty")), QByteArray(""));
        // A header that isn't there gives a null pointer, so callers have to check before they use
        // the result as a string.
        QVERIFY(!rtsp_request_get_header(request, "Missing"));
        rtsp_request_destroy(request);
    }

    // Two requests in one read: the first call returns the length of the
    // second, which completes in a new request object; nothing of one leaks
    // into the other.
    void twoRequestsInOneInput()
    {
        const QByteArray first("SET_PARAMETER rtsp://127.0.0.1 RTSP/1.0\r\nCSeq: 3\r\nContent-Length: 4\r\n\r\nabcd");
        const QByteArray second("TEARDOWN rtsp://127.0.0.1 RTSP/1.0\r\nCSeq: 4\r\n\r\n");
        const QByteArray input = first + second;
        for (int step : {0, 1, 5}) {
            const Parsed a = parse(input, step);
            QVERIFY(a.complete);
            QCOMPARE(a.body, QByteArray("abcd"));
            QCOMPARE(a.rest, second.size());
            // The leftover count is all a caller needs to find the next request: the last a.rest
            // bytes of the input are exactly the second one.
            const Parsed b = parse(input.right(a.rest), step);
            QVERIFY(b.complete);
            QCOMPARE(b.method, QByteArray("TEARDOWN"));
            // The first request had two headers, so a single one here shows that none was carried
            // over.
            QCOMPARE(b.headers.size(), 1);
            QCOMPARE(b.rest, 0);
        }
    }

    void nothingIsTakenAfterAnError()
    {
        rtsp_request_t *request = rtsp_request_init();
        const QByteArray bad("get / HTTP/1.1\r\n\r\n");
        // The lower-case method fails at once. The 0 returned doesn't mean that the bytes were
        // used, so a caller has to ask rtsp_request_has_error() as well.
        QCOMPARE(rtsp_request_add_data(request, bad.constData(), bad.size()), 0);
        QVERIFY(rtsp_request_has_error(request));
        const QByteArray good("GET / HTTP/1.1\r\n\r\n");
        // The error is final for this object: even a correct request is refused, and the
        // description below is still that of the first failure. Parsing can only go on with a new
        // request.
        QCOMPARE(rtsp_request_add_data(request, good.constData(), good.size()), 0);
        QVERIFY(!rtsp_request_is_complete(request));
        QCOMPARE(QByteArray(rtsp_request_get_error_description(request)), QByteArray("invalid HTTP method"));
        rtsp_request_destroy(request);
    }

    // Replies: Content-Length only with a body, the empty line either way.
    void responseForm()
    {
        rtsp_response_t *response = rtsp_response_init("RTSP/1.0", 200, "OK");
        rtsp_response_add_header(response, "CSeq", "0");
        // Finishing without a body adds the empty line but no Content-Length.
        rtsp_response_finish(response, nullptr, 0);
        int size = 0;
        QCOMPARE(QByteArray(rtsp_response_get_data(response, &size)), QByteArray("RTSP/1.0 200 OK\r\nCSeq: 0\r\n\r\n"));
        rtsp_response_destroy(response);

        response = rtsp_response_init("RTSP/1.0", 200, "OK");
        rtsp_response_add_header(response, "CSeq", "1");
        // The text is 15 bytes long. Content-Length is written from this argument and comes after
        // the headers added before, so the length and the text have to be changed together.
        rtsp_response_finish(response, "Volume 1.000000", 15);
        const char *data = rtsp_response_get_data(response, &size);
        QCOMPARE(QByteArray(data, size),
                 QByteArray("RTSP/1.0 200 OK\r\nCSeq: 1\r\nContent-Length: 15\r\n\r\nVolume 1.000000"));
        rtsp_response_destroy(response);
    }
};

// Runs the slots with a core application only, so no display is needed. The .moc file has to be
// included below because the class with Q_OBJECT is declared in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestRtspRequest)
#include "tst_rtsprequest.moc"
