// Moving and resizing frameless windows by mouse. The test display has no
// window manager, so a window's frame is its geometry.
#include "widgetkit/edgehit.h"
#include "widgetkit/ncframelesshelper.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QRubberBand>
#include <QtTest>

// Sends mouse events to a frameless window of 400 x 300 at (100, 100) and checks how the helper
// watching it moves it, resizes it and sets its cursor. Positions are global: send() and hoverTo()
// map them to the window, and drag() joins press, move and release. Events are delivered directly,
// so results are read right after them. hits() differs: it tests the edge calculation with plain
// numbers, without the window. init() sets up window and helper for each test, and the expected
// rectangles are derived from that start.
class TestFramelessHelper : public QObject {
    Q_OBJECT

    QWidget *window = nullptr;
    // Has no parent, so the test deletes it. A test that deletes it early must set it to null, or
    // cleanup() would delete it again.
    NcFramelessHelper *helper = nullptr;

    // The local position is worked out anew for each event, so a global point stays right after
    // the window has moved during a drag.
    void send(QEvent::Type type, const QPoint &global, Qt::MouseButton button = Qt::LeftButton)
    {
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent e(type, window->mapFromGlobal(global), global, button,
                      type == QEvent::MouseMove ? buttons : Qt::MouseButtons(button), Qt::NoModifier);
        QApplication::sendEvent(window, &e);
    }
    // A move with no button held, which may change the cursor but must not drag.
    void hoverTo(const QPoint &global)
    {
        QMouseEvent e(QEvent::MouseMove, window->mapFromGlobal(global), global, Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
        QApplication::sendEvent(window, &e);
    }
    // The whole distance is covered in a single move.
    void drag(const QPoint &from, const QPoint &to)
    {
        send(QEvent::MouseButtonPress, from);
        send(QEvent::MouseMove, to);
        send(QEvent::MouseButtonRelease, to);
    }

private slots:
    void init()
    {
        // The edge width is static and outlives a helper: edgeWidth() leaves it at 12, so each
        // test sets it back to 8.
        NcFramelessHelper::setEdgeWidth(8);
        window = new QWidget(nullptr, Qt::FramelessWindowHint);
        window->setGeometry(100, 100, 400, 300);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // The X server places the window asynchronously; the tests count on this exact position.
        QTRY_COMPARE_WITH_TIMEOUT(window->frameGeometry(), QRect(100, 100, 400, 300), 20000);
        helper = new NcFramelessHelper;
        helper->watch(window);
    }
    void cleanup()
    {
        delete helper;
        delete window;
        helper = nullptr;
        window = nullptr;
    }

    void hits_data()
    {
        QTest::addColumn<QPoint>("pos");
        QTest::addColumn<QString>("edges");
        // With width 8 the left band runs from 100 to 100 + 8 = 108 inclusive, so 109 is already
        // inside.
        QTest::newRow("left band, last pixel") << QPoint(108, 250) << "left";
        QTest::newRow("just inside the left band") << QPoint(109, 250) << "";
        QTest::newRow("first left pixel") << QPoint(100, 250) << "left";
        QTest::newRow("left of the window") << QPoint(99, 250) << "";
        // The right band starts at 100 + 400 - 8 = 492 and ends at 500, one past the last window
        // pixel 499.
        QTest::newRow("right band, first pixel") << QPoint(492, 250) << "right";
        QTest::newRow("just inside the right band") << QPoint(491, 250) << "";
        QTest::newRow("first pixel outside on the right") << QPoint(500, 250) << "right";
        QTest::newRow("two pixels outside on the right") << QPoint(501, 250) << "";
        QTest::newRow("top band") << QPoint(300, 108) << "top";
        // The last row of the window is 399; as on the right, one pixel beyond still counts.
        QTest::newRow("bottom band, outside pixel") << QPoint(300, 400) << "bottom";
        // A corner also reports the two edges that meet there, hence three names.
        QTest::newRow("top-left corner") << QPoint(100, 100) << "top left topLeft";
        QTest::newRow("bottom-right corner") << QPoint(499, 399) << "right bottom bottomRight";
        QTest::newRow("top-right corner") << QPoint(495, 103) << "right top topRight";
        QTest::newRow("bottom-left corner") << QPoint(104, 395) << "left bottom bottomLeft";
    }
    void hits()
    {
        QFETCH(QPoint, pos);
        QFETCH(QString, edges);
        EdgeHit hit;
        hit.recalculate(pos, QRect(100, 100, 400, 300), 8);
        QStringList found;
        if (hit.onRight)
            found << "right";
        if (hit.onTop)
            found << "top";
        if (hit.onLeft)
            found << "left";
        if (hit.onBottom)
            found << "bottom";
        if (hit.onTopLeft)
            found << "topLeft";
        if (hit.onTopRight)
            found << "topRight";
        if (hit.onBottomLeft)
            found << "bottomLeft";
        if (hit.onBottomRight)
            found << "bottomRight";
        // Skipping empty parts turns "" into an empty list instead of a list with one empty name.
        QStringList expected = edges.split(' ', Qt::SkipEmptyParts);
        // Sorting both lists makes the order of the names in the rows irrelevant.
        std::sort(found.begin(), found.end());
        std::sort(expected.begin(), expected.end());
        QCOMPARE(found, expected);
        QCOMPARE(hit.onEdges, !edges.isEmpty());
    }

    void edgeWidth()
    {
        NcFramelessHelper::setEdgeWidth(-3);
        // A negative width is ignored and the 8 from init() stays, while 0 is a valid width.
        QCOMPARE(NcFramelessHelper::edgeWidth(), 8);
        NcFramelessHelper::setEdgeWidth(0);
        QCOMPARE(NcFramelessHelper::edgeWidth(), 0);
        NcFramelessHelper::setEdgeWidth(12);
        QCOMPARE(NcFramelessHelper::edgeWidth(), 12);
    }

    void dragMoves()
    {
        // Far from the borders, so this moves: 40 to the right and 20 up give (140, 80).
        drag(QPoint(300, 250), QPoint(340, 230));
        QCOMPARE(window->frameGeometry(), QRect(140, 80, 400, 300));
        // The right button does nothing.
        send(QEvent::MouseButtonPress, QPoint(300, 200), Qt::RightButton);
        send(QEvent::MouseMove, QPoint(350, 250), Qt::RightButton);
        QCOMPARE(window->frameGeometry(), QRect(140, 80, 400, 300));
    }

    void cornerDragGrowsTheWindow()
    {
        drag(QPoint(102, 102), QPoint(60, 70));
        // The press was 2 px inside the corner, yet the corner lands exactly on the mouse
        // position. The opposite corner stays at (499, 399).
        QCOMPARE(window->geometry(), QRect(QPoint(60, 70), QPoint(499, 399)));
        drag(QPoint(499, 399), QPoint(600, 450));
        QCOMPARE(window->geometry(), QRect(QPoint(60, 70), QPoint(600, 450)));
    }

    void minimumSizeHolds()
    {
        window->setMinimumSize(250, 200);
        // Dragging the left edge so far that the width would be 200.
        drag(QPoint(104, 250), QPoint(300, 250));
        // From 300 to 499 only 200 px would remain, less than 250. The step is refused as a whole,
        // not stopped at the minimum.
        QCOMPARE(window->geometry(), QRect(100, 100, 400, 300));
        // Within the minimum it moves.
        drag(QPoint(104, 250), QPoint(200, 250));
        // From 200 to 499 are 300 px, enough for the minimum of 250.
        QCOMPARE(window->geometry(), QRect(QPoint(200, 100), QPoint(499, 399)));
        // The bottom edge, too far up: the bottom stays.
        drag(QPoint(300, 396), QPoint(300, 150));
        // From 100 to 150 only 51 px of height would remain, less than 200.
        QCOMPARE(window->geometry(), QRect(QPoint(200, 100), QPoint(499, 399)));
    }

    void moveBandAppliesAtRelease()
    {
        helper->setMoveBand(true);
        QVERIFY(helper->moveBand());
        send(QEvent::MouseButtonPress, QPoint(300, 250));
        QRubberBand *band = nullptr;
        // The rubber band is looked up among the top-level widgets, and it has to be visible from
        // the press on, before any move.
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *b = qobject_cast<QRubberBand *>(w); b && b->isVisible())
                band = b;
        }
        QVERIFY(band);
        send(QEvent::MouseMove, QPoint(350, 270));
        // The mouse went 50 right and 20 down: only the band follows, the window waits for the
        // release.
        QCOMPARE(window->geometry(), QRect(100, 100, 400, 300));
        QCOMPARE(band->geometry(), QRect(150, 120, 400, 300));
        send(QEvent::MouseButtonRelease, QPoint(350, 270));
        // The band is still used here, so the helper may hide it at the release but not delete it
        // at once.
        QVERIFY(!band->isVisible());
        QCOMPARE(window->geometry(), QRect(150, 120, 400, 300));
    }

    void resizeBandAppliesAtRelease()
    {
        helper->setResizeBand(true);
        drag(QPoint(499, 250), QPoint(550, 250));
        // The right edge goes from 499 to 550 and the other three stay.
        QCOMPARE(window->geometry(), QRect(QPoint(100, 100), QPoint(550, 399)));
    }

    void switchedOff()
    {
        helper->setMoveEnabled(false);
        helper->setResizeEnabled(false);
        QVERIFY(!helper->moveEnabled());
        QVERIFY(!helper->resizeEnabled());
        drag(QPoint(300, 250), QPoint(340, 230));
        // This starts on a corner, the drag before it in the middle: neither may have an effect.
        drag(QPoint(102, 102), QPoint(60, 70));
        QCOMPARE(window->geometry(), QRect(100, 100, 400, 300));
        // Resizing off: a press on a border moves instead.
        helper->setMoveEnabled(true);
        drag(QPoint(102, 250), QPoint(112, 250));
        // The press at x = 102 lies in the left band, but the window shifts by 10 and keeps its
        // width.
        QCOMPARE(window->geometry(), QRect(110, 100, 400, 300));
    }

    void cursors()
    {
        // Without mouse tracking Qt sends no moves while no button is held, and the cursor could
        // not follow the borders.
        QVERIFY(window->testAttribute(Qt::WA_MouseTracking));
        QVERIFY(window->testAttribute(Qt::WA_Hover));
        hoverTo(QPoint(104, 250));
        QCOMPARE(window->cursor().shape(), Qt::SizeHorCursor);
        hoverTo(QPoint(300, 396));
        QCOMPARE(window->cursor().shape(), Qt::SizeVerCursor);
        hoverTo(QPoint(102, 102));
        QCOMPARE(window->cursor().shape(), Qt::SizeFDiagCursor);
        hoverTo(QPoint(497, 102));
        QCOMPARE(window->cursor().shape(), Qt::SizeBDiagCursor);
        // Off the borders the default cursor comes back.
        hoverTo(QPoint(300, 250));
        QCOMPARE(window->cursor().shape(), Qt::ArrowCursor);

        // Brings a resize cursor back first, so that the leave event has something to reset.
        hoverTo(QPoint(104, 250));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(window, &leave);
        QCOMPARE(window->cursor().shape(), Qt::ArrowCursor);

        // A maximised window shows no resize cursors.
        window->setWindowState(Qt::WindowMaximized);
        QVERIFY(window->isMaximized());
        // 2 px from the left border, where a window of normal state would show the horizontal
        // resize cursor.
        hoverTo(window->frameGeometry().topLeft() + QPoint(2, 100));
        QCOMPARE(window->cursor().shape(), Qt::ArrowCursor);
    }

    void watchingTwiceAndUnwatching()
    {
        // init() already watches the window; a single unwatch() must undo both calls.
        helper->watch(window);
        QVERIFY(helper->isWatched(window));
        helper->unwatch(window);
        QVERIFY(!helper->isWatched(window));
        QVERIFY(!window->testAttribute(Qt::WA_MouseTracking));
        QVERIFY(!window->testAttribute(Qt::WA_Hover));
        // No filter is left behind: dragging does nothing now.
        drag(QPoint(300, 250), QPoint(340, 230));
        QCOMPARE(window->geometry(), QRect(100, 100, 400, 300));
        // Unwatching a window that is no longer watched must do no harm.
        helper->unwatch(window);
    }

    void helperGoesFirst()
    {
        delete helper;
        // Keeps cleanup() from deleting the helper a second time.
        helper = nullptr;
        QVERIFY(!window->testAttribute(Qt::WA_MouseTracking));
        drag(QPoint(300, 250), QPoint(340, 230));
        QCOMPARE(window->geometry(), QRect(100, 100, 400, 300));
    }

    // A watched window may be destroyed while the helper lives on.
    void windowGoesFirst()
    {
        // A second window, because cleanup() still deletes the first.
        auto *other = new QWidget(nullptr, Qt::FramelessWindowHint);
        helper->watch(other);
        helper->setMoveBand(true);
        delete other;
        helper->setResizeBand(true);
        // The pointer dangles by now, so it may serve only as an address to compare.
        QVERIFY(!helper->isWatched(other));
    }
};

QTEST_MAIN(TestFramelessHelper)
#include "tst_framelesshelper.moc"
