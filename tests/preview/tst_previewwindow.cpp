// The mirrored preview window driven as a person drives it, against the
// receiver simulator's command port: what each toolbar button, click, key
// and stroke sends (byte for byte, between the start and the stop request),
// the refusals while the receiver forbids input, the restarts on a loading
// timeout, the receiver ending the mirror, a preview reopened at once while
// the receiver reads slowly, the geometry rules, full screen, and the
// toolbar's handle.

#include "airplay/mirrorreceiver.h"
#include "preview/airplaysoundbridge.h"
#include "preview/desktop_preview_toolbar.h"
#include "preview/desktop_preview_v2.h"
#include "preview/previewdrawwidget.h"
#include "preview/previewnotice.h"
#include "preview/scribblearea.h"
#include "preview/videopreview.h"
#include "preview/videopreviewimpl.h"
#include "tests/preview/recordingnotice.h"
#include "tests/support/eventwait.h"
#include "tests/support/privatedatafolder.h"
#include "tests/support/receiversim.h"
#include "tests/support/screenshot.h"
#include "tests/support/testenv.h"
#include "tests/widgetkit/fakescreens.h"
#include "widgetkit/mylineedit.h"

#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <thread>

namespace {

const QString Box = QStringLiteral("127.0.0.2");
const QString Pc = QStringLiteral("127.0.0.1");
const QByteArray Start("DEDerivoStart\r\n0\r\n");
const QByteArray Stop("DEDerivoStop\r\n0\r\n");
// A loading time that never runs out while a test runs.
constexpr int NeverMs = 24 * 3600 * 1000;

using Action = std::function<void(desktop_preview_v2 &)>;

template <typename T>
T *child(QWidget &window, const char *name)
{
    return window.findChild<T *>(QLatin1String(name));
}

QPushButton *toolButton(desktop_preview_v2 &w, const char *name)
{
    return child<QPushButton>(w, name);
}

// Opens the toolbar with a quick click on its handle.
void openToolbar(desktop_preview_v2 &w)
{
    QTest::mouseClick(toolButton(w, "btn_toolbar_handle"), Qt::LeftButton);
}

void click(desktop_preview_v2 &w, const char *button)
{
    openToolbar(w);
    QTest::mouseClick(toolButton(w, button), Qt::LeftButton);
}

// Drags a widget's centre `dy` pixels down with the left button held (the
// move goes out of the widget, so the release is no click).
void drag(QWidget *widget, int dy)
{
    const QPoint local = widget->rect().center();
    const QPoint global = widget->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    const QPoint to = local + QPoint(0, dy);
    QMouseEvent move(QEvent::MouseMove, to, global + QPoint(0, dy), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, to, global + QPoint(0, dy), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// A click on whatever lies at `pos` of the window (the picture area).
void clickPicture(desktop_preview_v2 &w, QPoint pos, Qt::MouseButton button)
{
    QWidget *target = w.childAt(pos);
    QTest::mouseClick(target ? target : &w, button, Qt::NoModifier, target ? target->mapFrom(&w, pos) : pos);
}

} // namespace

Q_DECLARE_METATYPE(Action)

class TestPreviewWindow : public QObject {
    Q_OBJECT

    testenv::PrivateDataFolder data;
    testenv::ReceiverSim sim;
    QStringList notices;

    QByteArray received(int mark)
    {
        QByteArray bytes;
        for (const QJsonObject &e : sim.events({{"service", "command"}, {"event", "preview"}}, mark))
            bytes += QByteArray::fromHex(e.value("raw").toString().toLatin1());
        return bytes;
    }

    bool waitReceivedEnd(int mark, const QByteArray &end)
    {
        return testenv::processEventsUntil([&] { sim.sync(); return received(mark).endsWith(end); }, 20000);
    }

    bool waitReceived(int mark, const QByteArray &bytes)
    {
        return testenv::processEventsUntil([&] { sim.sync(); return received(mark) == bytes; }, 20000);
    }

    // The loading time of the window's current start runs out now, as its
    // timer would.
    static void loadingTimeUp(desktop_preview_v2 &w) { w.videoPreview()->impl()->VideoLoadingTimeout(); }

    std::unique_ptr<desktop_preview_v2> startedWindow(const QString &own = Pc, bool hideToolbar = false)
    {
        auto w = std::make_unique<desktop_preview_v2>();
        w->startPreview(Box, own, hideToolbar);
        if (!QTest::qWaitForWindowExposed(w.get()))
            return nullptr;
        return w;
    }

private slots:
    void initTestCase()
    {
        REQUIRE_PRIVATE_NETWORK();
        QVERIFY(data.install());
        MirrorReceiver::setSharedPorts(0, 0);
        QVERIFY2(sim.start({}, {"--set", "mirror_sender.enabled=false"}), qPrintable(sim.errorString()));
        PreviewNotice::setFactory([this](QWidget *) { return std::make_unique<RecordingNotice>(&notices); });
    }

    void cleanupTestCase()
    {
        PreviewNotice::setFactory(nullptr);
        sim.stop();
    }

    void init()
    {
        notices.clear();
        // Everything the windows of earlier tests sent has arrived: each of
        // their channels to the receiver is closed, so a stop that was still
        // on its way cannot land after this test's mark.
        QVERIFY(testenv::processEventsUntil(
            [&] {
                sim.sync();
                return sim.events({{"service", "command"}, {"event", "connected"}}).size()
                    == sim.events({{"service", "command"}, {"event", "closed"}}).size();
            },
            20000));
    }

    // Starting asks the receiver to mirror, muted, with typing captured;
    // closing the window asks it to stop and only hides the window.
    void startAndClose()
    {
        const int mark = sim.mark();
        gPreviewAudioEnabled = true;
        auto w = startedWindow();
        QVERIFY(w);
        QVERIFY(w->isPreviewing());
        QVERIFY(waitReceivedEnd(mark, Start));
        QVERIFY(!gPreviewAudioEnabled);
        QVERIFY(toolButton(*w, "btnAudio")->isChecked());
        QVERIFY(child<QLabel>(*w, "mLoadingLabel")->isVisible());
        QVERIFY(child<MyLineEdit>(*w, "keyCapture")->isVisible());
        QVERIFY(child<MyLineEdit>(*w, "keyCapture")->hasFocus() || !w->isActiveWindow());
        QVERIFY(toolButton(*w, "btn_toolbar_handle")->isVisible());
        QVERIFY(!child<desktop_preview_toolbar>(*w, "desktop_preview_toolbar")->isVisible());
        QCOMPARE(w->size(), QSize(960, 540));

        QVERIFY(!w->close()); // the close is refused: the window hides
        QVERIFY(!w->isVisible());
        QVERIFY(!w->isPreviewing());
        QVERIFY(!w->eventHelper());
        QVERIFY(waitReceivedEnd(mark, Stop));
        QCOMPARE(received(mark), Start + Stop);
        QVERIFY(sim.violations(mark).isEmpty());
    }

    // What each action sends between the start and the stop request.
    void actions_data()
    {
        QTest::addColumn<Action>("action");
        QTest::addColumn<QByteArray>("bytes");
        using W = desktop_preview_v2;
        QTest::newRow("back") << Action([](W &w) { click(w, "btnBack"); }) << QByteArray("KEYEVENT\r\n4\r\n");
        QTest::newRow("home") << Action([](W &w) { click(w, "btnHome"); }) << QByteArray("KEYEVENT\r\n3\r\n");
        QTest::newRow("drawing on and off")
            << Action([](W &w) {
                   click(w, "btnDraw");
                   QTest::mouseClick(toolButton(w, "btnDraw"), Qt::LeftButton);
               })
            << QByteArray("DRAW\r\n1\r\n\r\nDRAW\r\n0\r\n\r\n");
        QTest::newRow("clear") << Action([](W &w) { click(w, "btnClear"); }) << QByteArray("CLEAR\r\ntrue\r\n\r\n");
        QTest::newRow("sound on: nothing to the receiver")
            << Action([](W &w) {
                   click(w, "btnAudio");
                   QVERIFY(gPreviewAudioEnabled);
               })
            << QByteArray();
        QTest::newRow("a dot drawn in the middle")
            << Action([](W &w) {
                   click(w, "btnDraw");
                   auto *canvas = child<ScribbleArea>(w, "widget_draw");
                   QVERIFY(canvas->isVisible());
                   QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, canvas->mapFrom(&w, QPoint(480, 270)));
               })
            << QByteArray("DRAW\r\n1\r\n\r\nPEN_STYLE\r\n-65536\r\n3\r\n\r\nPAINT_MSG\r\n0 640 360\r\n\r\n"
                          "PAINT_MSG\r\n1 640 360\r\n\r\n");
        QTest::newRow("a click on the picture")
            << Action([](W &w) { clickPicture(w, {480, 270}, Qt::LeftButton); })
            << QByteArray("MIRRORTOUCHEVENT\r\n0\r\n{640,360}\r\nMIRRORTOUCHEVENT\r\n1\r\n{640,360}\r\n");
        QTest::newRow("a right click is a long press")
            << Action([](W &w) { clickPicture(w, {959, 0}, Qt::RightButton); })
            << QByteArray("MIRRORTOUCHEVENT\r\n0\r\n{1278,0}\r\nSWICHEVENT\r\n1\r\n\r\nTOUCHLOGNPRESS\r\n{1278,0}\r\n");
        QTest::newRow("typed é")
            << Action([](W &w) {
                   QKeyEvent key(QEvent::KeyPress, Qt::Key_Eacute, Qt::NoModifier, QString::fromUtf8("é"));
                   QApplication::sendEvent(child<MyLineEdit>(w, "keyCapture"), &key);
               })
            << QByteArray("CONTENT\r\n1\r\n1 \xc3\xa9\r\n\r\n");
        QTest::newRow("Return and Backspace")
            << Action([](W &w) {
                   QTest::keyClick(child<MyLineEdit>(w, "keyCapture"), Qt::Key_Return);
                   QTest::keyClick(child<MyLineEdit>(w, "keyCapture"), Qt::Key_Backspace);
               })
            << QByteArray("KEYEVENT\r\n66\r\n\r\nKEYEVENT\r\n67\r\n\r\n");
    }
    void actions()
    {
        QFETCH(Action, action);
        QFETCH(QByteArray, bytes);
        const int mark = sim.mark();
        auto w = startedWindow();
        QVERIFY(w);
        QVERIFY(waitReceivedEnd(mark, Start));
        action(*w);
        w->stopPreview();
        QVERIFY(waitReceivedEnd(mark, Stop));
        QCOMPARE(received(mark), Start + bytes + Stop);
        QVERIFY(notices.isEmpty());
        QVERIFY(sim.violations(mark).isEmpty());
    }

    // While the receiver forbids input: back, home, drawing and clearing
    // each give the notice and send nothing; the draw button springs back.
    // Withdrawing it while drawing switches drawing off.
    void inputForbidden()
    {
        const int mark = sim.mark();
        auto w = startedWindow();
        QVERIFY(w);
        w->setTouchAllowed(false);
        for (const char *button : {"btnBack", "btnHome", "btnDraw", "btnClear"})
            click(*w, button);
        QVERIFY(!toolButton(*w, "btnDraw")->isChecked());
        QVERIFY(child<PreviewDrawWidget>(*w, "PreviewDrawWidget")->isHidden());
        const QString notice = QStringLiteral("Vexora: Server has disabled this feature!");
        QCOMPARE(notices, (QStringList{notice, notice, notice, notice}));
        click(*w, "btnAudio"); // the sound needs no permission
        QVERIFY(gPreviewAudioEnabled);

        w->setTouchAllowed(true);
        click(*w, "btnDraw");
        QVERIFY(child<PreviewDrawWidget>(*w, "PreviewDrawWidget")->isVisible());
        w->setTouchAllowed(false);
        w->enforceTouchPermission();
        QVERIFY(child<PreviewDrawWidget>(*w, "PreviewDrawWidget")->isHidden());
        QVERIFY(!toolButton(*w, "btnDraw")->isChecked());
        QCOMPARE(notices.size(), 5);
        w->enforceTouchPermission(); // drawing is off already: nothing
        QCOMPARE(notices.size(), 5);

        w->stopPreview();
        QVERIFY(waitReceivedEnd(mark, Stop));
        QCOMPARE(received(mark), Start + "DRAW\r\n1\r\n\r\nDRAW\r\n0\r\n\r\n" + Stop);
    }

    // No picture: two restarts (each a new connection and a new start
    // request, no stop), and the third timeout ends the preview. The next
    // preview counts afresh. The loading time runs out when the test says
    // so, once the box has the start request: a short one could run out
    // first on a busy machine, and a third start could come before the test
    // looked at the second.
    void restartsOnLoadingTimeout()
    {
        const int mark = sim.mark();
        auto w = std::make_unique<desktop_preview_v2>();
        w->videoPreview()->setLoadingTimeout(NeverMs);
        w->startPreview(Box, Pc, false);
        for (int starts = 1; starts <= desktop_preview_v2::MaxRestarts + 1; ++starts) {
            QVERIFY(waitReceived(mark, Start.repeated(starts)));
            QVERIFY(w->isVisible());
            loadingTimeUp(*w);
        }
        QVERIFY(!w->isVisible());
        QVERIFY(waitReceivedEnd(mark, Stop));
        QCOMPARE(received(mark), Start.repeated(desktop_preview_v2::MaxRestarts + 1) + Stop);
        QSet<int> connections;
        for (const QJsonObject &e : sim.events({{"service", "command"}, {"event", "preview"}}, mark))
            connections << e.value("connection").toInt();
        QCOMPARE(connections.size(), desktop_preview_v2::MaxRestarts + 1);

        const int again = sim.mark();
        w->startPreview(Box, Pc, false);
        for (int starts = 1; starts <= desktop_preview_v2::MaxRestarts; ++starts) {
            QVERIFY(waitReceived(again, Start.repeated(starts)));
            loadingTimeUp(*w);
        }
        QVERIFY(waitReceived(again, Start.repeated(desktop_preview_v2::MaxRestarts + 1)));
        QVERIFY(w->isVisible());
        w->stopPreview();
        QVERIFY(waitReceivedEnd(again, Stop));
    }

    // An address no stream can come from (not IPv4) fails as a preview
    // without pictures does, but at once: two restarts, then the preview
    // ends. With a loading time of a day, a preview that waited would hang.
    void addressThatIsNoIpv4()
    {
        auto w = std::make_unique<desktop_preview_v2>();
        w->videoPreview()->setLoadingTimeout(NeverMs);
        QSignalSpy statuses(w->videoPreview(), &VideoPreview::VideoLoadingStatus);
        w->startPreview(QStringLiteral("::1"), Pc, false);
        QVERIFY(testenv::processEventsUntil([&] { return !w->isVisible(); }, 30000));
        QList<int> seen;
        for (const QList<QVariant> &status : statuses)
            seen << status.at(0).toInt();
        QCOMPARE(seen.count(0), desktop_preview_v2::MaxRestarts + 1);
    }

    // A stop in the pause before a restart, when the window holds no
    // channel, still asks the receiver to stop.
    void stopDuringRestartPause()
    {
        const int mark = sim.mark();
        auto w = std::make_unique<desktop_preview_v2>();
        w->videoPreview()->setLoadingTimeout(NeverMs);
        // Connected after the window's own handler: the pause has begun.
        connect(w->videoPreview(), &VideoPreview::VideoLoadingStatus, w.get(), [&w](int status) {
            if (status == 0) {
                QVERIFY(!w->eventHelper());
                w->stopPreview();
            }
        });
        w->startPreview(Box, Pc, false);
        QVERIFY(waitReceived(mark, Start));
        loadingTimeUp(*w);
        QVERIFY(!w->isVisible());
        QVERIFY(waitReceivedEnd(mark, Stop));
        QCOMPARE(received(mark), Start + Stop);
    }

    // The receiver ends the mirror (from the receiver's thread): the main
    // window hears of it and the preview stops.
    void stoppedByTheReceiver()
    {
        const int mark = sim.mark();
        auto w = startedWindow();
        QVERIFY(w);
        QSignalSpy stopped(w.get(), &desktop_preview_v2::previewStopByServerSignal);
        std::thread rtspThread([&] { w->videoPreview()->impl()->onStoppedByServer(); });
        rtspThread.join();
        QVERIFY(stopped.wait(10000));
        QVERIFY(!w->isVisible());
        QVERIFY(waitReceivedEnd(mark, Stop));
    }

    // Closing the preview and opening it again at once, three times, while
    // the receiver reads slowly and each closing channel still has pasted
    // text to hand over: the receiver reads every stop request before the
    // next start request, so no new preview is ended by the stop of the one
    // before it.
    void reopenedAtOnceStartsAfterTheStop()
    {
        const auto pace = [&](const QJsonValue &value) {
            return sim.command({{"cmd", "set"}, {"path", "command.read_pace"}, {"value", value}}).value("ok").toBool();
        };
        QVERIFY(pace(QJsonObject{{"bytes", 4096}, {"pause_ms", 20}}));
        const auto unpace = qScopeGuard([&] { pace(QJsonValue::Null); });
        const int mark = sim.mark();
        constexpr int Previews = 4;
        auto w = startedWindow();
        QVERIFY(w);
        const QString pasted(3000, QLatin1Char('x'));
        for (int i = 1; i < Previews; ++i) {
            for (int n = 0; n < 3; ++n) {
                QKeyEvent paste(QEvent::KeyPress, 0, Qt::NoModifier, pasted);
                QApplication::sendEvent(child<MyLineEdit>(*w, "keyCapture"), &paste);
            }
            w->stopPreview();
            w->startPreview(Box, Pc, false);
        }
        w->stopPreview();

        // The start and stop requests in the order the receiver read them.
        QList<QJsonObject> requests;
        QVERIFY(testenv::processEventsUntil(
            [&] {
                sim.sync();
                requests.clear();
                for (const QJsonObject &e : sim.events({{"service", "command"}, {"event", "preview"}}, mark)) {
                    if (e.value("command").toString().startsWith(QLatin1String("DEDerivo")))
                        requests.append(e);
                }
                return requests.size() == 2 * Previews;
            },
            20000));
        std::stable_sort(requests.begin(), requests.end(), [](const QJsonObject &a, const QJsonObject &b) {
            return a.value("arrived").toDouble() < b.value("arrived").toDouble();
        });
        QStringList order, expected;
        for (const QJsonObject &r : requests)
            order << QStringLiteral("%1 on %2").arg(r.value("command").toString()).arg(r.value("connection").toInt());
        for (int i = 0; i < Previews; ++i) {
            const int connection = requests.at(2 * i).value("connection").toInt();
            expected << QStringLiteral("DEDerivoStart on %1").arg(connection)
                     << QStringLiteral("DEDerivoStop on %1").arg(connection);
        }
        QVERIFY2(order == expected, qPrintable(order.join(QLatin1String(", "))));
        QVERIFY(sim.violations(mark).isEmpty());
    }

    void geometry_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<int>("rotation");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<bool>("fullScreenButton");
        QTest::newRow("1920 wide") << QSize(1920, 1080) << 0 << QRect(480, 270, 960, 540) << true;
        QTest::newRow("1366 wide") << QSize(1366, 768) << 180 << QRect(203, 114, 960, 540) << true;
        QTest::newRow("2560 x 1440") << QSize(2560, 1440) << 0 << QRect(427, 240, 1706, 959) << true;
        QTest::newRow("rotated 90 on 1080 high") << QSize(1920, 1080) << 90 << QRect(684, 50, 551, 980) << false;
        QTest::newRow("rotated 270 on 1440 high") << QSize(2560, 1440) << 270 << QRect(903, 50, 753, 1340) << false;
    }
    void geometry()
    {
        QFETCH(QSize, screen);
        QFETCH(int, rotation);
        QFETCH(QRect, geometry);
        QFETCH(bool, fullScreenButton);
        FakeScreens screens(screen);
        desktop_preview_v2 w;
        w.setRotation(rotation);
        w.showNormalWindow();
        QCOMPARE(w.geometry(), geometry);
        QCOMPARE(!toolButton(w, "btn_resize")->isHidden(), fullScreenButton);
    }

    // Full screen is one pixel taller than the screen (the test X server
    // is 1920 x 1080, with no window manager); leaving it restores the
    // normal geometry.
    void fullScreen()
    {
        auto w = startedWindow();
        QVERIFY(w);
        QTest::mouseClick(toolButton(*w, "btn_resize"), Qt::LeftButton);
        QVERIFY(w->isFullScreenMode());
        QVERIFY(w->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(testenv::processEventsUntil([&] { return w->geometry() == QRect(0, 0, 1920, 1081); }, 20000));
        QTest::mouseClick(toolButton(*w, "btn_resize"), Qt::LeftButton);
        QVERIFY(!w->isFullScreenMode());
        QVERIFY(!(w->windowFlags() & Qt::FramelessWindowHint));
        QVERIFY(testenv::processEventsUntil(
            [&] { return w->geometry() == QRect(480, 270, 960, 540) && w->isVisible(); }, 20000));
        w->stopPreview();
    }

    // The receiver is this computer: typing is not captured.
    void ownAddress()
    {
        const int mark = sim.mark();
        auto w = startedWindow(Box);
        QVERIFY(w);
        QVERIFY(child<MyLineEdit>(*w, "keyCapture")->isHidden());
        QTest::keyClicks(w.get(), QStringLiteral("abc"));
        QTest::keyClick(w.get(), Qt::Key_Return);
        w->stopPreview();
        QVERIFY(waitReceivedEnd(mark, Stop));
        QCOMPARE(received(mark), Start + Stop);
    }

    // The handle: a quick click opens the toolbar, a long press does not,
    // a drag moves it within the window; every resize puts the handle back
    // and the toolbar away, also after a start without the toolbar.
    void toolbarHandle()
    {
        auto w = startedWindow(Pc, true);
        QVERIFY(w);
        auto *handle = toolButton(*w, "btn_toolbar_handle");
        auto *toolbar = child<desktop_preview_toolbar>(*w, "desktop_preview_toolbar");
        QVERIFY(handle->isHidden());
        w->resize(1000, 600);
        QVERIFY(testenv::processEventsUntil([&] { return handle->isVisible(); }, 20000));
        QVERIFY(!toolbar->isVisible());

        QTest::mousePress(handle, Qt::LeftButton);
        QTest::qWait(300); // held longer than a click
        QTest::mouseRelease(handle, Qt::LeftButton);
        QVERIFY(!toolbar->isVisible());
        // (By now the start's delayed return to the normal geometry is done.)
        const int width = w->width(), height = w->height();
        QCOMPARE(handle->geometry(), QRect(width - 45, height / 2 - 49, 45, 99));

        const int y = handle->y();
        drag(handle, 100);
        QCOMPARE(handle->y(), y + 100);
        drag(handle, 2000);
        QCOMPARE(handle->y(), height - 99);
        QVERIFY(!toolbar->isVisible());

        openToolbar(*w);
        QVERIFY(toolbar->isVisible());
        QVERIFY(handle->isHidden());
        QCOMPARE(toolbar->size(), QSize(75, 365));
        QVERIFY(testenv::processEventsUntil(
            [&] { return toolbar->pos() == QPoint(width - 75, (height - 365) / 2); }, 20000));
        w->grab(); // lay out before the picture
        testenv::keepScreenshot(w->grab().toImage(), QStringLiteral("preview_window_toolbar"));

        QTest::mouseClick(toolButton(*w, "btnClose"), Qt::LeftButton);
        QVERIFY(testenv::processEventsUntil([&] { return handle->isVisible(); }, 20000));
        QCOMPARE(toolbar->pos(), QPoint(width, (height - 365) / 2));
        w->stopPreview();
    }
};

QTEST_MAIN(TestPreviewWindow)
#include "tst_previewwindow.moc"
