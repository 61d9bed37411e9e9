/*
 * Widget tests of the start screen: each test sets the fixture's fake inputs (volumeList,
 * aiUnavailable, fullDiskAccess), has AppState read them, and checks what VolumePickerView and its
 * rows show. The page is reached through start(), which opens the window on first use, so a test
 * can change the inputs before anything is built. A button click records a call in scans, and the
 * test ends it with scans.finish and a treeEnding tree; whether the state then lands on reviewing
 * or main shows which kind of scan ran. UsageBar and LastScanLabel helpers are checked directly
 * against tables of cases, and two tests save screenshots.
 */
#include "kit/ElidedLabel.h"
#include "kit/PlainText.h"
#include "kit/UiColors.h"
#include "model/Formatting.h"
#include "tests/views/WindowFixture.h"
#include "views/FullDiskAccessBanner.h"
#include "views/LastScanLabel.h"
#include "views/ScanButtons.h"
#include "views/UsageBar.h"
#include "views/VolumePickerView.h"
#include "views/VolumeRows.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

using Screen = AppState::Screen;
using Platform::VolumeInfo;

namespace {

class StartScreenTest : public WindowTest {
protected:
    // EXPECT_NE rather than ASSERT_NE, because gtest's ASSERT_ macros only work in functions
    // returning void.
    VolumePickerView& start() {
        if (!window)
            openWindow();
        auto* view = pageAs<VolumePickerView>();
        EXPECT_NE(view, nullptr);
        return *view;
    }
    // at() throws on an index past the end, so asking for a missing row fails loudly instead of
    // reading out of range.
    VolumeRow* volumeRow(int i) { return start().volumeRows().at(std::size_t(i)); }

    // The whole text, not the possibly elided shownText() used later for the long path.
    static QString shown(const ElidedLabel* label) { return label->text(); }
};

// Texts of the four buttons in a fixed order, skipping null ones, so the list tells which buttons
// a row has: ["Scan", "Scan + AI"] before a scan, ["Rescan", "Open"] once one is remembered.
QStringList buttonTexts(const ScanButtons* buttons) {
    QStringList texts;
    for (QPushButton* button : {buttons->rescanButton(), buttons->openButton(),
                                buttons->scanButton(), buttons->scanAIButton()}) {
        if (button)
            texts << button->text();
    }
    return texts;
}

} // namespace

TEST_F(StartScreenTest, ListsTheVolumesAndSaysSoWhenThereAreNone) {
    // Names with markup and unusual characters must come back verbatim, which checks that the
    // labels do not interpret them; only the second volume, whose last field is false, gets the
    // "external" tag.
    volumeList = {VolumeInfo{QUrl::fromLocalFile("/"), "<b>x</b>", 1000, 400, 400, true},
                  VolumeInfo{QUrl::fromLocalFile("/media/b"),
                             "%2 \xe2\x80\x8f"
                             "disk",
                             1000, 999, 999, false}};
    // Changing volumeList updates nothing by itself; refreshVolumes makes the state read it again.
    state->refreshVolumes();
    ASSERT_EQ(start().volumeRows().size(), 2u);
    EXPECT_EQ(start().noVolumesLabel(), nullptr);
    EXPECT_EQ(shown(volumeRow(0)->nameLabel()), "<b>x</b>");
    EXPECT_EQ(volumeRow(0)->externalTag(), nullptr);
    EXPECT_EQ(shown(volumeRow(1)->nameLabel()), "%2 \xe2\x80\x8f"
                                                "disk");
    ASSERT_NE(volumeRow(1)->externalTag(), nullptr);
    EXPECT_EQ(volumeRow(1)->externalTag()->text(), "external");

    volumeList = {};
    // An unmount notice rebuilds the list; with no volumes left, the rows give way to the
    // empty-list label.
    state->volumesDidChange(QUrl::fromLocalFile("/media/b"));
    EXPECT_TRUE(start().volumeRows().empty());
    ASSERT_NE(start().noVolumesLabel(), nullptr);
    EXPECT_EQ(start().noVolumesLabel()->text(), "No mounted disks found");

    volumeList = {VolumeInfo{QUrl::fromLocalFile("/media/c"), "New", 10, 5, 5, false}};
    // A change with no URL also rebuilds, and the empty-list label goes away once a volume is
    // back.
    state->volumesDidChange(std::nullopt);
    EXPECT_EQ(start().volumeRows().size(), 1u);
    EXPECT_EQ(start().noVolumesLabel(), nullptr);
}

TEST_F(StartScreenTest, AVolumeRowShowsItsUsage) {
    constexpr quint64 GB = 1000 * 1000 * 1000;
    // System: used = 500 − 50 = 450 GB and fraction 0.9, and purgeable is the third field less
    // available, 80 − 50 = 30 GB. Odd reports 300 available of a 100-byte total.
    volumeList = {VolumeInfo{QUrl::fromLocalFile("/"), "System", 500 * GB, 50 * GB, 80 * GB, true},
                  VolumeInfo{QUrl::fromLocalFile("/media/odd"), "Odd", 100, 300, 300, false}};
    state->refreshVolumes();
    const VolumeRow* system = volumeRow(0);
    EXPECT_EQ(system->usedLabel()->text(), "450.0 GB of 500.0 GB used");
    EXPECT_EQ(system->availableLabel()->text(), "50.0 GB available");
    ASSERT_NE(system->purgeableLabel(), nullptr);
    EXPECT_EQ(system->purgeableLabel()->text(), "30.0 GB purgeable");
    EXPECT_FALSE(system->purgeableLabel()->toolTip().isEmpty());
    EXPECT_DOUBLE_EQ(system->usageBar()->fraction(), 0.9);

    // More available than its total: nothing used, and a scan without a goal.
    const VolumeRow* odd = volumeRow(1);
    EXPECT_EQ(odd->purgeableLabel(), nullptr);
    // Used is clamped to 0 rather than going negative, and with the two fields equal there is no
    // purgeable label.
    EXPECT_EQ(odd->usedLabel()->text(), "0 bytes of 100 bytes used");
    EXPECT_DOUBLE_EQ(odd->usageBar()->fraction(), 0);
    odd->buttons()->scanButton()->click();
    ASSERT_TRUE(scans.waitForCalls(1));
    // The scan receives the same clamped 0 as its used-byte goal.
    EXPECT_EQ(scans.call(0).options.volumeUsedBytes, std::optional<std::uint64_t>(0));
}

// filledShare clamps into [0, 1], with negatives and NaN giving 0; orange starts strictly above
// 0.9, so 0.9 itself stays accent, and 1.3 is drawn full and orange.
TEST_F(StartScreenTest, TheUsageBarTurnsOrangeAboveNinetyPercent) {
    const QPalette palette = lightPalette();
    const struct {
        double fraction;
        double share;
        UiColor color;
    } cases[] = {
        {0.0, 0.0, UiColor::accent},          {0.5, 0.5, UiColor::accent},
        {0.9, 0.9, UiColor::accent},          {0.9001, 0.9001, UiColor::orange},
        {1.3, 1.0, UiColor::orange},          {-0.5, 0.0, UiColor::accent},
        {std::nan(""), 0.0, UiColor::accent},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(UsageBar::filledShare(c.fraction), c.share) << c.fraction;
        EXPECT_EQ(UsageBar::fillColor(c.fraction, palette), uiColor(c.color, palette))
            << c.fraction;
    }
}

TEST_F(StartScreenTest, TheRootVolumeHoldsTheDefaultButton) {
    // The fixture's default volumes: row 0 is the root "/" and row 1 is an external one.
    start();
    // Without a remembered scan: "Scan + AI" is the default, and Return presses it.
    ScanButtons* root = volumeRow(0)->buttons();
    EXPECT_EQ(buttonTexts(root), QStringList({"Scan", "Scan + AI"}));
    EXPECT_EQ(root->defaultButton(), root->scanAIButton());
    EXPECT_EQ(volumeRow(1)->buttons()->defaultButton(), nullptr);
    EXPECT_EQ(root->scanAIButton()->toolTip(),
              plainToolTip("Scan, then let Claude mark folders that are safe to delete"));
    // Return goes to the window, and the row's default button answers it.
    press(Qt::Key_Return);
    ASSERT_TRUE(waitForScanCalls(1));
    EXPECT_EQ(scans.call(0).path, "/");
    // Finishing the recorded call with a tree ends the scan; the state then moves on.
    scans.finish(0, treeEnding("/"));
    ASSERT_TRUE(waitForScansToEnd());
    EXPECT_EQ(state->screen(), Screen::reviewing); // the review was asked for

    // With a remembered scan: "Rescan" and "Open", and Return reopens it.
    const auto remembered = state->main();
    state->backToDisks();
    root = volumeRow(0)->buttons();
    EXPECT_EQ(buttonTexts(root), QStringList({"Rescan", "Open"}));
    EXPECT_EQ(root->defaultButton(), root->openButton());
    ASSERT_NE(volumeRow(0)->lastScan(), nullptr);
    EXPECT_EQ(volumeRow(0)->lastScan()->text(),
              "Scanned just now · " + formattedByteCount(remembered->tree().totalSize()) +
                  " found");
    EXPECT_EQ(volumeRow(1)->lastScan(), nullptr);
    // Two hours on, "Refresh" tells the age anew, whatever else stays.
    LastScanLabel::setClock([] { return QDateTime::currentDateTime().addSecs(2 * 3600); });
    start().refreshButton()->click();
    LastScanLabel::setClock({});
    EXPECT_TRUE(volumeRow(0)->lastScan()->text().startsWith("Scanned 2 hours ago · "))
        << volumeRow(0)->lastScan()->text().toStdString();
    // The keypad's Enter works as Return does and presses "Open".
    press(Qt::Key_Enter);
    ASSERT_TRUE(waitFor([&] { return state->screen() == Screen::main; }));
    EXPECT_EQ(state->main(), remembered);

    // "Rescan" scans the volume again without the review.
    state->backToDisks();
    volumeRow(0)->buttons()->rescanButton()->click();
    // waitForCalls counts every call so far, so the rescan is call 1.
    ASSERT_TRUE(scans.waitForCalls(2));
    EXPECT_EQ(scans.call(1).path, "/");
    scans.finish(1, treeEnding("/"));
    ASSERT_TRUE(waitForScansToEnd());
    EXPECT_EQ(state->screen(), Screen::main);
}

TEST_F(StartScreenTest, WithoutTheAIFeaturesScanIsTheDefaultAndTheNoteSaysWhy) {
    // Set before start() builds the window, so the buttons are made without the AI features.
    aiUnavailable = true;
    start();
    ScanButtons* root = volumeRow(0)->buttons();
    ASSERT_NE(root->scanAIButton(), nullptr);
    EXPECT_FALSE(root->scanAIButton()->isEnabled());
    EXPECT_EQ(root->scanAIButton()->toolTip(), plainToolTip(AppState::aiUnavailableHelp()));
    EXPECT_EQ(root->defaultButton(), root->scanButton());
    // Plain text here, unlike the rich text of the note when AI is available.
    EXPECT_EQ(start().aiNote()->textFormat(), Qt::PlainText);
    EXPECT_EQ(start().aiNote()->text(),
              "AI needs Claude Code, which requires macOS 13 or later. Scanning and deleting "
              "work as usual.");
    press(Qt::Key_Return);
    ASSERT_TRUE(waitForScanCalls(1));
    scans.finish(0, treeEnding("/"));
    ASSERT_TRUE(waitForScansToEnd());
    // The plain scan ends on main; only "Scan + AI" leads to reviewing.
    EXPECT_EQ(state->screen(), Screen::main);
}

TEST_F(StartScreenTest, TheAINoteBoldsItsMarkedWords) {
    EXPECT_EQ(start().aiNote()->textFormat(), Qt::RichText);
    EXPECT_TRUE(start().aiNote()->text().startsWith("<b>Scan + AI</b> also marks folders"));
}

TEST_F(StartScreenTest, ScanAndScanWithAIStartTheirScans) {
    start();
    volumeRow(1)->buttons()->scanAIButton()->click();
    ASSERT_TRUE(scans.waitForCalls(1));
    // Row 1 of the default fixture is /media/usb, named "Stick", and its 600 used bytes become the
    // scan's goal.
    EXPECT_EQ(scans.call(0).path, "/media/usb");
    EXPECT_EQ(scans.call(0).options.rootDisplayName, "Stick");
    EXPECT_EQ(scans.call(0).options.volumeUsedBytes, std::optional<std::uint64_t>(600));
    scans.finish(0, treeEnding("/media/usb"));
    ASSERT_TRUE(waitForScansToEnd());
    EXPECT_EQ(state->screen(), Screen::reviewing);

    state->backToDisks();
    volumeRow(1)->buttons()->rescanButton()->click();
    ASSERT_TRUE(scans.waitForCalls(2));
    scans.finish(1, treeEnding("/media/usb"));
    ASSERT_TRUE(waitForScansToEnd());
    EXPECT_EQ(state->screen(), Screen::main);
}

TEST_F(StartScreenTest, RecentFoldersListTheLastThreeFolderScansNewestFirst) {
    // Scans here run on the real folders that FolderFixture creates, not through the recorded
    // calls.
    useRealScanner();
    FolderFixture folders;
    start();
    // No folder scans yet, so there is no "Recent Folders" section at all.
    EXPECT_EQ(start().recentHeading(), nullptr);

    std::vector<QByteArray> paths;
    for (const QByteArray& name : awkwardFolderNames())
        paths.push_back(folders.make(name));
    // Four scans, newest last: only three are listed, newest first, so rows[i] holds paths[3 − i]
    // and paths[0] drops out.
    for (std::size_t i = 0; i < 4; ++i) {
        ASSERT_NE(scanFolder(paths[i]), nullptr);
        state->backToDisks();
    }
    ASSERT_NE(start().recentHeading(), nullptr);
    EXPECT_EQ(start().recentHeading()->text(), "Recent Folders");
    const auto& rows = start().recentRows();
    ASSERT_EQ(rows.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& target = rows[i]->model()->target();
        EXPECT_EQ(target.path(), paths[3 - i]);
        EXPECT_EQ(rows[i]->nameLabel()->text(), target.name);
        EXPECT_EQ(rows[i]->pathLabel()->text(), QFile::decodeName(paths[3 - i]));
        EXPECT_EQ(buttonTexts(rows[i]->buttons()), QStringList({"Rescan", "Open"}));
        // Recent rows never hold the default button, so Return stays with the volumes.
        EXPECT_EQ(rows[i]->buttons()->defaultButton(), nullptr);
    }
    // The 255-byte name makes a path too long for its row: it is shortened in the middle.
    start().resize(900, 620);
    // Lets the resize lay out the row and elide the label before it is read.
    QApplication::processEvents();
    const ElidedLabel* longPath = rows[1]->pathLabel();
    ASSERT_TRUE(longPath->isElided());
    const QString shown = longPath->shownText();
    const QString full = oneLine(longPath->text());
    // The ellipsis marks the cut: the text before it must start the full path and the text after
    // it must end it.
    const qsizetype cut = shown.indexOf(QChar(0x2026));
    ASSERT_GT(cut, 0);
    EXPECT_TRUE(full.startsWith(shown.left(cut)));
    EXPECT_TRUE(full.endsWith(shown.mid(cut + 1)));
    // The tooltip keeps the whole path that the label cuts.
    EXPECT_EQ(longPath->toolTip(), plainToolTip(full));

    // "Open" shows the result as it was; "Rescan" scans the folder again.
    const auto newest = rows[0]->model();
    rows[0]->buttons()->openButton()->click();
    EXPECT_EQ(state->main(), newest);
    EXPECT_EQ(state->screen(), Screen::main);
    state->backToDisks();
    // After the "Open" above, index 2 is still the oldest listed folder, paths[1].
    start().recentRows()[2]->buttons()->rescanButton()->click();
    ASSERT_TRUE(waitFor([&] { return state->screen() == Screen::main; }));
    EXPECT_EQ(state->main()->target().path(), paths[1]);
    // A rescan from the recent list runs without the AI review.
    EXPECT_TRUE(state->main()->triage().isIdle());
}

TEST_F(StartScreenTest, TheBannerShowsWhileAccessIsMissingAndChecksAgainOnRequest) {
    // Access starts granted, so the banner is hidden.
    EXPECT_TRUE(start().banner()->isHidden());
    fullDiskAccess = false;
    // Clearing the flag alone changes nothing on screen; "Check Again" probes the access anew.
    start().banner()->checkAgainButton()->click();
    EXPECT_FALSE(start().banner()->isHidden());
    EXPECT_TRUE(start().banner()->explanation()->text().contains(
        "turn on Marrowin, and come back to the app."));

    // "Refresh" reads the volumes again, never the access.
    const int probes = accessProbes;
    // Counters from the fixture: the refresh must read the volumes exactly once and probe the
    // access zero times.
    const int reads = volumeReads;
    start().refreshButton()->click();
    EXPECT_EQ(accessProbes, probes);
    EXPECT_EQ(volumeReads, reads + 1);

    fullDiskAccess = true;
    start().banner()->checkAgainButton()->click();
    EXPECT_TRUE(start().banner()->isHidden());
}

// A mount or an unmount rebuilds the list: the focus stays on the same
// button of the same volume's row, or moves to that button of the row after
// it (else before it) when the volume went away, and the list stays where it was.
TEST_F(StartScreenTest, AMountKeepsTheFocusOnItsVolumeAndTheListWhereItWas) {
    const auto disk = [](int i) { return QStringLiteral("/media/disk%1").arg(i); };
    // Twelve volumes, so that the list is taller than its area and can scroll.
    volumeList = {};
    for (int i = 0; i < 12; ++i)
        volumeList << volume(disk(i), QStringLiteral("Disk %1").arg(i));
    state->refreshVolumes();
    openWindow();
    QScrollBar* bar = start().listArea()->verticalScrollBar();
    ASSERT_TRUE(waitFor([&] { return bar->maximum() > 0; })) << "the list must scroll";

    using Button = QPushButton* (ScanButtons::*)() const;
    const auto rowOf = [&](const QString& path) -> VolumeRow* {
        for (VolumeRow* row : start().volumeRows()) {
            if (row->volume().url == QUrl::fromLocalFile(path))
                return row;
        }
        return nullptr;
    };
    const auto buttonOf = [&](const QString& path, Button which) -> QPushButton* {
        VolumeRow* row = rowOf(path);
        return row ? (row->buttons()->*which)() : nullptr;
    };
    const Button scan = &ScanButtons::scanButton;
    const Button scanAI = &ScanButtons::scanAIButton;
    const struct {
        const char* change;
        QString focused;
        Button button;
        std::function<void()> apply;
        QString expected;
    } cases[] = {
        {"a mount after it", disk(6), scan,
         [&] {
             // Cases run in order on the same volumeList, so each one's mounts are still there for
             // the next.
             volumeList << volume("/media/new", "New");
             emit watcher.mounted();
         },
         disk(6)},
        {"a mount before it", disk(6), scanAI,
         [&] {
             volumeList.insert(0, volume("/media/first", "First"));
             emit watcher.mounted();
         },
         disk(6)},
        {"a mount while another window is active", disk(3), scanAI,
         [&] {
             // The mount lands while another window is active; the rebuilt list must give the
             // focus back once this window is active again.
             QWidget other;
             other.show();
             activate(&other);
             volumeList << volume("/media/more", "More");
             emit watcher.mounted();
             QApplication::processEvents();
             other.close();
             activate(window.get());
         },
         disk(3)},
        {"its own unmount", disk(6), scanAI,
         [&] {
             // The focused volume goes away, so the focus moves to the same button of the row
             // after it, disk 7.
             volumeList.removeIf([&](const VolumeInfo& v) { return v.url.path() == disk(6); });
             emit watcher.unmounted(QUrl::fromLocalFile(disk(6)));
         },
         disk(7)},
        {"the last row's unmount", "/media/more", scan,
         [&] {
             // "/media/more", appended by the third case, is the last row; with no row after it,
             // the focus goes to the row before it, "/media/new" from the first case.
             volumeList.removeLast();
             emit watcher.unmounted(QUrl::fromLocalFile("/media/more"));
         },
         "/media/new"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        QPushButton* before = buttonOf(c.focused, c.button);
        ASSERT_NE(before, nullptr);
        // Reached with the keyboard, as the style then shows the focus.
        before->setFocus(Qt::TabFocusReason);
        QTest::keyClick(before, Qt::Key_Backtab, Qt::ShiftModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // Scrolls to the middle and then brings the button into view, so the list has a nonzero
        // position to keep.
        bar->setValue(bar->maximum() / 2);
        start().listArea()->ensureWidgetVisible(before);
        QApplication::processEvents();
        ASSERT_TRUE(before->hasFocus());
        const int scrolled = bar->value();
        ASSERT_GT(scrolled, 0);

        // QPointer becomes null once the old row is deleted, which is how the wait knows the list
        // was rebuilt.
        const QPointer<VolumeRow> oldRow = rowOf(c.focused);
        c.apply();
        QPushButton* expected = buttonOf(c.expected, c.button);
        ASSERT_NE(expected, nullptr);
        // Once the old rows are gone and the new ones laid out.
        ASSERT_TRUE(waitFor([&] { return !oldRow && expected->isVisible(); }));
        QApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), expected);
        // Only the first case saves a screenshot.
        if (&c == cases)
            saveScreens(*window, "start-mounted-focus");
        // Where a row went away below, the list may have become too short for it.
        EXPECT_EQ(bar->value(), std::min(scrolled, bar->maximum()));
    }
}

TEST(LastScanLabel, TheAgeIsTheLargestWholeUnit) {
    // A fixed "now" keeps the phrases independent of the real time.
    const QDateTime now(QDate(2024, 5, 20), QTime(12, 0));
    const struct {
        qint64 secondsAgo;
        QString phrase;
    } cases[] = {
        {0, "just now"},
        {59, "just now"},
        {60, "1 minute ago"},
        {5 * 60 + 59, "5 minutes ago"},
        {3600, "1 hour ago"},
        {23 * 3600, "23 hours ago"},
        {86400, "1 day ago"},
        {6 * 86400, "6 days ago"},
        {7 * 86400, "1 week ago"},
        {20 * 86400, "2 weeks ago"},
        {31 * 86400, "1 month ago"},
        {200 * 86400, "6 months ago"},
        {366 * 86400, "1 year ago"},
        {3 * 366 * 86400, "3 years ago"},
        {-30, "just now"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LastScanLabel::agePhrase(now.addSecs(-c.secondsAgo), now), c.phrase)
            << c.secondsAgo;
}

TEST_F(StartScreenTest, Pictures) {
    // Screenshots only: two volumes and two remembered folders, then the same screen with no
    // access and no volumes.
    useRealScanner();
    FolderFixture folders;
    const QByteArray project = folders.make("Projects/marrowin", 3'000'000);
    // A 200-character name, so the screenshot shows a long path in a recent row.
    const QByteArray photos = folders.make(QByteArray(200, 'p'), 120'000);
    constexpr quint64 GB = 1000 * 1000 * 1000;
    volumeList = {
        VolumeInfo{QUrl::fromLocalFile("/"), "System", 512 * GB, 140 * GB, 140 * GB, true},
        VolumeInfo{QUrl::fromLocalFile("/media/backup"), "Backup <b>x</b>", 2000 * GB, 120 * GB,
                   120 * GB, false}};
    state->refreshVolumes();
    scanFolder(photos);
    scanFolder(project);
    state->backToDisks();
    openWindow();
    saveScreens(*window, "start");

    fullDiskAccess = false;
    // Asks the state to probe the access directly, without the banner's button.
    state->checkFullDiskAccess();
    volumeList = {};
    state->refreshVolumes();
    saveScreens(*window, "start-noaccess");
}
