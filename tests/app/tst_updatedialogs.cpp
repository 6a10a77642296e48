// The release-notes and progress dialogs of the self-update.
#include "app/updatemessagedialog.h"
#include "app/updateprogressdialog.h"
#include "app/updatesettings.h"
#include "tests/support/exitcode.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTextEdit>
#include <QtTest>

namespace {

// Drives both dialogs directly, without a network: a test calls the slots a signal would reach,
// then reads the child widgets, the emitted signals or the exit code. offer() supplies the replies
// as JSON bytes, so the message dialog parses them as it would a real answer. The number of the
// skipped version is stored in a file and outlives a dialog, and sizeText() changes the default
// locale; init() resets both, so no test depends on the order of the others. The tests that end
// the program go through exitCodeAfter(), which hands back the code.
QByteArray offer(const QJsonObject &members)
{
    QJsonObject reply{{"code", 0}, {"needUpdate", true}, {"versionCode", "422"}, {"updateInfo", "notes"}};
    // insert() replaces a member that is already there, so a test names only what differs:
    // offer({{"versionCode", "423"}}) keeps the other three defaults.
    for (auto it = members.begin(); it != members.end(); ++it)
        reply.insert(it.key(), it.value());
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

} // namespace

class TestUpdateDialogs : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Has to run before init() touches the skip file for the first time; from here on
        // QStandardPaths gives test locations.
        QStandardPaths::setTestModeEnabled(true);
    }

    // Qt Test calls this before every data row too, not just once per test function.
    void init()
    {
        // sizeText() leaves its row's locale behind, and progress() expects the C form, such as
        // "3.00 GB".
        QLocale::setDefault(QLocale::c());
        QFile::remove(skipVersionIniPath());
    }

    void sizeText_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        const QLocale c = QLocale::c();
        QTest::newRow("zero") << c << qint64(0) << "0 Bytes";
        QTest::newRow("512") << c << qint64(512) << "512 Bytes";
        QTest::newRow("1023") << c << qint64(1023) << "1023 Bytes";
        // The unit changes at exactly 1024; 1023 is still written in bytes and without decimals.
        QTest::newRow("1024") << c << qint64(1024) << "1.00 KB";
        QTest::newRow("1536") << c << qint64(1536) << "1.50 KB";
        // The second step divides the truncated 1562.
        QTest::newRow("1600000") << c << qint64(1600000) << "1.53 MB";
        // The cast comes before the shift because 3 << 30 does not fit an int.
        QTest::newRow("3 GiB") << c << (qint64(3) << 30) << "3.00 GB";
        // 2^40 / 2^30 = 1024: there is no step above GB, so the number simply grows.
        QTest::newRow("1 TiB stays in GB") << c << (qint64(1) << 40) << "1024.00 GB";
        QTest::newRow("-1") << c << qint64(-1) << "-1 Bytes";
        const QLocale en(QLocale::English, QLocale::UnitedStates);
        // Same size as the row above; only the group separator comes from the locale.
        QTest::newRow("en_US groups") << en << (qint64(1) << 40) << "1,024.00 GB";
        const QLocale de(QLocale::German, QLocale::Germany);
        QTest::newRow("de_DE decimal comma") << de << qint64(1536) << "1,50 KB";
    }
    void sizeText()
    {
        QFETCH(QLocale, locale);
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        // sizeText() takes no locale argument, so the default has to be set before the call.
        QLocale::setDefault(locale);
        QCOMPARE(UpdateProgressDialog::sizeText(bytes), text);
    }

    void progress_data()
    {
        QTest::addColumn<qint64>("received");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QString>("sizes");
        QTest::addColumn<int>("bar");
        QTest::newRow("half") << qint64(50) << qint64(100) << "(50 Bytes/100 Bytes)" << 50;
        // 10 is the value left by the 10 of 100 step in progress(); a bar that was reset would
        // show 0, and a division by this total would have no result.
        QTest::newRow("total 0 leaves the bar") << qint64(50) << qint64(0) << "(50 Bytes/0 Bytes)" << 10;
        // Qt reports a total of -1 while the length of a download is unknown.
        QTest::newRow("total -1 leaves the bar") << qint64(50) << qint64(-1) << "(50 Bytes/-1 Bytes)" << 10;
        // Both sizes exceed the int range of QProgressBar, so the bar must hold a percentage: 3 of
        // 4 GiB is 75.
        QTest::newRow("beyond 2 GiB") << (qint64(3) << 30) << (qint64(4) << 30) << "(3.00 GB/4.00 GB)" << 75;
    }
    void progress()
    {
        QFETCH(qint64, received);
        QFETCH(qint64, total);
        QFETCH(QString, sizes);
        QFETCH(int, bar);
        UpdateProgressDialog dialog;
        // findChild() matches the object name exactly, so the spelling here must follow the
        // dialog's.
        auto *label = dialog.findChild<QLabel *>(QStringLiteral("progressLable"));
        auto *progressBar = dialog.findChild<QProgressBar *>(QStringLiteral("progressBar"));
        QVERIFY(label && progressBar);

        dialog.EventDownloadStart();
        QVERIFY(dialog.isVisible());
        QCOMPARE(progressBar->value(), 0);
        // Gives the bar a value other than 0, so that the rows without a usable total can tell
        // "left alone" from "reset".
        dialog.EventDownloadProgress(10, 100);
        QCOMPARE(progressBar->value(), 10);

        dialog.EventDownloadProgress(received, total);
        QCOMPARE(label->text(), UpdateProgressDialog::tr("Updating") + sizes);
        QCOMPARE(progressBar->value(), bar);
    }

    void progressCancelEndsTheProgram()
    {
        UpdateProgressDialog dialog;
        dialog.EventDownloadStart();
        auto *box = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        QVERIFY(box && box->button(QDialogButtonBox::Cancel));
        QCOMPARE(testenv::exitCodeAfter([box] { box->button(QDialogButtonBox::Cancel)->click(); }), 0);
    }

    // Notes arrive with their UTF-8 bytes percent-encoded; a "%" among the
    // last two characters is left as it is.
    void notesArePercentDecoded_data()
    {
        QTest::addColumn<QString>("updateInfo");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("rich");
        // Three escapes make up 你 and two make ż, so the bytes have to be joined before they are
        // read as UTF-8.
        QTest::newRow("utf-8") << "%E4%BD%A0%E5%A5%BD, %C5%BC%C3%B3%C5%82w" << QString::fromUtf8("你好, żółw") << false;
        // Decoded once only: the "%" that comes out of "%25" does not start another escape.
        QTest::newRow("encoded percent") << "100%25 done" << "100% done" << false;
        QTest::newRow("percent last") << "all 100%" << "all 100%" << false;
        QTest::newRow("percent next to last") << "fix %4" << "fix %4" << false;
        // Form decoding would turn the plus into a space.
        QTest::newRow("plus stays") << "a+b" << "a+b" << false;
        // Read as plain text, the tags themselves would show up in toPlainText().
        QTest::newRow("rich text") << "%3Cb%3Ebold%3C%2Fb%3E notes" << "bold notes" << true;
    }
    void notesArePercentDecoded()
    {
        QFETCH(QString, updateInfo);
        QFETCH(QString, shown);
        QFETCH(bool, rich);
        UpdateMessageDialog dialog;
        auto *notes = dialog.findChild<QTextEdit *>(QStringLiteral("updateContentLable"));
        QVERIFY(notes);
        dialog.Slot_EventNewVersion(offer({{"updateInfo", updateInfo}}));
        QVERIFY(dialog.isVisible());
        QCOMPARE(notes->toPlainText(), shown);
        QCOMPARE(notes->toHtml().contains(QStringLiteral("font-weight:600")), rich); // bold only when read as rich text
    }

    void offerIsShownUnlessSkipped_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("skip");
        QTest::addColumn<bool>("shown");
        QTest::newRow("offer") << offer({}) << 0 << true;
        QTest::newRow("forced offer") << offer({{"force_update", true}}) << 0 << true;
        QTest::newRow("skipped version") << offer({}) << 422 << false;
        // Skip 0 means nothing is stored, and readSkipVersionNumber() then gives 0 as well, the
        // same number this offer counts as.
        QTest::newRow("numeric versionCode counts as 0") << offer({{"versionCode", 423}}) << 0 << false;
        QTest::newRow("malformed") << QByteArray("{\"code\":0,") << 0 << false;
        QTest::newRow("not an object") << QByteArray("[1,2]") << 0 << false;
    }
    void offerIsShownUnlessSkipped()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, skip);
        QFETCH(bool, shown);
        // For 0 the file stays absent, as on a first start.
        if (skip)
            writeSkipVersionNumber(skip);
        UpdateMessageDialog dialog;
        auto *ignore = dialog.findChild<QPushButton *>(QStringLiteral("BtnIgnore"));
        QVERIFY(ignore);
        // Clears the button's own hidden flag first, so that isHidden() below can only be the work
        // of the slot.
        ignore->show();
        dialog.Slot_EventNewVersion(body);
        QCOMPARE(dialog.isVisible(), shown);
        if (shown) {
            // Ignore is hidden every time an offer is shown.
            QVERIFY(ignore->isHidden());
            QCOMPARE(dialog.offeredVersion(), 422);
        }
    }

    void buttons()
    {
        UpdateMessageDialog dialog;
        QSignalSpy upgrade(&dialog, &UpdateMessageDialog::EventdownLoadVersion);
        QSignalSpy cancel(&dialog, &UpdateMessageDialog::EventCancel);
        QSignalSpy ignore(&dialog, &UpdateMessageDialog::EventIgnore);

        dialog.Slot_EventNewVersion(offer({}));
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("BtnOk")), Qt::LeftButton);
        QCOMPARE(upgrade.count(), 1);
        QVERIFY(!dialog.isVisible());

        dialog.Slot_EventNewVersion(offer({}));
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("BtnCancel")), Qt::LeftButton);
        QCOMPARE(cancel.count(), 1);
        QVERIFY(!dialog.isVisible());
        // Cancel declines this once; nothing is stored, so the next identical offer is shown
        // again.
        QCOMPARE(readSkipVersionNumber(), 0);

        // Ignore stores the offered version; the same offer is then silent.
        dialog.Slot_EventNewVersion(offer({}));
        // Called directly, since the button is hidden while an offer is shown and cannot be
        // clicked.
        dialog.on_BtnIgnore_clicked();
        QCOMPARE(ignore.count(), 1);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(readSkipVersionNumber(), 422);
        dialog.Slot_EventNewVersion(offer({}));
        QVERIFY(!dialog.isVisible());
        // Only the stored number is silenced; 423 differs from 422 and is shown.
        dialog.Slot_EventNewVersion(offer({{"versionCode", "423"}}));
        QVERIFY(dialog.isVisible());
        // One upgrade and one cancel from the clicks above: Ignore and the silent offer added
        // neither.
        QCOMPARE(upgrade.count() + cancel.count(), 2);
    }

    void closingTheNotesEndsTheProgram()
    {
        UpdateMessageDialog dialog;
        dialog.Slot_EventNewVersion(offer({}));
        QCOMPARE(testenv::exitCodeAfter([&dialog] { dialog.close(); }), 0);
        // The event loop runs normally again afterwards.
        QSignalSpy spy(&dialog, &UpdateMessageDialog::EventCancel);
        // The timer can fire only while spy.wait() runs an event loop, so a loop that still wanted
        // to quit would make the wait fail.
        QTimer::singleShot(10, &dialog, [&dialog] { dialog.on_BtnCancel_clicked(); });
        QVERIFY(spy.wait(20000));
    }
};

QTEST_MAIN(TestUpdateDialogs)
#include "tst_updatedialogs.moc"
