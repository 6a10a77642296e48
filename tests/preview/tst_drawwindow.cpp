// The stand-alone drawing window and its tool palette, driven as a person
// drives them: the colour and width picked on the palette reach the
// receiver with the stroke, byte for byte, once an event channel is given
// to the window's canvas; the palette's modes, clear and hide; and what the
// window and the palette refuse (close requests, Esc, bad pen values).

#include "preview/desktop_eventhelper.h"
#include "preview/drawcontroldialog.h"
#include "preview/drawwindow.h"
#include "preview/scribblearea.h"
#include "tests/support/receiversim.h"
#include "tests/support/screenshot.h"
#include "tests/support/testenv.h"
#include "widgetkit/openwindow.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QtTest>

namespace {

template <typename T>
T *child(QWidget &w, const char *name)
{
    return w.findChild<T *>(QLatin1String(name));
}

void sendMouse(QWidget *w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, pos, w->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

} // namespace

class TestDrawWindow : public QObject {
    Q_OBJECT

    testenv::ReceiverSim sim;

private slots:
    void initTestCase()
    {
        REQUIRE_PRIVATE_NETWORK();
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    }

    void cleanupTestCase() { sim.stop(); }

    // The reopen button brings the window and its palette; blue and width
    // 7 picked there go out with the stroke drawn across the screen.
    void strokeReachesTheReceiver()
    {
        const int mark = sim.mark();
        DrawWindow w;
        auto *palette = w.findChild<DrawControlDialog *>();
        auto *reopen = w.findChild<OpenWindow *>();
        QVERIFY(palette && reopen);
        QCOMPARE(w.size(), QSize(1920, 1080)); // the test X server's screen
        QCOMPARE(palette->size(), QSize(300, 180));

        reopen->show();
        QTest::mouseClick(child<QPushButton>(*reopen, "pushButton"), Qt::LeftButton);
        QVERIFY(reopen->isHidden());
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(QTest::qWaitForWindowExposed(palette));

        QTest::mouseClick(child<QPushButton>(*palette, "btn_color_3"), Qt::LeftButton);
        auto *slider = child<QSlider>(*palette, "horizontalSlider");
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(slider, Qt::Key_Right);
        QCOMPARE(child<QLabel>(*palette, "label_slider")->text(), QStringLiteral("7"));
        QCOMPARE(child<QLabel>(*palette, "color_current")->styleSheet(),
                 QStringLiteral("QLabel { background-color : blue;}"));
        testenv::keepScreenshot(palette->grab().toImage(), QStringLiteral("draw_palette"));

        auto *canvas = w.findChild<ScribbleArea *>();
        QVERIFY(canvas);
        {
            desktop_eventhelper helper(QStringLiteral("127.0.0.2"));
            helper.start();
            canvas->setEventHelper(&helper);
            sendMouse(canvas, QEvent::MouseButtonPress, {960, 540}, Qt::LeftButton, Qt::LeftButton);
            sendMouse(canvas, QEvent::MouseMove, {1200, 600}, Qt::NoButton, Qt::LeftButton);
            sendMouse(canvas, QEvent::MouseButtonRelease, {1200, 600}, Qt::LeftButton, Qt::NoButton);
            helper.sendStopDeDerivo(); // a marker: everything before it has arrived with it
            helper.stop();
            canvas->setEventHelper(nullptr);
        }
        // Blue is 0xff0000ff; the 1920 x 1080 canvas maps to 1280 x 720.
        const QByteArray marker("DEDerivoStop\r\n0\r\n");
        QVERIFY(sim.waitPreviewBytesEnding(marker, mark));
        QCOMPARE(sim.previewBytes(mark), QByteArray("PEN_STYLE\r\n-16776961\r\n7\r\n\r\n"
                                                    "PAINT_MSG\r\n0 640 360\r\n\r\n"
                                                    "PAINT_MSG\r\n2 800 400\r\n\r\n"
                                                    "PAINT_MSG\r\n1 800 400\r\n\r\n")
                                             + marker);
        QVERIFY(sim.violations(mark).isEmpty());
        QCOMPARE(canvas->image().pixel(1140, 585), qRgba(0, 0, 255, 255));
        testenv::keepScreenshot(w.grab().toImage(), QStringLiteral("draw_window"));
    }

    // Mouse mode clears the canvas and lets the desktop have the mouse;
    // clear then does nothing. Hide closes all but the reopen button, which
    // brings everything back in pen mode. Close requests and Esc are
    // refused; invalid pen values are ignored.
    void paletteAndRefusals()
    {
        DrawWindow w;
        auto *palette = w.findChild<DrawControlDialog *>();
        auto *reopen = w.findChild<OpenWindow *>();
        auto *canvas = w.findChild<ScribbleArea *>();
        w.open_click();
        QVERIFY(QTest::qWaitForWindowExposed(&w) && QTest::qWaitForWindowExposed(palette));
        QSignalSpy clears(palette, &DrawControlDialog::SignalClear);

        QTest::mouseClick(child<QPushButton>(*palette, "btn_clear"), Qt::LeftButton);
        QCOMPARE(clears.count(), 1);
        QTest::mouseClick(child<QPushButton>(*palette, "btn_mouse"), Qt::LeftButton);
        QCOMPARE(clears.count(), 2);
        QVERIFY(w.isHidden());
        QTest::mouseClick(child<QPushButton>(*palette, "btn_clear"), Qt::LeftButton);
        QCOMPARE(clears.count(), 2);
        QTest::mouseClick(child<QPushButton>(*palette, "btn_pen"), Qt::LeftButton);
        QVERIFY(w.isVisible());

        QTest::keyClick(palette, Qt::Key_Escape);
        QVERIFY(palette->isVisible());
        QVERIFY(!w.close());
        QVERIFY(w.isVisible());

        QTest::mouseClick(child<QPushButton>(*palette, "btn_hide"), Qt::LeftButton);
        QVERIFY(palette->isHidden() && w.isHidden() && reopen->isVisible());
        QTest::mouseClick(child<QPushButton>(*reopen, "pushButton"), Qt::LeftButton);
        QVERIFY(palette->isVisible() && w.isVisible() && reopen->isHidden());

        w.penColor(QColor(Qt::green));
        w.penColor(QColor());
        QCOMPARE(canvas->penColor(), QColor(Qt::green));
        w.penWidth(5);
        w.penWidth(0);
        w.penWidth(-2);
        QCOMPARE(canvas->penWidth(), 5);
    }
};

QTEST_MAIN(TestDrawWindow)
#include "tst_drawwindow.moc"
