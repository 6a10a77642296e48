// The local control API in a process of its own, for the Python clients of
// test_api.py: it listens on a free port of 127.0.0.1, prints "port <n>" on
// its standard output, and runs until a client sends "stopRunning".
//
//   api_host [--idle-ms N] [--log FOLDER]
//     N: the idle time of a connection (default 60 s)
//     FOLDER: write the program's log there ("Tavelo.txt", every level) and
//             to standard error (warnings and errors), as the program does

#include "api/localapi.h"
#include "api/vexoratcpserver.h"
#include "core/logger.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    // No window is shown here: the preview commands are not driven.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("TaveloClient"));
    QGuiApplication::setQuitOnLastWindowClosed(false);
    int idleMs = VexoraTCPServer::kDefaultIdleTimeoutMs;
    const QStringList args = app.arguments();
    const int at = args.indexOf(QStringLiteral("--idle-ms"));
    if (at > 0 && at + 1 < args.size())
        idleMs = args.at(at + 1).toInt();
    const int log = args.indexOf(QStringLiteral("--log"));
    if (log > 0 && log + 1 < args.size())
        Log::setupProgramLog(args.at(log + 1));
    LocalApi api(idleMs);
    if (!api.start(0)) {
        std::fprintf(stderr, "cannot listen\n");
        return 2;
    }
    std::printf("port %d\n", api.port());
    std::fflush(stdout);
    return app.exec();
}
