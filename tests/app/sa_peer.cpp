// A process of the single-instance protocol for tst_singleapplication.
//   sa_peer [--send MESSAGE] [--stay] [--exclusive] [--held-up]
// Prints "role primary|secondary <instance number>", then "sent true|false"
// after --send; a primary prints "message <id> <text>" and "started" for what
// it receives. With --stay it runs until a "quit" line or the end of stdin.
// --exclusive builds the object without secondaries allowed (hand-over).
// --held-up: see HeldUp below.
#include "app/singleapplication.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QLocalServer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

void say(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// --held-up: the primary's GUI thread is held up right after it took a
// connection, as on a busy machine. It says "taken", waits for a line on
// its standard input (the test sends the greeting meanwhile) and holds on
// until the wait for the greeting has run out. A timer always due, as a
// window has plenty of, makes the loop run its timers in the same turn,
// before it looks at the new connection.
class HeldUp : public QObject {
public:
    HeldUp()
    {
        connect(&m_busy, &QTimer::timeout, this, [] {});
        m_busy.start(0);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (m_inside || event->type() != QEvent::SockAct || !qobject_cast<QLocalServer *>(watched->parent()))
            return false;
        m_inside = true;
        QElapsedTimer held;
        held.start();
        QCoreApplication::sendEvent(watched, event); // the connection is taken
        say("taken");
        char c = 0;
        while (::read(STDIN_FILENO, &c, 1) == 1 && c != '\n') {
        }
        QThread::msleep(ulong(qMax<qint64>(0, 300 - held.elapsed())));
        m_inside = false;
        return true;
    }

private:
    QTimer m_busy;
    bool m_inside = false;
};

} // namespace

int main(int argc, char *argv[])
{
    bool allowSecondary = true;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--exclusive") == 0)
            allowSecondary = false;
    }
    SingleApplication app(argc, argv, allowSecondary, SingleApplication::User, 100);
    std::unique_ptr<HeldUp> heldUp;
    if (QCoreApplication::arguments().contains(QStringLiteral("--held-up"))) {
        heldUp = std::make_unique<HeldUp>();
        app.installEventFilter(heldUp.get());
    }
    say(QByteArray(app.isPrimary() ? "role primary " : "role secondary ") + QByteArray::number(app.instanceNumber()));

    QObject::connect(&app, &SingleApplication::receivedMessage, [](quint32 id, const QByteArray &message) {
        say("message " + QByteArray::number(id) + ' ' + message);
    });
    QObject::connect(&app, &SingleApplication::instanceStarted, [] { say("started"); });

    bool stay = false;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--send") && i + 1 < args.size())
            say(QByteArray("sent ") + (app.sendMessage(args.at(++i).toUtf8(), 100) ? "true" : "false"));
        else if (args.at(i) == QLatin1String("--stay"))
            stay = true;
    }
    if (!stay)
        return 0;

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&input] {
        char buf[256];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0 || QByteArray(buf, int(n)).contains("quit")) {
            input.setEnabled(false);
            QCoreApplication::quit();
        }
    });
    return app.exec();
}
