// The animated stacked widget: sliding page changes, the slide show and swipes.
#include "widgetkit/qanimationstackedwidget.h"

#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

// Drives an animated page stack through page requests, a timed slide show and mouse drags, and
// checks which page is current at each stage. Each test starts with the empty stack made by init()
// and fills it through addPages(). A slide runs on the event loop, so the tests wait for
// isAnimating() to end or count currentChanged signals. The result of a swipe is read right after
// the release.
class TestAnimationStackedWidget : public QObject {
    Q_OBJECT

    QAnimationStackedWidget *stack = nullptr;

    // On the empty stack, the page labelled i also gets index i. The stack becomes the parent of
    // its pages and deletes them with itself.
    void addPages(int n)
    {
        for (int i = 0; i < n; ++i) {
            auto *page = new QLabel(QStringLiteral("page %1").arg(i));
            page->setAutoFillBackground(true);
            stack->addWidget(page);
        }
    }
    // Sends no move in between, so only the distance from press to release counts.
    void swipe(int fromX, int toX)
    {
        QTest::mousePress(stack, Qt::LeftButton, Qt::NoModifier, QPoint(fromX, 50));
        QTest::mouseRelease(stack, Qt::LeftButton, Qt::NoModifier, QPoint(toX, 50));
    }

private slots:
    void init()
    {
        stack = new QAnimationStackedWidget;
        stack->resize(300, 200);
    }
    void cleanup()
    {
        // cleanup() also runs after a failed test, so no stack reaches the next one.
        delete stack;
        stack = nullptr;
    }

    // Shown, so that the slide is painted from the pages' pictures.
    void nextSlidesToTheFollowingPageAndWraps()
    {
        addPages(3);
        stack->show();
        QVERIFY(QTest::qWaitForWindowExposed(stack));
        // Page 2 is the last of three, so next() has to wrap to 0.
        stack->setCurrentIndex(2);
        QWidget *leaving = stack->currentWidget();

        stack->next();
        QVERIFY(stack->isAnimating());
        QVERIFY(!leaving->isVisible());
        // While the slide runs the index still names the old page, although its widget is already
        // hidden.
        QCOMPARE(stack->currentIndex(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(!stack->isAnimating(), 20000);
        QCOMPARE(stack->currentIndex(), 0);
        QVERIFY(stack->currentWidget()->isVisible());
        QVERIFY(!leaving->isVisible());
    }

    void secondRequestDuringASlideIsDropped()
    {
        addPages(3);
        // Created after the pages, because adding the first page changes the index too.
        QSignalSpy changes(stack, &QStackedWidget::currentChanged);
        stack->next();
        stack->next();
        QTRY_VERIFY_WITH_TIMEOUT(!stack->isAnimating(), 20000);
        // Gives a wrongly queued second slide time to show up.
        QTest::qWait(50);
        QCOMPARE(stack->currentIndex(), 1);
        QCOMPARE(changes.count(), 1);
    }

    void nothingWithoutPages()
    {
        stack->next();
        QVERIFY(!stack->isAnimating());
        QCOMPARE(stack->currentIndex(), -1);
    }

    void changeCurrentIndexSlidesOnFromThere()
    {
        addPages(4);
        stack->ChangeCurrentIndex(1);
        // The jump to page 1 is immediate; the slide then leads to page 2.
        QCOMPARE(stack->currentIndex(), 1);
        QVERIFY(stack->isAnimating());
        QTRY_COMPARE_WITH_TIMEOUT(stack->currentIndex(), 2, 20000);
        stack->forward();
        QCOMPARE(stack->currentIndex(), 2);
    }

    void swipes_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("fromX");
        QTest::addColumn<int>("toX");
        QTest::addColumn<int>("page");
        // 100 - 94 = 6 is the shortest distance that counts; the next row has 5.
        QTest::newRow("6 px to the left goes on") << 0 << 100 << 94 << 1;
        QTest::newRow("5 px to the left is no swipe") << 0 << 100 << 95 << 0;
        QTest::newRow("left on the last page stays") << 4 << 100 << 20 << 4;
        QTest::newRow("6 px to the right goes back") << 2 << 100 << 106 << 1;
        QTest::newRow("5 px to the right is no swipe") << 2 << 100 << 105 << 2;
        // Even 100 px do not lead back from page 3, while 6 px do from page 2.
        QTest::newRow("right only up to page 2") << 3 << 100 << 200 << 3;
        QTest::newRow("right on the first page stays") << 0 << 100 << 200 << 0;
    }
    void swipes()
    {
        QFETCH(int, start);
        QFETCH(int, fromX);
        QFETCH(int, toX);
        QFETCH(int, page);
        addPages(5);
        stack->setCurrentIndex(start);
        swipe(fromX, toX);
        QCOMPARE(stack->currentIndex(), page);
        // Without a slide show a swipe starts none.
        QVERIFY(!stack->slideShowRunning());
    }

    void slideShow()
    {
        addPages(3);
        stack->setIntervalChange();
        QCOMPARE(stack->slideShowInterval(), 10000);
        // Called again: the later interval, and still one page per timeout.
        stack->setIntervalChange(40);
        QCOMPARE(stack->slideShowInterval(), 40);
        stack->setCurrentIndex(1);
        // Starts on page 1 of 3, so the recorded changes are 2, 0, 1.
        QSignalSpy changes(stack, &QStackedWidget::currentChanged);
        QTRY_VERIFY_WITH_TIMEOUT(changes.count() >= 3, 20000);
        QCOMPARE(changes.at(0).at(0).toInt(), 2);
        QCOMPARE(changes.at(1).at(0).toInt(), 0);
        QCOMPARE(changes.at(2).at(0).toInt(), 1);

        // A swipe restarts the running slide show with its interval.
        stack->setIntervalChange(5000);
        stack->setCurrentIndex(0);
        swipe(100, 50);
        QCOMPARE(stack->currentIndex(), 1);
        QVERIFY(stack->slideShowRunning());
        // 5000 differs from the default of 10000, so a restart with the default would be noticed.
        QCOMPARE(stack->slideShowInterval(), 5000);
    }
};

QTEST_MAIN(TestAnimationStackedWidget)
#include "tst_animationstackedwidget.moc"
