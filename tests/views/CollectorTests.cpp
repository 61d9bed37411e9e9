#include "kit/Alert.h"
#include "kit/ElidedLabel.h"
#include "kit/PlainText.h"
#include "kit/SymbolButton.h"
#include "kit/SymbolLabel.h"
#include "model/Formatting.h"
#include "model/NodeDrag.h"
#include "tests/platform/TrashSandbox.h"
#include "tests/support/DrawnTexts.h"
#include "tests/views/MainScreenFixture.h"
#include "views/AIReviewButton.h"
#include "views/CollectorBar.h"
#include "views/CollectorChip.h"
#include "views/ContentsList.h"
#include "views/ContentsModel.h"
#include "views/DeleteConfirmation.h"
#include "views/DeletionReportText.h"
#include "views/NodeText.h"
#include "views/Sidebar.h"
#include "views/TopBar.h"

#include <QAbstractItemView>
#include <QDragEnterEvent>
#include <QHelpEvent>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolTip>
#include <QTreeWidget>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>

using DiskCore::NodeIndex;

namespace {

class CollectorTest : public ScreenTest {
protected:
    void show(const std::shared_ptr<MainViewModel>& model) {
        ScreenTest::show(model);
        bar = screen->collectorBar();
    }
    std::vector<CollectorChip*> chips() const {
        std::vector<CollectorChip*> found;
        for (CollectorChip* chip : bar->chipRow()->findChildren<CollectorChip*>())
            found.push_back(chip);
        return found;
    }
    // Sends a drag over the bar and drops it; answers whether the bar took it.
    bool dropOnBar(const QMimeData& data) {
        QWidget* target = bar->dropArea();
        const QPoint at = target->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        if (!enter.isAccepted())
            return false;
        EXPECT_TRUE(bar->isTargeted());
        EXPECT_EQ(bar->tray()->color(), UiColor::accent);
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        EXPECT_FALSE(bar->isTargeted());
        settle(); // the dropped nodes arrive on the next turn of the loop
        return drop.isAccepted();
    }
    DeleteConfirmation* askToDelete() {
        QTest::mouseClick(bar->deleteButton(), Qt::LeftButton);
        settle();
        return screen->confirmation();
    }

    CollectorBar* bar = nullptr;
};

// Moves go to the Trash of a private home; the scanned folder lies beside it.
class DeletionScreenTest : public CollectorTest {
protected:
    TrashSandbox sandbox;
    std::string scanPath = disk / "scan";

    bool inTrash(const std::string& name) const {
        const QByteArray trash = sandbox.homeTrash();
        return pathExists(trash + "/files/" + QByteArray::fromStdString(name)) &&
               pathExists(trash + "/info/" + QByteArray::fromStdString(name) + ".trashinfo");
    }
    bool onDisk(const std::string& relative) const {
        return pathExists(QByteArray::fromStdString(scanPath + "/" + relative));
    }
    // Runs the confirmed moves to their end; answers the report's message.
    QString confirmAndWait(DeleteConfirmation* sheet) {
        EXPECT_NE(sheet, nullptr);
        if (!sheet)
            return {};
        QTest::mouseClick(sheet->moveButton(), Qt::LeftButton);
        EXPECT_TRUE(waitFor([&] { return screen->report() != nullptr; }));
        return screen->report() ? alertMessage(screen->report()) : QString();
    }
};

bool setImmutable(const std::string& path, bool on) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
}

} // namespace

TEST_F(CollectorTest, TheBarShowsTheHintOrTheCollectedItemsAsPlainChips) {
    RevealRecorder reveals;
    show(home());
    EXPECT_EQ(bar->tray()->symbol(), Symbol::tray);
    EXPECT_TRUE(bar->hint()->isVisible());
    EXPECT_EQ(bar->hint()->text(), "Drag segments or rows you want to delete here");
    EXPECT_FALSE(bar->deleteButton()->isEnabled());
    EXPECT_EQ(bar->total()->text(), formattedByteCount(0));

    std::vector<NodeIndex> items;
    for (const std::string& name : ScreenTest::awkwardNames()) {
        items.push_back(node(name));
        vm->collect(items.back());
    }
    EXPECT_EQ(bar->tray()->symbol(), Symbol::trayFull);
    EXPECT_FALSE(bar->hint()->isVisible());
    EXPECT_TRUE(bar->deleteButton()->isEnabled());
    EXPECT_EQ(bar->total()->text(), formattedByteCount(vm->collector().totalSize(vm->tree())));
    const std::vector<CollectorChip*> shown = chips();
    ASSERT_EQ(shown.size(), items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(shown[i]->node(), items[i]);
        const QString name = QString::fromStdString(vm->tree().name(items[i]));
        const ElidedLabel* label = shown[i]->findChild<ElidedLabel*>();
        EXPECT_EQ(label->text(), name);
        EXPECT_LE(label->width(), 160);
        // The help text is the full path, also over a name cut short.
        EXPECT_EQ(shown[i]->toolTip(), nameToolTip(QString::fromStdString(homePath) + "/" + name));
        EXPECT_TRUE(label->toolTip().isEmpty()) << name.toStdString();
        EXPECT_EQ(shown[i]->removeButton()->accessibleName(),
                  "Remove “" + name + "” from the Collector");
    }
    // Over a name cut short, the pointer still finds the path.
    ElidedLabel* longest = shown[4]->findChild<ElidedLabel*>();
    ASSERT_EQ(longest->text(), QString(255, 'L'));
    EXPECT_TRUE(longest->isElided());
    const QPoint middle = longest->rect().center();
    QHelpEvent help(QEvent::ToolTip, middle, longest->mapToGlobal(middle));
    QApplication::sendEvent(longest, &help);
    EXPECT_EQ(QToolTip::text(), shown[4]->toolTip());
    QToolTip::hideText();

    // A chip's double click shows its item; its button takes it out, silently.
    QTest::mouseDClick(shown[0], Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !reveals.opened().isEmpty(); }));
    QTest::mouseClick(shown[1]->removeButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(vm->collector().items().size(), items.size() - 1);
    EXPECT_FALSE(vm->collector().contains(items[1]));
    EXPECT_EQ(chips().size(), items.size() - 1);
    EXPECT_EQ(vm->notice(), std::nullopt);
}

// A name holding a right-to-left override must not read backwards anywhere:
// the override followed by "evil.txt" would show as "txt.live".
TEST_F(CollectorTest, ADisguisedNameShowsItsControlEverywhere) {
    show(home());
    const std::string evil = "\xe2\x80\xae"
                             "evil.txt";
    const NodeIndex item = node(evil);
    const QString path = QString::fromStdString(homePath + "/" + evil);
    const QString shownPath = QString::fromStdString(homePath) + "/‹RLO›evil.txt";
    const QString rlo(QChar(0x202E));

    // The contents list draws the control as its mark.
    QAbstractItemView* list = screen->sidebar()->contents()->view();
    const QModelIndex row = screen->sidebar()->contents()->rows()->index(
        *screen->sidebar()->contents()->rows()->rowOf(item));
    const QStringList drawn = DrawnTexts::of(list->viewport(), list->visualRect(row));
    EXPECT_TRUE(drawn.contains("‹RLO›evil.txt")) << drawn.join(" | ").toStdString();
    EXPECT_FALSE(drawn.join(QString()).contains(rlo));

    // The chip, its help text and the notice that names it.
    vm->collect(item);
    const std::vector<CollectorChip*> shown = chips();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->findChild<ElidedLabel*>()->shownText(), "‹RLO›evil.txt");
    EXPECT_EQ(shown[0]->toolTip(), nameToolTip(path));
    EXPECT_TRUE(shown[0]->toolTip().contains(shownPath));
    vm->collect(item);
    EXPECT_TRUE(bar->noticeText().startsWith("“‹RLO›evil.txt” is already in the Collector"))
        << bar->noticeText().toStdString();

    // The deletion confirmation lists the path with the mark, in its help text too.
    DeleteConfirmation* sheet = askToDelete();
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->items()->topLevelItemCount(), 1);
    const QTreeWidgetItem* listed = sheet->items()->topLevelItem(0);
    EXPECT_EQ(listed->text(0), shownPath);
    EXPECT_EQ(listed->toolTip(0), nameToolTip(path));
    EXPECT_FALSE(listed->toolTip(0).contains(rlo));
    const QStringList confirmDrawn = DrawnTexts::of(sheet->items()->viewport());
    EXPECT_TRUE(confirmDrawn.join(QString()).contains("‹RLO›evil.txt"))
        << confirmDrawn.join(" | ").toStdString();
    sheet->reject();
}

// Tab goes through the chips' remove buttons and then to "Delete…"; the chip
// row itself is no Tab stop. A chip removed from the keyboard hands the focus
// to the chip now in its place.
TEST_F(CollectorTest, TheChipsComeBeforeDeleteInTheTabOrder) {
    show(home());
    screen->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    for (const char* item : {"movie.mov", "Caches", "Projects"})
        vm->collect(node(item));
    settle();
    const auto removeButtons = [&] {
        std::vector<QWidget*> buttons;
        for (CollectorChip* chip : chips())
            buttons.push_back(chip->removeButton());
        return buttons;
    };
    const auto tabsFrom = [&](QWidget* start, Qt::KeyboardModifiers modifiers, int count) {
        start->setFocus(Qt::TabFocusReason);
        std::vector<QWidget*> stops{QApplication::focusWidget()};
        for (int i = 0; i < count; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
            stops.push_back(QApplication::focusWidget());
        }
        return stops;
    };
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        if (round == 2) {
            // A screen made for a Collector that already holds items.
            show(vm);
            screen->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
        }
        std::vector<QWidget*> order = removeButtons();
        ASSERT_EQ(order.size(), 3u + std::min(round, 1));
        order.push_back(bar->deleteButton());
        EXPECT_EQ(tabsFrom(order.front(), Qt::NoModifier, int(order.size()) - 1), order);
        std::reverse(order.begin(), order.end());
        EXPECT_EQ(tabsFrom(order.front(), Qt::ShiftModifier, int(order.size()) - 1), order);
        // Before the first chip: what comes before the bar, not the row around the chips.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
        EXPECT_FALSE(bar->isAncestorOf(QApplication::focusWidget()))
            << QApplication::focusWidget()->metaObject()->className();
        if (round == 0) {
            vm->collect(node("%2")); // a new chip joins the order
            settle();
        }
    }

    std::vector<QWidget*> buttons = removeButtons();
    buttons[1]->setFocus(Qt::TabFocusReason);
    QTest::keyClick(buttons[1], Qt::Key_Space);
    settle();
    ASSERT_EQ(chips().size(), 3u);
    EXPECT_EQ(vm->collector().items().size(), 3u);
    EXPECT_EQ(QApplication::focusWidget(), chips()[1]->removeButton());
}

TEST_F(CollectorTest, DropsAreTakenOnlyFromThisApplication) {
    show(home());
    const std::unique_ptr<QMimeData> photos = NodeDrag::mimeData(node("Photos"));
    EXPECT_TRUE(dropOnBar(*photos));
    EXPECT_EQ(vm->collector().items(), std::vector<NodeIndex>{node("Photos")});

    // The same node type without this process's token, or plain files: refused.
    QMimeData foreign;
    foreign.setData(NodeDrag::typeIdentifier(), QByteArray::number(node("movie.mov")));
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QString::fromStdString(homePath + "/movie.mov"))});
    for (const QMimeData* data : {&foreign, &files}) {
        EXPECT_FALSE(dropOnBar(*data));
        EXPECT_FALSE(bar->isTargeted());
        EXPECT_EQ(vm->collector().items(), std::vector<NodeIndex>{node("Photos")});
    }

    // A protected folder is refused by the Collector's rules, with the reason.
    EXPECT_TRUE(dropOnBar(*NodeDrag::mimeData(node("Documents"))));
    EXPECT_EQ(vm->collector().items(), std::vector<NodeIndex>{node("Photos")});
    ASSERT_TRUE(vm->notice().has_value());
    EXPECT_TRUE(vm->notice()->startsWith("“Documents” can’t be deleted: "));
    EXPECT_TRUE(bar->noticeBox()->isVisible());
    EXPECT_EQ(bar->noticeText(), oneLine(*vm->notice()));

    // The notice goes when the scan result clears it.
    vm->setNoticeDuration(std::chrono::milliseconds(10));
    vm->showNotice(QStringLiteral("Short"));
    ASSERT_TRUE(waitFor([&] { return bar->noticeBox()->isHidden(); }));
}

TEST_F(CollectorTest, TheReportSaysWhatMovedWhatWasMissingAndWhatFailed) {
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
    many.failures = failures(9);
    many.autoExcluded = 2;
    DeletionReport eight;
    eight.failures = failures(8);
    DeletionReport odd;
    odd.trashed = 2;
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
        EXPECT_FALSE(CollectLook::of(*vm, node("junk")).enabled);
    });
    QFile::remove(QString::fromStdString(scanPath + "/gone.bin")); // vanished after the scan
    const QString message = confirmAndWait(askToDelete());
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
    EXPECT_EQ(vm->children(), std::vector<NodeIndex>{node("keep.txt")});
    EXPECT_TRUE(screen->topBar()->backButton()->isEnabled());

    // Closing the report clears it.
    screen->report()->done(QMessageBox::Ok);
    EXPECT_FALSE(vm->deletionReport().has_value());
}

TEST_F(CollectorTest, TheConfirmationsPartsAreTwelvePointsApart) {
    show(home());
    for (const char* item : {"movie.mov", "Projects/marrowin/build"})
        vm->collect(node(item));
    DeleteConfirmation* sheet = askToDelete();
    ASSERT_NE(sheet, nullptr);
    const QWidget* explanation = sheet->explanation();
    // Laid out once the sheet shows.
    ASSERT_TRUE(waitFor([&] { return sheet->isVisible() && explanation->width() > 0; }));
    settle();
    const QRect title = sheet->title()->geometry();
    const QRect text = explanation->geometry();
    const QRect list = sheet->items()->geometry();
    const QRect buttons = sheet->cancelButton()->geometry();
    // The explanation is exactly as tall as its lines, two of them here.
    EXPECT_EQ(text.height(), explanation->heightForWidth(text.width()));
    EXPECT_EQ(text.height(), int(std::ceil(2 * QFontMetricsF(explanation->font()).lineSpacing())));
    EXPECT_EQ(title.top(), 20);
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
    for (int tabs = 0; tabs < 5 && QApplication::focusWidget() != sheet->cancelButton(); ++tabs)
        type(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), sheet->cancelButton());
    EXPECT_TRUE(sheet->cancelButton()->isDefault()) << "drawn as the button Return presses";
    type(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return screen->confirmation() == nullptr; }));
    settle();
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
    sheet->items()->setFocus(Qt::MouseFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), sheet->items());
    EXPECT_TRUE(sheet->moveButton()->isDefault());
    type(Qt::Key_Return);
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
        if (!c.lock()) {
            c.unlock();
            GTEST_SKIP() << "the file system refused the lock for " << c.name;
        }
        const QString message = confirmAndWait(askToDelete());
        c.unlock();
        ASSERT_NE(screen->report(), nullptr);
        EXPECT_EQ(screen->report()->text(), "Deletion Finished with Errors");
        const DeletionReport& report = *vm->deletionReport();
        EXPECT_EQ(report.trashed, 1);
        ASSERT_EQ(report.failures.size(), 1u);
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
        screen.reset();
        QDir(QString::fromStdString(scanPath)).removeRecursively();
    }
    if (!ran)
        GTEST_SKIP() << "no case can run as this user";
}
