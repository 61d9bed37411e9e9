/*
 * Tests of the deletion flow, driven through the fixtures' view model `vm` and the window
 * `screen`. Each screen test scans a freshly built tree under `scanPath` and collects nodes with
 * `vm->collect`. It then opens the confirmation sheet with `askToDelete` and either dismisses it
 * or confirms it, using `confirmAndWait` or a key press. Afterwards it checks the report, the
 * Trash, the disk, the collector and the focus. `DeletionReportText` is tested on its own with
 * hand-built reports. Collecting must follow `show(scanned(...))`, since `node` looks names up in
 * the shown tree.
 */
#include "kit/PlainText.h"
#include "kit/SymbolButton.h"
#include "model/Formatting.h"
#include "model/Triage.h"
#include "tests/views/CollectorFixture.h"
#include "tests/views/FocusMoves.h"
#include "views/AIReviewButton.h"
#include "views/CollectorBar.h"
#include "views/CollectorChip.h"
#include "views/DeleteConfirmation.h"
#include "views/DeletionReportText.h"
#include "views/NodeText.h"
#include "views/SafeRow.h"
#include "views/SafeToDeleteList.h"
#include "views/Sidebar.h"
#include "views/TopBar.h"

#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QTreeWidget>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>

#include <functional>
#include <unordered_set>

using DiskCore::NodeIndex;

namespace {

// Turns the file's immutable attribute on or off. It reads the inode flags, changes only
// `FS_IMMUTABLE_FL` and writes them back. It returns false if the open or either ioctl fails;
// `O_NOFOLLOW` makes the open fail on a symlink rather than touch its target.
bool setImmutable(const std::string& path, bool on) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    // Computed even when reading the flags failed, but the `ok &&` below then skips the write.
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
}

} // namespace

TEST_F(CollectorTest, TheReportSaysWhatMovedWhatWasMissingAndWhatFailed) {
    // Builds `n` failures with paths /s/f1 to /s/fn, all with the same message, so the expected
    // bullets can be spelled out.
    const auto failures = [](int n) {
        std::vector<DeletionReport::Failure> list;
        for (int i = 1; i <= n; ++i)
            list.push_back({QString("/s/f%1").arg(i), "Operation not permitted"});
        return list;
    };
    struct Case {
        const char* name;
        DeletionReport report;
        QString title;
        QStringList lines;
    };
    DeletionReport one;
    one.trashed = 1;
    one.freed = 4096;
    DeletionReport many;
    many.trashed = 1234;
    many.freed = 5'000'000;
    many.alreadyMissing = 1234;
    // Nine failures: the summary lists the first eight and ends with "…and 1 more".
    many.failures = failures(9);
    many.autoExcluded = 2;
    DeletionReport eight;
    // Exactly eight failures, the most that are listed without a count of more. Its empty `lines`
    // selects the count check at the bottom.
    eight.failures = failures(8);
    DeletionReport odd;
    odd.trashed = 2;
    // The expected text passes this path through `oneLine`, so the line feed must not split the
    // bullet across two summary lines.
    odd.failures = {{"/s/line\nfeed", "gone"}};
    const QString restore = "You can restore the files from the Trash.";
    const Case cases[] = {
        {"one moved",
         one,
         "Moved to Trash",
         {"Moved 1 item, freed about " + formattedByteCount(4096) + ".", restore}},
        {"nine failures",
         many,
         "Deletion Finished with Errors",
         {"Moved 1,234 items, freed about " + formattedByteCount(5'000'000) + ".",
          "Already missing from disk: 1234.", "Couldn’t move:", "• /s/f1: Operation not permitted",
          "• /s/f2: Operation not permitted", "• /s/f3: Operation not permitted",
          "• /s/f4: Operation not permitted", "• /s/f5: Operation not permitted",
          "• /s/f6: Operation not permitted", "• /s/f7: Operation not permitted",
          "• /s/f8: Operation not permitted", "…and 1 more",
          "2 items suggested by AI couldn’t be moved and won’t be suggested again (Settings → "
          "Never Suggest).",
          restore}},
        {"eight failures", eight, "Deletion Finished with Errors", {}},
        {"a path with a line feed",
         odd,
         "Deletion Finished with Errors",
         {"Moved 2 items, freed about " + formattedByteCount(0) + ".",
          "Couldn’t move:", "• " + oneLine("/s/line\nfeed") + ": gone", restore}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DeletionReportText::title(c.report), c.title);
        const QStringList lines = DeletionReportText::summary(c.report).split('\n');
        if (c.lines.isEmpty()) {
            // Only the shape is checked here: eleven lines in all, with the eight bullets among
            // them and no overflow line.
            EXPECT_EQ(lines.size(), 2 + 8 + 1) << "all eight listed, no count of more";
            EXPECT_FALSE(lines.join('\n').contains("more"));
        } else {
            EXPECT_EQ(lines, c.lines);
        }
    }
}

TEST_F(DeletionScreenTest, CancelMovesNothingAndConfirmingMovesEverythingToTheTrash) {
    using namespace ScanFixture;
    makeDir(scanPath);
    makeDir(scanPath + "/junk");
    writeFile(scanPath + "/junk/a.log", 30 * KB);
    // A name with angle brackets and one with a percent sign; the list check below expects both
    // shown verbatim.
    writeFile(scanPath + "/<b>x", 10 * KB);
    writeFile(scanPath + "/%2", 10 * KB);
    writeFile(scanPath + "/gone.bin", 10 * KB);
    writeFile(scanPath + "/keep.txt", 5 * KB);
    show(scanned(scanPath));
    for (const char* item : {"junk", "<b>x", "%2", "gone.bin"})
        vm->collect(node(item));

    DeleteConfirmation* sheet = askToDelete();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->title()->text(), "Move 4 items to the Trash?");
    EXPECT_EQ(sheet->explanation()->text(),
              "About " + formattedByteCount(vm->collector().totalSize(vm->tree())) +
                  " will be freed. Nothing is deleted permanently: you can restore everything "
                  "from the Trash until it is emptied.");
    // The listed rows keep the order in which the items were collected, each showing its full path
    // and its size from the tree.
    ASSERT_EQ(sheet->items()->topLevelItemCount(), 4);
    const char* listed[] = {"junk", "<b>x", "%2", "gone.bin"};
    for (int i = 0; i < 4; ++i) {
        const QTreeWidgetItem* item = sheet->items()->topLevelItem(i);
        EXPECT_EQ(item->text(0), QString::fromStdString(scanPath) + "/" + listed[i]);
        EXPECT_EQ(item->text(1), formattedByteCount(vm->tree().size(node(listed[i]))));
    }

    // Cancel, and Escape, close the sheet and touch nothing.
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return screen->confirmation() == nullptr; }));
    EXPECT_FALSE(vm->showDeleteConfirmation());
    sheet = askToDelete();
    ASSERT_NE(sheet, nullptr);
    QTest::keyClick(sheet, Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return screen->confirmation() == nullptr; }));
    EXPECT_EQ(vm->collector().items().size(), 4u);
    EXPECT_TRUE(onDisk("junk/a.log") && onDisk("<b>x") && onDisk("%2") && onDisk("gone.bin"));

    // While the moves run: progress instead of "Delete…", leaving and
    // rescanning wait, nothing can be taken out or added.
    std::vector<QString> progress;
    // Runs on each progress change during the moves and checks that the controls are locked
    // meanwhile. The change that clears the progress at the end is skipped, so the checks only see
    // the running state.
    QObject::connect(vm.get(), &MainViewModel::deletionProgressChanged, screen.get(), [&] {
        if (!vm->deletionProgress())
            return;
        progress.push_back(bar->progressText()->text());
        EXPECT_TRUE(bar->progress()->isVisibleTo(screen.get()));
        EXPECT_FALSE(bar->deleteButton()->isVisibleTo(screen.get()));
        EXPECT_EQ(bar->progress()->maximum(), 4);
        EXPECT_FALSE(screen->topBar()->backButton()->isEnabled());
        EXPECT_FALSE(screen->topBar()->rescanButton()->isEnabled());
        EXPECT_TRUE(screen->topBar()->reviewButton()->isEnabled());
        for (CollectorChip* chip : chips())
            EXPECT_FALSE(chip->removeButton()->isEnabled());
        // The collect control for a row is disabled too, so nothing can be added while the moves
        // run.
        EXPECT_FALSE(CollectLook::of(*vm, node("junk")).enabled);
    });
    // The tree still lists it, so the report counts it as already missing. That makes `trashed` 3
    // rather than 4, while progress still counts to 4.
    QFile::remove(QString::fromStdString(scanPath + "/gone.bin")); // vanished after the scan
    const QString message = confirmAndWait(askToDelete());
    // Five entries for four items: one as the moves start and one after each item.
    EXPECT_EQ(progress, (std::vector<QString>{"Moving 0/4", "Moving 1/4", "Moving 2/4",
                                              "Moving 3/4", "Moving 4/4"}));
    EXPECT_EQ(screen->confirmation(), nullptr);
    ASSERT_NE(screen->report(), nullptr);
    EXPECT_EQ(screen->report()->text(), "Moved to Trash");
    EXPECT_EQ(vm->deletionReport()->trashed, 3);
    EXPECT_EQ(message, DeletionReportText::summary(*vm->deletionReport()));
    EXPECT_TRUE(message.contains("Already missing from disk: 1."));
    for (const char* moved : {"junk", "<b>x", "%2"}) {
        EXPECT_TRUE(inTrash(moved)) << moved;
        EXPECT_FALSE(onDisk(moved)) << moved;
    }
    EXPECT_TRUE(onDisk("keep.txt"));
    EXPECT_TRUE(vm->collector().isEmpty());
    // The moved nodes leave the tree, so only the untouched file remains among the children.
    EXPECT_EQ(vm->children(), std::vector<NodeIndex>{node("keep.txt")});
    EXPECT_TRUE(screen->topBar()->backButton()->isEnabled());

    // Closing the report clears it.
    screen->report()->done(QMessageBox::Ok);
    EXPECT_FALSE(vm->deletionReport().has_value());
}

// The sheet has a 20-point margin above the title and below the buttons, with 12 points between
// the parts in between.
TEST_F(CollectorTest, TheConfirmationsPartsAreTwelvePointsApart) {
    show(home());
    for (const char* item : {"movie.mov", "Projects/marrowin/build"})
        vm->collect(node(item));
    DeleteConfirmation* sheet = askToDelete();
    ASSERT_NE(sheet, nullptr);
    const QWidget* explanation = sheet->explanation();
    // Laid out once the sheet shows.
    ASSERT_TRUE(waitFor([&] { return sheet->isVisible() && explanation->width() > 0; }));
    // Lets pending layout finish before geometries are read.
    settle();
    const QRect title = sheet->title()->geometry();
    const QRect text = explanation->geometry();
    const QRect list = sheet->items()->geometry();
    const QRect buttons = sheet->cancelButton()->geometry();
    // The explanation is exactly as tall as its lines, two of them here.
    EXPECT_EQ(text.height(), explanation->heightForWidth(text.width()));
    // Two lines at the font's line spacing, rounded up to whole pixels.
    EXPECT_EQ(text.height(), int(std::ceil(2 * QFontMetricsF(explanation->font()).lineSpacing())));
    EXPECT_EQ(title.top(), 20);
    // `QRect::bottom()` is `top() + height() - 1`, hence the extra 1. For example, a title with
    // bottom 39 and text with top 52 gives 52 - 39 - 1 = 12.
    EXPECT_EQ(text.top() - title.bottom() - 1, 12);
    EXPECT_EQ(list.top() - text.bottom() - 1, 12);
    EXPECT_EQ(buttons.top() - list.bottom() - 1, 12);
    EXPECT_EQ(sheet->height() - buttons.bottom() - 1, 20);
}

TEST_F(DeletionScreenTest, ReturnOnAFocusedCancelMovesNothingAndElsewhereItConfirms) {
    using namespace ScanFixture;
    makeDir(scanPath);
    writeFile(scanPath + "/junk.bin", 10 * KB);
    writeFile(scanPath + "/keep.txt", 5 * KB);
    show(scanned(scanPath));
    vm->collect(node("junk.bin"));
    bool moving = false;
    // Used as the connection's context, so the lambda, which captures locals by reference, is
    // disconnected when the test returns.
    const QObject watching; // goes with this test, before the scan result
    QObject::connect(vm.get(), &MainViewModel::deletionProgressChanged, &watching,
                     [&] { moving |= vm->deletionProgress().has_value(); });
    // Keys go where the keyboard is, as the user types them.
    const auto type = [](int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        QTest::keyClick(focused, Qt::Key(key), modifiers);
    };
    const auto opened = [&] {
        DeleteConfirmation* sheet = askToDelete();
        EXPECT_NE(sheet, nullptr);
        if (sheet) {
            sheet->activateWindow();
            EXPECT_TRUE(waitFor([&] { return QApplication::focusWidget() == sheet->moveButton(); }))
                << "the default button has the keyboard at first";
        }
        return sheet;
    };

    DeleteConfirmation* sheet = opened();
    ASSERT_NE(sheet, nullptr);
    // The sheet opens with the move button focused; tab until Cancel has the keyboard, giving up
    // after five presses.
    for (int tabs = 0; tabs < 5 && QApplication::focusWidget() != sheet->cancelButton(); ++tabs)
        type(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), sheet->cancelButton());
    EXPECT_TRUE(sheet->cancelButton()->isDefault()) << "drawn as the button Return presses";
    type(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return screen->confirmation() == nullptr; }));
    settle();
    // Return on a focused Cancel must not start any move, not even one that is reported
    // afterwards.
    EXPECT_FALSE(moving);
    EXPECT_EQ(vm->collector().items(), std::vector<NodeIndex>{node("junk.bin")});
    EXPECT_TRUE(onDisk("junk.bin"));

    sheet = opened();
    ASSERT_NE(sheet, nullptr);
    type(Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return screen->confirmation() == nullptr; }));
    EXPECT_FALSE(moving);

    // Return where no button has the keyboard confirms.
    sheet = opened();
    ASSERT_NE(sheet, nullptr);
    // Focus on the list, which is no button, so the default goes back to the move button.
    sheet->items()->setFocus(Qt::MouseFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), sheet->items());
    EXPECT_TRUE(sheet->moveButton()->isDefault());
    type(Qt::Key_Return);
    // Confirming ends in the report, so its appearance means the moves are done.
    ASSERT_TRUE(waitFor([&] { return screen->report() != nullptr; }));
    EXPECT_TRUE(moving);
    EXPECT_TRUE(inTrash("junk.bin"));
    EXPECT_TRUE(onDisk("keep.txt"));
}

TEST_F(DeletionScreenTest, AnItemThatCannotMoveIsReportedAndStaysListed) {
    using namespace ScanFixture;
    struct Case {
        const char* name;
        std::string stuck; // relative path of the item that cannot move
        std::function<bool()> lock;
        std::function<void()> unlock;
        const char* needs; // why the case cannot run, or null
    };
    // An effective user id of 0 decides which of the two cases can run.
    const bool root = ::geteuid() == 0;
    const Case cases[] = {
        {"an immutable file", "stuck.bin",
         [&] { return setImmutable(scanPath + "/stuck.bin", true); },
         [&] { setImmutable(scanPath + "/stuck.bin", false); },
         root ? nullptr : "setting the immutable flag needs root"},
        {"a file in a folder without write permission", "locked/stuck.bin",
         [&] { return ::chmod((scanPath + "/locked").c_str(), 0555) == 0; },
         [&] { ::chmod((scanPath + "/locked").c_str(), 0755); },
         root ? "root ignores folder permissions (the immutable file stands for it here)"
              : nullptr},
    };
    bool ran = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needs)
            continue;
        ran = true;
        makeDir(scanPath);
        makeDir(scanPath + "/locked");
        writeFile(scanPath + "/" + c.stuck, 10 * KB);
        writeFile(scanPath + "/fine.bin", 10 * KB);
        show(scanned(scanPath));
        vm->collect(node(c.stuck));
        vm->collect(node("fine.bin"));
        // Locked only after the scan and the collecting, so the scan could still read the item. If
        // the lock fails it is undone, and the whole test is skipped.
        if (!c.lock()) {
            c.unlock();
            GTEST_SKIP() << "the file system refused the lock for " << c.name;
        }
        const QString message = confirmAndWait(askToDelete());
        // Unlocked at once, so the asserts below and the cleanup can read and remove the item.
        c.unlock();
        ASSERT_NE(screen->report(), nullptr);
        EXPECT_EQ(screen->report()->text(), "Deletion Finished with Errors");
        const DeletionReport& report = *vm->deletionReport();
        EXPECT_EQ(report.trashed, 1);
        ASSERT_EQ(report.failures.size(), 1u);
        // The bullet shows the stuck item's full path followed by the failure's own message, which
        // must not be empty.
        EXPECT_TRUE(DeletionReportText::summary(report).contains(
            "• " + QString::fromStdString(scanPath + "/" + c.stuck) + ": " +
            report.failures[0].message));
        EXPECT_FALSE(report.failures[0].message.isEmpty());
        EXPECT_TRUE(inTrash("fine.bin"));
        EXPECT_TRUE(onDisk(c.stuck));
        // It stays collected and listed.
        EXPECT_EQ(vm->collector().items(), std::vector<NodeIndex>{node(c.stuck)});
        EXPECT_EQ(chips().size(), 1u);
        EXPECT_TRUE(vm->tree().isAlive(node(c.stuck)));
        // Drops the window and the tree so the next case starts from an empty `scanPath`.
        screen.reset();
        QDir(QString::fromStdString(scanPath)).removeRecursively();
    }
    if (!ran)
        GTEST_SKIP() << "no case can run as this user";
}

// Every marked folder moved to the Trash at once: the controls disabled while
// the moves run and the rows and chips that leave together never pass the
// keyboard focus from one to the next. It moves once as the moves start,
// wherever it was, and once more if what it went to leaves with them.
TEST_F(DeletionScreenTest, EveryMarkedFolderMovedToTheTrashMovesTheFocusOnce) {
    using namespace ScanFixture;
    // Forty folders, each holding one 10 KB file.
    constexpr int folders = 40;
    makeDir(scanPath);
    for (int i = 0; i < folders; ++i) {
        makeDir(scanPath + "/cache" + std::to_string(i));
        writeFile(scanPath + "/cache" + std::to_string(i) + "/blob", 10 * KB);
    }
    const struct {
        const char* name;
        std::function<QWidget*()> focused;
    } cases[] = {
        {"the first row's box",
         [&] { return screen->sidebar()->safeList()->rows().front()->collectButton(); }},
        {"a chip's remove button", [&] { return chips()[3]->removeButton(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        show(scanned(scanPath));
        std::vector<TriageItem> items;
        std::unordered_set<NodeIndex> allowed;
        // Every top-level folder becomes a suggestion and is allowed, so the safe-to-delete list
        // gets one row per folder.
        for (const NodeIndex folder : vm->tree().children(DiskCore::FileTree::root)) {
            items.push_back({folder, "cache", "Rebuilt when needed", "high"});
            allowed.insert(folder);
        }
        vm->applyTriageAnswer(items, allowed);
        vm->setSidebarTab(SidebarTab::safeToDelete);
        screen->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
        ASSERT_EQ(screen->sidebar()->safeList()->rows().size(), std::size_t(folders));
        // Collects all forty at once; a chip per folder confirms it.
        screen->sidebar()->safeList()->addAllButton()->click();
        ASSERT_EQ(chips().size(), std::size_t(folders));
        // As the user left it.
        c.focused()->setFocus(Qt::TabFocusReason);
        settle();
        // Created after settling, so only focus changes caused by the deletion are counted.
        FocusMoves listener(screen.get());

        // Called directly on the view model, so no confirmation sheet takes the focus.
        vm->confirmDeletion();
        EXPECT_TRUE(listener.movedInSight(1)) << "as the moves start";
        ASSERT_TRUE(waitFor([&] { return vm->deletionReport().has_value(); }));
        settle();
        EXPECT_EQ(vm->deletionReport()->trashed, folders);
        EXPECT_TRUE(screen->sidebar()->safeList()->rows().empty());
        EXPECT_TRUE(chips().empty());
        // Once more at most: from a control that left.
        EXPECT_TRUE(listener.movedInSight(1, 2));
        QWidget* focused = screen->focusWidget();
        ASSERT_NE(focused, nullptr);
        // Wherever the focus ends up, it must be a control the user can still see and use.
        EXPECT_TRUE(focused->isVisible() && focused->isEnabled());
        screen.reset();
        // The same folders again for the next case.
        for (int i = 0; i < folders; ++i) {
            makeDir(scanPath + "/cache" + std::to_string(i));
            writeFile(scanPath + "/cache" + std::to_string(i) + "/blob", 10 * KB);
        }
    }
}
