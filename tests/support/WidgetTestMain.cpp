#include "kit/Symbols.h"
#include "tests/support/TestRun.h"

#include <gtest/gtest.h>

#include <QApplication>

// Widget tests run with a QApplication on the offscreen platform, in the Fusion
// style and with the icon theme the application itself installs. Their run
// leaves nothing behind (see TestRun). Listing the tests (as the build does,
// without the tests' environment) makes no application: one would make a
// runtime folder under /tmp where XDG_RUNTIME_DIR is not set.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    Testing::TestRun run;
    // Also when run by hand, without CTest's environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Marrowin"));
    QApplication::setApplicationDisplayName(QStringLiteral("Marrowin"));
    QApplication::setOrganizationDomain(QStringLiteral("marrowin.app"));
    installIconTheme();
    return run.finish(RUN_ALL_TESTS());
}
