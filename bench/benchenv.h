#pragma once

// What the benchmarks that drive the receiver simulator need before they
// start: tools/test-env's X server and private network namespace, the
// source folder (where the simulator lives), and Qt's test paths, so no
// real settings or data folder are touched.

#include "tests/support/testenv.h"

#include <QStandardPaths>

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
