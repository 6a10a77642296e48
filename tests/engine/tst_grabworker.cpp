// The grab worker on the test X server: no frame before the first grab,
// frames afterwards.

#include "engine/desktop_grab.h"
#include "platform/screen.h"

#include <QtTest>

class TestGrabWorker : public QObject {
    Q_OBJECT

private slots:
    void framesComeOnlyAfterAGrab()
    {
        if (plat::primaryRect().isEmpty())
            QSKIP("no X server");
        desktop_grab grab(20);
        QVERIFY(!grab.frame());
        grab.setDrawCursor(true);
        grab.startGrab();
        QTRY_VERIFY_WITH_TIMEOUT(grab.frameCount() > 0, 20000);
        QVERIFY(grab.frame());
        QVERIFY(!grab.frame()); // nothing new since
        // (frame() hands a picture out once, so it is asked once per try.)
        const uchar *next = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((next = next ? next : grab.frame()) != nullptr, 20000);
        grab.stopGrab();
        QCOMPARE(QSize(grab.width(), grab.height()), plat::primaryRect().size());
    }

    void cleanupTestCase() { plat::closeThreadConnection(); }
};

QTEST_GUILESS_MAIN(TestGrabWorker)
#include "tst_grabworker.moc"
