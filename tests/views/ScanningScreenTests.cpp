#include "kit/ElidedLabel.h"
#include "kit/PlainText.h"
#include "kit/Spinner.h"
#include "model/Formatting.h"
#include "tests/views/WindowFixture.h"
#include "views/ScanningView.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <condition_variable>
#include <mutex>

using Screen = AppState::Screen;
using DiskCore::ScanProgress;

namespace {

class ScanningScreenTest : public WindowTest {
protected:
    // Starts a stand-in scan and shows its screen.
    ScanningView& scanning(const Platform::ScanTarget& target) {
        // Reuses the window across calls, so a test can start several scans in it.
        if (!window)
            openWindow();
        // Counted before the start: the scan's thread may call at once.
        const std::size_t before = scans.callCount();
        state->startScan(target, false);
        EXPECT_TRUE(scans.waitForCalls(before + 1));
        auto* view = pageAs<ScanningView>();
        EXPECT_NE(view, nullptr);
        return *view;
    }
};

// Fills only the fields the screen shows: file, folder and byte counts and the current path.
ScanProgress progressOf(std::int64_t files, std::int64_t folders, std::uint64_t bytes,
                        std::string path) {
    ScanProgress progress;
    progress.files = files;
    progress.directories = folders;
    progress.bytes = bytes;
    progress.currentPath = std::move(path);
    return progress;
}

// A scan that sends its reports one by one as the test releases them, then
// runs until it is stopped.
class SteppedScan : public std::enable_shared_from_this<SteppedScan> {
public:
    explicit SteppedScan(std::vector<ScanProgress> reports) : reports_(std::move(reports)) {}

    // Sets the total number of reports allowed rather than adding to it, so release(2) after
    // release(1) lets out one more. A released count above the number of reports ends the run.
    void release(std::size_t count) {
        std::lock_guard lock(mutex_);
        released_ = count;
        wake_.notify_all();
    }

    ScanFunction function() {
        return
            [self = shared_from_this()](const std::string&, const DiskCore::ScanOptions&,
                                        const std::function<void(const ScanProgress&)>& progress,
                                        std::stop_token stop) { return self->run(progress, stop); };
    }

private:
    std::shared_ptr<DiskCore::FileTree>
    run(const std::function<void(const ScanProgress&)>& progress, std::stop_token stop) {
        for (std::size_t i = 0; i <= reports_.size(); ++i) {
            std::unique_lock lock(mutex_);
            // Returns when enough reports have been released or a stop is requested. The lock is
            // dropped before the callback, so the test's release never waits on the screen's
            // handling.
            wake_.wait(lock, stop, [&] { return released_ > i; });
            // A stop ends the scan as cancelled. The extra pass at i == size holds a scan that has
            // sent every report until it is stopped, so it never finishes by itself.
            if (stop.stop_requested() || i == reports_.size())
                throw DiskCore::ScanCancelled();
            lock.unlock();
            progress(reports_[i]);
        }
        throw DiskCore::ScanCancelled();
    }

    std::vector<ScanProgress> reports_;
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::size_t released_ = 0;
};

} // namespace

TEST_F(ScanningScreenTest, AFolderScanCountsWithASpinnerAndCancelReturnsToTheStart) {
    // The name mixes a placeholder-like "%2" and markup, and the title must show both literally.
    ScanningView& view = scanning(folder("/data/%2 <b>x"));
    EXPECT_EQ(view.title()->text(), "Scanning “%2 <b>x”");
    EXPECT_TRUE(view.progressBar()->isHidden());
    EXPECT_FALSE(view.spinner()->isHidden());
    EXPECT_TRUE(view.spinner()->isAnimating());
    // The first picture: zero counts and an empty path.
    EXPECT_EQ(view.filesValue()->text(), "0");
    EXPECT_EQ(view.foldersValue()->text(), "0");
    EXPECT_EQ(view.foundValue()->text(), formattedByteCount(0));
    EXPECT_EQ(view.pathLabel()->text(), "");
    EXPECT_EQ(view.cancelButton()->text(), "Cancel");

    view.cancelButton()->click();
    EXPECT_EQ(state->screen(), Screen::picker);
    // Cancelling returns to the picker quietly, with no alert.
    EXPECT_FALSE(state->alert().has_value());
}

TEST_F(ScanningScreenTest, EscapeCancelsLikeTheButton) {
    scanning(folder("/data/a"));
    press(Qt::Key_Escape);
    EXPECT_TRUE(waitFor([&] { return state->screen() == Screen::picker; }));
    // Beyond the screen change, the stop token handed to the first scan call was actually
    // requested.
    EXPECT_TRUE(scans.call(0).stop.stop_requested());
}

TEST_F(ScanningScreenTest, CountersAndPathFollowTheProgressOfAVolumeScan) {
    const std::string longPath = "/media/usb/" + std::string(300, 'd') + "/line\nfeed/%2";
    const auto scan = std::make_shared<SteppedScan>(std::vector<ScanProgress>{
        progressOf(1234, 56, 300, longPath), progressOf(1234567, 8901, 900, "/media/usb/x")});
    scans.close();
    state = makeState(scan->function());
    openWindow();
    state->startScan(volumeTarget("/media/usb", "Stick"), false); // 600 bytes used
    ScanningView* view = pageAs<ScanningView>();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->progressBar()->isHidden());
    EXPECT_TRUE(view->spinner()->isHidden());
    // A volume target with known used space shows a bar, which starts at 0.
    EXPECT_EQ(view->progressBar()->value(), 0);

    // The first report: half of the volume's used space found.
    scan->release(1);
    ASSERT_TRUE(waitFor([&] { return state->progress().files == 1234; }));
    // Counts are shown with digit grouping.
    EXPECT_EQ(view->filesValue()->text(), "1,234");
    EXPECT_EQ(view->foldersValue()->text(), "56");
    EXPECT_EQ(view->foundValue()->text(), formattedByteCount(300));
    // 300 of 600 used bytes found gives half of barSteps.
    EXPECT_EQ(view->progressBar()->value(), ScanningView::barSteps / 2);
    // A long path is shortened in the middle and shows its line feed as a symbol.
    view->window()->resize(900, 700);
    QApplication::processEvents();
    // text() keeps the full path, including the raw line feed, while shownText() holds the
    // shortened form that is drawn.
    EXPECT_EQ(view->pathLabel()->text(), QString::fromStdString(longPath));
    EXPECT_TRUE(view->pathLabel()->isElided());
    EXPECT_LE(view->pathLabel()->width(), 560);
    const QString shown = view->pathLabel()->shownText();
    EXPECT_TRUE(shown.startsWith("/media/usb/ddd"));
    EXPECT_TRUE(shown.endsWith(QString("line") + QChar(0x21B5) + "feed/%2"));

    // More found than the volume's used space: the bar stays full.
    scan->release(2);
    ASSERT_TRUE(waitFor([&] { return state->progress().files == 1234567; }));
    EXPECT_EQ(view->filesValue()->text(), "1,234,567");
    // 900 found against 600 used would exceed the range, so the value is capped at barSteps.
    EXPECT_EQ(view->progressBar()->value(), ScanningView::barSteps);
    // The scan never ends by itself, so cancelling stops its thread before the test ends.
    state->cancelScan();
}

TEST_F(ScanningScreenTest, AVolumeWithoutUsedSpaceGetsTheSpinner) {
    ScanningView& view =
        scanning(Platform::ScanTarget{QUrl::fromLocalFile("/media/odd"), "Odd", 0});
    EXPECT_TRUE(view.progressBar()->isHidden());
    EXPECT_FALSE(view.spinner()->isHidden());
    state->cancelScan();
}

TEST_F(ScanningScreenTest, Pictures) {
    const auto scan = std::make_shared<SteppedScan>(std::vector<ScanProgress>{
        progressOf(48213, 5120, 183'000'000'000ull,
                   "/home/tester/Projects/marrowin/build-asan/tests/CMakeFiles/"
                   "views_tests.dir/views/WindowTests.cpp.o.d")});
    // Released before the scan starts, so the first report goes out as soon as the scan runs.
    scan->release(1);
    scans.close();
    state = makeState(scan->function());
    openWindow();
    Platform::ScanTarget target{QUrl::fromLocalFile("/"), "System", 400'000'000'000ull};
    state->startScan(target, false);
    ASSERT_TRUE(waitFor([&] { return state->progress().files == 48213; }));
    saveScreens(*window, "scanning");

    // released_ stays at 1, so this second run of the same scan sends its first report at once.
    state->startScan(folder("/home/tester/Downloads"), false);
    ASSERT_TRUE(waitFor([&] { return state->progress().files == 48213; }));
    saveScreens(*window, "scanning-folder");
    state->cancelScan();
}
