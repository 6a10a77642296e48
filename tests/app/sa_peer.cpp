// A process of the single-instance protocol for tst_singleapplication.
//   sa_peer [--send MESSAGE] [--stay] [--exclusive]
// Prints "role primary|secondary <instance number>", then "sent true|false"
// after --send; a primary prints "message <id> <text>" and "started" for what
// it receives. With --stay it runs until a "quit" line or the end of stdin.
// --exclusive builds the object without secondaries allowed (hand-over).
#include "app/singleapplication.h"

#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

namespace {

void say(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    bool allowSecondary = true;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--exclusive") == 0)
            allowSecondary = false;
    }
    SingleApplication app(argc, argv, allowSecondary, SingleApplication::User, 100);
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
