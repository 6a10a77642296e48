// The wait of the test support that every test program relies on: it ends
// with what it saw when the condition held, and says so.

#include "tests/support/eventwait.h"

#include <QtTest>

class TestEventWait : public QObject {
    Q_OBJECT

private slots:
    // A condition that holds for a moment only (a window manager's passing
    // stacking, a list being refilled) ends the wait with true: it is not
    // looked at a second time, so the caller judges what the wait saw.
    // One that never holds ends it with false.
    void judgedAsTheWaitSawIt()
    {
        int looks = 0;
        QVERIFY(testenv::processEventsUntil([&] { return ++looks == 3; }, 20000));
        QCOMPARE(looks, 3);
        QVERIFY(!testenv::processEventsUntil([] { return false; }, 50));
    }
};

QTEST_GUILESS_MAIN(TestEventWait)
#include "tst_eventwait.moc"
