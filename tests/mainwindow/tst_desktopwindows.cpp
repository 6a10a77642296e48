// The windows on a desktop, on an X server of the test's own: clicks on the
// see-through parts of the main window and of a dialog reach the window
// below, nothing there is black without a compositing manager, the shapes
// follow one that starts and stops later (xcompmgr), and under a window
// manager the preview comes up in front of the keep-above main window while
// the tray's "Open" brings the main window back in front.
#include "core/datafolder.h"
#include "dialogs/dialogpublic.h"
#include "dialogs/startmirror.h"
#include "dialogs/windowshaper.h"
#include "mainwindow/vexoraclientmain.h"
#include "platform/screen.h"
#include "platform/windowlist.h"
#include "platform/windowshape.h"
#include "platform/x11threads.h"
#include "preview/desktop_preview_control.h"
#include "tests/mainwindow/mainwindowprobe.h"
#include "tests/support/eventwait.h"
#include "tests/support/privatedatafolder.h"
#include "tests/support/screenshot.h"
#include "tests/support/testenv.h"
#include "tests/support/windowmanager.h"
#include "tests/support/xpainter.h"
#include "tests/support/xserverprocess.h"
#include "widgetkit/fontsubstitutes.h"

#include <QApplication>
#include <QPainter>
#include <QPushButton>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTranslator>
#include <QtTest>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// The rows of a look that is checked with and without a compositing manager.
void withAndWithoutCompositor()
{
    QTest::addColumn<bool>("compositor");
    QTest::newRow("no compositing manager") << false;
    QTest::newRow("compositing manager") << true;
}

constexpr int kWait = 20000;
const QRgb kBelow = qRgb(0x2e, 0xa0, 0x43);
// The opaque edge of a card without a compositing manager.
const QRgb kEdge = qRgb(0xe5, 0xe5, 0xe5);

// Counts the presses that reach any part of one window.
class PressCounter : public QObject {
public:
    explicit PressCounter(QWidget *window) : m_window(window) { qApp->installEventFilter(this); }
    ~PressCounter() override { qApp->removeEventFilter(this); }
    int presses = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A press soon after the one before at the same place (the row
        // before clicked there too) reaches the widgets as a double click.
        const QEvent::Type type = event->type();
        if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->window() == m_window)
            ++presses;
        return false;
    }

private:
    QWidget *m_window;
};

// A preview window that is only a window: what the main window does with
// the preview's stacking, without a receiver.
class WindowPreview : public QWidget, public desktop_preview_control {
public:
    WindowPreview() { setWindowTitle(QStringLiteral("Preview")); resize(960, 540); }
    void startPreview(const QString &, const QString &, bool) override
    {
        show();
        activateWindow();
    }
    void setTouchAllowed(bool) override {}
    void setRotation(int) override {}
    void resetServerRotation(int) override {}
    void stopPreview() override { hide(); }
    void setMainWindow(QWidget *) override {}
    bool isPreviewing() override { return isVisible(); }
    void enforceTouchPermission() override {}
    void showNormal() override { QWidget::showNormal(); }
    quint64 nativeWindowId() override { return quint64(winId()); }
};

// The X server as a person sees it and the pointer a person moves.
class Desktop {
public:
    Desktop() : m_dpy(XOpenDisplay(nullptr)) {}
    ~Desktop()
    {
        if (m_dpy)
            XCloseDisplay(m_dpy);
    }
    bool isOpen() const { return m_dpy != nullptr; }

    // What the screen shows in rect (root coordinates).
    QImage grab(const QRect &rect)
    {
        XImage *image = XGetImage(m_dpy, DefaultRootWindow(m_dpy), rect.x(), rect.y(), uint(rect.width()),
                                  uint(rect.height()), AllPlanes, ZPixmap);
        if (!image)
            return QImage();
        QImage shot(rect.size(), QImage::Format_RGB32);
        for (int y = 0; y < rect.height(); ++y) {
            for (int x = 0; x < rect.width(); ++x)
                shot.setPixel(x, y, QRgb(XGetPixel(image, x, y)) | 0xff000000u);
        }
        XDestroyImage(image);
        return shot;
    }

    // A plain window of one colour, of another program, below everything
    // shown after it; it counts the presses it gets.
    bool showBelowWindow(const QRect &rect, QRgb rgb)
    {
        m_below = XCreateSimpleWindow(m_dpy, DefaultRootWindow(m_dpy), rect.x(), rect.y(), uint(rect.width()),
                                      uint(rect.height()), 0, 0, rgb & 0xffffffu);
        XSelectInput(m_dpy, m_below, ButtonPressMask | ExposureMask);
        XMapWindow(m_dpy, m_below);
        XSync(m_dpy, False);
        XEvent event;
        XWindowEvent(m_dpy, m_below, ExposureMask, &event);
        return true;
    }
    int belowPresses()
    {
        XEvent event;
        while (XCheckWindowEvent(m_dpy, m_below, ButtonPressMask, &event))
            ++m_presses;
        return m_presses;
    }

    // A left click at a root position, through XTest as a mouse would.
    void click(const QPoint &at)
    {
        XTestFakeMotionEvent(m_dpy, -1, at.x(), at.y(), CurrentTime);
        XTestFakeButtonEvent(m_dpy, 1, True, CurrentTime);
        XTestFakeButtonEvent(m_dpy, 1, False, CurrentTime);
        XSync(m_dpy, False);
    }

private:
    Display *m_dpy;
    Window m_below = 0;
    int m_presses = 0;
};

// The pixels of rect (in shot) that are black.
int blackPixels(const QImage &shot, const QRect &rect)
{
    int black = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            if (qGray(shot.pixel(x, y)) < 24)
                ++black;
        }
    }
    return black;
}

bool near(QRgb a, QRgb b, int tolerance)
{
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance
           && qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

} // namespace

class TestDesktopWindows : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        REQUIRE_PRIVATE_NETWORK();
        assumeWiredNetwork();
        QVERIFY(m_data.install());
        QSettings(vexoraIniPath(), QSettings::IniFormat).setValue("client_name", "Test PC");
        installFontSubstitutes();
        QVERIFY(m_english.load(QStringLiteral(":/lang/en.qm")));
        QCoreApplication::installTranslator(&m_english);
        QVERIFY(m_screen.isOpen());
        QVERIFY(m_screen.showBelowWindow(QRect(kWindowPos, QSize(900, 820)), kBelow));
    }

    void cleanup() { stopCompositor(); }

    void cleanupTestCase() { plat::closeThreadConnection(); }

    // The shapes are made of rectangles that cover exactly the pixels of
    // enough alpha: a card with a hole, a popup hanging below it with a
    // soft edge, and a round badge whose edge is antialiased.
    void alphaRectsCoverThePixels_data()
    {
        QTest::addColumn<int>("minAlpha");
        QTest::newRow("anything painted") << 1;
        QTest::newRow("only what is opaque") << 255;
    }
    void alphaRectsCoverThePixels()
    {
        QFETCH(int, minAlpha);
        QImage image(120, 90, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            p.fillRect(10, 10, 80, 50, Qt::white);
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.fillRect(30, 20, 10, 10, Qt::transparent);
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
            p.fillRect(40, 60, 30, 20, QColor(0, 0, 0, 12));
            p.fillRect(44, 60, 22, 16, Qt::white);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::red);
            p.drawEllipse(QRectF(95.5, 5.5, 20, 20));
        }
        // The hole really is one.
        QCOMPARE(qAlpha(image.pixel(35, 25)), 0);
        const QVector<QRect> rects = WindowShaper::alphaRects(image, minAlpha);
        std::vector<bool> covered(size_t(image.width() * image.height()), false);
        for (int i = 0; i < rects.size(); ++i) {
            for (int j = i + 1; j < rects.size(); ++j)
                QVERIFY(!rects[i].intersects(rects[j]));
            QVERIFY(image.rect().contains(rects[i]));
            for (int y = rects[i].top(); y <= rects[i].bottom(); ++y) {
                for (int x = rects[i].left(); x <= rects[i].right(); ++x)
                    covered[size_t(y * image.width() + x)] = true;
            }
        }
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const bool want = qAlpha(image.pixel(x, y)) >= minAlpha;
                QVERIFY2(covered[size_t(y * image.width() + x)] == want,
                         qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
            }
        }
        // Rows alike share their rectangles.
        QVERIFY(rects.size() < 60);
    }

    // The main window's transparent margins and the room below its body
    // show the window below, with or without a compositing manager (and
    // under a window manager that frames the window), and a click there
    // reaches the window below, while the body takes its own.
    void mainWindowMargins_data()
    {
        QTest::addColumn<bool>("compositor");
        QTest::addColumn<bool>("windowManager");
        QTest::newRow("no compositing manager") << false << false;
        QTest::newRow("compositing manager") << true << false;
        QTest::newRow("no compositing manager, openbox") << false << true;
        QTest::newRow("compositing manager, openbox") << true << true;
    }
    void mainWindowMargins()
    {
        QFETCH(bool, compositor);
        QFETCH(bool, windowManager);
        testenv::PrivateWindowManager manager;
        QString why;
        if (windowManager && !manager.start(qEnvironmentVariable("DISPLAY"), &why))
            QSKIP(qPrintable(why));
        if (compositor)
            startCompositor();
        VexoraClientMain w;
        w.move(kWindowPos);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QRect frame(kWindowPos, w.size());
        // Once painted and shaped, the band below the body and the margins
        // show the window below; until then they may show black.
        const QRect band(20, 660, frame.width() - 40, 130);
        const auto settled = [&]() {
            const QImage shot = m_screen.grab(frame);
            return blackPixels(shot, band) == 0 && near(shot.pixel(440, 760), kBelow, 12)
                   && near(shot.pixel(3, 300), kBelow, 12) && shot.pixel(400, 400) == qRgb(255, 255, 255);
        };
        QImage shot;
        const bool ok = settleAndKeep(settled, frame, QStringLiteral("mainwindow"), compositor, &shot);
        QVERIFY2(ok, qPrintable(QStringLiteral("black pixels in the band: %1; below the body: %2; margin: %3")
                                    .arg(blackPixels(shot, band))
                                    .arg(QColor(shot.pixel(440, 760)).name(), QColor(shot.pixel(3, 300)).name())));
        // The body itself is all there: the red title bar, the white page.
        QVERIFY(near(shot.pixel(440, 20), qRgb(0xDC, 0x4B, 0x29), 2));

        PressCounter mainPresses(&w);
        const int below = m_screen.belowPresses();
        m_screen.click(kWindowPos + QPoint(440, 740));
        QVERIFY(testenv::processEventsUntil([&]() { return m_screen.belowPresses() > below; }, kWait));
        QCOMPARE(mainPresses.presses, 0);
        m_screen.click(kWindowPos + QPoint(200, 400));
        QVERIFY(testenv::processEventsUntil([&]() { return mainPresses.presses > 0; }, kWait));
        QCOMPARE(m_screen.belowPresses(), below + 1);
        if (windowManager)
            testenv::keepScreenshot(shot, compositor ? QStringLiteral("desktop-mainwindow-composited-openbox")
                                                     : QStringLiteral("desktop-mainwindow-plain-openbox"));
    }

    // A dialog's shadow margin: the window below shows through it, and a
    // click on it goes there; the card is white. Without a compositing
    // manager, where the shadow cannot show, the card has an opaque edge
    // (on the main window's white page it would have none).
    void dialogMargins_data() { withAndWithoutCompositor(); }
    void dialogMargins()
    {
        QFETCH(bool, compositor);
        if (compositor)
            startCompositor();
        DialogPublic dialog;
        dialog.move(kWindowPos + QPoint(100, 100));
        dialog.showMessage(QString(), QStringLiteral("Nothing is black around this card"));
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QRect frame(dialog.pos(), dialog.size());
        const auto settled = [&]() {
            const QImage shot = m_screen.grab(frame);
            const int middle = frame.height() / 2;
            const bool edge = compositor || (shot.pixel(10, middle) == kEdge && shot.pixel(frame.width() - 11, middle) == kEdge
                                             && shot.pixel(frame.width() / 2, 10) == kEdge);
            return near(shot.pixel(1, middle), kBelow, 12) && near(shot.pixel(0, 0), kBelow, 12)
                   && shot.pixel(frame.width() / 2, 15) == qRgb(255, 255, 255) && edge;
        };
        QImage shot;
        const bool ok = settleAndKeep(settled, frame.adjusted(-20, -20, 20, 20), QStringLiteral("dialog"), compositor, &shot);
        QVERIFY2(ok, qPrintable(QColor(shot.pixel(21, 20 + frame.height() / 2)).name()));
        const int below = m_screen.belowPresses();
        m_screen.click(frame.topLeft());
        QVERIFY(testenv::processEventsUntil([&]() { return m_screen.belowPresses() > below; }, kWait));
        dialog.reject();
    }

    // The volume popup of the connected page, opened by its button, on the
    // white page: a white card whose outline shows, with or without a
    // compositing manager (without one, its soft edge cannot show).
    void volumePopup_data() { withAndWithoutCompositor(); }
    void volumePopup()
    {
        QFETCH(bool, compositor);
        if (compositor)
            startCompositor();
        VexoraClientMain w;
        w.move(kWindowPos);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        MainWindowProbe probe(w);
        probe.setPage(VexoraClientMain::PageConnected);
        QWidget *popup = probe.voiceWidget();
        QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("btn_voice")), Qt::LeftButton);
        QVERIFY(QTest::qWaitForWindowExposed(popup));
        const QRect frame(popup->pos(), popup->size());
        // Across the middle of the card: some pixel of its left and of its
        // right edge is darker than the page, the card beside the slider
        // is white, and nothing is black.
        const int middle = frame.height() / 2;
        const auto outlined = [](const QImage &shot, int from, int to, int y) {
            for (int x = from; x <= to; ++x) {
                if (qGray(shot.pixel(x, y)) < 240)
                    return true;
            }
            return false;
        };
        const auto settled = [&]() {
            const QImage shot = m_screen.grab(frame);
            return outlined(shot, 0, 5, middle) && outlined(shot, frame.width() - 6, frame.width() - 1, middle)
                   && shot.pixel(8, middle) == qRgb(255, 255, 255) && shot.pixel(8, 20) == qRgb(255, 255, 255)
                   && blackPixels(shot, shot.rect()) == 0;
        };
        QImage shot;
        const bool ok = settleAndKeep(settled, frame.adjusted(-10, -10, 10, 10), QStringLiteral("volume"), compositor, &shot);
        QString row;
        for (int x = 0; x < 12; ++x)
            row += QColor(shot.pixel(10 + x, 10 + middle)).name() + QLatin1Char(' ');
        QVERIFY2(ok, qPrintable(QStringLiteral("left edge: %1").arg(row)));
        popup->hide();
    }

    // The cast-content picker's white panel, whose edge is a drop shadow:
    // without a compositing manager it has an opaque edge instead, and the
    // window below shows around it, with nothing black.
    void pickerEdge_data() { withAndWithoutCompositor(); }
    void pickerEdge()
    {
        QFETCH(bool, compositor);
        if (compositor)
            startCompositor();
        StartMirror picker;
        picker.move(kWindowPos + QPoint(10, 10));
        picker.ShowIt(false);
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        const QWidget *panel = picker.findChild<QWidget *>(QStringLiteral("widget_start_mirror_background"));
        QVERIFY(panel);
        const QRect card(panel->mapTo(&picker, QPoint(0, 0)), panel->size());
        const QRect frame(picker.pos(), picker.size());
        const int middle = card.center().y();
        // Grey, as an edge: not the window below, not the white panel.
        const auto grey = [](QRgb p) {
            return qAbs(qRed(p) - qGreen(p)) < 8 && qAbs(qGreen(p) - qBlue(p)) < 8 && qGray(p) < 240;
        };
        // The margins around the panel (the thumbnails inside may be dark).
        const auto margins = [&](const QImage &shot) {
            return blackPixels(shot, QRect(0, 0, card.left() + 2, frame.height()))
                   + blackPixels(shot, QRect(card.right() - 1, 0, frame.width() - card.right() + 1, frame.height()))
                   + blackPixels(shot, QRect(0, 0, frame.width(), card.top() + 2))
                   + blackPixels(shot, QRect(0, card.bottom() - 1, frame.width(), frame.height() - card.bottom() + 1));
        };
        const auto settled = [&]() {
            const QImage shot = m_screen.grab(frame);
            const bool edge = compositor || (grey(shot.pixel(card.left() - 1, middle)) && grey(shot.pixel(card.right() + 1, middle))
                                             && grey(shot.pixel(card.center().x(), card.top() - 1)));
            return edge && shot.pixel(card.left() + 4, middle) == qRgb(255, 255, 255)
                   && near(shot.pixel(0, middle), kBelow, 12) && margins(shot) == 0;
        };
        QImage shot;
        const bool ok = settleAndKeep(settled, frame, QStringLiteral("picker"), compositor, &shot);
        QVERIFY2(ok, qPrintable(QStringLiteral("left of the panel: %1, black pixels around it: %2")
                                    .arg(QColor(shot.pixel(card.left() - 1, middle)).name())
                                    .arg(margins(shot))));
        picker.HideIt();
    }

    // A compositing manager that starts while the window shows takes over
    // the blending (the window is no longer clipped; only its input shape
    // stays), and the clipping comes back when it stops.
    void followsTheCompositingManager()
    {
        VexoraClientMain w;
        w.move(kWindowPos);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        WindowShaper *shaper = WindowShaper::of(&w);
        QVERIFY(shaper);
        const plat::WindowHandle id = plat::WindowHandle(w.winId());
        const QRect whole(QPoint(0, 0), w.size());
        const auto bounding = [&]() { return plat::windowShape(id, plat::ShapeKind::Bounding); };
        const auto clipped = [&]() {
            const QVector<QRect> rects = bounding();
            return !(rects.size() == 1 && rects.first() == whole);
        };
        QVERIFY(testenv::processEventsUntil(clipped, kWait));
        // Clipped to the body: nothing of the band below it.
        for (const QRect &r : bounding())
            QVERIFY2(r.bottom() < 640, qPrintable(QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())));

        startCompositor();
        QVERIFY(testenv::processEventsUntil([&]() { return !clipped(); }, kWait));
        QRegion input;
        for (const QRect &r : plat::windowShape(id, plat::ShapeKind::Input))
            input += r;
        QVERIFY(input.contains(QPoint(440, 300)));
        QVERIFY(!input.contains(QPoint(440, 740)));

        stopCompositor();
        QVERIFY(testenv::processEventsUntil(clipped, kWait));
    }

    // Under a window manager: the preview a person opens comes up in front
    // of the main window, which keeps itself above other windows; the tray's
    // "Open" then brings the main window in front again.
    void previewComesUpInFront()
    {
        testenv::PrivateWindowManager manager;
        QString why;
        if (!manager.start(qEnvironmentVariable("DISPLAY"), &why))
            QSKIP(qPrintable(why));
        VexoraClientMain w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        MainWindowProbe probe(w);
        WindowPreview preview;
        probe.setPreview(&preview);
        probe.connectTo(QStringLiteral("127.0.0.2"), QStringLiteral("Tavelo Sim"), false);
        probe.status(3);
        const plat::WindowHandle mainId = plat::WindowHandle(w.winId());

        // Above: earlier in the list of windows, topmost first.
        const auto above = [](plat::WindowHandle upper, plat::WindowHandle lower) {
            const QList<plat::WindowHandle> order = plat::topLevelWindows();
            const int u = order.indexOf(upper), l = order.indexOf(lower);
            return u >= 0 && l >= 0 && u < l;
        };
        QVERIFY(testenv::processEventsUntil([&]() { return plat::topLevelWindows().contains(mainId); }, kWait));
        probe.status(11); // the receiver's screen button
        QVERIFY(preview.isVisible());
        const plat::WindowHandle previewId = plat::WindowHandle(preview.winId());
        QVERIFY2(testenv::processEventsUntil([&]() { return above(previewId, mainId); }, kWait),
                 "the preview stays behind the main window");

        QVERIFY(QMetaObject::invokeMethod(&w, "restoreMainWindow"));
        QVERIFY(testenv::processEventsUntil([&]() { return above(mainId, previewId); }, kWait));
        QVERIFY(preview.isVisible());
        probe.setPreview(nullptr);
        preview.hide();
        manager.stop();
    }

private:
    // Waits until settled() holds, then keeps a screenshot of rect (root
    // coordinates) as "desktop-<what>-composited" or "desktop-<what>-plain";
    // false when it never held.
    bool settleAndKeep(const std::function<bool()> &settled, const QRect &rect, const QString &what, bool compositor,
                       QImage *shot)
    {
        const bool ok = testenv::processEventsUntil(settled, kWait);
        *shot = m_screen.grab(rect);
        testenv::keepScreenshot(*shot, QStringLiteral("desktop-%1-%2").arg(what, compositor ? "composited" : "plain"));
        return ok;
    }

    void startCompositor()
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("xcompmgr"));
        if (program.isEmpty())
            QSKIP("xcompmgr is not installed (tools/install-deps installs it)");
        m_compositor = std::make_unique<QProcess>();
        m_compositor->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_compositor->start(program, QStringList());
        QVERIFY(m_compositor->waitForStarted());
        QVERIFY2(testenv::processEventsUntil([]() { return WindowShaper::compositing(); }, kWait),
                 "xcompmgr never took the compositing manager's selection");
    }

    void stopCompositor()
    {
        if (!m_compositor)
            return;
        m_compositor->terminate();
        QVERIFY(m_compositor->waitForFinished(kWait));
        m_compositor.reset();
        QVERIFY(testenv::processEventsUntil([]() { return !WindowShaper::compositing(); }, kWait));
    }

    const QPoint kWindowPos{300, 100};
    testenv::PrivateDataFolder m_data;
    QTranslator m_english;
    Desktop m_screen;
    std::unique_ptr<QProcess> m_compositor;
};

int main(int argc, char **argv)
{
    testenv::PrivateXvfb xvfb;
    QString why;
    if (!xvfb.start(&why)) {
        std::printf("SKIP   : TestDesktopWindows::initTestCase() %s\n", qPrintable(why));
        return qEnvironmentVariableIsSet("CI") ? 1 : 0;
    }
    qputenv("DISPLAY", xvfb.display().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("QT_XCB_GL_INTEGRATION", "none");
    plat::initX11Threads();
    int status = 0;
    {
        QApplication app(argc, argv);
        TestDesktopWindows test;
        status = QTest::qExec(&test, argc, argv);
    }
    return status;
}

#include "tst_desktopwindows.moc"
