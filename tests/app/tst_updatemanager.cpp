// The update check end to end against a local stand-in for the update
// service: the request form, the reply table, errors and the timeout, and
// the download of an installer that is opened only after its checksum.
#include "app/downloadmanager.h"
#include "app/updatemanager.h"
#include "app/updatemessagedialog.h"
#include "app/updateprogressdialog.h"
#include "app/updatesettings.h"
#include "app/versionupdate.h"
#include "platform/shell.h"
#include "tests/support/exitcode.h"
#include "tests/support/logcapture.h"
#include "tests/support/testenv.h"
#include "tests/support/updatetestserver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Runs whole update checks through UpdateManager. A test turns a reply body into an address on
// m_server, starts the check and compares the signals, windows, log lines and received requests
// with what that reply should cause. The upgrade tests go on through the download to FakeLauncher,
// which stands where the desktop would be. Server, launcher, log and main window are shared by all
// tests, so init() puts them back to a known state, and options() may be called only after it. The
// key below is both sent and searched for in the log.
const QString kAppKey = QStringLiteral("K3yOfTheUpdateService0123456789a");

// Records what would have been handed to the desktop; launches nothing.
class FakeLauncher : public plat::shell::Launcher {
public:
    bool openLocalFile(const QString &path) override
    {
        // Recorded before the result is known to matter: a refused attempt is listed too, and
        // upgrade() relies on that.
        opened << path;
        return openResult;
    }
    bool revealInFolder(const QString &path) override
    {
        revealed << path;
        return revealResult;
    }
    QStringList opened, revealed;
    // Set to false by a test to play a desktop that has no handler for the file.
    bool openResult = true;
    bool revealResult = true;
};

// checkAndWait() searches the log for these exact bytes, so the form must stay compact and on one
// line.
QByteArray json(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Counts the three outcomes of a check, in the order they arrive.
struct Outcomes {
    // The lambdas hold this pointer and have no context object, so the object must stay where it
    // was built and not be copied.
    explicit Outcomes(UpdateManager &m)
    {
        QObject::connect(&m, &UpdateManager::EventAlreadyNewestVersion, [this] { order << "newest"; });
        QObject::connect(&m, &UpdateManager::sinnalNetworkError, [this] { order << "network error"; });
        QObject::connect(&m, &UpdateManager::signalNewVersion, [this] { order << "offer"; });
    }
    // A list rather than three counters, because the timeout tests also check which signal came
    // first.
    QStringList order;
};

} // namespace

class TestUpdateManager : public QObject {
    Q_OBJECT
private:
    UpdateTestServer m_server;
    // Registered by address in initTestCase(); it must stay the same object for the whole run.
    FakeLauncher m_launcher;
    // Replaced by init(), and the old folder is deleted with its QTemporaryDir, so each data row
    // starts with an empty download folder.
    std::unique_ptr<QTemporaryDir> m_dir;
    QWidget m_mainWindow;
    testenv::LogCapture m_log;

    bool logContains(const QString &text) const { return m_log.contains(text); }

    // The default is the 12 seconds that timeoutAfterTwelveSeconds() measures; only the short
    // timeout test passes another value.
    UpdateOptions options(int checkTimeoutMs = 12000) const
    {
        UpdateOptions o;
        o.checkTimeoutMs = checkTimeoutMs;
        o.download.folder = m_dir->path();
        return o;
    }

    void check(UpdateManager &m, const QString &address)
    {
        // The "421" is the version code that requestForm() finds in the form; the offers in this
        // file carry 422, one higher.
        m.checkUpdate(kAppKey, QStringLiteral("Tavelo"), address, QStringLiteral("421"), QStringLiteral("2.0.627"));
    }

    // Checks against a service that answers with `body` and returns once the
    // reply has been acted on (its body is the first thing logged).
    void checkAndWait(UpdateManager &m, const QByteArray &body)
    {
        check(m, m_server.replyUrl(body));
        // The condition is looked at between rounds of event processing, so a handler that logs
        // the body first has finished by then and callers can compare results at once. The log
        // must not hold the same body already, which is why init() clears it.
        QTRY_VERIFY_WITH_TIMEOUT(logContains(QString::fromUtf8(body)), 20000);
    }

    QStringList folderEntries() const
    {
        // Subfolders and hidden files are not listed.
        return QDir(m_dir->path()).entryList(QDir::Files | QDir::NoDotAndDotDot);
    }

private slots:
    void initTestCase()
    {
        // Stands first so that the requirement is checked before a server is started or the
        // launcher replaced.
        REQUIRE_PRIVATE_NETWORK();
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_server.start());
        // Set before any test runs, so an installer that passes its check never reaches the real
        // desktop.
        plat::shell::setLauncher(&m_launcher);
    }

    // m_launcher is a member and goes away with the test object, so the pointer is withdrawn
    // first.
    void cleanupTestCase() { plat::shell::setLauncher(nullptr); }

    void init()
    {
        // A skipped version would otherwise carry over from one data row to the next and silence
        // its offer.
        QFile::remove(skipVersionIniPath());
        m_log.clear();
        // The returned list is dropped on purpose: later counts should cover the current test
        // only.
        m_server.takeRequests();
        // Assigned in place, so the registered pointer stays valid while the lists empty and both
        // results go back to true.
        m_launcher = FakeLauncher();
        m_dir = std::make_unique<QTemporaryDir>();
        // An offer hides the main window; replies() needs it visible at the start to tell the two
        // cases apart.
        m_mainWindow.show();
    }

    void replies_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("skip");
        QTest::addColumn<QString>("outcome"); // "newest", "offer" or "" (nothing)
        // The package address is wrapped in a space and a newline; replies() expects the bare URL
        // from it. Nothing is downloaded, as the test declines the offer.
        const QJsonObject offer{{"code", 0},
                                {"needUpdate", true},
                                {"versionCode", "422"},
                                {"packageUrl", " http://127.0.0.1:1/PlimoReceiver.exe \n"},
                                {"md5Code", "0123456789abcdef0123456789abcdef"},
                                {"updateInfo", "%E6%96%B0"}};
        // Copies the full offer and changes one member, so each row differs from a working offer
        // in a single point; an undefined value takes the member out.
        auto with = [&offer](const char *key, const QJsonValue &v) {
            QJsonObject o = offer;
            if (v.isUndefined())
                o.remove(QLatin1String(key));
            else
                o.insert(QLatin1String(key), v);
            return json(o);
        };
        QTest::newRow("no update") << json({{"code", 0}, {"needUpdate", false}}) << 0 << "newest";
        QTest::newRow("update offered") << json(offer) << 0 << "offer";
        QTest::newRow("forced update") << with("force_update", true) << 0 << "offer";
        QTest::newRow("no code counts as 0") << with("code", QJsonValue::Undefined) << 0 << "offer";
        QTest::newRow("code 1") << with("code", 1) << 0 << "newest";
        // Not treated like a missing code, which would count as 0 and give an offer.
        QTest::newRow("code as text") << with("code", "7") << 0 << "newest";
        QTest::newRow("needUpdate as text") << with("needUpdate", "true") << 0 << "newest";
        // Nothing is signalled at all, not even "newest": version 0 is dropped where the skip
        // number is compared, after the reply was accepted as an offer.
        QTest::newRow("versionCode as number is 0") << with("versionCode", 422) << 0 << "";
        QTest::newRow("skipped version") << json(offer) << 422 << "";
        // The comparison is for equality: skipping 421 does not hold back 422.
        QTest::newRow("other than the skipped") << json(offer) << 421 << "offer";
        // Broken JSON ends in "newest", whereas the next row, valid JSON of the wrong kind, ends
        // in silence.
        QTest::newRow("malformed") << QByteArray("{\"code\":0,\"needUpdate\":tru") << 0 << "newest";
        QTest::newRow("not an object") << QByteArray("[\"needUpdate\",true]") << 0 << "";
        // Refused before the JSON parser sees it (Qt would leak the first value).
        QTest::newRow("repeated key") << QByteArray("{\"code\":0,\"needUpdate\":true,\"p\":{},\"p\":{}}") << 0
                                      << "newest";
    }
    void replies()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, skip);
        QFETCH(QString, outcome);
        if (skip)
            writeSkipVersionNumber(skip);

        UpdateManager m(&m_mainWindow, options());
        Outcomes out(m);
        checkAndWait(m, body);
        // Compares the whole list, so a second signal for the same reply fails as well.
        QCOMPARE(out.order, outcome.isEmpty() ? QStringList() : QStringList{outcome});

        const bool offered = outcome == QLatin1String("offer");
        QCOMPARE(m.messageDialog()->isVisible(), offered);
        // Exactly one of the two windows is up: the offer takes the place of the main window.
        QCOMPARE(m_mainWindow.isVisible(), !offered);
        if (offered) {
            QCOMPARE(m.versionUpdate()->packageUrl(), QUrl(QStringLiteral("http://127.0.0.1:1/PlimoReceiver.exe")));
            QCOMPARE(m.messageDialog()->findChild<QPushButton *>(QStringLiteral("BtnIgnore"))->isVisible(), false);
            // Declining brings the main window back.
            QTest::mouseClick(m.messageDialog()->findChild<QPushButton *>(QStringLiteral("BtnCancel")), Qt::LeftButton);
            QVERIFY(m_mainWindow.isVisible());
            QVERIFY(!m.messageDialog()->isVisible());
        }
    }

    // The form goes out URL-encoded in a fixed order; the key never reaches the log.
    void requestForm_data()
    {
        QTest::addColumn<QString>("mac");
        QTest::addColumn<QString>("sent");
        // The colons are dropped and the letters raised before the address is sent.
        QTest::newRow("address") << "a4:5e:60:c2:0b:1f" << "A45E60C20B1F";
        // Without colons only the space needs encoding, and it goes out as "%20", not as "+".
        QTest::newRow("unknown") << "UNKNOWN MAC" << "UNKNOWN%20MAC";
    }
    void requestForm()
    {
        QFETCH(QString, mac);
        QFETCH(QString, sent);
        UpdateManager m(&m_mainWindow, options());
        // Must be set before the check, which builds the form. The lambda keeps its own copy of
        // the text.
        m.setMacAddressProvider([mac] { return mac; });
        checkAndWait(m, json({{"code", 0}, {"needUpdate", false}}));

        const QList<QJsonObject> requests = m_server.takeRequests();
        // takeRequests() empties the list, so the one request is kept here for all the comparisons
        // that follow.
        QCOMPARE(requests.size(), 1);
        const QJsonObject r = requests.first();
        QCOMPARE(r.value(QLatin1String("method")).toString(), QStringLiteral("POST"));
        QVERIFY(r.value(QLatin1String("path")).toString().endsWith(QLatin1String("/app_update.php")));
        QCOMPARE(r.value(QLatin1String("headers")).toObject().value(QLatin1String("content-type")).toString(),
                 QStringLiteral("application/x-www-form-urlencoded"));
        // Compared as raw text, which pins the order of the fields and their encoding. The
        // two-argument arg() fills both places in one pass, so the "%20" in the second value is
        // not taken for a place marker.
        QCOMPARE(r.value(QLatin1String("body")).toString(),
                 QStringLiteral("app_key=%1&version_code=421&mac_address=%2").arg(kAppKey, sent));

        QVERIFY(logContains(QStringLiteral("APP_UPDATE_URL:https://127.0.0.1")));
        // Looked for only after the check is over, so the lines about the reply are covered too.
        QVERIFY(!logContains(kAppKey));
    }

    void failedRequest_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("server error") << "status:500";
        // Used as it stands; the three short words in the other rows are replaced by server
        // addresses in failedRequest().
        QTest::newRow("nobody listening") << "https://127.0.0.1:1/app_update.php";
        // An answer longer than the limit, with a length or without end: a
        // network error as soon as the limit is passed, not at the timeout.
        QTest::newRow("answer too long") << "big";
        QTest::newRow("answer without end") << "endless";
    }
    void failedRequest()
    {
        QFETCH(QString, address);
        if (address == QLatin1String("status:500"))
            address = m_server.statusUrl(500);
        else if (address == QLatin1String("big"))
            address = m_server.bigReplyUrl(300000);
        else if (address == QLatin1String("endless"))
            address = m_server.endlessReplyUrl();
        UpdateManager m(&m_mainWindow, options());
        Outcomes out(m);
        QSignalSpy error(&m, &UpdateManager::sinnalNetworkError);
        check(m, address);
        // Shorter than the 12 second check timeout, so a request that ended only through the
        // timeout fails here.
        QVERIFY(error.wait(10000));
        // No "newest" in front: that is the mark of a timeout, not of a failed request.
        QCOMPARE(out.order, QStringList{"network error"});
        QVERIFY(logContains(QStringLiteral("update request errorCode is")));
    }

    // The answer names the installer and its checksum: it is only asked for
    // over https. Any other address is refused before anything is sent.
    void plainAddressIsNeverAsked()
    {
        UpdateManager m(&m_mainWindow, options());
        Outcomes out(m);
        // A reply that would give "newest" if it were fetched, so an address that was asked after
        // all shows up in the order.
        const QByteArray body = json({{"code", 0}, {"needUpdate", false}});
        for (const QString &scheme : {QStringLiteral("http"), QStringLiteral("ftp")}) {
            out.order.clear();
            check(m, UpdateTestServer::withScheme(m_server.replyUrl(body), scheme));
            // No event loop has run since check(), so the refusal must come from within the call
            // itself.
            QCOMPARE(out.order, QStringList{"network error"});
        }
        // Gives a request or a second signal that is merely late the time to arrive before the
        // counts.
        QTest::qWait(200);
        QCOMPARE(m_server.takeRequests().size(), 0);
        QCOMPARE(out.order, QStringList{"network error"});
    }

    // No answer in time: "no update" first, then the aborted request's error.
    void timeoutGivesTwoNotifications()
    {
        // 300 ms keeps the test short; the order of the signals is the same as with the full time.
        UpdateManager m(&m_mainWindow, options(300));
        Outcomes out(m);
        check(m, m_server.hangUrl());
        QTRY_COMPARE_WITH_TIMEOUT(out.order.size(), 2, 20000);
        QCOMPARE(out.order, (QStringList{"newest", "network error"}));
        QVERIFY(logContains(QStringLiteral("check timeout")));
    }

    void timeoutAfterTwelveSeconds()
    {
        UpdateManager m(&m_mainWindow, options());
        Outcomes out(m);
        QElapsedTimer clock;
        clock.start();
        check(m, m_server.hangUrl());
        QTRY_COMPARE_WITH_TIMEOUT(out.order.size(), 2, 30000);
        // Only the lower bound is checked here, with 100 ms of slack (12000 - 100 = 11900); the
        // wait above sets the upper one at 30 seconds.
        QVERIFY2(clock.elapsed() >= 11900, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(out.order, (QStringList{"newest", "network error"}));
    }

    // A second check drops the first; the dropped one reports nothing.
    void newCheckReplacesOutstandingOne()
    {
        UpdateManager m(&m_mainWindow, options());
        Outcomes out(m);
        check(m, m_server.hangUrl());
        // Waits until the server has the first request, so the second check really replaces one
        // under way.
        QTRY_COMPARE_WITH_TIMEOUT(m_server.requests().size(), 1, 20000);
        checkAndWait(m, json({{"code", 0}, {"needUpdate", false}}));
        // Time for a late error from the dropped request, which would add a second entry.
        QTest::qWait(200);
        QCOMPARE(out.order, QStringList{"newest"});
    }

    // Upgrade downloads the installer; it reaches the desktop only when its
    // MD5 matches (in any letter case), and a mismatching file is deleted.
    void upgrade_data()
    {
        QTest::addColumn<QString>("md5");
        QTest::addColumn<bool>("openWorks");
        QTest::addColumn<bool>("revealWorks");
        QTest::addColumn<int>("exitCode"); // 0 installed, 42 not handed over, 43 refused
        const qint64 size = 300000;
        // The checksum belongs to the file the server makes for this size, so the size in
        // upgrade() must be the same 300000.
        const QString good = QString::fromLatin1(UpdateTestServer::md5Hex(size));
        QTest::newRow("checksum matches") << good << true << true << 0;
        QTest::newRow("checksum in upper case") << good.toUpper() << true << true << 0;
        QTest::newRow("no handler: folder shown") << good << false << true << 0;
        QTest::newRow("nothing takes it") << good << false << false << 42;
        QTest::newRow("checksum mismatch") << "0123456789abcdef0123456789abcdef" << true << true << 43;
        // A missing checksum counts as a failed one and does not skip the check.
        QTest::newRow("no checksum") << QString() << true << true << 43;
    }
    void upgrade()
    {
        QFETCH(QString, md5);
        QFETCH(bool, openWorks);
        QFETCH(bool, revealWorks);
        QFETCH(int, exitCode);
        const qint64 size = 300000;
        m_launcher.openResult = openWorks;
        m_launcher.revealResult = revealWorks;

        UpdateManager m(&m_mainWindow, options());
        QSignalSpy offered(&m, &UpdateManager::signalNewVersion);
        checkAndWait(m, json({{"code", 0},
                              {"needUpdate", true},
                              {"versionCode", "422"},
                              {"packageUrl", m_server.fileUrl(size, QStringLiteral("ranges=bytes&chunk=32768"))},
                              {"md5Code", md5},
                              {"updateInfo", "notes"}}));
        // The click below needs the message dialog on screen, so the offer must have arrived
        // first.
        QCOMPARE(offered.count(), 1);

        QSignalSpy finished(m.versionUpdate(), &VersionUpdate::EventDownloadFinish);
        QSignalSpy progress(m.versionUpdate(), &VersionUpdate::EventDownloadProgress);
        // Ends both exit connections when the test returns, before the manager is destroyed.
        QObject context;
        // Queued, so 42 is requested only after the signal's direct receivers have returned. Code
        // 0 does not come from this test: it shows that the program ended itself after handing
        // over the installer.
        connect(m.versionUpdate(), &VersionUpdate::EventDownloadFinish, &context,
                [] { QCoreApplication::exit(42); }, Qt::QueuedConnection);
        connect(m.versionUpdate(), &VersionUpdate::EventCheckingFileFailed, &context,
                [] { QCoreApplication::exit(43); }, Qt::QueuedConnection);
        auto *ok = m.messageDialog()->findChild<QPushButton *>(QStringLiteral("BtnOk"));
        QCOMPARE(testenv::exitCodeAfter([ok] { QTest::mouseClick(ok, Qt::LeftButton); }, 20000), exitCode);

        QVERIFY(m.progressDialog()->isVisible());
        QVERIFY(!progress.isEmpty());
        // The last report has to name the full size; 300000 bytes arrive in several pieces.
        QCOMPARE(progress.last().at(0).toLongLong(), size);
        auto *label = m.progressDialog()->findChild<QLabel *>(QStringLiteral("progressLable"));
        if (exitCode == 43) {
            // A refused file never counts as finished, so nothing that waits for that signal can
            // open it.
            QCOMPARE(finished.count(), 0);
            QCOMPARE(label->text(), UpdateProgressDialog::tr("CheckingFileFailed"));
            QVERIFY(m_launcher.opened.isEmpty() && m_launcher.revealed.isEmpty());
            QCOMPARE(folderEntries(), QStringList()); // no installer left behind
            QVERIFY(logContains(QStringLiteral("MD5 check failed")));
            return;
        }
        QCOMPARE(finished.count(), 1);
        const QString path = finished.first().first().toString();
        // Holds in the rows with openWorks false too, since the launcher records the attempt.
        QCOMPARE(m_launcher.opened, QStringList{path});
        // The folder is the second choice and is tried only after opening has failed.
        QCOMPARE(m_launcher.revealed, openWorks ? QStringList() : QStringList{path});
        // The installer stays in place under the signalled name, and nothing else is left beside
        // it.
        QCOMPARE(folderEntries(), QStringList{QFileInfo(path).fileName()});
        QVERIFY(logContains(QStringLiteral("do install ") + path));
    }

    // An installer that cannot be fetched (the host cannot be reached, or
    // its address is not https): errors only; nothing is checked, kept or
    // opened, and a plain address is not even asked.
    void installerNotFetched_data()
    {
        QTest::addColumn<QString>("packageUrl");
        QTest::newRow("unreachable host") << "https://127.0.0.1:1/PlimoReceiver.exe";
        QTest::newRow("plain http") << "http";
    }
    void installerNotFetched()
    {
        QFETCH(QString, packageUrl);
        // The word becomes the server's own address under http, so a request sent by mistake would
        // be counted at the end.
        if (packageUrl == QLatin1String("http"))
            packageUrl = UpdateTestServer::withScheme(m_server.fileUrl(1000), QStringLiteral("http"));
        UpdateManager m(&m_mainWindow, options());
        checkAndWait(m, json({{"code", 0},
                              {"needUpdate", true},
                              {"versionCode", "422"},
                              {"packageUrl", packageUrl},
                              {"md5Code", QString::fromLatin1(UpdateTestServer::md5Hex(1000))}}));
        // Drops the request of the check itself, so that the final count covers the download
        // alone.
        m_server.takeRequests();
        QSignalSpy error(m.versionUpdate(), &VersionUpdate::EventDownloadError);
        QSignalSpy checking(m.versionUpdate(), &VersionUpdate::EventCheckingFile);
        m.messageDialog()->on_BtnOk_clicked();
        // The error can be signalled inside on_BtnOk_clicked(), before wait() starts, and wait()
        // notices new signals only; hence the count is looked at first.
        QVERIFY(error.count() > 0 || error.wait(10000));
        // An error alone does not show that the work has stopped; a later check or opening would
        // fall into this pause.
        QTest::qWait(300);
        QCOMPARE(checking.count(), 0);
        QCOMPARE(folderEntries(), QStringList());
        QVERIFY(m_launcher.opened.isEmpty());
        QCOMPARE(m_server.takeRequests().size(), 0);
    }
};

// Creates the QApplication before the test object, which m_mainWindow, a QWidget member, requires.
QTEST_MAIN(TestUpdateManager)
#include "tst_updatemanager.moc"
