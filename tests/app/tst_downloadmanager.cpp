// Installer download against a local HTTPS server: HEAD then GET, ranges,
// resuming a ".part" file, the inactivity report, 64-bit sizes, and the
// bounds: https only, the announced size and the limit, no rename unless
// complete.
#include "app/downloadmanager.h"
#include "tests/support/testenv.h"
#include "tests/support/updatetestserver.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The ".part" names a download started within the next few seconds will use.
QStringList upcomingPartFiles(const QString &folder)
{
    QStringList names;
    const QDateTime now = QDateTime::currentDateTime();
    for (int s = 0; s < 3; ++s)
        names << folder + QStringLiteral("/PlimoReceiver_") + now.addSecs(s).toString(QStringLiteral("yyyyMMddhhmmss"))
                + QStringLiteral(".exe.part");
    return names;
}

QList<QJsonObject> gets(const QList<QJsonObject> &requests)
{
    QList<QJsonObject> out;
    for (const QJsonObject &r : requests)
        if (r.value(QLatin1String("method")).toString() == QLatin1String("GET"))
            out << r;
    return out;
}

QString rangeOf(const QJsonObject &request)
{
    return request.value(QLatin1String("headers")).toObject().value(QLatin1String("range")).toString();
}

} // namespace

class TestDownloadManager : public QObject {
    Q_OBJECT
private:
    UpdateTestServer m_server;
    std::unique_ptr<QTemporaryDir> m_dir;

    DownloadOptions options(int inactivityMs = 5000, qint64 maxBytes = qint64(8) << 30) const
    {
        DownloadOptions o;
        o.inactivityMs = inactivityMs;
        o.maxBytes = maxBytes;
        o.folder = m_dir->path();
        return o;
    }

    QStringList folderEntries() const
    {
        return QDir(m_dir->path()).entryList(QDir::Files | QDir::NoDotAndDotDot);
    }

private slots:
    void initTestCase()
    {
        REQUIRE_PRIVATE_NETWORK();
        QVERIFY(m_server.start());
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_server.takeRequests();
    }

    // HEAD, then one GET; "Range" only when the server accepts byte ranges
    // (in any letter case). The ".part" file takes the final name.
    void wholeFile_data()
    {
        QTest::addColumn<QString>("acceptRanges");
        QTest::addColumn<QString>("expectedRange");
        QTest::newRow("no Accept-Ranges") << QString() << QString();
        QTest::newRow("Accept-Ranges none") << "none" << QString();
        QTest::newRow("bytes") << "bytes" << "bytes=0-";
        QTest::newRow("Bytes") << "Bytes" << "bytes=0-";
    }
    void wholeFile()
    {
        QFETCH(QString, acceptRanges);
        QFETCH(QString, expectedRange);
        const qint64 size = 300000;
        QString query = QStringLiteral("chunk=16384");
        if (!acceptRanges.isEmpty())
            query += QStringLiteral("&ranges=") + acceptRanges;

        DownloadManager dm(options());
        QSignalSpy start(&dm, &DownloadManager::EventDownloadStart);
        QSignalSpy finish(&dm, &DownloadManager::EventDownloadFinish);
        QSignalSpy progress(&dm, &DownloadManager::EventDownloadProgress);
        QSignalSpy error(&dm, &DownloadManager::EventDownloadError);
        dm.download(QUrl(m_server.fileUrl(size, query)));
        QCOMPARE(start.count(), 1);
        QVERIFY(finish.wait(10000));

        const QString path = finish.at(0).at(0).toString();
        QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(m_dir->path()).absoluteFilePath());
        QVERIFY2(QRegularExpression(QStringLiteral("^PlimoReceiver_\\d{14}\\.exe$")).match(QFileInfo(path).fileName()).hasMatch(),
                 qPrintable(path));
        QVERIFY(readFile(path) == UpdateTestServer::content(0, size));
        QCOMPARE(folderEntries(), QStringList{QFileInfo(path).fileName()});
        QCOMPARE(error.count(), 0);

        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.last().at(0).toLongLong(), size);
        QCOMPARE(progress.last().at(1).toLongLong(), size);

        const QList<QJsonObject> requests = m_server.takeRequests();
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests.at(0).value(QLatin1String("method")).toString(), QStringLiteral("HEAD"));
        QCOMPARE(requests.at(1).value(QLatin1String("method")).toString(), QStringLiteral("GET"));
        QCOMPARE(rangeOf(requests.at(1)), expectedRange);
        QCOMPARE(requests.at(1).value(QLatin1String("headers")).toObject().value(QLatin1String("connection")).toString(),
                 QStringLiteral("Keep-Alive"));
    }

    // A transfer interrupted half way goes on from the bytes it has when the
    // server accepts ranges, and starts again cleanly when it does not.
    void interruptedTransferResumes_data()
    {
        QTest::addColumn<QString>("acceptRanges");
        QTest::addColumn<bool>("resumes");
        QTest::newRow("bytes") << "bytes" << true;
        QTest::newRow("Bytes") << "Bytes" << true;
        QTest::newRow("no ranges") << QString() << false;
    }
    void interruptedTransferResumes()
    {
        QFETCH(QString, acceptRanges);
        QFETCH(bool, resumes);
        const qint64 size = 400000;
        QString query = QStringLiteral("chunk=8192&delay=10");
        if (!acceptRanges.isEmpty())
            query += QStringLiteral("&ranges=") + acceptRanges;

        DownloadManager dm(options());
        QSignalSpy finish(&dm, &DownloadManager::EventDownloadFinish);
        QSignalSpy progress(&dm, &DownloadManager::EventDownloadProgress);
        dm.download(QUrl(m_server.fileUrl(size, query)));
        QTRY_VERIFY_WITH_TIMEOUT(!progress.isEmpty() && progress.last().at(0).toLongLong() >= size / 4, 20000);
        dm.pause();

        const QString part = dm.current()->targetPath() + QStringLiteral(".part");
        const qint64 kept = QFileInfo(part).size();
        QVERIFY2(kept > 0 && kept < size, qPrintable(QString::number(kept)));
        QTest::qWait(200);
        QCOMPARE(finish.count(), 0);
        QCOMPARE(QFileInfo(part).size(), kept);
        m_server.takeRequests();
        progress.clear();

        dm.resume();
        QVERIFY(finish.wait(10000));
        QVERIFY(readFile(finish.at(0).at(0).toString()) == UpdateTestServer::content(0, size));
        QVERIFY(!QFile::exists(part));

        const QList<QJsonObject> again = gets(m_server.takeRequests());
        QCOMPARE(again.size(), 1);
        QVERIFY(!progress.isEmpty());
        if (resumes) {
            QCOMPARE(rangeOf(again.at(0)), QStringLiteral("bytes=%1-").arg(kept));
            // Progress counts the bytes that were already there.
            QVERIFY(progress.first().at(0).toLongLong() >= kept);
            QCOMPARE(progress.first().at(1).toLongLong(), size);
        } else {
            QCOMPARE(rangeOf(again.at(0)), QString());
            QVERIFY(progress.first().at(0).toLongLong() < size);
        }
    }

    // A ".part" file left by an earlier attempt: a prefix is continued, one
    // that already holds the whole size is thrown away. The 2 GiB row checks
    // the counters do not wrap.
    void existingPartFile_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("partSize");
        QTest::addColumn<bool>("validPrefix");
        QTest::addColumn<QString>("expectedRange");
        QTest::newRow("prefix") << qint64(200000) << qint64(70000) << true << "bytes=70000-";
        QTest::newRow("whole size") << qint64(200000) << qint64(200000) << true << "bytes=0-";
        QTest::newRow("larger") << qint64(200000) << qint64(250000) << false << "bytes=0-";
        const qint64 big = (qint64(1) << 31) + 4096;
        QTest::newRow("beyond 2 GiB") << big << (qint64(1) << 31) << false << "bytes=2147483648-";
    }
    void existingPartFile()
    {
        QFETCH(qint64, size);
        QFETCH(qint64, partSize);
        QFETCH(bool, validPrefix);
        QFETCH(QString, expectedRange);

        // The file name carries the start time in seconds, so seed the
        // names of the next few seconds.
        const QStringList parts = upcomingPartFiles(m_dir->path());
        for (const QString &p : parts) {
            QFile f(p);
            QVERIFY(f.open(QIODevice::WriteOnly));
            if (validPrefix)
                f.write(UpdateTestServer::content(0, partSize));
            else
                QVERIFY(f.resize(partSize)); // sparse, takes no room
        }

        DownloadManager dm(options());
        QSignalSpy finish(&dm, &DownloadManager::EventDownloadFinish);
        QSignalSpy progress(&dm, &DownloadManager::EventDownloadProgress);
        dm.download(QUrl(m_server.fileUrl(size, QStringLiteral("ranges=bytes"))));
        QVERIFY(finish.wait(20000));
        const QString path = finish.at(0).at(0).toString();
        for (const QString &p : parts)
            QFile::remove(p);

        const QList<QJsonObject> get = gets(m_server.takeRequests());
        QCOMPARE(get.size(), 1);
        QCOMPARE(rangeOf(get.at(0)), expectedRange);
        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.last().at(0).toLongLong(), size);
        QCOMPARE(progress.last().at(1).toLongLong(), size);
        QCOMPARE(QFileInfo(path).size(), size);
        if (size < (qint64(1) << 30)) {
            QVERIFY(readFile(path) == UpdateTestServer::content(0, size));
        } else {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QVERIFY(f.seek(partSize));
            QVERIFY(f.readAll() == UpdateTestServer::content(partSize, size - partSize));
        }
        QFile::remove(path);
    }

    // A server that goes quiet longer than the inactivity time: an error is
    // reported, but the transfer is not given up.
    void stalledServerReportsErrorAndCompletes()
    {
        const qint64 size = 100000;
        DownloadManager dm(options(200));
        QSignalSpy finish(&dm, &DownloadManager::EventDownloadFinish);
        QSignalSpy error(&dm, &DownloadManager::EventDownloadError);
        dm.download(QUrl(m_server.fileUrl(size, QStringLiteral("chunk=8192&stall=900"))));
        QVERIFY(finish.wait(10000));
        QVERIFY(error.count() >= 1);
        QVERIFY(readFile(finish.at(0).at(0).toString()) == UpdateTestServer::content(0, size));
    }

    // Bounds on what a server may hand over. Each case ends in an error and
    // never in a file under the installer's name; "part kept" tells whether
    // the bytes stay for a resume (a transfer that was cut off) or are gone
    // (anything past a bound).
    void refusedTransfers_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<QString>("query");
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<int>("expectedGets");
        QTest::addColumn<bool>("partKept");
        const qint64 big = qint64(8) << 30;
        QTest::newRow("plain http") << "http" << QString() << big << -1 << false;
        QTest::newRow("announced size above the limit") << "https" << QString() << qint64(100000) << 0 << false;
        QTest::newRow("more than announced") << "https" << "getsize=600000&chunk=8192" << big << 1 << false;
        QTest::newRow("more than the limit, nothing announced")
            << "https" << "getsize=600000&chunk=8192" << qint64(250000) << 1 << false;
        QTest::newRow("cut off") << "https" << "cut=100000&chunk=8192" << big << 1 << true;
    }
    void refusedTransfers()
    {
        QFETCH(QString, scheme);
        QFETCH(QString, query);
        QFETCH(qint64, maxBytes);
        QFETCH(int, expectedGets);
        QFETCH(bool, partKept);
        // The HEAD announces 200000 bytes, except in the "nothing announced"
        // row, whose limit stands in for it.
        const qint64 size = QTest::currentDataTag() == QByteArray("more than the limit, nothing announced") ? 0 : 200000;
        QString url = m_server.fileUrl(size, query);
        url = UpdateTestServer::withScheme(url, scheme);

        DownloadManager dm(options(5000, maxBytes));
        QSignalSpy finish(&dm, &DownloadManager::EventDownloadFinish);
        QSignalSpy error(&dm, &DownloadManager::EventDownloadError);
        dm.download(QUrl(url));
        QVERIFY(error.count() > 0 || error.wait(10000));
        // Whatever was still to come has come when the server has seen the
        // requests; a late finish would show here.
        QTest::qWait(300);
        QCOMPARE(finish.count(), 0);

        const QList<QJsonObject> requests = m_server.takeRequests();
        if (expectedGets < 0)
            QCOMPARE(requests.size(), 0); // nothing was asked at all
        else
            QCOMPARE(gets(requests).size(), expectedGets);
        const QStringList files = folderEntries();
        for (const QString &f : files)
            QVERIFY2(f.endsWith(QLatin1String(".part")), qPrintable(f));
        QCOMPARE(!files.isEmpty(), partKept);
    }

    // Going away in the middle of a transfer stops it and keeps the ".part".
    void destroyedMidTransfer()
    {
        auto dm = std::make_unique<DownloadManager>(options());
        QSignalSpy progress(dm.get(), &DownloadManager::EventDownloadProgress);
        dm->download(QUrl(m_server.fileUrl(400000, QStringLiteral("ranges=bytes&chunk=8192&delay=10"))));
        QVERIFY(progress.wait(10000));
        const QString part = dm->current()->targetPath() + QStringLiteral(".part");
        dm.reset();
        QTest::qWait(100);
        QVERIFY(QFile::exists(part));
        QVERIFY(QFileInfo(part).size() < 400000);
    }
};

QTEST_GUILESS_MAIN(TestDownloadManager)
#include "tst_downloadmanager.moc"
