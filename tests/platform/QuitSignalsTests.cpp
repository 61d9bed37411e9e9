#include "platform/QuitSignals.h"

#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

#include <QObject>

#include <atomic>
#include <csignal>
#include <vector>

using Platform::QuitSignals;

namespace {

std::atomic<int> caughtBefore{0};

extern "C" void recordSignal(int signal) {
    caughtBefore = signal;
}

// Sets a signal's handling for the length of a test and puts the earlier one back.
class SignalHandling {
public:
    SignalHandling(int signal, void (*handler)(int)) : signal_(signal) {
        struct sigaction action {};
        action.sa_handler = handler;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal_, &action, &saved_);
    }
    ~SignalHandling() { ::sigaction(signal_, &saved_, nullptr); }
    SignalHandling(const SignalHandling&) = delete;
    SignalHandling& operator=(const SignalHandling&) = delete;

private:
    int signal_;
    struct sigaction saved_ {};
};

// Raises the signals, then runs the event loop until the expected number of
// requests has come, and a little further.
std::vector<int> requestsAfter(QuitSignals& quitSignals, const std::vector<int>& raised,
                               std::size_t expected) {
    std::vector<int> requests;
    QObject::connect(&quitSignals, &QuitSignals::quitRequested,
                     [&requests](int signal) { requests.push_back(signal); });
    for (const int signal : raised)
        std::raise(signal);
    EXPECT_TRUE(requests.empty()) << "handled inside the signal handler";
    Testing::waitFor([&] { return requests.size() >= expected; });
    Testing::deliverPostedEvents();
    return requests;
}

} // namespace

TEST(QuitSignals, EachSignalBecomesARequestOnTheEventLoop) {
    const std::vector<int> all = {SIGTERM, SIGINT, SIGHUP};
    for (const int signal : all) {
        SCOPED_TRACE(signal);
        const SignalHandling defaults(signal, SIG_DFL);
        QuitSignals quitSignals;
        EXPECT_EQ(quitSignals.handled(), all);
        // A second signal while the first is still on its way is one more request.
        EXPECT_EQ(requestsAfter(quitSignals, {signal, signal}, 2),
                  (std::vector<int>{signal, signal}));
    }
}

TEST(QuitSignals, AnIgnoredSignalStaysIgnoredAndTheEarlierHandlingComesBack) {
    caughtBefore = 0; // from an earlier run of this test
    const SignalHandling ignored(SIGHUP, SIG_IGN);
    const SignalHandling recorded(SIGTERM, recordSignal);
    {
        QuitSignals quitSignals;
        EXPECT_EQ(quitSignals.handled(), (std::vector<int>{SIGTERM, SIGINT}));
        EXPECT_EQ(requestsAfter(quitSignals, {SIGHUP, SIGTERM}, 1), std::vector<int>{SIGTERM});
        EXPECT_EQ(caughtBefore, 0);
    }
    std::raise(SIGTERM);
    EXPECT_EQ(caughtBefore, SIGTERM);
}
