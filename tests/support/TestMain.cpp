#include "tests/support/TestRun.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

// Every test program has a QCoreApplication so that Qt's event loop, timers and
// queued calls work in tests that need them; core tests simply ignore it. Its
// run leaves nothing behind (see TestRun). Listing the tests (as the build does)
// only lists them.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    Testing::TestRun run;
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Marrowin"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("marrowin.app"));
    return run.finish(RUN_ALL_TESTS());
}
