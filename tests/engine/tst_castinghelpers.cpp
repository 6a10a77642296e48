// The pure rules of the casting engine: packet headers and timestamps,
// start codes, the shared window's visibility machine, the slide-show rule
// and the secure-desktop frame reader.

#include "engine/desktop_audio.h"
#include "engine/aaceldencoder.h"
#include "engine/castingrequest.h"
#include "engine/debugprint.h"
#include "engine/desktop_namager.h"
#include "engine/enginehelpers.h"
#include "engine/procencoder.h"
#include "engine/rtspplist.h"
#include "engine/slideshow.h"
#include "engine/videopacket.h"
#include "engine/windowvisibility.h"
#include "platform/instance.h"
#include "platform/securedesktop.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <plist/plist.h>

#include <cstring>
#include <sys/stat.h>
#include <string>

namespace {

// A dictionary node of (key, node) pairs.
plist_t dictOf(const QList<QPair<const char *, plist_t>> &items)
{
    // plist_dict_set_item hands each node over to the dictionary, so a caller must not free or
    // reuse the nodes it passed in; freeing the returned dictionary frees them all.
    plist_t dict = plist_new_dict();
    for (const auto &item : items)
        plist_dict_set_item(dict, item.first, item.second);
    return dict;
}

// A node as a binary property list written by libplist; frees the node.
QByteArray binaryPlist(plist_t node)
{
    // The buffer belongs to libplist. The QByteArray takes a deep copy of it, so the buffer and
    // the node can both be freed before the return.
    char *data = nullptr;
    uint32_t length = 0;
    plist_to_bin(node, &data, &length);
    QByteArray body(data, int(length));
    plist_to_bin_free(data);
    plist_free(node);
    return body;
}

// The dictionary made here lives only until binaryPlist has written it, which makes every node
// given in the list good for one call only.
QByteArray dictBody(const QList<QPair<const char *, plist_t>> &items)
{
    return binaryPlist(dictOf(items));
}

// Wraps one stream node as the sole item of the "streams" array. Ownership passes from the stream
// to the array to the dictionary, and binaryPlist frees the lot. The node need not be a
// dictionary: one row passes a plain number.
QByteArray audioReply(plist_t stream)
{
    plist_t streams = plist_new_array();
    plist_array_append_item(streams, stream);
    return dictBody({{"streams", streams}});
}

// A video SETUP reply of a few hundred bytes whose "casting_win_width" is
// 24 arrays, each naming the next one twice: read into a tree it would hold
// 2^24 leaves.
QByteArray explodingVideoReply()
{
    // The list is assembled by hand because the position of an object in it is the number by which
    // other objects refer to it. Objects must therefore be appended in exactly the order the
    // references below assume.
    QList<QByteArray> objects;
    objects << QByteArray("\x10\x01", 2); // 0: the integer 1
    // Object i is an array of two one-byte references, both to object i - 1. Object 1 holds two
    // leaves, object 2 four and object 24 has 2^24, yet each costs only three bytes in the file.
    for (int i = 1; i <= 24; ++i)
        objects << QByteArray("\xA2", 1) + char(i - 1) + char(i - 1);
    // Writes a string object. "1920" has 4 characters and gets the single marker byte 0x54;
    // "casting_win_width" has 17 and gets 0x5F 0x10 0x11 in front of its text.
    auto ascii = [](const QByteArray &text) {
        // A length of 15 or more follows the marker as an integer object.
        const QByteArray head = text.size() < 15 ? QByteArray(1, char(0x50 | text.size()))
                                                 : QByteArray("\x5F\x10", 2) + char(text.size());
        return head + text;
    };
    // The integer and the 24 arrays are objects 0 to 24, so the four keys start at 25.
    const int keys = objects.size();
    for (const char *key : {"casting_win_width", "casting_win_height", "Framerate", "feature"})
        objects << ascii(key);
    // The keys took 25 to 28, so the three plain values are objects 29 to 31.
    const int values = objects.size();
    for (int i = 0; i < 3; ++i)
        objects << ascii("1920");
    // A dictionary of four pairs lists its four key references first and then its four value
    // references in the same order: 25 to 28, then 24, 29, 30 and 31.
    QByteArray dict("\xD4", 1);
    for (int i = 0; i < 4; ++i)
        dict += char(keys + i);
    // The first value belongs to the first key, so "casting_win_width" gets the outermost array.
    // The other three keys get ordinary strings, which leaves the nesting as the only thing wrong
    // with the reply.
    dict += char(24);
    for (int i = 0; i < 3; ++i)
        dict += char(values + i);
    // The dictionary goes in last, as object 32, and the trailer relies on that when it names the
    // last object as the root.
    objects << dict;

    QByteArray list = "bplist00";
    QByteArray table;
    for (const QByteArray &object : objects) {
        // The offset is noted before the object is appended, so it points at the object's marker
        // byte. It counts from the start of the file, header included, and takes two bytes with
        // the high one first. Wrapping the low byte in a QByteArray makes the plus sign join
        // bytes; two plain chars would be added as integers.
        table += char(list.size() >> 8) + QByteArray(1, char(list.size() & 0xFF));
        list += object;
    }
    const int tableOffset = list.size();
    list += table;
    // The trailer comes to 32 bytes: six zeros, the two sizes and three 64-bit numbers.
    QByteArray trailer(6, '\0');
    trailer += char(2) + QByteArray(1, char(1)); // offset size, reference size
    // Puts the lowest byte at index 7 and works backwards, giving a big-endian number whatever the
    // host's byte order.
    auto be64 = [](qint64 v) {
        QByteArray b(8, '\0');
        for (int i = 0; i < 8; ++i)
            b[7 - i] = char((v >> (8 * i)) & 0xFF);
        return b;
    };
    // In order: the number of objects (33), the root object (32) and where the offset table
    // begins.
    trailer += be64(objects.size()) + be64(objects.size() - 1) + be64(tableOffset);
    return list + trailer;
}

} // namespace

// Lets the struct be a test data column and be fetched by QFETCH. It has to stand at global scope,
// outside the anonymous namespace.
Q_DECLARE_METATYPE(rtspplist::ReceiverVideo)

class TestCastingHelpers : public QObject {
    Q_OBJECT

private slots:
    void videoTimestamp_data()
    {
        // The stamp is a fixed-point number of seconds: whole seconds in the upper 32 bits and the
        // fraction of a second in the lower 32. For 1234 ms that is 1 above, and 234000
        // microseconds scaled by 2^32 / 1000000 below, with the rest cut off.
        QTest::addColumn<quint32>("tick");
        QTest::addColumn<quint64>("stamp");
        QTest::newRow("1234 ms") << quint32(1234) << ((quint64(1) << 32) | quint32(234000.0 * 4294967296.0 * 0.000001));
        QTest::newRow("whole second") << quint32(5000) << (quint64(5) << 32);
        QTest::newRow("999 ms") << quint32(999) << quint64(quint32(999000.0 * 4294967296.0 * 0.000001));
        // The largest tick, 4294967295 ms, splits into 4294967 s and 295 ms, so the seconds still
        // fit well within their half.
        QTest::newRow("wrap edge") << quint32(0xffffffff)
                                   << ((quint64(4294967) << 32) | quint32(295000.0 * 4294967296.0 * 0.000001));
    }
    void videoTimestamp()
    {
        QFETCH(quint32, tick);
        QFETCH(quint64, stamp);
        QCOMPARE(videopacket::tickTimestamp(tick), stamp);
    }

    void videoHeaderBytes()
    {
        uchar header[videopacket::HeaderSize];
        // The filler is neither zero nor any expected byte, so a byte that writeHeader leaves
        // untouched shows up in the comparison, also among the 112 that must be zero.
        std::memset(header, 0xee, sizeof header);
        videopacket::writeHeader(header, 0x01020304, videopacket::TypeFrame, 1234);
        // The length 0x01020304 comes out low byte first. The time stamp of 1234 ms follows at
        // byte 8, also low byte first: the fraction 0x3be76c8b and then the second 1. With the
        // zeros the header is 128 bytes long.
        const QByteArray expected = QByteArray::fromHex("04030201" "0101" "0000")
            + QByteArray::fromHex("8b6ce73b" "01000000") + QByteArray(112, '\0');
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(header), sizeof header).toHex(), expected.toHex());
        // Pins the fraction to a literal, since the timestamp rows above compute their expected
        // values with this same expression.
        QCOMPARE(quint32(234000.0 * 4294967296.0 * 0.000001), 0x3be76c8bu);
    }

    void startCode_data()
    {
        // The result is the offset of the first zero of 00 00 00 01, or -1 when there is no such
        // code with at least one byte behind it.
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("offset");
        QTest::newRow("at the start") << QByteArray::fromHex("0000000165aa") << 0;
        QTest::newRow("after junk") << QByteArray::fromHex("09f0000000016588") << 2;
        // Two zeros and a 1 are not enough: the shorter form of the code is not recognised.
        QTest::newRow("three-byte code only") << QByteArray::fromHex("00000165aabb") << -1;
        // Nothing follows the code here, so it is refused; the next row adds a single byte and the
        // same code is found at offset 1.
        QTest::newRow("at the very end is not taken") << QByteArray::fromHex("aa00000001") << -1;
        QTest::newRow("one byte after it") << QByteArray::fromHex("aa0000000165") << 1;
        QTest::newRow("too short") << QByteArray::fromHex("000000") << -1;
        QTest::newRow("empty") << QByteArray() << -1;
    }
    void startCode()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, offset);
        QCOMPARE(desktop_namager::findStartCode(reinterpret_cast<const uchar *>(data.constData()), data.size()),
                 offset);
    }

    void windowVisibility_data()
    {
        // Shown (S) or not (-) per pass, and which passes capture (C) or skip (.).
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("captures");
        // Passes 1 to 8 of a shown window are skipped and the ninth is the first to capture.
        QTest::newRow("a new window waits 8 passes") << "SSSSSSSSSSS" << "........CCC";
        QTest::newRow("a window hidden from the start") << "-----" << "CCCCC";
        // Nine shown passes bring the window to its first capture. Of the 63 hidden passes after
        // it, 61 are skipped and the last two capture.
        QTest::newRow("minimised: 61 passes, then captured anyway")
            << QString(9, 'S') + QString(63, '-') << QString(8, '.') + "C" + QString(61, '.') + "CC";
        // The two hidden passes are skipped, and showing the window again starts a fresh count of
        // eight rather than resuming capture at once.
        QTest::newRow("restored after a minimise waits 8 again")
            << QString(9, 'S') + "--" + QString(10, 'S') << QString(8, '.') + "C.." + QString(8, '.') + "CC";
        // The window had not yet come through its eight passes when it was hidden, so the long
        // wait of the minimise row does not apply and capture begins on the first hidden pass.
        QTest::newRow("shown briefly then hidden") << "SSS---" << "...CCC";
    }
    void windowVisibility()
    {
        QFETCH(QString, shown);
        QFETCH(QString, captures);
        // One object serves the whole row, because each answer depends on the passes before it.
        WindowVisibility v;
        QString got;
        for (QChar c : shown)
            got += v.pass(c == QLatin1Char('S')) ? QLatin1Char('C') : QLatin1Char('.');
        QCOMPARE(got, captures);
    }

    void slideShow_data()
    {
        // The same rectangle is passed as the screen in the test function below; a row that needs
        // another screen would have to change both places.
        const QRect screen(0, 0, 1920, 1080);
        QTest::addColumn<QString>("process");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<bool>("slideShow");
        QTest::newRow("WPS Presentation full screen") << "wpp" << "talk.pptx" << screen << true;
        QTest::newRow("WPS full screen") << "wps" << "" << screen << true;
        // The window is 30 pixels short of the screen's height, and that alone turns the answer to
        // false.
        QTest::newRow("WPS Presentation in a window") << "wpp" << "talk.pptx" << QRect(0, 0, 1920, 1050) << false;
        // For soffice.bin filling the screen is not enough and the title decides: the two rows
        // below have the same process and rectangle but an editor's title, and are no slide show.
        QTest::newRow("Impress slide show") << "soffice.bin" << "Presenting: talk.odp" << screen << true;
        QTest::newRow("Impress editor full screen") << "soffice.bin" << "talk.odp - LibreOffice Impress" << screen
                                                    << false;
        QTest::newRow("Writer full screen") << "soffice.bin" << "notes.odt - LibreOffice Writer" << screen << false;
        QTest::newRow("another program") << "firefox-esr" << "Slides" << screen << false;
        // The process name has to match as a whole; the suffix makes it a different program.
        QTest::newRow("Windows name") << "wpp.exe" << "" << screen << false;
        // The size equals the screen's, so only the comparison of the position can reject this
        // one.
        QTest::newRow("offset by one") << "wpp" << "" << QRect(1, 0, 1920, 1080) << false;
    }
    void slideShow()
    {
        QFETCH(QString, process);
        QFETCH(QString, title);
        QFETCH(QRect, rect);
        QFETCH(bool, slideShow);
        QCOMPARE(slideshow::isSlideShow(process, title, rect, QRect(0, 0, 1920, 1080)), slideShow);
    }

    void videoSetupBodyAsPlistutilSeesIt()
    {
        rtspplist::VideoStream stream;
        stream.extendScreen = true;
        stream.machineName = QStringLiteral("Büro-PC").toUtf8();
        stream.machineIp = "192.168.1.20";
        stream.machineMac = "aa:bb:cc:dd:ee:ff";
        QTemporaryDir dir;
        QFile in(dir.filePath(QStringLiteral("video.bplist")));
        QVERIFY(in.open(QIODevice::WriteOnly));
        in.write(rtspplist::videoBody(stream));
        // Closing flushes the body to disk, which must happen before the other process opens the
        // file.
        in.close();
        QProcess p;
        p.start(QStringLiteral("plistutil"), {QStringLiteral("-i"), in.fileName(), QStringLiteral("-o"), QStringLiteral("-")});
        // Also false when plistutil cannot be started, so the test fails on a machine without that
        // tool.
        QVERIFY(p.waitForFinished(20000));
        const QString xml = QString::fromUtf8(p.readAllStandardOutput());
        QStringList keys;
        // Collects the keys in document order, so the comparison below fixes their order as well
        // as their names.
        QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral("<key>([^<]*)</key>")).globalMatch(xml);
        while (it.hasNext())
            keys << it.next().captured(1);
        QCOMPARE(keys, (QStringList{"streams", "type", "windowStream", "window8upVersion", "extend_screen",
                                    "machine_name", "machine_ip", "machine_mac_address", "showKeyboardMenu",
                                    "allkeyboard"}));
        QVERIFY(xml.contains(QStringLiteral("<integer>110</integer>")));
        // The three data nodes and five true values, together with "streams" and "type", account
        // for all ten keys. Data is shown as base64 in XML, hence the encoded address two lines
        // on.
        QCOMPARE(xml.count(QStringLiteral("<data>")), 3);
        QCOMPARE(xml.count(QStringLiteral("<true/>")), 5);
        QVERIFY(xml.contains(QString::fromLatin1(QByteArray("192.168.1.20").toBase64())));

        // Without the extended screen the key is left out.
        stream.extendScreen = false;
        // A binary property list stores ASCII keys as plain bytes, so the raw body can be searched
        // without parsing it.
        QVERIFY(!rtspplist::videoBody(stream).contains("extend_screen"));
    }

    void videoSetupReply_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<rtspplist::ReceiverVideo>("video");
        const rtspplist::ReceiverVideo defaults;
        QTest::newRow("all four") << dictBody({{"casting_win_width", plist_new_string("1280")},
                                               {"casting_win_height", plist_new_string("720")},
                                               {"Framerate", plist_new_string("30")},
                                               {"feature", plist_new_string("1")}})
                                  << true << rtspplist::ReceiverVideo{1280, 720, 30, 1};
        // One missing key refuses the whole reply; the three good values are not taken over
        // either, and the result keeps its defaults.
        QTest::newRow("three of four") << dictBody({{"casting_win_width", plist_new_string("1280")},
                                                    {"casting_win_height", plist_new_string("720")},
                                                    {"Framerate", plist_new_string("30")}})
                                       << false << defaults;
        // Here all four keys are present, so the reply is taken. A value of the wrong kind, such
        // as a number node, or text that is no number counts as 0.
        QTest::newRow("a number and a word give 0")
            << dictBody({{"casting_win_width", plist_new_uint(1280)},
                         {"casting_win_height", plist_new_string("720")},
                         {"Framerate", plist_new_string("fast")},
                         {"feature", plist_new_string("1")}})
            << true << rtspplist::ReceiverVideo{0, 720, 0, 1};
        plist_t array = plist_new_array();
        plist_array_append_item(array, plist_new_string("1280"));
        // binaryPlist frees the array, so the variable must not be used after this row.
        QTest::newRow("an array") << binaryPlist(array) << false << defaults;
        // The header is right and everything after it is junk, which gets the body past a check of
        // the first eight bytes alone.
        QTest::newRow("garbage") << QByteArray("bplist00\xff\xff\xff garbage") << false << defaults;
        // Refused before libplist builds it (which took 19 s and 3.7 GB).
        QTest::newRow("shared references that expand") << explodingVideoReply() << false << defaults;
        QTest::newRow("empty") << QByteArray() << false << defaults;
    }
    void videoSetupReply()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, taken);
        QFETCH(rtspplist::ReceiverVideo, video);
        // Starts out equal to the defaults that the refused rows expect, so those rows also prove
        // that a refusal writes nothing.
        rtspplist::ReceiverVideo got;
        QCOMPARE(rtspplist::readVideoReply(body, &got), taken);
        QCOMPARE(got.width, video.width);
        QCOMPARE(got.height, video.height);
        QCOMPARE(got.frameRate, video.frameRate);
        QCOMPARE(got.feature, video.feature);
    }

    // What reaches the mirroring loop of a receiver's wish: a frame rate of
    // 1 to 60, sides of 16 to 4096; 0 and less stay for setCastingParam to
    // ignore.
    void boundedForEncoder_data()
    {
        QTest::addColumn<QList<int>>("asked");
        QTest::addColumn<QList<int>>("given");
        using L = QList<int>;
        QTest::newRow("ordinary") << L{1920, 1080, 30} << L{1920, 1080, 30};
        QTest::newRow("60 frames") << L{1280, 720, 60} << L{1280, 720, 60};
        QTest::newRow("100000 frames") << L{1280, 720, 100000} << L{1280, 720, 60};
        QTest::newRow("huge sides") << L{100000, 70000, 30} << L{4096, 4096, 30};
        // Both sides are raised to 16, while a frame rate of 1 is already at its lower bound and
        // stays.
        QTest::newRow("tiny sides") << L{1, 8, 1} << L{16, 16, 1};
        QTest::newRow("zero and negative") << L{0, -5, 0} << L{0, -5, 0};
    }
    void boundedForEncoder()
    {
        QFETCH(QList<int>, asked);
        QFETCH(QList<int>, given);
        const CastingRequest r = CastingRequest{asked[0], asked[1], asked[2]}.boundedForEncoder();
        QCOMPARE((QList<int>{r.width, r.height, r.frameRate}), given);
    }

    // The OPTIONS reply that brings a new size: what is taken from it.
    void optionsReply_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QList<int>>("wanted");
        using L = QList<int>;
        // Computes Content-Length from the body, so a row built this way can be refused only for
        // what its body says.
        auto reply = [](const QByteArray &body) {
            return "RTSP/1.0 200 OK\r\nCSeq: 3\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n"
                + body;
        };
        // The width is a JSON number and the height a string: both forms have to be accepted.
        const QByteArray size = "\"casting_win_width\":1280,\"casting_win_height\":\"720\",";
        QTest::newRow("all four, bit 0") << reply("{" + size + "\"Framerate\":30,\"feature\":1}") << true
                                         << L{1280, 720, 30};
        // A feature of 3 has bit 0 set along with bit 1, so the reply counts; the next row's 2 has
        // bit 0 clear and does not.
        QTest::newRow("frame rate 0 gives 20") << reply("{" + size + "\"Framerate\":0,\"feature\":3}") << true
                                               << L{1280, 720, 20};
        QTest::newRow("bit 0 clear") << reply("{" + size + "\"Framerate\":30,\"feature\":2}") << false << L{};
        QTest::newRow("three of four") << reply("{" + size + "\"feature\":1}") << false << L{};
        QTest::newRow("no Content-Length") << QByteArray("RTSP/1.0 200 OK\r\n\r\n{" + size + "\"Framerate\":30,\"feature\":1}")
                                           << false << L{};
        // The width becomes 0 and stays so. The frame rate becomes 0 too, and then takes the
        // fallback of 20.
        QTest::newRow("numbers too large for an int give 0")
            << reply("{\"casting_win_width\":1e300,\"casting_win_height\":720,\"Framerate\":-1e300,\"feature\":1}")
            << true << L{0, 720, 20};
        // The first "feature" alone would be fine; the second, an object, makes the reply refused.
        QTest::newRow("repeated key") << reply("{" + size + "\"Framerate\":30,\"feature\":1,\"feature\":{}}")
                                      << false << L{};
    }
    void optionsReply()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, taken);
        CastingRequest got{};
        QCOMPARE(CastingRequest::fromOptionsReply(reply, &got), taken);
        // A refused row has an empty "wanted" list, so the comparison makes sense only for replies
        // that were taken.
        if (taken)
            QTEST((QList<int>{got.width, got.height, got.frameRate}), "wanted");
    }

    void audioSetupReply_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("dataPort");
        QTest::addColumn<int>("controlPort");
        QTest::addColumn<int>("mousePort");
        QTest::addColumn<bool>("hasMouse");
        QTest::newRow("all ports") << audioReply(dictOf({{"type", plist_new_uint(96)},
                                                         {"dataPort", plist_new_uint(6000)},
                                                         {"controlPort", plist_new_uint(6001)},
                                                         {"mousePort", plist_new_uint(51050)}}))
                                   << 6000 << 6001 << 51050 << true;
        // A port that is not named reads as 0, and hasMousePort tells a missing mouse port from
        // one given as 0.
        QTest::newRow("no mouse port") << audioReply(dictOf({{"dataPort", plist_new_uint(6000)}})) << 6000 << 0
                                       << 0 << false;
        // Text is not converted, 70000 is above the highest port 65535, and a boolean is no port,
        // so all three read as 0. The mouse flag is still true because the key itself is there.
        QTest::newRow("a string and no port") << audioReply(dictOf({{"dataPort", plist_new_string("6000")},
                                                                    {"controlPort", plist_new_uint(70000)},
                                                                    {"mousePort", plist_new_bool(1)}}))
                                              << 0 << 0 << 0 << true;
        // readAudioReply has no failure result: a body of the wrong shape gives zero ports and no
        // mouse, as these last four rows check.
        QTest::newRow("streams is no array") << dictBody({{"streams", plist_new_dict()}}) << 0 << 0 << 0 << false;
        QTest::newRow("empty streams") << dictBody({{"streams", plist_new_array()}}) << 0 << 0 << 0 << false;
        QTest::newRow("item is no dictionary") << audioReply(plist_new_uint(6000)) << 0 << 0 << 0 << false;
        QTest::newRow("empty body") << QByteArray() << 0 << 0 << 0 << false;
    }
    void audioSetupReply()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, dataPort);
        QFETCH(int, controlPort);
        QFETCH(int, mousePort);
        QFETCH(bool, hasMouse);
        const rtspplist::ReceiverPorts ports = rtspplist::readAudioReply(body);
        QCOMPARE(ports.dataPort, dataPort);
        QCOMPARE(ports.controlPort, controlPort);
        QCOMPARE(ports.mousePort, mousePort);
        QCOMPARE(ports.hasMousePort, hasMouse);
    }

    void audioHeaderAndSequenceWrap()
    {
        uchar h[desktop_audio::HeaderSize];
        desktop_audio::writeHeader(h, 0xffff, 0x01020304);
        // Unlike in the video header, the numbers here go out high byte first: the sequence at
        // bytes 2 and 3, the second argument at bytes 4 to 7.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(h), sizeof h).toHex(), QByteArray("8060ffff0102030401000000"));
        quint16 sequence = 0xffff;
        // The 16-bit counter runs from 65535 to 0, and the header must carry the 0 without
        // disturbing its neighbours.
        ++sequence;
        desktop_audio::writeHeader(h, sequence, 0);
        QCOMPARE(int(h[2]), 0);
        QCOMPARE(int(h[3]), 0);
    }

    void volume_data()
    {
        QTest::addColumn<int>("volume");
        QTest::addColumn<qint16>("in");
        QTest::addColumn<qint16>("out");
        QTest::newRow("100 keeps") << 100 << qint16(-12345) << qint16(-12345);
        // A case of its own: at the 0.3 dB per step that the rows for 50 and 110 show, 0 would be
        // only -30 dB and a loud sample would still be heard.
        QTest::newRow("0 silences") << 0 << qint16(32767) << qint16(0);
        QTest::newRow("negative silences") << -5 << qint16(32767) << qint16(0);
        // 10^(-15 x 0.05) = 0.17783: 10000 x gain truncates to 1778.
        QTest::newRow("50 is -15 dB") << 50 << qint16(10000) << qint16(1778);
        QTest::newRow("50 truncates towards zero") << 50 << qint16(-10000) << qint16(-1778);
        // Above 100 the gain exceeds 1: loud samples saturate instead of wrapping.
        // (110 is +3 dB: gain 1.41254.)
        QTest::newRow("110 amplifies") << 110 << qint16(1000) << qint16(1412);
        // 30000 x 1.41254 is about 42376, beyond what 16 bits hold, so it is held at 32767.
        QTest::newRow("110 saturates") << 110 << qint16(30000) << qint16(32767);
        QTest::newRow("110 saturates below") << 110 << qint16(-30000) << qint16(-32768);
    }
    void volume()
    {
        QFETCH(int, volume);
        QFETCH(qint16, in);
        QFETCH(qint16, out);
        QCOMPARE(AacEldEncoder::scaleSample(in, AacEldEncoder::volumeGain(volume)), out);
    }

    void aacEldConfiguration()
    {
        AacEldEncoder encoder;
        QVERIFY(encoder.open());
        QCOMPARE(encoder.audioSpecificConfig().toHex(), QByteArray("f8e85000"));
        // 1000 stereo frames of 48 kHz sound make 918.75 frames at 44.1 kHz:
        // one access unit of 480 now, the rest waits for more sound.
        std::vector<float> samples(2000, 0.25f);
        int units = 0;
        encoder.encodeChunk(samples.data(), 1000, 48000, 2, [] { return 100; },
                            [&](const uchar *, int length) { units += length > 0; });
        QVERIFY(units <= 1);
        // A chunk of another rate is dropped, the first chunk's rate stays.
        encoder.encodeChunk(samples.data(), 1000, 44100, 2, [] { return 100; }, [&](const uchar *, int) { ++units; });
        QVERIFY(units <= 1);
    }

    void byteWritersAndMaskBits()
    {
        uchar b[16];
        std::memset(b, 0, sizeof b);
        // The second argument is a byte offset. The three writes cover bytes 1 to 14 without a
        // gap, all at odd offsets, and leave bytes 0 and 15 zero, so a write one byte too far is
        // seen.
        enginehelpers::writeLE16(b, 1, 0x0102);
        enginehelpers::writeLE32(b, 3, 0x03040506);
        enginehelpers::writeLE64(b, 7, 0x0708090a0b0c0d0eull);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(b), 16).toHex(),
                 QByteArray("000201060504030e0d0c0b0a09080700"));
        QCOMPARE(enginehelpers::load16(b + 1), quint16(0x0102));
        enginehelpers::store16(b, 0xbeef);
        QCOMPARE(int(b[0]), 0xef);

        // Bits are counted from the highest bit of the first byte: 0xa0 has bits 0 and 2 set, and
        // the 1 of the second byte is bit 15. The last argument swaps the two results, so a set
        // bit gives 0 and a clear one 255.
        const uchar mask[] = {0xa0, 0x01};
        QCOMPARE(int(enginehelpers::maskBit(mask, 0, false)), 255);
        QCOMPARE(int(enginehelpers::maskBit(mask, 1, false)), 0);
        QCOMPARE(int(enginehelpers::maskBit(mask, 2, false)), 255);
        QCOMPARE(int(enginehelpers::maskBit(mask, 15, false)), 255);
        QCOMPARE(int(enginehelpers::maskBit(mask, 15, true)), 0);
        QCOMPARE(int(enginehelpers::maskBit(mask, 14, true)), 255);

        // A trace longer than its 4095 characters is cut, quietly.
        debugPrint("%s %d", std::string(10000, 'x').c_str(), 7);
    }

    void debugDumps()
    {
        QTemporaryDir dir;
        std::vector<uchar> frame(4 * 3 * 4, 0x7f);
        QVERIFY(enginehelpers::writeBmpDump(frame.data(), 4, 3, dir.path()));
        // The same frame again: the second dump must get a file name of its own instead of
        // replacing the first.
        QVERIFY(enginehelpers::writeBmpDump(frame.data(), 4, 3, dir.path()));
        const QStringList bmps = QDir(dir.filePath(QStringLiteral("img"))).entryList(QDir::Files);
        QCOMPARE(bmps.size(), 2);
        const QImage image(dir.filePath(QStringLiteral("img/") + bmps.first()));
        QCOMPARE(image.size(), QSize(4, 3));
        // No folder can be created below /proc, so the dump reports failure.
        QVERIFY(!enginehelpers::writeBmpDump(frame.data(), 4, 3, QStringLiteral("/proc/no-such-folder")));
        const uchar bytes[] = {0, 0, 0, 1, 0x67};
        QVERIFY(enginehelpers::appendH264Dump(bytes, 5, dir.path()));
        QVERIFY(enginehelpers::appendH264Dump(bytes, 5, dir.path()));
        // Five bytes twice: the second call appends to the file rather than starting it anew.
        QCOMPARE(QFileInfo(dir.filePath(QStringLiteral("dump.h264"))).size(), qint64(10));
    }

    void proceduralEncoderSize_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSize>("requested");
        QTest::addColumn<QSize>("output");
        // A source larger than the limit is fitted into it and the requested size is ignored.
        QTest::newRow("1440p into 1080p whatever was asked") << QSize(2560, 1440) << QSize(1280, 720) << QSize(1920, 1080);
        // The limit turns with the picture: the long side 2400 shrinks to 1920, a factor of 0.8,
        // which makes the short side 864.
        QTest::newRow("portrait") << QSize(1080, 2400) << QSize(100, 100) << QSize(864, 1920);
        QTest::newRow("small: as asked") << QSize(1280, 720) << QSize(640, 360) << QSize(640, 360);
        // Both sides come out even: 1281 becomes 1282 and 721 becomes 722.
        QTest::newRow("odd sides round up") << QSize(1281, 721) << QSize(1281, 721) << QSize(1282, 722);
    }
    void proceduralEncoderSize()
    {
        QFETCH(QSize, source);
        QFETCH(QSize, requested);
        QFETCH(QSize, output);
        QCOMPARE(procEncoderOutputSize(source.width(), source.height(), requested.width(), requested.height()), output);
    }

    void proceduralEncoderEncodes()
    {
        ProcEncoderSettings s;
        s.srcWidth = 2560;
        s.srcHeight = 1440;
        s.outWidth = 1280;
        s.outHeight = 720;
        ProcEncoder *encoder = createProcEncoder(s);
        QVERIFY(encoder);
        QCOMPARE(procEncoderSize(encoder), QSize(1920, 1080));
        // The input buffer must hold a frame of the source size at four bytes a pixel, not of the
        // requested or the output size.
        std::vector<uchar> frame(size_t(2560) * 1440 * 4, 0x40), out(1048576);
        // Goes in as the room in the output buffer and comes back as the number of bytes written.
        int length = int(out.size());
        QCOMPARE(encodeProcFrame(encoder, frame.data(), out.data(), &length), 0);
        QVERIFY(length > 0);
        QVERIFY(desktop_namager::findStartCode(out.data(), length) >= 0);
        // An output buffer too small: nothing is copied.
        length = 8;
        // The call still returns 0, so only the length of 0 tells the caller that it got no data.
        QCOMPARE(encodeProcFrame(encoder, frame.data(), out.data(), &length), 0);
        QCOMPARE(length, 0);
        freeProcEncoder(encoder);
    }

    void secureDesktopFrame()
    {
        using plat::SecureDesktopFrames;
        const QString flagKey = QStringLiteral("tst_castinghelpers_flag");
        const QString frameKey = QStringLiteral("tst_castinghelpers_frame");
        SecureDesktopFrames frames(flagKey, frameKey);
        uchar dst[64];
        QVERIFY(!frames.isShown()); // no blocks at all
        QVERIFY(!frames.readFrame(dst, 16));

        // Four bytes in the host's own order, the form in which the blocks hold both the flag and
        // the byte count.
        auto number = [](qint32 value) { return QByteArray(reinterpret_cast<const char *>(&value), 4); };
        // Only the value 1 means shown; any other number, though not zero, does not.
        QVERIFY(SecureDesktopFrames::writeBlock(flagKey, number(2)));
        QVERIFY(!frames.isShown());
        QVERIFY(SecureDesktopFrames::writeBlock(flagKey, number(1)));
        QVERIFY(frames.isShown());

        // A frame block is the byte count followed by that many bytes.
        QVERIFY(SecureDesktopFrames::writeBlock(frameKey, number(16) + QByteArray(16, char(0x5a))));
        std::memset(dst, 0, sizeof dst);
        QVERIFY(frames.readFrame(dst, 16));
        QCOMPARE(int(dst[15]), 0x5a);
        // Byte 16 lies just past the frame and must keep the zero from the memset.
        QCOMPARE(int(dst[16]), 0);
        QVERIFY(!frames.readFrame(dst, 12)); // a count other than the frame size

        // A count larger than the block: never read.
        QVERIFY(SecureDesktopFrames::writeBlock(frameKey, number(1 << 20) + QByteArray(16, char(0x5a))));
        // The destination really has room for the claimed count, so the refusal can only come from
        // the 16 bytes the block actually holds.
        std::vector<uchar> big(size_t(1) << 20);
        QVERIFY(!frames.readFrame(big.data(), 1 << 20));
        QVERIFY(SecureDesktopFrames::writeBlock(frameKey, number(-4) + QByteArray(16, char(0x5a))));
        QVERIFY(!frames.readFrame(dst, 16));

        // A block another user could write is never read: here one that
        // others may write to, and one reached through a symbolic link.
        const QByteArray flagPath = QFile::encodeName(SecureDesktopFrames::blockPath(flagKey));
        // The flag still holds 1 from before; only its permissions change, so the false answer
        // comes from them alone.
        QCOMPARE(::chmod(flagPath.constData(), 0622), 0);
        QVERIFY(!frames.isShown());
        // Writing the block again makes it acceptable once more, which the symbolic link check
        // below starts from.
        QVERIFY(SecureDesktopFrames::writeBlock(flagKey, number(1)));
        QVERIFY(frames.isShown());
        // Outside the instance folder, and gone with the test even when a
        // check below fails.
        QTemporaryDir outside;
        QVERIFY(outside.isValid());
        const QString elsewhere = outside.filePath(QStringLiteral("placed"));
        QFile placed(elsewhere);
        QVERIFY(placed.open(QIODevice::WriteOnly));
        placed.write(number(1));
        placed.close();
        // QFile::link does not replace an existing file, so the block has to go before a link can
        // take its place.
        SecureDesktopFrames::removeBlock(flagKey);
        // The target holds the value 1, which would read as shown if the link were followed.
        QVERIFY(QFile::link(elsewhere, SecureDesktopFrames::blockPath(flagKey)));
        QVERIFY(!frames.isShown());
        SecureDesktopFrames::removeBlock(flagKey);
        SecureDesktopFrames::removeBlock(frameKey);
        // The blocks live in the user's private instance folder.
        QVERIFY(SecureDesktopFrames::blockPath(flagKey).startsWith(plat::instanceDir() + QLatin1Char('/')));
    }
};

QTEST_GUILESS_MAIN(TestCastingHelpers)
#include "tst_castinghelpers.moc"
