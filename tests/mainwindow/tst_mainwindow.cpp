// The controller window under the test X server: its form and pages, its
// size on screens of several sizes, the painted shadow, dragging, the
// ten-press counter, messages and the tray icon's clicks.
#include "connect/deviceregistry.h"
#include "core/datafolder.h"
#include "mainwindow/elidedlabel.h"
#include "mainwindow/vexoraclientmain.h"
#include "platform/shell.h"
#include "tests/mainwindow/mainwindowprobe.h"
#include "tests/support/privatedatafolder.h"
#include "tests/support/screenshot.h"
#include "tests/support/testenv.h"
#include "tests/widgetkit/fakescreens.h"
#include "widgetkit/fontsubstitutes.h"

#include <QApplication>
#include <QLabel>
#include <QMovie>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QTranslator>
#include <QtTest>

#include <memory>

namespace {

QStringList g_warnings;

void collectWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        g_warnings << message;
}

class RecordingLauncher : public plat::shell::Launcher {
public:
    bool openLocalFile(const QString &path) override
    {
        opened << path;
        return true;
    }
    bool revealInFolder(const QString &) override { return true; }
    QStringList opened;
};

template <typename T>
T *child(QWidget &w, const char *name)
{
    return w.findChild<T *>(QLatin1String(name));
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        REQUIRE_PRIVATE_NETWORK();
        assumeWiredNetwork();
        QVERIFY(m_data.install());
        installFontSubstitutes();
        QVERIFY(m_english.load(QStringLiteral(":/lang/en.qm")));
        QCoreApplication::installTranslator(&m_english);
        plat::shell::setLauncher(&m_launcher);
    }
    void cleanupTestCase() { plat::shell::setLauncher(nullptr); }

    // The form's slots all find their buttons, the four pages are there in
    // their order, and the window opens on the not-found page with the
    // form's texts in English.
    void buildsItsFormAndPages()
    {
        g_warnings.clear();
        const QtMessageHandler previous = qInstallMessageHandler(collectWarnings);
        auto w = std::make_unique<VexoraClientMain>();
        qInstallMessageHandler(previous);
        QVERIFY2(g_warnings.filter(QStringLiteral("No matching signal")).isEmpty(), qPrintable(g_warnings.join('\n')));

        auto *pages = child<QStackedWidget>(*w, "stackedWidget");
        QVERIFY(pages);
        QCOMPARE(pages->count(), 4);
        const QStringList names{"page_not_find_device", "page_devices", "page_connected", "page_loading"};
        for (int i = 0; i < names.size(); ++i)
            QCOMPARE(pages->widget(i)->objectName(), names.at(i));
        QCOMPARE(pages->currentIndex(), int(VexoraClientMain::PageNotFound));
        QCOMPARE(w->currentStatus(), -1);
        QCOMPARE(w->windowTitle(), QStringLiteral("Tavelo"));
        QCOMPARE(child<QLabel>(*w, "label_title")->text(), QStringLiteral("Tavelo"));
        QCOMPARE(child<QLabel>(*w, "label_connect_to")->text(), QStringLiteral("Connected to:"));
        QCOMPARE(child<QPushButton>(*w, "btn_screen_share")->text(), QStringLiteral("Share Screen"));
        for (const char *hidden : {"btn_group", "btn_control", "label_signal"})
            QVERIFY2(child<QWidget>(*w, hidden)->isHidden(), hidden);
    }

    void geometryFollowsTheScreen_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("titlePixels");
        QTest::addColumn<int>("buttonSide");
        QTest::newRow("1920x1080") << QSize(1920, 1080) << QSize(880, 800) << 18 << 40;
        QTest::newRow("1280x720: never below the design") << QSize(1280, 720) << QSize(880, 800) << 18 << 40;
        QTest::newRow("portrait 1080x1920") << QSize(1080, 1920) << QSize(880, 800) << 18 << 40;
        // 0.44 x 2560 = 1126.4: body 1126 x 824.
        QTest::newRow("2560x1440") << QSize(2560, 1440) << QSize(1146, 994) << 23 << 52;
        // 0.44 x 3840 = 1689.6: body 1689 x 1237.
        QTest::newRow("3840x2160") << QSize(3840, 2160) << QSize(1709, 1407) << 35 << 78;
    }
    void geometryFollowsTheScreen()
    {
        QFETCH(QSize, screen);
        QFETCH(QSize, window);
        QFETCH(int, titlePixels);
        QFETCH(int, buttonSide);
        FakeScreens screens(screen);
        VexoraClientMain w;
        QCOMPARE(w.size(), window);
        QCOMPARE(child<QLabel>(w, "label_title")->font().pixelSize(), titlePixels);
        QCOMPARE(child<QPushButton>(w, "btn_fullscreen")->size(), QSize(buttonSide, buttonSide));

        // A dialog is centred over the body, not over the 150 pixels below.
        w.move(100, 50);
        QWidget dialog;
        dialog.resize(370, 220);
        const float scale = float(window.width() - 20) / 860.0f;
        QCOMPARE(w.centerPosFor(&dialog),
                 QPoint(100 + (window.width() - 370) / 2,
                        50 + int((float(window.height()) - 150.0f * scale - 220.0f) * 0.5f)));
    }

    // Outside the body everything is transparent but the shadow, whose ten
    // outlines fade outward; the body shows the red title and white pages.
    void screenshotShowsTheShadow()
    {
        VexoraClientMain w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QImage shot = w.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        testenv::keepScreenshot(shot, QStringLiteral("mainwindow-not-found"));
        QCOMPARE(shot.size(), QSize(880, 800));

        for (const QPoint corner : {QPoint(0, 0), QPoint(879, 0), QPoint(0, 799), QPoint(879, 799)})
            QCOMPARE(qAlpha(shot.pixel(corner)), 0);
        // Below the body nothing is painted, not even the shadow.
        QCOMPARE(qAlpha(shot.pixel(440, 790)), 0);
        QCOMPARE(qAlpha(shot.pixel(5, 700)), 0);

        // Left edge at mid-height: alpha rises from the outside towards the
        // body. Each 1-pixel outline is antialiased across two pixels, so
        // the levels are compared with room for that.
        int previous = -1;
        for (int x = 0; x < 10; ++x) {
            const int alpha = qAlpha(shot.pixel(x, 300));
            QVERIFY2(alpha >= previous - 2, qPrintable(QStringLiteral("x=%1 alpha=%2").arg(x).arg(alpha)));
            QVERIFY2(alpha <= 16, qPrintable(QStringLiteral("x=%1 alpha=%2").arg(x).arg(alpha)));
            previous = alpha;
        }
        QVERIFY(qAlpha(shot.pixel(9, 300)) >= 8);
        QVERIFY(qAlpha(shot.pixel(0, 300)) <= 3);
        QCOMPARE(shot.pixel(400, 20), qRgb(0xDC, 0x4B, 0x29));
        QCOMPARE(shot.pixel(400, 400), qRgb(255, 255, 255));

        // The connected page, for a person to look at.
        MainWindowProbe probe(w);
        probe.connectTo(QStringLiteral("192.168.1.20"), QStringLiteral("Meeting Room"), true);
        probe.status(3);
        // The receiver's name and address get the room their texts need.
        QWidget *names = child<QWidget>(w, "widget_15");
        QTRY_VERIFY_WITH_TIMEOUT(names->width() >= names->sizeHint().width(), 20000);
        testenv::keepScreenshot(w.grab().toImage(), QStringLiteral("mainwindow-connected"));
        probe.status(1);
        testenv::keepScreenshot(w.grab().toImage(), QStringLiteral("mainwindow-loading"));
    }

    // A receiver with a long name: the connected page cuts the name to its
    // room (whole in the tooltip, as plain text), and neither the window nor
    // the notice that names the receiver grows; after leaving, the window is
    // where and as large as it was.
    void longReceiverNameKeepsTheWindow()
    {
        VexoraClientMain w;
        w.move(200, 100);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QRect before = w.geometry();
        MainWindowProbe probe(w);
        const QString name = QStringLiteral("<b>Conference Room Projector</b> on the Third Floor East Wing");
        QCOMPARE(name.size(), 61);
        probe.connectTo(QStringLiteral("192.168.1.20"), name, true);
        probe.status(3);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCOMPARE(w.geometry(), before);
        auto *label = qobject_cast<ElidedLabel *>(child<QLabel>(w, "label_name"));
        QVERIFY(label);
        QCOMPARE(label->text(), name);
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QVERIFY(label->toolTip().contains(name.toHtmlEscaped()));
        QVERIFY2(label->shownText().endsWith(QChar(0x2026)), qPrintable(label->shownText()));
        QVERIFY(label->fontMetrics().horizontalAdvance(label->shownText()) <= label->contentsRect().width());
        // The title's buttons keep their places inside the body.
        for (const char *button : {"btn_fullscreen", "btn_shortcut", "btn_disconnect_device"}) {
            const QWidget *b = child<QWidget>(w, button);
            if (b->isVisible())
                QVERIFY2(b->mapTo(&w, QPoint(b->width(), 0)).x() <= w.width() - 10, button);
        }
        testenv::keepScreenshot(w.grab().toImage(), QStringLiteral("mainwindow-long-name"));

        QVERIFY(QMetaObject::invokeMethod(&w, "showMessage", Q_ARG(QString, QString()),
                                          Q_ARG(QString, QStringLiteral("create %1 shortcut success").arg(name))));
        DialogPublic *message = probe.messageDialog();
        QCOMPARE(message->size(), QSize(370, 220));
        message->reject();

        probe.status(4);
        QCOMPARE(w.geometry(), before);
    }

    // Discovery's first batch turns the not-found page into the list; an
    // emptied list turns it back.
    void receiversFoundShowTheList()
    {
        VexoraClientMain w;
        w.show();
        QCOMPARE(w.currentPage(), int(VexoraClientMain::PageNotFound));
        auto *batch = new DeviceBatch{{QStringLiteral("Meeting Room"), QStringLiteral("192.168.1.20"), "100000"},
                                      {QStringLiteral("Lab"), QStringLiteral("192.168.1.21"), "100000"}};
        QVERIFY(QMetaObject::invokeMethod(&w, "deviceAvailibleList", Q_ARG(void *, batch)));
        QCOMPARE(w.currentPage(), int(VexoraClientMain::PageDevices));
        QCOMPARE(DeviceRegistry::instance()->count(), 2);
        testenv::keepScreenshot(w.grab().toImage(), QStringLiteral("mainwindow-devices"));

        DeviceRegistry::instance()->clearDevices();
        QVERIFY(QMetaObject::invokeMethod(&w, "showEmptyEvent"));
        QCOMPARE(w.currentPage(), int(VexoraClientMain::PageNotFound));
        // Off the list page an empty list changes nothing.
        MainWindowProbe(w).setPage(VexoraClientMain::PageConnected);
        QVERIFY(QMetaObject::invokeMethod(&w, "showEmptyEvent"));
        QCOMPARE(w.currentPage(), int(VexoraClientMain::PageConnected));
    }

    // Waiting on the list, nothing animates out of sight: no timer of the
    // window or its dialogs runs faster than once a second, and no movie
    // plays, so the idle program does not wake up for nothing. The
    // not-found page's searching picture plays while that page shows.
    void idleListAnimatesNothingHidden()
    {
        VexoraClientMain w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const auto busy = []() {
            QStringList found;
            for (QWidget *top : QApplication::topLevelWidgets()) {
                QList<QObject *> objects = top->findChildren<QObject *>();
                objects << top;
                for (QObject *o : objects) {
                    const auto *timer = qobject_cast<QTimer *>(o);
                    if (timer && timer->isActive() && timer->interval() < 1000)
                        found << QStringLiteral("timer %1 ms in %2")
                                     .arg(timer->interval())
                                     .arg(o->parent()->objectName());
                    const auto *movie = qobject_cast<QMovie *>(o);
                    if (movie && movie->state() == QMovie::Running)
                        found << QStringLiteral("movie %1").arg(movie->fileName());
                }
            }
            return found;
        };
        QCOMPARE(busy(), QStringList{"movie :/res/ui/main_finding.gif"});
        auto *batch = new DeviceBatch{{QStringLiteral("Meeting Room"), QStringLiteral("192.168.1.20"), "100000"}};
        QVERIFY(QMetaObject::invokeMethod(&w, "deviceAvailibleList", Q_ARG(void *, batch)));
        QCOMPARE(w.currentPage(), int(VexoraClientMain::PageDevices));
        QCOMPARE(busy(), QStringList());
        DeviceRegistry::instance()->clearDevices();
    }

    void dragMovesTheWindow()
    {
        VexoraClientMain w;
        w.move(200, 100);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QPoint start = w.pos();
        const QPoint grip(300, 300);
        const QPoint delta(-60, 45);
        sendMouse(w, QEvent::MouseButtonPress, grip, Qt::LeftButton, Qt::LeftButton);
        sendMouse(w, QEvent::MouseMove, grip + delta, Qt::NoButton, Qt::LeftButton);
        QCOMPARE(w.pos(), start + delta);
        sendMouse(w, QEvent::MouseButtonRelease, grip + delta, Qt::LeftButton, Qt::NoButton);
        // Moving without the button held does nothing.
        sendMouse(w, QEvent::MouseMove, grip + 2 * delta, Qt::NoButton, Qt::NoButton);
        QCOMPARE(w.pos(), start + delta);
    }

    // After a pause, presses in quick succession open the data folder at
    // the eleventh: the first only starts the count.
    void tenQuickPressesOpenTheDataFolder()
    {
        VexoraClientMain w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QWidget *page = child<QWidget>(w, "widget_not_found");
        m_launcher.opened.clear();
        QTest::mouseClick(page, Qt::LeftButton);
        QTest::qWait(600); // a pause longer than the 500 ms between two counted presses
        for (int press = 1; press <= 10; ++press)
            QTest::mouseClick(page, Qt::RightButton);
        QVERIFY(m_launcher.opened.isEmpty());
        QTest::mouseClick(page, Qt::LeftButton);
        QCOMPARE(m_launcher.opened, QStringList{dataFolder()});
    }

    // A message closes a request still waiting and sits over the body.
    void showMessageReplacesWhatWasShown()
    {
        VexoraClientMain w;
        w.show();
        MainWindowProbe probe(w);
        probe.connectTo(QStringLiteral("192.168.1.20"), QStringLiteral("Room"), true);
        probe.setCastMode(2);
        probe.status(5);
        QVERIFY(probe.requestDialog()->isVisible());
        QVERIFY(QMetaObject::invokeMethod(&w, "showMessage", Q_ARG(QString, QString()), Q_ARG(QString, "first")));
        QVERIFY(!probe.requestDialog()->isVisible());
        QVERIFY(QMetaObject::invokeMethod(&w, "showMessage", Q_ARG(QString, QString()), Q_ARG(QString, "second")));
        DialogPublic *message = probe.messageDialog();
        QVERIFY(message->isVisible());
        QCOMPARE(child<QLabel>(*message, "label_msg_msg")->text(), QStringLiteral("second"));
        QCOMPARE(message->pos(), w.centerPosFor(message));
        message->reject();
    }

    // The window before: 0 hidden, 1 shown, 2 minimised (as after a cast
    // starts); whether a person sees it after.
    void trayClicks_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("reason");
        QTest::addColumn<bool>("seenAfter");
        QTest::newRow("click hides") << 1 << int(QSystemTrayIcon::Trigger) << false;
        QTest::newRow("click shows") << 0 << int(QSystemTrayIcon::Trigger) << true;
        QTest::newRow("click shows a minimised window") << 2 << int(QSystemTrayIcon::Trigger) << true;
        QTest::newRow("double click shows") << 0 << int(QSystemTrayIcon::DoubleClick) << true;
        QTest::newRow("double click shows a minimised window") << 2 << int(QSystemTrayIcon::DoubleClick) << true;
        QTest::newRow("double click never hides") << 1 << int(QSystemTrayIcon::DoubleClick) << true;
        QTest::newRow("context menu") << 1 << int(QSystemTrayIcon::Context) << true;
    }
    void trayClicks()
    {
        QFETCH(int, before);
        QFETCH(int, reason);
        QFETCH(bool, seenAfter);
        VexoraClientMain w;
        if (before == 1)
            w.show();
        else if (before == 2)
            w.showMinimized();
        QVERIFY(QMetaObject::invokeMethod(&w, "systemTrayIconActivated",
                                          Q_ARG(QSystemTrayIcon::ActivationReason,
                                                QSystemTrayIcon::ActivationReason(reason))));
        QCOMPARE(w.isVisible() && !w.isMinimized(), seenAfter);
    }

    // The tray's open entry opens the window, in front of the receiver's
    // screen when that is shown (brought back as well).
    void restoreShowsTheWindow()
    {
        VexoraClientMain w;
        MainWindowProbe probe(w);
        RecordingPreview preview;
        probe.setPreview(&preview);
        preview.previewing = true;
        QVERIFY(QMetaObject::invokeMethod(&w, "restoreMainWindow"));
        QCOMPARE(preview.calls, QStringList{"showNormal"});
        QVERIFY(w.isVisible());
        w.hide();
        preview.previewing = false;
        QVERIFY(QMetaObject::invokeMethod(&w, "restoreMainWindow"));
        QVERIFY(w.isVisible());
        probe.setPreview(nullptr);
    }

private:
    static void sendMouse(QWidget &w, QEvent::Type type, QPoint local, Qt::MouseButton button,
                          Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, local, w.mapToGlobal(local), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(&w, &event);
    }

    testenv::PrivateDataFolder m_data;
    QTranslator m_english;
    RecordingLauncher m_launcher;
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
