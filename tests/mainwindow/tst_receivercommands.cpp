// The receiver's commands in the window, as they arrive over the control
// channel of the receiver simulator: answers to the window's requests, the
// full-screen button, invitations, the receiver's name, rotation and
// offer of its screen, missing heartbeat answers, and commands of a channel
// that was replaced; and the start and stop commands in the heartbeat's
// replies.
#include <algorithm>
#include "tests/mainwindow/castwindowtest.h"

class TestReceiverCommands : public CastWindowTest {
    Q_OBJECT
private slots:
    // A request to the receiver (cast 7, full screen 8, its screen 9)
    // waits in the request dialog; the answer starts what was asked for or
    // shows the refusal.
    void requests_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("reply");
        for (int kind : {7, 8, 9}) {
            QTest::addRow("%d accepted", kind) << kind << 1;
            QTest::addRow("%d refused", kind) << kind << 0;
        }
    }
    void requests()
    {
        QFETCH(int, kind);
        QFETCH(int, reply);
        QVERIFY(setSim("json.cast_request_by_kind",
                       QJsonObject{{QString::number(kind), QJsonObject{{"reply", reply}, {"delay_ms", 300}}}},
                       QJsonObject()));
        QVERIFY(connectJson());
        if (kind == 7) {
            QVERIFY(push({{"castMode", 2}}));
            QVERIFY(testenv::processEventsUntil([this]() { return m_window->connection().castMode == 2; }, 20000));
            QVERIFY(click("btn_screen_share"));
        } else if (kind == 8) {
            QVERIFY(startCastByClick());
            // One message, taken a key at a time: both must have been taken.
            QVERIFY(push({{"multiScreen", 2}, {"castMode", 2}}));
            QVERIFY(testenv::processEventsUntil(
                [this]() { return m_window->connection().castMode == 2 && button("btn_fullscreen")->isVisible(); },
                20000));
            QVERIFY(click("btn_fullscreen"));
        } else {
            QVERIFY(push({{"mirrorMode", 3}}));
            QVERIFY(testenv::processEventsUntil([this]() { return m_window->connection().mirrorMode == 3; }, 20000));
            QVERIFY(click("btn_tv_mirror"));
        }
        QVERIFY(!m_sim.waitEvent({{"service", "json"}, {"event", "cast_request"}, {"kind", kind}}, 20000, m_mark)
                     .isEmpty());
        DialogPublic *dialog = m_probe->requestDialog();
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("label_request_msg"))->text(), kWaiting);
        QVERIFY(testenv::processEventsUntil([&]() { return !dialog->isVisible(); }, 20000));

        DialogPublic *message = m_probe->messageDialog();
        QCOMPARE(message->isVisible(), reply == 0);
        if (reply == 0)
            QCOMPARE(message->findChild<QLabel *>(QStringLiteral("label_msg_msg"))->text(), kDenied);
        if (kind == 7)
            QCOMPARE(m_window->castController().session() != nullptr, reply == 1);
        else if (kind == 8)
            QVERIFY(m_window->castController().session()); // the cast goes on either way
        else
            QCOMPARE(m_preview.calls.contains(QStringLiteral("startPreview ") + kReceiver), reply == 1);
    }

    // The full-screen button shows while this client is one of several
    // senders on the receiver, in the look of the receiver's last word.
    void fullScreenButton()
    {
        QVERIFY(connectJson());
        QVERIFY(startCastByClick());
        QVERIFY(push({{"multiScreen", 2}}));
        QVERIFY(testenv::processEventsUntil([this]() { return button("btn_fullscreen")->isVisible(); }, 20000));
        QCOMPARE(label("label_fullscreen"), QStringLiteral("Full screen"));
        QVERIFY(button("btn_fullscreen")->styleSheet().contains(QStringLiteral("screen_full_btn_normal")));
        QVERIFY(push({{"castState", 2}}));
        QVERIFY(testenv::processEventsUntil([this]() { return label("label_fullscreen") == "Restore"; }, 20000));
        QVERIFY(button("btn_fullscreen")->styleSheet().contains(QStringLiteral("cancel_full_btn_normal")));
        QVERIFY(click("btn_fullscreen"));
        QVERIFY(!m_sim.waitEvent(jsonMessage({{"exitFullscreen", "N"}}), 20000, m_mark).isEmpty());
        QVERIFY(click("btn_share_stop"));
        QVERIFY(!button("btn_fullscreen")->isVisible());
        QVERIFY(!m_window->findChild<QLabel *>(QStringLiteral("label_fullscreen"))->isVisible());
    }

    // Invitations from the receiver in use: asked or accepted at once, and
    // answered; from another name or during a cast they are dropped
    // without a reply.
    void invitations_data()
    {
        QTest::addColumn<int>("autoAccept");
        QTest::addColumn<QString>("from");
        QTest::addColumn<bool>("casting");
        QTest::addColumn<QString>("answer"); // the dialog's button, empty: no dialog
        QTest::addColumn<int>("reply");      // -1: none
        QTest::newRow("asked, accepted") << 0 << kName << false << "btn_ok" << 1;
        QTest::newRow("asked, denied") << 0 << kName << false << "btn_cancel" << 0;
        QTest::newRow("accepted at once") << 1 << kName << false << "" << 1;
        QTest::newRow("from another receiver") << 0 << "Meeting Room" << false << "" << -1;
        QTest::newRow("during a cast") << 0 << kName << true << "" << -1;
    }
    void invitations()
    {
        QFETCH(int, autoAccept);
        QFETCH(QString, from);
        QFETCH(bool, casting);
        QFETCH(QString, answer);
        QFETCH(int, reply);
        QSettings(settingsIniPath(), QSettings::IniFormat).setValue("invate_cast_auto_accept", autoAccept);
        QVERIFY(connectJson());
        if (casting)
            QVERIFY(startCastByClick());
        desktop_rtsp *before = m_window->castController().session();
        testenv::LogCapture log;
        QVERIFY(push({{"inviteCast", from}}));
        DialogPublic *dialog = m_probe->inviteDialog();
        if (!answer.isEmpty()) {
            QVERIFY(testenv::processEventsUntil([&]() { return dialog->isVisible(); }, 20000));
            QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("label_msg"))->text(),
                     QStringLiteral("Tavelo Sim is inviting you to share screen"));
            QTest::mouseClick(dialog->findChild<QPushButton *>(answer), Qt::LeftButton);
            QVERIFY(!dialog->isVisible());
        } else {
            QVERIFY(testenv::processEventsUntil([&]() { return log.contains(QStringLiteral("dealCMD code: 7")); },
                                                20000));
            QVERIFY(!dialog->isVisible());
        }
        QVERIFY(channelBarrier());
        const QList<QJsonObject> replies =
            m_sim.events({{"service", "json"}, {"event", "message"}, {"value", QJsonObject{{"replayInviteCast", 1}}}},
                         m_mark);
        if (reply < 0) {
            QVERIFY(replies.isEmpty());
            QCOMPARE(m_window->castController().session(), before);
        } else {
            QCOMPARE(replies.size(), 1);
            QCOMPARE(replies.first().value("value").toObject().value("replyCastInvite").toInt(), reply);
            QCOMPARE(m_window->castController().session() != nullptr, reply == 1);
            if (reply == 1)
                QVERIFY(!m_sim.waitEvent({{"service", "video"}, {"event", "first_frame"}}, 20000, m_mark).isEmpty());
        }
    }

    // What the receiver's other words change in the window.
    void receiverWords()
    {
        QVERIFY(connectJson());
        QVERIFY(push({{"deviceName", "Meeting Room"}}));
        QVERIFY(testenv::processEventsUntil([this]() { return label("label_name") == "Meeting Room"; }, 20000));
        QCOMPARE(m_window->connection().server.name, QStringLiteral("Meeting Room"));

        // A rotation without a preview is kept for the next one; with one
        // it is handed on.
        testenv::LogCapture log;
        QVERIFY(push({{"rotation", 90}}));
        // The window must have taken the first rotation before a preview shows.
        QVERIFY(testenv::processEventsUntil(
            [&log]() {
                const QStringList lines = log.lines();
                return std::any_of(lines.begin(), lines.end(), [](const QString &line) {
                    return line.contains(QStringLiteral("dealCMD code: 11")) && line.contains(QStringLiteral("90"));
                });
            },
            20000));
        m_preview.previewing = true;
        QVERIFY(push({{"rotation", 180}}));
        QVERIFY(testenv::processEventsUntil(
            [this]() { return m_preview.calls.contains(QStringLiteral("resetServerRotation 180")); }, 20000));
        QVERIFY(!m_preview.calls.contains(QStringLiteral("resetServerRotation 90")));
        m_preview.previewing = false;

        QVERIFY(push({{"supportMirror", 0}}));
        QVERIFY(testenv::processEventsUntil(
            [this]() { return m_window->findChild<QWidget *>(QStringLiteral("widget_tv_mirror"))->isHidden(); },
            20000));
        QVERIFY(push({{"supportMirror", 1}}));
        QVERIFY(testenv::processEventsUntil(
            [this]() { return !m_window->findChild<QWidget *>(QStringLiteral("widget_tv_mirror"))->isHidden(); },
            20000));

        QVERIFY(push({{"disconnectClient", "N"}}));
        QVERIFY(testenv::processEventsUntil(
            [this]() { return m_window->currentPage() != VexoraClientMain::PageConnected; }, 20000));
        QVERIFY(!m_probe->messenger());
    }

    // Heartbeat answers stop coming: during a cast the channel is given
    // more time; while merely connected the window leaves the receiver.
    void missingHeartbeatAnswers_data()
    {
        QTest::addColumn<bool>("casting");
        QTest::newRow("casting") << true;
        QTest::newRow("connected") << false;
    }
    void missingHeartbeatAnswers()
    {
        QFETCH(bool, casting);
        Messenger::Timing timing;
        timing.heartbeatIntervalMs = 50;
        QVERIFY(connectJson(&timing));
        if (casting)
            QVERIFY(startCastByClick());
        testenv::LogCapture log;
        QVERIFY(setSim("json.answer_heartbeat", false, true));
        QVERIFY(testenv::processEventsUntil([&]() { return log.contains(QStringLiteral("dealCMD: 10")); }, 20000));
        if (casting) {
            // Nothing ends the cast meanwhile.
            testenv::processEventsFor(200);
            QCOMPARE(m_window->currentPage(), int(VexoraClientMain::PageConnected));
            QVERIFY(isCasting());
            QVERIFY(m_probe->messenger());
        } else {
            QVERIFY(testenv::processEventsUntil(
                [this]() { return m_window->currentPage() != VexoraClientMain::PageConnected && !m_probe->messenger(); },
                20000));
        }
    }

    // A command still on its way from a control channel that was replaced
    // is dropped: it spoke of a connection that is gone.
    void commandsOfAReplacedChannelAreDropped()
    {
        QVERIFY(connectJson());
        Messenger *old = m_probe->messenger();
        std::thread([old]() { emit old->signalCmd(short(1)); }).join();
        auto *replacement = new Messenger(kReceiver);
        m_probe->replaceMessenger(replacement);
        delete old;
        testenv::processEventsFor(300);
        QCOMPARE(m_window->currentPage(), int(VexoraClientMain::PageConnected));
        QCOMPARE(m_probe->messenger(), replacement);
    }

    // The receiver asks over its heartbeat to be cast to (768) and to stop
    // (769), whichever kind of receiver it is; the heartbeat then tells it
    // whether a cast runs.
    void receiverStartsAndStops_data()
    {
        QTest::addColumn<bool>("json");
        QTest::newRow("receiver with the control channel") << true;
        QTest::newRow("legacy receiver") << false;
    }
    void receiverStartsAndStops()
    {
        QFETCH(bool, json);
        QVERIFY(connectAsAPersonWould(json));
        int mark = m_sim.mark();
        QVERIFY(pushHeartbeat(768));
        QVERIFY(!m_sim.waitEvent({{"service", "video"}, {"event", "first_frame"}}, 20000, mark).isEmpty());
        QVERIFY(testenv::processEventsUntil([this]() { return isCasting(); }, 20000));
        QVERIFY(!m_sim.waitEvent({{"service", "heartbeat"}, {"event", "request"}, {"status", "1"}}, 20000, mark)
                     .isEmpty());

        mark = m_sim.mark();
        QVERIFY(pushHeartbeat(769));
        QVERIFY(!m_sim.waitEvent({{"service", "rtsp"}, {"event", "teardown"}}, 20000, mark).isEmpty());
        QVERIFY(testenv::processEventsUntil([this]() { return isIdle(); }, 20000));
        QCOMPARE(m_window->currentStatus(), int(STATUS_RECEIVER_STOP));
        QVERIFY(!m_sim.waitEvent({{"service", "heartbeat"}, {"event", "request"}, {"status", "0"}}, 20000, mark)
                     .isEmpty());
    }
};

CAST_WINDOW_TEST_MAIN(TestReceiverCommands, false)

#include "tst_receivercommands.moc"
