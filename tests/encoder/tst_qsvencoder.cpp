// The Quick Sync encoder: its size, rate and parameter rules, the status
// texts, and on a computer without Quick Sync (this one) a clean failure
// that leaves the software encoder to take over.

#include "encoder/core/qsvencoder.h"
#include "encoder/core/qsvencoderimpl.h"
#include "encoder/core/qsvstatus.h"

#include <QtTest>

#include <vector>

// Pins exact sizes, rates, structure fields and texts by calling helper functions directly, and
// opens real QSVEncoder objects only in the last test. A slot ending in _data fills a table, and
// Qt then runs the slot of the same name once for each row. The planning rows fix how a source is
// fitted into its limits, and the two parameter tests fix how a QSVInitParams block becomes what
// the Media SDK is given. The last test depends on the computer it runs on and on the availability
// override, which belongs to no object, so it sets that back to -1 when done.
class TestQSVEncoder : public QObject {
    Q_OBJECT

private slots:
    void plan_data()
    {
        // Each row must give its values in this order and with these exact types, because QFETCH
        // looks a column up by name and checks its type. That is why the bit rates are wrapped in
        // qint64.
        QTest::addColumn<QSize>("source");
        QTest::addColumn<int>("frameRate");
        QTest::addColumn<QSize>("limits");
        QTest::addColumn<QSize>("output");
        QTest::addColumn<int>("planeWidth");
        QTest::addColumn<qint64>("bitRate");
        QTest::addColumn<bool>("direct");
        // Not scaled: BGRA straight in.
        QTest::newRow("1080p at 25") << QSize(1920, 1080) << 25 << QSize(1920, 1080) << QSize(1920, 1080) << 1920
                                     << qint64(5242880) << true;
        // The rate here matches 8.5 bits for each source pixel: 1280 x 720 x 8.5 = 7833600. The
        // same picture at 30 frames matches 5.5 bits: 921600 x 5.5 = 5068800.
        QTest::newRow("720p at 60") << QSize(1280, 720) << 60 << QSize(1920, 1080) << QSize(1280, 720) << 1280
                                    << qint64(7833600) << true;
        QTest::newRow("720p at 30") << QSize(1280, 720) << 30 << QSize(1920, 1080) << QSize(1280, 720) << 1280
                                    << qint64(5068800) << true;
        // Scaled: NV12 converted by the CPU, no rounding to even.
        QTest::newRow("4K to 1080p at 30") << QSize(3840, 2160) << 30 << QSize(1920, 1080) << QSize(1920, 1080) << 1920
                                           << qint64(5242880) << false;
        QTest::newRow("4K to 1080p at 60") << QSize(3840, 2160) << 60 << QSize(1920, 1080) << QSize(1920, 1080) << 1920
                                           << qint64(10485760) << false;
        // The height is the tighter limit: 768 / 900 x 1600 = 1365.33, cut to 1365. The plane is
        // wider than the picture: 1408 is 22 x 64, the first multiple of 64 that holds 1365.
        QTest::newRow("1600x900 into 1366x768") << QSize(1600, 900) << 25 << QSize(1366, 768) << QSize(1365, 768)
                                                << 1408 << qint64(5242880) << false;
        // Here the width is the tighter limit: 1280 / 1366 x 768 = 719.65, cut to 719 and not
        // rounded up to 720. The rate matches the source pixels, not the output's: 1366 x 768 x
        // 5.5 = 5769984.
        QTest::newRow("1366x768 into 1280x720") << QSize(1366, 768) << 25 << QSize(1280, 720) << QSize(1280, 719)
                                                << 1280 << qint64(5769984) << false;
        // A large output takes the higher rate whatever the frame rate.
        QTest::newRow("1440p unscaled") << QSize(2560, 1440) << 25 << QSize(2560, 1440) << QSize(2560, 1440) << 2560
                                        << qint64(10485760) << true;
        // The limits apply to the long and the short side, not to width and height. 1920 is
        // brought down to 1280 and 1080 to 720, so the output stays upright; taken as a plain
        // width and height, they would give a far smaller picture.
        QTest::newRow("portrait") << QSize(1080, 1920) << 25 << QSize(1280, 720) << QSize(720, 1280) << 768
                                  << qint64(5242880) << false;
    }

    void plan()
    {
        QFETCH(QSize, source);
        QFETCH(int, frameRate);
        QFETCH(QSize, limits);
        QFETCH(QSize, output);
        QFETCH(int, planeWidth);
        QFETCH(qint64, bitRate);
        QFETCH(bool, direct);
        const QSVEncoder::Plan p =
            QSVEncoder::plan(source.width(), source.height(), frameRate, limits.width(), limits.height());
        QCOMPARE(QSize(p.dstWidth, p.dstHeight), output);
        QCOMPARE(p.planeWidth, planeWidth);
        QCOMPARE(p.bitRate, bitRate);
        // A kilobit is 1000 bits here and the remainder is dropped: 5242880 becomes 5242, not 5243
        // and not 5120.
        QCOMPARE(p.targetKbps, int(bitRate / 1000));
        QCOMPARE(p.direct, direct);
        // The format follows from the scaling decision alone: BGRA when the source goes in
        // directly, NV12 when the CPU has converted it.
        QCOMPARE(p.fourCC, direct ? QSVEncoder::FourCC_RGB4 : QSVEncoder::FourCC_NV12);
    }

    void fourCCsAreTheMediaSdkOnes()
    {
        // QSVEncoder has its own copies of these codes; a copy that differed from the SDK's would
        // describe the frames wrongly to the library.
        QCOMPARE(QSVEncoder::FourCC_RGB4, quint32(MFX_FOURCC_RGB4));
        QCOMPARE(QSVEncoder::FourCC_NV12, quint32(MFX_FOURCC_NV12));
    }

    void versions_data()
    {
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<bool>("usable");
        QTest::addColumn<bool>("usableOnOlderPath");
        // Not a plain minimum: 1.25 is refused on both paths, although the lower 1.17 and the
        // higher 1.35 are accepted.
        QTest::newRow("1.25") << 1 << 25 << false << false;
        QTest::newRow("1.8") << 1 << 8 << true << false;
        QTest::newRow("1.11") << 1 << 11 << true << false;
        QTest::newRow("1.17") << 1 << 17 << true << false;
        QTest::newRow("1.35") << 1 << 35 << true << true;
        // The major number has to count: 2.8 passes on the older path where 1.8 does not, so
        // comparing minor numbers alone would be wrong.
        QTest::newRow("2.8") << 2 << 8 << true << true;
    }

    void versions()
    {
        QFETCH(int, major);
        QFETCH(int, minor);
        QFETCH(bool, usable);
        QFETCH(bool, usableOnOlderPath);
        mfxVersion v;
        v.Major = mfxU16(major);
        v.Minor = mfxU16(minor);
        QCOMPARE(QSVEncoderImpl::isVersionUsable(v, false), usable);
        QCOMPARE(QSVEncoderImpl::isVersionUsable(v, true), usableOnOlderPath);
    }

    void encoderParameters()
    {
        // An odd width and height show which fields keep the picture's size and which are rounded
        // up.
        QSVInitParams block;
        block.dstWidth = 1365;
        block.dstHeight = 767;
        block.srcWidth = 1600;
        block.srcHeight = 900;
        block.targetKbps = 7920;
        block.frameRate = 25;
        block.fourCC = MFX_FOURCC_NV12;
        mfxVideoParam v = QSVEncoderImpl::encoderParams(block, false);
        QCOMPARE(v.mfx.CodecId, mfxU32(MFX_CODEC_AVC));
        QCOMPARE(int(v.mfx.TargetUsage), 7);
        QCOMPARE(int(v.mfx.FrameInfo.FrameRateExtN), 25);
        QCOMPARE(int(v.mfx.FrameInfo.FrameRateExtD), 1);
        QCOMPARE(v.mfx.FrameInfo.FourCC, mfxU32(MFX_FOURCC_NV12));
        QCOMPARE(int(v.mfx.FrameInfo.ChromaFormat), 1);
        QCOMPARE(int(v.mfx.FrameInfo.PicStruct), 1);
        // In this case the crop width is the rounded plane width, 1365 to 1408, while the crop
        // height stays at the picture's 767. Only the surface height is rounded, to 768 = 48 x 16.
        QCOMPARE(QRect(v.mfx.FrameInfo.CropX, v.mfx.FrameInfo.CropY, v.mfx.FrameInfo.CropW, v.mfx.FrameInfo.CropH),
                 QRect(0, 0, 1408, 767));
        QCOMPARE(QSize(v.mfx.FrameInfo.Width, v.mfx.FrameInfo.Height), QSize(1408, 768));
        // A reference distance of 1 means no B-frames, so no picture has to wait for a later one.
        // Together with one reference frame and an async depth of 1, this keeps delay low.
        QCOMPARE(int(v.mfx.GopRefDist), 1);
        QCOMPARE(int(v.mfx.GopOptFlag), 2);
        QCOMPARE(int(v.mfx.GopPicSize), 0);
        QCOMPARE(int(v.mfx.IdrInterval), 0);
        QCOMPARE(int(v.mfx.RateControlMethod), 2);
        QCOMPARE(int(v.mfx.TargetKbps), 7920);
        QCOMPARE(int(v.mfx.MaxKbps), 0);
        QCOMPARE(int(v.mfx.NumSlice), 1);
        QCOMPARE(int(v.mfx.NumRefFrame), 1);
        QCOMPARE(int(v.AsyncDepth), 1);
        // 2 is the SDK's flag for input in system memory; the second case below expects 1, input
        // in video memory.
        QCOMPARE(int(v.IOPattern), 2);

        block.fourCC = MFX_FOURCC_RGB4;
        block.dstWidth = 1366;
        block.dstHeight = 768;
        // With BGRA and the flag set, the crop keeps the exact 1366 and the surface width goes up
        // only to a multiple of 16: 86 x 16 = 1376, not the 1408 that steps of 64 would give.
        v = QSVEncoderImpl::encoderParams(block, true);
        QCOMPARE(int(v.mfx.FrameInfo.ChromaFormat), 3);
        QCOMPARE(QSize(v.mfx.FrameInfo.CropW, v.mfx.FrameInfo.CropH), QSize(1366, 768));
        QCOMPARE(QSize(v.mfx.FrameInfo.Width, v.mfx.FrameInfo.Height), QSize(1376, 768));
        QCOMPARE(int(v.IOPattern), 1);
    }

    void vppParameters()
    {
        QSVInitParams block;
        block.srcWidth = 5120;
        block.srcHeight = 2880;
        block.dstWidth = 3839;
        block.dstHeight = 2159;
        block.fourCC = MFX_FOURCC_NV12;
        mfxVideoParam v = QSVEncoderImpl::vppParams(block, false);
        QCOMPARE(v.vpp.In.FourCC, mfxU32(MFX_FOURCC_RGB4));
        QCOMPARE(QSize(v.vpp.In.CropW, v.vpp.In.CropH), QSize(5120, 2880));
        QCOMPARE(QSize(v.vpp.In.Width, v.vpp.In.Height), QSize(5120, 2880));
        QCOMPARE(v.vpp.Out.FourCC, mfxU32(MFX_FOURCC_NV12));
        QCOMPARE(QSize(v.vpp.Out.CropW, v.vpp.Out.CropH), QSize(3839, 2159));
        QCOMPARE(QSize(v.vpp.Out.Width, v.vpp.Out.Height), QSize(3840, 2160));
        QCOMPARE(int(v.vpp.In.FrameRateExtN), 60);
        QCOMPARE(int(v.vpp.Out.FrameRateExtD), 1);
        // Input and output flags combined: 0x02 and 0x20 put both sides in system memory, and 0x11
        // further down puts both in video memory.
        QCOMPARE(int(v.IOPattern), 0x22);
        QCOMPARE(int(v.AsyncDepth), 1);

        block.fourCC = MFX_FOURCC_RGB4;
        block.srcWidth = 1366;
        block.srcHeight = 770;
        v = QSVEncoderImpl::vppParams(block, true);
        // The input width goes up to 1408 even for BGRA, unlike the encoder's 1376 for the same
        // 1366. The height goes up to a multiple of 16: 770 becomes 49 x 16 = 784.
        QCOMPARE(QSize(v.vpp.In.Width, v.vpp.In.Height), QSize(1408, 784));
        QCOMPARE(QSize(v.vpp.Out.Width, v.vpp.Out.Height), QSize(3840, 2160));
        QCOMPARE(int(v.IOPattern), 0x11);
    }

    void planarPicturesAreInterleavedIntoNV12()
    {
        // A 6 x 3 picture (odd height: the last chroma row is not copied),
        // source strides wider than the picture, a surface pitch of 8.
        const int w = 6, h = 3, pitch = 8;
        // Every luma byte encodes its row and column, so a byte taken from the stride padding
        // (columns 6 to 9) would show up as a wrong value.
        std::vector<uchar> y(10 * h), u(5 * 2), v(5 * 2);
        for (int row = 0; row < h; ++row)
            for (int x = 0; x < 10; ++x)
                y[size_t(row) * 10 + x] = uchar(10 * row + x);
        for (int i = 0; i < 10; ++i) {
            u[size_t(i)] = uchar(100 + i);
            v[size_t(i)] = uchar(200 + i);
        }
        const uchar *const planes[3] = {y.data(), u.data(), v.data()};
        const int strides[3] = {10, 5, 5};
        // The 0xee filling shows what was left alone: the two bytes after each row of six, and the
        // whole second chroma row, for which there is room so that a write there would be seen.
        std::vector<uchar> lumaOut(size_t(pitch) * h, 0xee), chromaOut(size_t(pitch) * 2, 0xee);
        QSVEncoderImpl::copyToNV12(planes, strides, w, h, lumaOut.data(), chromaOut.data(), pitch);
        const std::vector<uchar> luma{0, 1, 2, 3, 4, 5, 0xee, 0xee, 10, 11, 12, 13, 14, 15, 0xee, 0xee,
                                      20, 21, 22, 23, 24, 25, 0xee, 0xee};
        QCOMPARE(lumaOut, luma);
        // U comes before V in each pair, and 3 / 2 = 1 chroma row of 6 / 2 = 3 pairs is written.
        const std::vector<uchar> chroma{100, 200, 101, 201, 102, 202, 0xee, 0xee,
                                        0xee, 0xee, 0xee, 0xee, 0xee, 0xee, 0xee, 0xee};
        QCOMPARE(chromaOut, chroma);

        std::vector<uchar> bgra(size_t(3) * 2 * 4);
        for (size_t i = 0; i < bgra.size(); ++i)
            bgra[i] = uchar(i);
        std::vector<uchar> surface(16 * 2, 0);
        QSVEncoderImpl::copyBgra(bgra.data(), 3, 2, surface.data(), 16);
        // Rows of 3 x 4 = 12 bytes lie without gaps in the source but start 16 bytes apart on the
        // surface. Byte 11 ends the first row, 12 is untouched padding, and source bytes 12 to 23
        // land at 16 to 27.
        QCOMPARE(int(surface[11]), 11);
        QCOMPARE(int(surface[12]), 0);
        QCOMPARE(int(surface[16]), 12);
        QCOMPARE(int(surface[27]), 23);
    }

    void statusTexts_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("text");
        // Success names no place in the source, while the error texts below end with the file and
        // line passed in.
        QTest::newRow("0") << 0 << QByteArray("\n No error.\n");
        QTest::newRow("-1") << -1 << QByteArray("\n Unknown error: f.cpp 12\n");
        QTest::newRow("-2") << -2 << QByteArray("\n Null pointer.  Check filename/path + permissions? f.cpp 12\n");
        QTest::newRow("-3") << -3 << QByteArray("\n Unsupported feature/library load error. f.cpp 12\n");
        QTest::newRow("-4") << -4 << QByteArray("\n Could not allocate memory. f.cpp 12\n");
        QTest::newRow("-9") << -9 << QByteArray("\n Specified object not found. f.cpp 12\n");
        QTest::newRow("-10") << -10 << QByteArray("\n More input data expected. f.cpp 12\n");
        QTest::newRow("-13") << -13 << QByteArray("\n HW device lost. f.cpp 12\n");
        QTest::newRow("-17") << -17 << QByteArray("\n Device operation failure. f.cpp 12\n");
        QTest::newRow("-20") << -20 << QByteArray("\n Invalid audio parameters. f.cpp 12\n");
        // Codes without a text of their own, here -21 and the positive warning, get a general form
        // that shows the number, with tabs and an extra line break.
        QTest::newRow("-21") << -21 << QByteArray("\nError code -21,\tf.cpp\t12\n\n");
        QTest::newRow("warning") << 2 << QByteArray("\nError code 2,\tf.cpp\t12\n\n");
    }

    void statusTexts()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, text);
        QCOMPARE(qsvStatusText(status, "f.cpp", 12), text);
    }

    void withoutQuickSyncTheEncoderFailsCleanly()
    {
        // -1 forces nothing, so the answer comes from the computer itself; on one with working
        // Quick Sync this test would fail.
        overrideQSVAvailable(-1);
        QVERIFY2(!isQSVAvailable(), "this computer has no Intel GPU; Quick Sync must not be offered");
        QVERIFY(!isQSVAvailable()); // cached

        // The mirroring loop may still build one (e.g. forced on): init fails
        // with a negative status, encode refuses, nothing leaks.
        for (int round = 0; round < 3; ++round) {
            QSVEncoder encoder;
            QVERIFY(encoder.init(1920, 1080, nullptr, 25, 1920, 1080) < 0);
            // The sizes are known even though init failed, so they must be set before the step
            // that fails.
            QCOMPARE(encoder.srcWidth(), 1920);
            QCOMPARE(encoder.dstWidth(), 1920);
            std::vector<uchar> frame(size_t(1920) * 1080 * 4, 0x40);
            std::vector<uchar> out(IScreenEncoder::OutputBufferSize);
            // 77 is a marker: an encode that refuses must leave the caller's length as it was.
            int length = 77;
            QVERIFY(encoder.encode(frame.data(), out.data(), &length, 1) < 0);
            QCOMPARE(length, 77);
            uchar header[1024];
            int headerLength = 0;
            QCOMPARE(encoder.getHeader(header, &headerLength), 0);
            QCOMPARE(headerLength, 0);
            // Closing is allowed after a failed init, and a second close must succeed as well.
            QCOMPARE(encoder.close(), 0);
            QCOMPARE(encoder.close(), 0);
        }
        {
            // Destroyed without close: still nothing leaks.
            QSVEncoder encoder;
            QVERIFY(encoder.init(1600, 900, nullptr, 30, 1366, 768) < 0);
            // The same fitting as in the planning table, reached through init: 1600x900 into
            // 1366x768 gives 1365x768.
            QCOMPARE(QSize(encoder.dstWidth(), encoder.dstHeight()), QSize(1365, 768));
        }
        // A zero width and a zero frame rate must come back as negative statuses. The second init
        // runs on the same object with no close in between.
        QSVEncoder bad;
        QVERIFY(bad.init(0, 1080, nullptr, 25, 1920, 1080) < 0);
        QVERIFY(bad.init(1920, 1080, nullptr, 0, 1920, 1080) < 0);

        // A forced 1 wins over the cached answer, and going back to -1 must bring the computer's
        // own answer back.
        overrideQSVAvailable(1);
        QVERIFY(isQSVAvailable());
        overrideQSVAvailable(-1);
        QVERIFY(!isQSVAvailable());
    }
};

QTEST_GUILESS_MAIN(TestQSVEncoder)
#include "tst_qsvencoder.moc"
