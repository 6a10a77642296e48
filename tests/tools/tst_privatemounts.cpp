// The private mount namespace fixture of the network tests, in a root that is
// a mount point and in a build root entered with chroot, whose "/" is only a
// folder (as some build farms run the tests). Each case runs in a child
// process of this program that first takes a mount namespace of its own,
// cut off from the machine's (unshare -m) and with its mounts then shared,
// so that a mount the fixture let escape would show up there. (This program
// itself may run in such a build root too.)
#include "tests/support/privatemounts.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <future>
#include <thread>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char kRootVariable[] = "TAVELO_PRIVATEMOUNTS_ROOT";
const char kCaseVariable[] = "TAVELO_PRIVATEMOUNTS_CASE";
const char kMarker[] = "/in-the-build-root";

QByteArray mountTable()
{
    QFile f(QStringLiteral("/proc/thread-self/mountinfo"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The mount points of a table, in order.
QByteArrayList mountPoints(const QByteArray &table)
{
    QByteArrayList points;
    for (const QByteArray &line : table.split('\n')) {
        if (!line.isEmpty())
            points.append(line.split(' ').value(4));
    }
    return points;
}

QByteArray cwd()
{
    char buffer[4096];
    return ::getcwd(buffer, sizeof buffer) ? QByteArray(buffer) : QByteArray();
}

// What "ip -n" and "ip netns exec" do first, in a process started from the
// calling thread: take a mount namespace of their own and make every mount
// in it a slave, naming "/". 0, or the error number.
int childMakesRootSlave()
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        const bool ok = ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_SLAVE, nullptr) == 0;
        ::_exit(ok ? 0 : errno);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// The child: builds the root in `folder`, enters it and runs the fixture.
// Prints what went wrong; the exit status is the number of faults.
int runFixtureInRoot(const QByteArray &folder, const QByteArray &kind)
{
    int faults = 0;
    const auto fault = [&faults](const QByteArray &what) {
        std::printf("FAULT: %s\n", what.constData());
        ++faults;
    };
    const auto setup = [](bool ok, const char *what) {
        if (!ok)
            std::printf("SETUP: %s: %s\n", what, std::strerror(errno));
        return ok;
    };

    if (::unshare(CLONE_NEWNS) != 0) {
        std::printf("CANNOT: unshare(CLONE_NEWNS): %s\n", std::strerror(errno));
        return 0;
    }
    const QByteArray root = folder + "/root";
    QList<QByteArray> paths; // keeps the texts that in() hands out
    const auto in = [&](const char *path) {
        paths.append(root + path);
        return paths.last().constData();
    };
    const auto propagation = [](unsigned long type, const char *what) {
        const QString error = testenv::setPropagationOfAllMounts(type);
        if (!error.isEmpty())
            std::printf("SETUP: %s: %s\n", what, qPrintable(error));
        return error.isEmpty();
    };
    if (!propagation(MS_PRIVATE, "private /") || !propagation(MS_SHARED, "shared /")
        || !setup(::mount("tmpfs", folder.constData(), "tmpfs", 0, "mode=0755") == 0, "tmpfs")
        || !setup(::mkdir(root.constData(), 0755) == 0, "root folder")
        || !setup(::mkdir(in("/proc"), 0755) == 0 && ::mkdir(in("/run"), 0755) == 0
                      && ::mkdir(in("/work"), 0755) == 0,
                  "folders")
        || !setup(::mount("/proc", in("/proc"), nullptr, MS_BIND | MS_REC, nullptr) == 0, "/proc")
        || !setup(QFile(QString::fromLocal8Bit(root + kMarker)).open(QIODevice::WriteOnly), "marker"))
        return 1;
    if (kind != "no /sys") {
        if (!setup(::mkdir(in("/sys"), 0755) == 0, "/sys folder")
            || !setup(::mount("/sys", in("/sys"), nullptr, MS_BIND | MS_REC, nullptr) == 0, "/sys"))
            return 1;
    }
    if (kind == "mount point") {
        if (!setup(::mount(root.constData(), root.constData(), nullptr, MS_BIND | MS_REC, nullptr) == 0,
                   "root onto itself"))
            return 1;
    }
    if (!setup(::chdir(root.constData()) == 0 && ::chroot(".") == 0 && ::chdir("/work") == 0, "chroot"))
        return 1;

    const QByteArray before = mountTable();
    std::promise<void> release;
    std::thread worker;
    {
        testenv::PrivateMounts mounts;
        if (kind == "no /sys") {
            if (!mounts.error().startsWith(QLatin1String("mounting sysfs")))
                fault("the fixture did not say that sysfs could not be mounted: " + mounts.error().toLocal8Bit());
        } else if (!mounts.error().isEmpty()) {
            fault("the fixture failed: " + mounts.error().toLocal8Bit());
        } else if (mountPoints(mountTable()).count("/sys") != mountPoints(before).count("/sys") + 1) {
            fault("no sysfs of its own on /sys inside");
        } else if (const int error = childMakesRootSlave()) {
            fault(QByteArray("inside, a program cannot make the mounts of a namespace of its own slaves (as ip -n "
                             "does): ")
                  + (error > 0 ? std::strerror(error) : "it did not end normally"));
        }
        if (::access(kMarker, F_OK) != 0)
            fault("inside, the thread is no longer in the build root");
        if (kind == "thread started inside") {
            // Shares this thread's root and folder until the end.
            worker = std::thread([&release] { release.get_future().wait(); });
        }
    }
    if (::access(kMarker, F_OK) != 0)
        fault("after the fixture, the thread is no longer in the build root");
    if (cwd() != "/work")
        fault("after the fixture, the working folder is " + cwd());
    if (kind == "thread started inside") {
        // The thread stayed in the private namespace, without its mounts.
        if (mountPoints(mountTable()) != mountPoints(before))
            fault("mounts of the fixture are left:\n" + before + "became\n" + mountTable());
        release.set_value();
        worker.join();
    } else if (mountTable() != before) {
        fault("mounts changed outside the fixture:\n" + before + "became\n" + mountTable());
    }
    return faults;
}

} // namespace

class TestPrivateMounts : public QObject {
    Q_OBJECT
private slots:
    void keepsItsRootAndTouchesNothingOutside_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("root is a mount point") << "mount point";
        QTest::newRow("build root entered with chroot") << "chroot";
        // A thread it started meanwhile shares its root and folder: it
        // cannot go back, so it stays, without the fixture's mounts.
        QTest::newRow("thread started inside") << "thread started inside";
        // It cannot set up there: it says why and leaves all as it was.
        QTest::newRow("build root without /sys") << "no /sys";
    }
    void keepsItsRootAndTouchesNothingOutside()
    {
        QFETCH(QString, kind);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(kRootVariable), folder.path());
        env.insert(QLatin1String(kCaseVariable), kind);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(child.waitForFinished(60000));
        const QString output = QString::fromLocal8Bit(child.readAll());
        if (output.startsWith(QLatin1String("CANNOT: ")))
            QSKIP(qPrintable(output.trimmed()));
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(output));
    }
};

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(kRootVariable)) {
        return runFixtureInRoot(qgetenv(kRootVariable), qgetenv(kCaseVariable));
    }
    QCoreApplication app(argc, argv);
    TestPrivateMounts test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_privatemounts.moc"
