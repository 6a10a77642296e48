// Casting from the window against the receiver simulator: the share
// button starts a cast whose video, sound and cursor reach the receiver,
// pause and stop; a lost connection is retried through the reconnect
// dialog; the receiver's own stop, a closed shared window and late reports
// of ended sessions start nothing; the share modes, and the extended screen
// where nothing can provide it.
#include "tests/mainwindow/castwindowtest.h"

#include "dialogs/mirroritem.h"
#include "dialogs/startmirror.h"
#include "engine/castingsettings.h"
#include "tests/support/looks.h"

#include <QAction>
#include <QMenu>

class TestCastControl : public CastWindowTest {
    Q_OBJECT
private slots:
    // The share button casts the screen at the receiver's size, with sound
    // and (only for receivers with the control channel) the cursor as a
    // stream of its own; discovery and the device list's purge rest
    // meanwhile (without probes every purge would empty the list). The stop
    // button ends with TEARDOWN and the idle controls, and the purge runs
    // again.
    void shareAndStop_data()
    {
        QTest::addColumn<bool>("json");
        QTest::newRow("receiver with the control channel") << true;
        QTest::newRow("legacy receiver") << false;
    }
    void shareAndStop()
    {
        QFETCH(bool, json);
        if (json)
            QVERIFY(connectJson());
        else
            QVERIFY(connectLegacy());
        QSignalSpy discoveryPaused(m_probe->discovery(), &desktop_mdns::pauseTaken);
        auto *purge = m_window->findChild<QTimer *>(QStringLiteral("purgeTimer"));
        QVERIFY(purge && purge->isActive());
        const int audio = m_sim.datagrams(QStringLiteral("audio"));
        const int cursor = m_sim.datagrams(QStringLiteral("cursor"));

        QVERIFY(startCastByClick());
        // The receiver has this cast's first picture by now.
        const int pictures = videoFrames();
        QVERIFY(!m_sim.waitEvent({{"service", "mirror_state"}, {"event", "connected"}}, 20000, m_mark).isEmpty());
        QVERIFY(testenv::processEventsUntil([&] { return discoveryPaused.count() > 0; }, 20000));
        QVERIFY(!purge->isActive());
        QVERIFY(!button("btn_fullscreen")->isVisible()); // one sender on the receiver
        QVERIFY(testenv::processEventsUntil([&]() { return m_sim.datagrams("audio") > audio; }, 20000));
        if (json) {
            QVERIFY(testenv::processEventsUntil([&]() { return m_sim.datagrams("cursor") > cursor; }, 20000));
        } else {
            // Over a second of pictures (the cursor sender would have sent
            // dozens of datagrams by then), no cursor datagram.
            const int packets = videoPackets();
            QVERIFY(testenv::processEventsUntil([&]() { return videoPackets() > packets + 20; }, 20000));
            testenv::processEventsFor(1000);
            QCOMPARE(m_sim.datagrams("cursor"), cursor);
        }
        // The stream checked below holds more than its first picture.
        QVERIFY(testenv::processEventsUntil([&]() { return videoFrames() > pictures; }, 20000));
        testenv::keepScreenshot(m_window->grab().toImage(), QStringLiteral("castcontrol-casting"));

        QVERIFY(click("btn_share_stop"));
        QVERIFY(!m_window->castController().session());
        QVERIFY(!m_sim.waitEvent({{"service", "rtsp"}, {"event", "teardown"}}, 20000, m_mark).isEmpty());
        QVERIFY(isIdle());
        QVERIFY(purge->isActive());
        const QJsonObject end = m_sim.waitEvent({{"service", "video"}, {"event", "stream_end"}}, 20000, m_mark);
        const testenv::ProbedVideo video = testenv::probeH264(end.value("file").toString());
        QVERIFY2(video.ok && video.error.isEmpty(), qPrintable(video.error));
        QVERIFY(video.frames.size() > 1);
        for (const QSize &size : video.frames)
            QCOMPARE(size, kReceiverSize);
    }

    // Paused, nothing is sent for as long as the pause lasts; resumed,
    // pictures flow again. A resume within the 300 ms before the pause
    // takes effect means the pause never happens.
    void pauseAndResume()
    {
        QVERIFY(connectJson());
        QVERIFY(startCastByClick());

        QVERIFY(click("btn_share_pause"));
        QCOMPARE(label("label_connected_state"), QStringLiteral("Paused"));
        QVERIFY(button("btn_share_pause")->isChecked());
        QVERIFY(testenv::processEventsUntil([this]() { return m_window->castController().session()->isPaused(); },
                                            20000));
        // What was on its way has arrived; then a second without a picture.
        const int paused = testenv::waitUntilQuiet([this]() { return videoPackets(); }, 300);
        QVERIFY(paused >= 0);
        testenv::processEventsFor(1000);
        QCOMPARE(videoPackets(), paused);

        QVERIFY(click("btn_share_pause"));
        QCOMPARE(label("label_connected_state"), QStringLiteral("Sharing"));
        QVERIFY(!button("btn_share_pause")->isChecked());
        QVERIFY(!m_window->castController().session()->isPaused());
        QVERIFY(testenv::processEventsUntil([&]() { return videoPackets() > paused + 5; }, 20000));

        testenv::LogCapture log;
        m_probe->status(8);
        m_probe->status(9);
        QVERIFY(testenv::processEventsUntil(
            [&]() { return log.contains(QStringLiteral("mirror pause but current is not STATUS_MIRROR_PAUSE")); },
            20000));
        QVERIFY(!m_window->castController().session()->isPaused());
    }

    // The data connection breaks: the reconnect dialog counts attempt 1 and
    // the next session brings the cast back.
    void lostConnectionIsRetried()
    {
        QVERIFY(connectJson());
        QVERIFY(startCastByClick());
        const int mark = m_sim.mark();
        QVERIFY(m_sim.command({{"cmd", "close"}, {"service", "video"}}).value("ok").toBool());
        DialogReconnect *dialog = m_probe->reconnectDialog();
        QVERIFY(testenv::processEventsUntil([&]() { return dialog->isVisible(); }, 20000));
        QCOMPARE(attemptText(), QStringLiteral("Network error! Reconnecting: 1 (Total : 10)"));
        testenv::keepScreenshot(dialog->grab().toImage(), QStringLiteral("castcontrol-reconnect"));
        QVERIFY(!m_sim.waitEvent({{"service", "video"}, {"event", "first_frame"}}, 20000, mark).isEmpty());
        QVERIFY(testenv::processEventsUntil([&]() { return isCasting(); }, 20000));
        QVERIFY(!dialog->isVisible());
        QVERIFY(!dialog->isReconnecting());
    }

    // The receiver stays away: ten attempts, each at least 1000 ms after
    // the one before, then the dialog closes and the connected page is
    // back, ready to share; nothing starts after that.
    void reconnectGivesUpAfterTenAttempts()
    {
        QVERIFY(connectJson());
        QVERIFY(startCastByClick());
        testenv::LogCapture log;
        QVERIFY(stopListening());
        QVERIFY(m_sim.command({{"cmd", "close"}, {"service", "video"}}).value("ok").toBool());

        DialogReconnect *dialog = m_probe->reconnectDialog();
        QStringList texts;
        QVERIFY(testenv::processEventsUntil(
            [&]() {
                if (dialog->isVisible() && (texts.isEmpty() || texts.last() != attemptText()))
                    texts << attemptText();
                return texts.size() == 10 && !dialog->isVisible();
            },
            30000));
        for (int n = 1; n <= 10; ++n)
            QCOMPARE(texts.value(n - 1), QStringLiteral("Network error! Reconnecting: %1 (Total : 10)").arg(n));
        QVERIFY(!dialog->isReconnecting());

        const QList<QDateTime> starts = loggedAt(log, {"VexoraClientMain::startMirror", kReceiver});
        QCOMPARE(starts.size(), 10);
        for (int i = 1; i < starts.size(); ++i)
            QVERIFY2(starts.at(i - 1).msecsTo(starts.at(i)) >= 1000, qPrintable(QString::number(i)));
        QVERIFY(isIdle());
        // A further start would be due a second after the last.
        testenv::processEventsFor(1500);
        QCOMPARE(loggedAt(log, {"VexoraClientMain::startMirror", kReceiver}).size(), 10);
        QVERIFY(!m_window->castController().session());
    }

    // Cancel ends the sequence, the retry it was waiting for included.
    void cancelEndsTheReconnecting()
    {
        QVERIFY(connectJson());
        QVERIFY(startCastByClick());
        testenv::LogCapture log;
        QVERIFY(stopListening());
        QVERIFY(m_sim.command({{"cmd", "close"}, {"service", "video"}}).value("ok").toBool());
        DialogReconnect *dialog = m_probe->reconnectDialog();
        QVERIFY(testenv::processEventsUntil(
            [&]() { return dialog->isVisible() && attemptText().contains(QStringLiteral(": 2 ")); }, 20000));
        // The third attempt now waits for its turn.
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("btn_cancel_request")), Qt::LeftButton);
        QVERIFY(!dialog->isVisible());
        const int starts = loggedAt(log, {"VexoraClientMain::startMirror", kReceiver}).size();
        testenv::processEventsFor(1500);
        QCOMPARE(loggedAt(log, {"VexoraClientMain::startMirror", kReceiver}).size(), starts);
        QVERIFY(!m_window->castController().session());
        QVERIFY(isIdle());
    }

    // The receiver ends the cast itself ("STOP_MIRROR", then the connection
    // drops): no reconnect dialog, the idle controls, nothing restarts.
    void receiverStopIsNotRetried()
    {
        QVERIFY(connectJson());
        QVERIFY(startCastByClick());
        testenv::LogCapture log;
        QVERIFY(m_sim.command({{"cmd", "push"}, {"service", "mirror_state"}, {"text", "STOP_MIRROR"}})
                    .value("ok")
                    .toBool());
        QVERIFY(testenv::processEventsUntil([this]() { return !m_window->castController().mirrorState()->mirroring; },
                                            20000));
        QVERIFY(m_sim.command({{"cmd", "close"}, {"service", "rtsp"}}).value("ok").toBool());
        QVERIFY(testenv::processEventsUntil(
            [&]() { return log.contains(QStringLiteral(" is disconnected by user cutoff")); }, 20000));
        QVERIFY(isIdle());
        testenv::processEventsFor(1500);
        QVERIFY(!m_probe->reconnectDialog()->isVisible());
        QVERIFY(!m_window->castController().session());
        QCOMPARE(loggedAt(log, {"VexoraClientMain::startMirror", kReceiver}).size(), 0);
    }

    // A stop while the window still waits to learn whether the receiver
    // ended a lost cast (the receiver's own stop, or leaving it): the stop
    // holds, and neither the wait nor a retry is left to undo it.
    void stopDuringTheWaitHolds_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("the receiver's stop") << "heartbeat";
        QTest::newRow("disconnect") << "btn_disconnect_device";
    }
    void stopDuringTheWaitHolds()
    {
        QFETCH(QString, how);
        // The wait outlasts the steps below, so the stop surely falls into it.
        CastController &cast = m_window->castController();
        CastController::Timing longWait = cast.timing();
        longWait.receiverStopWaitMs = 600000;
        cast.setTiming(longWait);
        QVERIFY(connectAsAPersonWould(true));
        QVERIFY(startCastByClick());
        QVERIFY(m_sim.command({{"cmd", "close"}, {"service", "video"}}).value("ok").toBool());
        QVERIFY(testenv::processEventsUntil([&]() { return cast.isWaitingForReceiverStop(); }, 20000));
        if (how == QLatin1String("heartbeat")) {
            QVERIFY(pushHeartbeat(769));
            QVERIFY(testenv::processEventsUntil(
                [this]() { return m_window->currentStatus() == STATUS_RECEIVER_STOP; }, 20000));
            QVERIFY(isIdle());
        } else {
            QVERIFY(click(qPrintable(how)));
            QVERIFY(m_window->currentPage() != VexoraClientMain::PageConnected);
        }
        QVERIFY(!cast.isPending());
        QVERIFY(!cast.session());
        QVERIFY(!m_probe->reconnectDialog()->isVisible());
    }

    // While the window waits to learn whether the receiver ended the cast,
    // everything else goes on: a new cast started meanwhile replaces the
    // mirror-state channel the wait reads, and settles the wait.
    void aNewCastDuringTheWaitSettlesIt()
    {
        QVERIFY(connectJson());
        QVERIFY(startCastByClick());
        testenv::LogCapture log;
        QVERIFY(m_sim.command({{"cmd", "close"}, {"service", "video"}}).value("ok").toBool());
        QVERIFY(testenv::processEventsUntil([&]() { return log.contains(QStringLiteral("STATUS_ERROR_STREAM_H264")); },
                                            20000));
        const int mark = m_sim.mark();
        QVERIFY(startCastByClick());
        testenv::processEventsFor(1500);
        QVERIFY(isCasting());
        QVERIFY(!m_probe->reconnectDialog()->isVisible());
        QVERIFY(m_sim.sync());
        QCOMPARE(m_sim.events({{"service", "rtsp"}, {"event", "connected"}}, mark).size(), 1);
    }

    // A report still on its way from a session that was stopped, or already
    // replaced by a new one, changes nothing: the new cast runs on.
    void reportsOfEndedSessionsAreIgnored()
    {
        QVERIFY(connectJson());
        QVERIFY(startCastByClick());
        testenv::LogCapture log;
        const int mark = m_sim.mark();
        desktop_rtsp *old = m_window->castController().session();
        std::thread([old]() { emit old->notifyStatus(desktop_rtsp::StatusConnectionLost); }).join();
        // Stop and share again before the report is taken.
        m_probe->status(10);
        m_probe->status(5);
        QVERIFY(m_window->castController().session());
        // Taken for the new session, the report would have stopped it and
        // opened the reconnect dialog a second later.
        QVERIFY(testenv::processEventsUntil([this]() { return isCasting(); }, 20000));
        testenv::processEventsFor(1500);
        QVERIFY(isCasting());
        QVERIFY(!m_probe->reconnectDialog()->isVisible());
        // One session since: nothing was stopped and started again.
        QVERIFY(m_sim.sync());
        QCOMPARE(m_sim.events({{"service", "rtsp"}, {"event", "connected"}}, mark).size(), 1);
        QVERIFY(log.contains(QStringLiteral("of an ended session, ignored")));
    }

    // The user picks one of two windows in the picker (one opened while the
    // picker shows) and starts from its start button: that window's colour
    // is what the receiver gets. When the window closes, the share mode goes
    // back to the screen and nothing restarts.
    void shareOneWindow()
    {
        // The painting on the screen would cover the windows too.
        m_paintTimer.stop();
        const quint32 green = 0x27ae60;
        const quint32 blue = 0x2e86c1;
        const quint64 greenWindow = appWindow(QStringLiteral("Green window"), QRect(80, 80, 480, 300), green);
        QVERIFY(greenWindow);
        QVERIFY(connectJson());
        // The "Source:" selector, on a test X server without an output to
        // spare for the extended screen: its menu's "one window".
        QVERIFY(m_window->findChild<QLabel *>("label_source")->isVisible());
        QVERIFY(click("btn_mirror_select"));
        auto *menu = m_window->findChild<QMenu *>(QStringLiteral("MirrorContent"));
        QVERIFY(menu && menu->isVisible());
        QAction *oneWindow = nullptr;
        for (QAction *action : menu->actions()) {
            if (action->text() == QLatin1String("Share app window"))
                oneWindow = action;
        }
        QVERIFY(oneWindow);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(oneWindow).center());
        QVERIFY(!menu->isVisible());
        QCOMPARE(button("btn_mirror_select_text")->text(), QStringLiteral("Share app window"));
        StartMirror *picker = m_probe->picker();
        QVERIFY(picker && picker->isVisible());
        QVERIFY(testenv::processEventsUntil([&]() { return tile(picker, "Green window"); }, 20000));
        const quint64 blueWindow = appWindow(QStringLiteral("Blue window"), QRect(700, 300, 640, 360), blue);
        QVERIFY(blueWindow);

        // The topmost window is chosen at first; the user takes the other.
        QVERIFY(testenv::processEventsUntil([&]() { return tile(picker, "Green window") && tile(picker, "Blue window"); },
                                            20000));
        QVERIFY(testenv::processEventsUntil([this]() { return m_probe->sharedWindow() != plat::desktopWindow(); },
                                            20000));
        const quint64 chosen = m_probe->sharedWindow() == blueWindow ? greenWindow : blueWindow;
        const quint32 colour = chosen == blueWindow ? blue : green;
        QTest::mouseClick(tile(picker, chosen == blueWindow ? "Blue window" : "Green window"), Qt::LeftButton);
        QVERIFY(testenv::processEventsUntil([&]() { return m_probe->sharedWindow() == chosen; }, 20000));
        testenv::keepScreenshot(picker->grab().toImage(), QStringLiteral("castcontrol-picker"));

        const int mark = m_sim.mark();
        QTest::mouseClick(picker->findChild<QPushButton *>(QStringLiteral("pushButton_start_mirror")), Qt::LeftButton);
        QVERIFY(!picker->isVisible());
        QVERIFY(m_window->castController().session());
        QVERIFY(!m_sim.waitEvent({{"service", "video"}, {"event", "first_frame"}}, 20000, mark).isEmpty());
        const int frames = videoPackets();
        QVERIFY(testenv::processEventsUntil([&]() { return videoPackets() > frames + 10; }, 20000));

        testenv::LogCapture log;
        m_painter->destroyWindow(chosen);
        m_painter->sync();
        QVERIFY(testenv::processEventsUntil([this]() { return !m_window->castController().session(); }, 20000));
        QVERIFY(log.contains(QStringLiteral(" status: -261")));
        QCOMPARE(button("btn_mirror_select_text")->text(), QStringLiteral("Share full screen"));
        QCOMPARE(m_probe->sharedWindow(), plat::desktopWindow());
        QVERIFY(isIdle());

        const QJsonObject end = m_sim.waitEvent({{"service", "video"}, {"event", "stream_end"}}, 20000, mark);
        const QImage last = testenv::lastH264Frame(end.value("file").toString());
        QVERIFY(!last.isNull());
        const QColor seen = last.pixelColor(last.width() / 2, last.height() / 2);
        const QColor want = QColor::fromRgb(colour);
        QVERIFY2(qAbs(seen.red() - want.red()) < 12 && qAbs(seen.green() - want.green()) < 12
                     && qAbs(seen.blue() - want.blue()) < 12,
                 qPrintable(seen.name()));
        testenv::processEventsFor(1500);
        QVERIFY(!m_probe->reconnectDialog()->isVisible());
        QCOMPARE(loggedAt(log, {"VexoraClientMain::startMirror", kReceiver}).size(), 0);
        m_painter->destroyWindow(chosen == blueWindow ? greenWindow : blueWindow);
    }

    // The test X server has no output to spare for the extended screen and
    // no installer program is configured: choosing the extended screen in
    // the "Source:" menu says so in the notice (and as a warning in the
    // log), and keeps the whole screen, which is what the receiver gets.
    void extendedScreenWithoutASpareOutput()
    {
        m_paintTimer.stop();
        QVERIFY(connectJson());
        testenv::LogCapture log;
        QVERIFY(click("btn_mirror_select"));
        auto *menu = m_window->findChild<QMenu *>(QStringLiteral("MirrorContent"));
        QVERIFY(menu && menu->isVisible());
        QAction *extend = nullptr;
        for (QAction *action : menu->actions()) {
            if (action->text() == QLatin1String("Share extend screen"))
                extend = action;
        }
        QVERIFY(extend);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(extend).center());
        DialogPublic *notice = m_probe->messageDialog();
        QVERIFY2(notice && notice->isVisible(), "choosing the extended screen showed nothing");
        QCOMPARE(notice->findChild<QLabel *>(QStringLiteral("label_msg_msg"))->text(),
                 QStringLiteral("The extended screen needs a spare virtual output (see \"What it does not do on "
                                "Linux\" in the README). The whole screen is shared."));
        QCOMPARE(log.linesWith({QStringLiteral("WARN"), QStringLiteral("no spare virtual output")}).size(), 1);
        QCOMPARE(button("btn_mirror_select_text")->text(), QStringLiteral("Share full screen"));
        QVERIFY(QTest::qWaitForWindowExposed(notice));
        testenv::keepScreenshot(notice->grab().toImage(), QStringLiteral("castcontrol-no-extended-screen"));
        QTest::mouseClick(notice->findChild<QPushButton *>(QStringLiteral("btn_OK_msg")), Qt::LeftButton);
        QVERIFY(testenv::processEventsUntil([notice]() { return !notice->isVisible(); }, 20000));

        // Two halves of the screen in two colours: both reach the receiver,
        // the whole screen is cast (the window goes out of the way once the
        // cast runs).
        const quint32 left = 0xc0392b, right = 0x2471a3;
        m_painter->fillRootRect(QRect(0, 0, 960, 1080), left);
        m_painter->fillRootRect(QRect(960, 0, 960, 1080), right);
        m_painter->sync();
        const int mark = m_sim.mark();
        QVERIFY(startCastByClick());
        QCOMPARE(readExtendScreenEnable(), 0);
        const int frames = videoPackets();
        QVERIFY(testenv::processEventsUntil([&]() { return videoPackets() > frames + 10; }, 20000));
        QVERIFY(click("btn_share_stop"));
        const QJsonObject end = m_sim.waitEvent({{"service", "video"}, {"event", "stream_end"}}, 20000, mark);
        const QImage last = testenv::lastH264Frame(end.value("file").toString());
        QCOMPARE(last.size(), kReceiverSize);
        const auto near = [](const QColor &seen, quint32 rgb) {
            const QColor want = QColor::fromRgb(rgb);
            return qAbs(seen.red() - want.red()) < 16 && qAbs(seen.green() - want.green()) < 16
                   && qAbs(seen.blue() - want.blue()) < 16;
        };
        for (const int y : {last.height() / 10, last.height() * 9 / 10}) {
            const QColor l = last.pixelColor(last.width() / 20, y), r = last.pixelColor(last.width() * 19 / 20, y);
            QVERIFY2(near(l, left) && near(r, right), qPrintable(l.name() + QLatin1Char(' ') + r.name()));
        }
    }

    // The share-mode choices: what each leaves as the button's text and
    // the setting the session reads.
    void shareModes_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("extend");
        QTest::newRow("screen") << "mode 0" << "Share full screen" << 0;
        QTest::newRow("extended screen") << "mode 1" << "Share extend screen" << 1;
        QTest::newRow("one window") << "mode 2" << "Share app window" << 0;
        QTest::newRow("unknown mode") << "mode 5" << "Share extend screen" << 1;
        // Without a virtual display the extended screen falls back.
        QTest::newRow("extended screen, no virtual display") << "extend" << "Share full screen" << 0;
        QTest::newRow("picker: screen") << "tool 0" << "Share full screen" << 0;
        QTest::newRow("picker: extended screen only tells the picker") << "tool 1" << "Share extend screen" << 1;
    }
    void shareModes()
    {
        QFETCH(QString, choice);
        QFETCH(QString, text);
        QFETCH(int, extend);
        m_probe->setShareMode(1);
        const int number = choice.section(QLatin1Char(' '), 1).toInt();
        if (choice.startsWith(QLatin1String("mode")))
            m_probe->setShareMode(number);
        else if (choice.startsWith(QLatin1String("tool")))
            m_probe->castWindowSelect(number);
        else
            m_probe->setExtendScreen();
        QCOMPARE(button("btn_mirror_select_text")->text(), text);
        QCOMPARE(QSettings(settingsIniPath(), QSettings::IniFormat).value("extend_screen_enable").toInt(), extend);
    }
    // The connected page ready, sharing and paused, the reconnect dialog
    // and the picker with a long window title, in Russian on each screen
    // (the tests above look at them in English): nothing is cut off.
    void looks_data() { testenv::addLookRows({QStringLiteral("ru")}); }
    void looks()
    {
        m_probe.reset();
        m_window.reset();
        const testenv::Look look;
        QVERIFY(look.isReady());
        m_window = std::make_unique<VexoraClientMain>();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_probe = std::make_unique<MainWindowProbe>(*m_window);
        m_probe->setPreview(&m_preview);
        const auto lookAt = [&](QWidget *widget, const char *name) {
            look.keep(*widget, QStringLiteral("castcontrol-%1").arg(QLatin1String(name)));
            VERIFY_TEXTS_FIT(*widget);
        };
        const QWidget *castingControls = m_window->findChild<QWidget *>("widget_connectedPage_share_bottom");
        const auto castingAgain = [&](int mark) {
            return !m_sim.waitEvent({{"service", "video"}, {"event", "first_frame"}}, 20000, mark).isEmpty()
                   && testenv::processEventsUntil([&]() { return castingControls->isVisible(); }, 20000);
        };

        QVERIFY(connectJson());
        lookAt(m_window.get(), "ready");
        int mark = m_sim.mark();
        QVERIFY(click("btn_screen_share"));
        QVERIFY(castingAgain(mark));
        lookAt(m_window.get(), "sharing");

        mark = m_sim.mark();
        QVERIFY(m_sim.command({{"cmd", "close"}, {"service", "video"}}).value("ok").toBool());
        DialogReconnect *dialog = m_probe->reconnectDialog();
        QVERIFY(testenv::processEventsUntil([&]() { return dialog->isVisible(); }, 20000));
        lookAt(dialog, "reconnect");
        QVERIFY(castingAgain(mark));

        QVERIFY(click("btn_share_pause"));
        lookAt(m_window.get(), "paused");
        QVERIFY(click("btn_share_stop"));

        m_paintTimer.stop(); // the painting would cover the window
        const quint64 window = appWindow(QString::fromUtf8("Квартальный отчёт за третий квартал — Таблицы"),
                                         QRect(80, 80, 480, 300), 0x27ae60);
        QVERIFY(window);
        m_probe->setShareMode(2);
        StartMirror *picker = m_probe->picker();
        QVERIFY(picker && picker->isVisible());
        QVERIFY(testenv::processEventsUntil([&]() { return !picker->findChildren<MirrorItem *>().isEmpty(); }, 20000));
        lookAt(picker, "picker");
        // The start button keeps clear of its rounded ends.
        auto *start = picker->findChild<QPushButton *>(QStringLiteral("pushButton_start_mirror"));
        QVERIFY(start->width() >= start->fontMetrics().horizontalAdvance(start->text()) + 2 * 12);
        m_painter->destroyWindow(window);
    }

private:
    // A named application window of one colour, once the window manager
    // lists it; 0 when it never does.
    quint64 appWindow(const QString &title, const QRect &geom, quint32 rgb)
    {
        const quint64 window = m_painter->createAppWindow(geom, rgb, title);
        const bool listed =
            testenv::processEventsUntil([&]() { return plat::topLevelWindows().contains(window); }, 20000);
        return listed ? window : 0;
    }

    // The frame of the picker's tile that shows this title, or null.
    static QWidget *tile(StartMirror *picker, const char *title)
    {
        for (MirrorItem *item : picker->findChildren<MirrorItem *>()) {
            if (item->findChild<QLabel *>(QStringLiteral("label_win_title"))->text() == QLatin1String(title))
                return item->findChild<QWidget *>(QStringLiteral("widget_window_preview"));
        }
        return nullptr;
    }
};

CAST_WINDOW_TEST_MAIN(TestCastControl, true)

#include "tst_castcontrol.moc"
