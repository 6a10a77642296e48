// The real program started several times in a private home: one first
// instance, later starts hand their command line over and exit with -1, and a
// killed first instance never keeps the next start out.
#include "tests/support/privatehome.h"
#include "tests/support/testenv.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <signal.h>

namespace {

QString taveloPath()
{
    return testenv::binaryDir() + QStringLiteral("/app/tavelo");
}

} // namespace

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        m_home = std::make_unique<testenv::PrivateHome>();
        QVERIFY(m_home->isValid());
        QVERIFY2(QFileInfo::exists(taveloPath()), qPrintable(taveloPath()));
    }
    void cleanup()
    {
        for (QProcess *p : qAsConst(m_processes)) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
        qDeleteAll(m_processes);
        m_processes.clear();
        m_home.reset();
    }

    // Several starts at the same moment: exactly one runs, every other one
    // hands over to it (so it must be the one running the message server)
    // and exits with -1.
    void startsAtOnceGiveOneInstance()
    {
        const QList<QProcess *> starts{start({}), start({}), start({}), start({}), start({})};
        QTRY_VERIFY_WITH_TIMEOUT(std::count_if(starts.cbegin(), starts.cend(),
                                               [](QProcess *p) { return p->state() == QProcess::NotRunning; })
                                     == starts.size() - 1,
                                 10000);
        for (QProcess *p : starts) {
            if (p->state() == QProcess::NotRunning) {
                QCOMPARE(p->exitStatus(), QProcess::NormalExit);
                QCOMPARE(p->exitCode(), 255);
            }
        }
        QTRY_COMPARE_WITH_TIMEOUT(log().count(QStringLiteral("quellon already start...")), starts.size() - 1, 10000);
        QCOMPARE(log().count(QStringLiteral("Vexora Client Start by EXE")), 1);
        QVERIFY(log().contains(QStringLiteral("Vexora Client Start ver:: 2.0.627")));
    }

    void laterStartsHandOverTheirArguments_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("received");
        QTest::newRow("no arguments") << QStringList() << "\"restore\"";
        QTest::newRow("keyword only") << QStringList{"sharescreen"} << "\"restore\"";
        QTest::newRow("address and keyword") << QStringList{"192.168.1.5", "sharescreen"}
                                             << "\"startArg&&192.168.1.5&&sharescreen\"";
        QTest::newRow("pin codes") << QStringList{"10.0.0.2", "pin:123456", "PIN:654321"}
                                   << "\"startArg&&10.0.0.2&&pin:&&PIN:\"";
    }
    void laterStartsHandOverTheirArguments()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, received);
        startFirst({"pin:999999"});
        QVERIFY(log().contains(QLatin1String("Vexora Client Start by EXE")));

        QProcess *later = start(args);
        QVERIFY(later->waitForFinished(10000));
        QCOMPARE(later->exitCode(), 255);
        QTRY_VERIFY_WITH_TIMEOUT(log().contains(QStringLiteral(" the message: ") + received), 10000);
        QCOMPARE(log().count(QStringLiteral("the id is:: 1 ")), 1);
        if (received.startsWith(QLatin1String("\"startArg"))) {
            QTRY_VERIFY(log().contains(QStringLiteral("VexoraClientMain::handleInstanceMessage ") + received));
            QTRY_VERIFY_WITH_TIMEOUT(log().contains(QStringLiteral("VexoraClientMain::connectByCommandLine \"")
                                                    + args.first()),
                                     5000);
        } else {
            QTRY_VERIFY(log().contains(QLatin1String("quellon already start...")));
            QVERIFY(!log().contains(QLatin1String("handleInstanceMessage")));
        }
        // The arguments are logged by both processes, PIN codes never.
        for (const QString &arg : args) {
            if (!arg.startsWith(QLatin1String("pin:"), Qt::CaseInsensitive))
                QVERIFY(log().contains(QStringLiteral("arg:: \"%1\"").arg(arg)));
        }
        for (const char *code : {"123456", "654321", "999999"})
            QVERIFY2(!log().contains(QLatin1String(code)), code);
    }

    void killedFirstInstanceDoesNotLockOut()
    {
        QProcess *first = startFirst({});
        QVERIFY(log().contains(QLatin1String("Vexora Client Start by EXE")));
        ::kill(pid_t(first->processId()), SIGKILL);
        QVERIFY(first->waitForFinished(5000));

        QProcess *next = start({});
        QTRY_COMPARE_WITH_TIMEOUT(log().count(QStringLiteral("Vexora Client Start by EXE")), 2, 10000);
        QVERIFY(!next->waitForFinished(500));

        QProcess *later = start({});
        QVERIFY(later->waitForFinished(10000));
        QCOMPARE(later->exitCode(), 255);
        QTRY_VERIFY_WITH_TIMEOUT(log().contains(QLatin1String("quellon already start...")), 10000);
    }

private:
    QProcess *start(const QStringList &args)
    {
        auto *p = new QProcess();
        p->setProcessEnvironment(m_home->environment());
        p->setWorkingDirectory(m_home->home());
        p->setProcessChannelMode(QProcess::ForwardedChannels);
        p->start(taveloPath(), args);
        m_processes << p;
        return p;
    }
    // Starts the first instance and waits until it has built its window.
    QProcess *startFirst(const QStringList &args)
    {
        QProcess *p = start(args);
        for (int waited = 0; waited < 10000 && !log().contains(QLatin1String("Vexora Client Start by EXE"));
             waited += 20)
            QTest::qWait(20);
        return p;
    }
    QString log() const
    {
        QFile f(m_home->dataHome() + QStringLiteral("/TaveloClient/Tavelo.txt"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    std::unique_ptr<testenv::PrivateHome> m_home;
    QList<QProcess *> m_processes;
};

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
