#pragma once

#include <QString>

namespace testenv {

// Root of the source tree and of the build tree, as CTest passes them.
QString sourceDir();
QString binaryDir();

// True when the process runs in a network namespace that has no interface
// besides loopback (and veth pairs that tests made themselves), so sockets
// cannot reach a real network.
bool inPrivateNetwork();

} // namespace testenv

// Skips the calling test function unless it runs in a private network namespace.
#define REQUIRE_PRIVATE_NETWORK() \
    do { \
        if (!testenv::inPrivateNetwork()) \
            QFAIL("this test opens sockets and must run in a private network namespace " \
                  "(run it through ctest or tests/support/netns-run)"); \
    } while (0)

// Starts a private X server fixture (testenv::PrivateXvfb, testenv::XorgDummy)
// and points DISPLAY at it; skips the calling test function with the reason
// when the server cannot run here.
#define START_PRIVATE_DISPLAY(server) \
    do { \
        QString whyNot_; \
        if (!(server).start(&whyNot_)) \
            QSKIP(qPrintable(whyNot_)); \
        qputenv("DISPLAY", (server).display().toLocal8Bit()); \
    } while (0)
