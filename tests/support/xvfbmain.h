#pragma once

#include "tests/support/xserverprocess.h"

#include <QApplication>
#include <QtTest>

#include <cstdio>

namespace testenv {

// The main function of a widget test whose windows, hot keys and key presses
// stay on an Xvfb of its own: the server starts before the application
// connects to it (through xcb, without OpenGL), and the test object lives
// inside the application. A server that cannot start fails the run in CI and
// skips it elsewhere.
template <typename Test>
int execOnPrivateXvfb(int argc, char **argv, const char *name)
{
    PrivateXvfb xvfb;
    QString why;
    if (!xvfb.start(&why)) {
        std::fprintf(stderr, "%s: %s\n", name, qPrintable(why));
        return qEnvironmentVariableIsSet("CI") ? 1 : 77;
    }
    qputenv("DISPLAY", xvfb.display().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("QT_XCB_GL_INTEGRATION", "none");
    QApplication app(argc, argv);
    Test test;
    return QTest::qExec(&test, argc, argv);
}

} // namespace testenv
