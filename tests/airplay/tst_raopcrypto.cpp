// The receiver's keys and crypto, checked against outside tools: the
// challenge answer recovered with "openssl pkeyutl -verifyrecover", an OAEP
// text made by "openssl pkeyutl -encrypt", a digest computed by Python's
// hashlib. Keys are made in the test; none is kept in the source tree.

#include "airplay/base64.h"
#include "airplay/digest.h"
#include "airplay/mirrorkeystore.h"
#include "airplay/mirrorreceiver.h"
#include "airplay/rsakey.h"
#include "airplay/sdp.h"

#include <QProcess>
#include <QtTest>

#include <atomic>

#include <sys/stat.h>

namespace {

QByteArray run(const QString &program, const QStringList &arguments, const QByteArray &input = {})
{
    QProcess process;
    process.start(program, arguments);
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        qWarning() << program << arguments << process.readAllStandardError();
        return {};
    }
    return process.readAllStandardOutput();
}

QByteArray base64(const QByteArray &data, bool padding)
{
    return data.toBase64(padding ? QByteArray::Base64Encoding : QByteArray::Base64Encoding | QByteArray::OmitTrailingEquals);
}

// The same PEM key with its Base64 body cut into lines of `width`.
QByteArray rewrap(const QByteArray &pem, int width)
{
    QList<QByteArray> lines = pem.trimmed().split('\n');
    const QByteArray first = lines.takeFirst();
    const QByteArray last = lines.takeLast();
    const QByteArray body = lines.join();
    QByteArray out = first + "\n";
    for (int i = 0; i < body.size(); i += width)
        out += body.mid(i, width) + "\n";
    return out + last + "\n";
}

int fileMode(const QString &path)
{
    struct stat info = {};
    stat(QFile::encodeName(path).constData(), &info);
    return int(info.st_mode & 0777);
}

} // namespace

class TestRaopCrypto : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QByteArray m_pem; // a throwaway key made by openssl for this run
    QString m_publicPath;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_pem = run("openssl", {"genrsa", "-traditional", "2048"});
        QVERIFY(m_pem.startsWith("-----BEGIN RSA PRIVATE KEY-----"));
        m_publicPath = m_dir.filePath("public.pem");
        QFile pub(m_publicPath);
        QVERIFY(pub.open(QIODevice::WriteOnly));
        pub.write(run("openssl", {"rsa", "-pubout"}, m_pem));
    }

    void keyReadsWithAnyLineLengthAndForm()
    {
        rsakey_t *key64 = rsakey_init_pem(rewrap(m_pem, 64).constData());
        rsakey_t *key76 = rsakey_init_pem(rewrap(m_pem, 76).constData());
        rsakey_t *pkcs8 = rsakey_init_pem(run("openssl", {"pkcs8", "-topk8", "-nocrypt"}, m_pem).constData());
        QVERIFY(key64 && key76 && pkcs8);
        QCOMPARE(rsakey_size(key64), 256);
        QCOMPARE(rsakey_public_fingerprint(key76), rsakey_public_fingerprint(key64));
        QCOMPARE(rsakey_public_fingerprint(pkcs8), rsakey_public_fingerprint(key64));
        rsakey_destroy(key64);
        rsakey_destroy(key76);
        rsakey_destroy(pkcs8);

        QVERIFY(!rsakey_init_pem("-----BEGIN RSA PRIVATE KEY-----\nAAAA\n-----END RSA PRIVATE KEY-----\n"));
        QVERIFY(!rsakey_init_pem(run("openssl", {"ecparam", "-name", "prime256v1", "-genkey", "-noout"}).constData()));
    }

    // The answer is the private-key operation on 00 01 FF..FF 00 followed by
    // challenge, address and hardware address padded to 32 bytes: the public
    // key must turn it back into exactly that block.
    void challengeAnswerRecoversTheBlock_data()
    {
        QTest::addColumn<bool>("padded");
        QTest::newRow("with padding") << true;
        QTest::newRow("without padding") << false;
    }
    void challengeAnswerRecoversTheBlock()
    {
        QFETCH(bool, padded);
        rsakey_t *key = rsakey_init_pem(m_pem.constData());
        QVERIFY(key);
        const QByteArray challenge = QByteArray::fromHex("00112233445566778899aabbccddeeff");
        const unsigned char ip[4] = {127, 0, 0, 1};
        const unsigned char hw[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
        char answer[512];
        QCOMPARE(rsakey_sign(key, answer, sizeof answer, base64(challenge, padded).constData(), ip, 4, hw, 6), 0);
        QVERIFY(!QByteArray(answer).contains('='));

        const QByteArray signature = QByteArray::fromBase64(answer);
        QCOMPARE(signature.size(), 256);
        const QByteArray recovered = run("openssl", {"pkeyutl", "-verifyrecover", "-pubin", "-inkey", m_publicPath,
                                                     "-pkeyopt", "rsa_padding_mode:none"},
                                         signature);
        const QByteArray data = challenge + QByteArray("\x7f\x00\x00\x01", 4) + QByteArray::fromHex("021122334455")
            + QByteArray(6, '\0');
        const QByteArray expected = QByteArray::fromHex("0001") + QByteArray(256 - 3 - 32, '\xff') + QByteArray(1, '\0')
            + data;
        QCOMPARE(recovered.toHex(), expected.toHex());
        rsakey_destroy(key);
    }

    void challengeRefusals()
    {
        rsakey_t *key = rsakey_init_pem(m_pem.constData());
        const unsigned char ip[4] = {127, 0, 0, 1};
        const unsigned char hw[6] = {};
        char answer[512];
        QVERIFY(rsakey_sign(key, answer, sizeof answer, "QUJDREU", ip, 4, hw, 6) == 0);     // 7 characters: fine
        QVERIFY(rsakey_sign(key, answer, sizeof answer, "QUJDR", ip, 4, hw, 6) < 0);        // remainder 1 mod 4
        QVERIFY(rsakey_sign(key, answer, sizeof answer, "QU*D", ip, 4, hw, 6) < 0);         // not Base64
        QVERIFY(rsakey_sign(key, answer, 342, "QUJDREU", ip, 4, hw, 6) < 0);                // no room for the zero
        const QByteArray tooLong = base64(QByteArray(256 - 11 - 10 + 1, 'x'), false);
        QVERIFY(rsakey_sign(key, answer, sizeof answer, tooLong.constData(), ip, 4, hw, 6) < 0);
        rsakey_destroy(key);
    }

    void oaepRoundTrip()
    {
        rsakey_t *key = rsakey_init_pem(m_pem.constData());
        const QByteArray aesKey = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");
        const QByteArray encrypted = run("openssl", {"pkeyutl", "-encrypt", "-pubin", "-inkey", m_publicPath,
                                                     "-pkeyopt", "rsa_padding_mode:oaep", "-pkeyopt",
                                                     "rsa_oaep_md:sha1", "-pkeyopt", "rsa_mgf1_md:sha1"},
                                         aesKey);
        QCOMPARE(encrypted.size(), 256);
        unsigned char out[16];
        QCOMPARE(rsakey_decrypt(key, out, sizeof out, base64(encrypted, false).constData()), 16);
        QCOMPARE(QByteArray(reinterpret_cast<char *>(out), 16), aesKey);
        unsigned char small[8];
        QCOMPARE(rsakey_decrypt(key, small, sizeof small, base64(encrypted, true).constData()), -5);
        QCOMPARE(rsakey_decrypt(key, out, sizeof out, nullptr), -1);
        QCOMPARE(rsakey_decrypt(key, out, sizeof out, "@@@@"), -2);
        QCOMPARE(rsakey_decrypt(key, out, sizeof out, base64(QByteArray(257, 'a'), false).constData()), -2);
        QCOMPARE(rsakey_decrypt(key, out, sizeof out, base64(QByteArray(256, 'a'), false).constData()), -3);
        QCOMPARE(rsakey_parseiv(key, out, sizeof out, "AAECAwQFBgcICQoLDA0ODw"), 16);
        QCOMPARE(rsakey_parseiv(key, small, sizeof small, "AAECAwQFBgcICQoLDA0ODw"), -2);
        rsakey_destroy(key);
    }

    void base64Switches()
    {
        base64_t *padded = base64_init(nullptr, 1, 0);
        base64_t *bare = base64_init(nullptr, 0, 1);
        char text[16];
        QCOMPARE(base64_encode(padded, text, reinterpret_cast<const unsigned char *>("ab"), 2), 4);
        QCOMPARE(QByteArray(text), QByteArray("YWI="));
        QCOMPARE(base64_encode(bare, text, reinterpret_cast<const unsigned char *>("ab"), 2), 3);
        QCOMPARE(QByteArray(text), QByteArray("YWI"));

        unsigned char *out = nullptr;
        QCOMPARE(base64_decode(bare, &out, "YW\r\nI", 5), 2); // whitespace skipped
        QCOMPARE(QByteArray(reinterpret_cast<char *>(out), 2), QByteArray("ab"));
        delete[] out;
        QCOMPARE(base64_decode(padded, &out, "YW I", 4), -1); // not skipped
        QCOMPARE(base64_decode(padded, &out, "YWI==", 5), -1); // padding that completes nothing
        QCOMPARE(base64_decode(padded, &out, "YWJj", 4), 3);
        delete[] out;
        base64_destroy(padded);
        base64_destroy(bare);

        QVERIFY(!base64_init("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+=", 1, 0));
        QVERIFY(!base64_init("ABC", 1, 0));
        QVERIFY(!base64_init("AACDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/", 1, 0));
        base64_t *url = base64_init("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_", 0, 0);
        QVERIFY(url);
        QCOMPARE(base64_encode(url, text, reinterpret_cast<const unsigned char *>("\xfb\xff"), 2), 3);
        QCOMPARE(QByteArray(text), QByteArray("-_8"));
        base64_destroy(url);
    }

    void digestAgainstHashlib()
    {
        const char *script =
            "import hashlib\n"
            "h = lambda s: hashlib.md5(s.encode()).hexdigest()\n"
            "ha1 = h('iTunes:airplay:secret')\n"
            "ha2 = h('ANNOUNCE:rtsp://10.0.0.2/123')\n"
            "print(h(ha1 + ':0123456789abcdef0123456789abcdef:' + ha2), end='')\n";
        const QByteArray response = run("python3", {"-c", script});
        QCOMPARE(response.size(), 32);
        const QByteArray header = "Digest username=\"iTunes\", realm=\"airplay\", nonce=\"0123456789abcdef0123456789abcdef\", "
                                  "uri=\"rtsp://10.0.0.2/123\", response=\"" + response + "\"";
        const char *nonce = "0123456789abcdef0123456789abcdef";
        QVERIFY(digest_is_valid("airplay", "secret", nonce, "ANNOUNCE", "rtsp://10.0.0.2/123", header.constData()));
        QVERIFY(!digest_is_valid("airplay", "other", nonce, "ANNOUNCE", "rtsp://10.0.0.2/123", header.constData()));
        QVERIFY(!digest_is_valid("airplay", "secret", nonce, "SETUP", "rtsp://10.0.0.2/123", header.constData()));
        QVERIFY(!digest_is_valid("airplay", "secret", "ffff", "ANNOUNCE", "rtsp://10.0.0.2/123", header.constData()));
        QVERIFY(!digest_is_valid("airplay", "secret", nonce, "ANNOUNCE", "rtsp://10.0.0.2/123",
                                 QByteArray(header).replace("username=\"iTunes\", ", "").constData()));
        QVERIFY(!digest_is_valid("airplay", "secret", nonce, "ANNOUNCE", "rtsp://10.0.0.2/123", "Basic abc"));

        char a[33], b[33];
        digest_generate_nonce(a, sizeof a);
        digest_generate_nonce(b, sizeof b);
        QCOMPARE(strlen(a), size_t(32));
        QVERIFY(QByteArray(a) != QByteArray(b));
        QVERIFY(QRegularExpression("^[0-9a-f]{32}$").match(a).hasMatch());
    }

    void sessionDescription()
    {
        const QByteArray lf = "v=0\no=iTunes 1 0 IN IP4 10.0.0.2\ns=iTunes\nc=IN IP4 10.0.0.2\nt=0 0\n"
                              "m=audio 0 RTP/AVP 96\na=rtpmap:96 mpeg4-generic/44100/2\n"
                              "a=fmtp:96 mode=AAC-eld; constantDuration=480\na=fmtp:96 second\n"
                              "a=rsaaeskey:KEY\na=aesiv:IV\na=min-latency:11025\nm=last-without-line-feed";
        const QByteArray crlf = QByteArray(lf).replace("\n", "\r\n");
        for (const QByteArray &text : {lf, crlf}) {
            sdp_t *sdp = sdp_init(text.constData(), text.size());
            QCOMPARE(QByteArray(sdp_get_fmtp(sdp)), QByteArray("96 mode=AAC-eld; constantDuration=480"));
            QCOMPARE(QByteArray(sdp_get_connection(sdp)), QByteArray("IN IP4 10.0.0.2"));
            QCOMPARE(QByteArray(sdp_get_media(sdp)), QByteArray("audio 0 RTP/AVP 96"));
            QCOMPARE(QByteArray(sdp_get_rsaaeskey(sdp)), QByteArray("KEY"));
            QCOMPARE(QByteArray(sdp_get_aesiv(sdp)), QByteArray("IV"));
            QCOMPARE(QByteArray(sdp_get_min_latency(sdp)), QByteArray("11025"));
            QVERIFY(!sdp_get_fpaeskey(sdp));
            sdp_destroy(sdp);
        }
    }

    // A new installation gets its own key, owner-only; the next start reads
    // the same one. Files others may change are refused, and a key file
    // named in the settings that holds no key, is protected by a passphrase
    // or is no file leaves the control server out, at once and with a
    // message that says why.
    void keyStore()
    {
        const QString folder = m_dir.filePath("data");
        QSettings settings(m_dir.filePath("settings.ini"), QSettings::IniFormat);
        const MirrorKeyStore::Key missing = MirrorKeyStore::loadKey(settings, folder);
        QCOMPARE(int(missing.outcome), int(MirrorKeyStore::Outcome::Missing));
        QVERIFY(!QFile::exists(missing.path));
        std::atomic<bool> abort{false};
        const MirrorKeyStore::Key made = MirrorKeyStore::generateKey(missing.path, abort);
        QCOMPARE(int(made.outcome), int(MirrorKeyStore::Outcome::Generated));
        QCOMPARE(made.path, folder + "/mirror_receiver_key.pem");
        QCOMPARE(fileMode(made.path), 0600);
        QCOMPARE(fileMode(folder), 0700);
        QVERIFY(!made.message.contains("PRIVATE KEY"));
        const MirrorKeyStore::Key again = MirrorKeyStore::loadKey(settings, folder);
        QCOMPARE(int(again.outcome), int(MirrorKeyStore::Outcome::Loaded));
        QCOMPARE(again.pem, made.pem);

        chmod(QFile::encodeName(made.path).constData(), 0644);
        const MirrorKeyStore::Key tightened = MirrorKeyStore::loadKey(settings, folder);
        QCOMPARE(int(tightened.outcome), int(MirrorKeyStore::Outcome::Loaded));
        QCOMPARE(fileMode(made.path), 0600);
        chmod(QFile::encodeName(made.path).constData(), 0620);
        QCOMPARE(int(MirrorKeyStore::loadKey(settings, folder).outcome), int(MirrorKeyStore::Outcome::Refused));

        QFile broken(m_dir.filePath("broken.pem"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not a key\n");
        broken.close();
        settings.setValue("mirror_receiver/rsa_key_file", broken.fileName());
        const MirrorKeyStore::Key refused = MirrorKeyStore::loadKey(settings, folder);
        QCOMPARE(int(refused.outcome), int(MirrorKeyStore::Outcome::Refused));
        QVERIFY(refused.message.contains("mirror_receiver/rsa_key_file"));
        QVERIFY(refused.pem.empty());

        // OpenSSL's own prompt would wait on the terminal or standard input.
        for (const QStringList &format : {QStringList{"-traditional"}, QStringList{}}) {
            QProcess openssl;
            openssl.start("openssl", QStringList{"genrsa", "-aes128", "-passout", "pass:secret"} + format
                                         + QStringList{"-out", m_dir.filePath("locked.pem"), "1024"});
            QVERIFY(openssl.waitForFinished(60000) && openssl.exitCode() == 0);
            chmod(QFile::encodeName(m_dir.filePath("locked.pem")).constData(), 0600);
            settings.setValue("mirror_receiver/rsa_key_file", m_dir.filePath("locked.pem"));
            const MirrorKeyStore::Key locked = MirrorKeyStore::loadKey(settings, folder);
            QCOMPARE(int(locked.outcome), int(MirrorKeyStore::Outcome::Refused));
            QVERIFY2(locked.message.contains("passphrase"), qPrintable(locked.message));
        }
        // A pipe is no key file: refused without waiting for a writer.
        QVERIFY(mkfifo(QFile::encodeName(m_dir.filePath("pipe.pem")).constData(), 0600) == 0);
        settings.setValue("mirror_receiver/rsa_key_file", m_dir.filePath("pipe.pem"));
        QCOMPARE(int(MirrorKeyStore::loadKey(settings, folder).outcome), int(MirrorKeyStore::Outcome::Refused));
        settings.setValue("mirror_receiver/rsa_key_file", broken.fileName());

        MirrorReceiver::Options options;
        options.rtspPort = 0;
        options.streamPort = 0;
        options.settingsPath = settings.fileName();
        options.dataFolder = folder;
        settings.sync();
        MirrorReceiver receiver(options);
        QVERIFY(!receiver.hasControlServer());
        QVERIFY(!receiver.start());
        QVERIFY(receiver.streamPort() != 0); // the stream server runs all the same
        settings.remove("mirror_receiver/rsa_key_file");
    }

    void hardwareAddressIsMadeOnceAndKept()
    {
        QSettings settings(m_dir.filePath("hw.ini"), QSettings::IniFormat);
        const QByteArray first = MirrorKeyStore::hardwareAddress(settings);
        QCOMPARE(first.size(), 6);
        QCOMPARE(first[0] & 0x03, 0x02); // locally administered, unicast
        QCOMPARE(MirrorKeyStore::hardwareAddress(settings), first);
        QSettings reread(m_dir.filePath("hw.ini"), QSettings::IniFormat);
        QCOMPARE(reread.value("mirror_receiver/hw_address").toString(), QString::fromLatin1(first.toHex(':')));
    }
};

QTEST_GUILESS_MAIN(TestRaopCrypto)
#include "tst_raopcrypto.moc"
