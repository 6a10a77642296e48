// A tiny QtTest program for the test of tests/support/netns-run: what it
// does is chosen by the variable SKIPPER_MODE ("pass", "skip-init",
// "skip-one", "fail-and-skip"). Not a CTest test of its own.

#include <QtTest>

class TestSkipper : public QObject {
    Q_OBJECT

    static QByteArray mode() { return qgetenv("SKIPPER_MODE"); }

private slots:
    void initTestCase()
    {
        if (mode() == "skip-init")
            QSKIP("no such device here");
    }
    void runs() { QVERIFY(mode() != "fail-and-skip"); }
    void skipsOne()
    {
        if (mode() == "skip-one" || mode() == "fail-and-skip")
            QSKIP("this one cannot run here");
    }
};

QTEST_GUILESS_MAIN(TestSkipper)
#include "tst_skipper.moc"
