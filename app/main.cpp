#include "api/localapi.h"
#include "app/caretrest.h"
#include "app/exitonsignal.h"
#include "app/loadstylesheet.h"
#include "app/loadtranslator.h"
#include "app/oninstancemessage.h"
#include "app/singleapplication.h"
#include "app/startupnotices.h"
#include "app/updatemanager.h"
#include "app/windowplacement.h"
#include "core/crashhandler.h"
#include "core/crashreporter.h"
#include "core/createsingleinstancememory.h"
#include "core/datafolder.h"
#include "core/logger.h"
#include "core/logprivacy.h"
#include "core/startupguard.h"
#include "core/version.h"
#include "engine/audiorecorder.h"
#include "mainwindow/launchargs.h"
#include "mainwindow/vexoraclientmain.h"
#include "platform/priority.h"
#include "platform/session.h"
#include "platform/termination.h"
#include "platform/windowraise.h"
#include "platform/x11threads.h"
#include "widgetkit/fontsubstitutes.h"

#include <QDir>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    // Workers open X connections of their own on their threads.
    plat::initX11Threads();
    // Qt's own messages go through the program's logger from the start.
    Log::installQtMessageHandler();

    // No polling of network configurations: the framework would poll again
    // only after this many milliseconds (about 25 days). A negative value
    // would switch it off too, but Qt warns about it at every start.
    qputenv("QT_BEARER_POLL_TIMEOUT", "2147483647");

    if (isCrashReporterRun(argc, argv))
        return runCrashReporter(argc, argv);

    // Without an X server Qt would abort, and the crash handler would take
    // that for a crash and restart the program: say it once and leave.
    if (!plat::session::xDisplayReachable()) {
        const QString display = plat::session::xDisplayName();
        const QByteArray named = display.isEmpty() ? QByteArrayLiteral("(DISPLAY is not set)")
                                                   : '"' + display.toLocal8Bit() + '"';
        std::fprintf(stderr, "cannot open the X display %s; Tavelo needs an X11 session\n", named.constData());
        return 1;
    }

    // The crash handler writes into the data folder, which Qt derives from
    // the application name; set it before the handler goes in.
    QCoreApplication::setApplicationName(QStringLiteral("TaveloClient"));
    installApplicationCrashHandler();

    // One start at a time until it is clear which process is the first instance.
    StartupGuard startupGuard;
    SingleApplication a(argc, argv, true, SingleApplication::User, 100);
    QCoreApplication::setApplicationName(QStringLiteral("TaveloClient"));
    // Closing or hiding windows never ends the program; the main window's
    // exitApp does.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    QCoreApplication::setQuitLockEnabled(false);

    installFontSubstitutes();
    CaretRest caretRest;
    loadStyleSheet(QStringLiteral("blue"));
    loadTranslator();

    const QString folder = dataFolder();
    if (!QDir(folder).exists())
        QDir().mkpath(folder);

    Log::setupProgramLog(folder);
    LOG_INFO() << QByteArray(72, '*').constData();
    LOG_INFO() << "Vexora Client Start" << "ver::" << qPrintable(version::name());
    LOG_DEBUG() << "a.isPrimary " << (a.isPrimary() ? "true" : "false");
    LOG_DEBUG() << "a.isSecondary " << (a.isSecondary() ? "true" : "false");

    QString startMessage = QStringLiteral("startArg");
    bool hasIPv4 = false;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        startMessage += QStringLiteral("&&") + arg;
        // An argument the window would connect to (not one that only holds
        // an address inside other text): the running window drops its
        // receiver for it.
        if (!LaunchArgs::addressIn(arg).isEmpty())
            hasIPv4 = true;
        LOG_INFO() << " i::" << i << " arg::" << argumentForLog(arg);
    }

    const int startupBlock = createSingleInstanceMemory(QStringLiteral("com.vexora.pc"));
    startupGuard.release();
    if (startupBlock == -1) {
        LOG_DEBUG() << "ScreenMain already start..." << QThread::currentThreadId();
        a.sendMessage(hasIPv4 ? startMessage.toUtf8() : QByteArrayLiteral("restore"), 100);
        return -1;
    }

    // From here SIGTERM, SIGINT and SIGHUP wait for the window's exit path.
    plat::termination::install();
    LOG_INFO() << "Vexora Client Start by EXE";
    // A cast that ended in a crash may have left the user's speakers muted.
    AudioRecorder::undoLeftoverMute();
    int result = 0;
    {
        VexoraClientMain::setUpdateCheckerFactory(
            [](QWidget *window) { return std::make_unique<UpdateManager>(window); });
        VexoraClientMain w(nullptr);
        w.handleCommandLine(argc, argv);

        const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry() : QRect();
        w.move(mainWindowPosition(screen, w.size()));
        w.show();
        plat::bringWindowToFront(quint64(w.winId()), false);

        QObject::connect(&a, &SingleApplication::receivedMessage, &w,
                         [&w](quint32 instanceId, const QByteArray &message) {
                             onInstanceMessage(&w, instanceId, message);
                         });
        // A signal leaves by the close button's road: goodbye to the
        // receiver, the cast stopped, the sound device and mute put back.
        ExitOnSignal exitOnSignal([&w] { w.exitApp(); });
        // Through the window's one notice path, its slot showMessage.
        StartupNotices notices([&w](const QString &text) {
            QMetaObject::invokeMethod(&w, "showMessage", Qt::DirectConnection, Q_ARG(QString, QString()),
                                      Q_ARG(QString, text));
        });
        notices.start();
        if (!plat::raiseProcessPriority()) {
            LOG_DEBUG() << "main" << "process priority not raised";
        }

        // The local control API, when the user gave it a port; built here, on
        // the GUI thread, which its controller and preview window need.
        std::unique_ptr<LocalApi> localApi;
        if (const int apiPort = LocalApi::configuredPort()) {
            localApi = std::make_unique<LocalApi>();
            localApi->start(apiPort);
        }

        QTimer::singleShot(0, &w, crashForTestIfAsked);
        result = a.exec();
    }
    return result;
}
