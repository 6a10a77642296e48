#pragma once

// What the benchmarks that drive the receiver simulator need before they
// start: tools/test-env's X server and private network namespace, the
// source folder (where the simulator lives), and Qt's test paths, so no
// real settings or data folder are touched.

#include "core/socketporttool.h"
#include "tests/support/receiversim.h"
#include "tests/support/testenv.h"

#include <QEventLoop>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>

// False, after saying what is missing (needs: "an X server of ..."), when
// the benchmark does not run under tools/test-env.
inline bool enterBenchEnvironment(const char *needs)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") || !testenv::inPrivateNetwork()) {
        std::fprintf(stderr, "needs %s: run it under tools/test-env\n", needs);
        return false;
    }
    if (qEnvironmentVariableIsEmpty("TAVELO_SOURCE_DIR"))
        qputenv("TAVELO_SOURCE_DIR", TAVELO_SOURCE_DIR);
    QStandardPaths::setTestModeEnabled(true);
    return true;
}

// Starts the receiver simulator with the scenario and sends the casts to its
// RTSP and video ports; false, after saying why, when it does not start.
inline bool startBenchReceiver(testenv::ReceiverSim &sim, const QJsonObject &scenario = {})
{
    if (!sim.start(scenario)) {
        std::fprintf(stderr, "the receiver simulator did not start: %s\n", qPrintable(sim.errorString()));
        return false;
    }
    socketPortTool::instance()->setRtspPort(sim.port(QStringLiteral("rtsp")));
    socketPortTool::instance()->setMirrorDataPort(sim.port(QStringLiteral("video")));
    return true;
}

// Lets the event loop run for ms milliseconds: the benchmark's idle time.
inline void runEventsFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}
