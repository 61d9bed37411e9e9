#include "chart/SunburstView.h"
#include "kit/PlainText.h"
#include "kit/SymbolButton.h"
#include "kit/SymbolLabel.h"
#include "model/Formatting.h"
#include "model/HighlightState.h"
#include "model/NeverSuggestStore.h"
#include "tests/model/ClaudeStandIn.h"
#include "tests/support/DrawnTexts.h"
#include "tests/support/ScreenShots.h"
#include "tests/views/MainScreenFixture.h"
#include "views/AIReviewButton.h"
#include "views/Breadcrumbs.h"
#include "views/ChartPane.h"
#include "views/CollectorBar.h"
#include "views/CollectorChip.h"
#include "views/ContentsList.h"
#include "views/ContentsModel.h"
#include "views/NodeText.h"
#include "views/SafeRow.h"
#include "views/SafeToDeleteList.h"
#include "views/SegmentButton.h"
#include "views/SettingsWindow.h"
#include "views/Sidebar.h"
#include "views/TopBar.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>

using namespace std::chrono_literals;
using DiskCore::NodeIndex;

namespace {

// Top bar access for the main screen tests; bar is only valid between a show and the next one.
class MainScreenTest : public ScreenTest {
protected:
    // Hides ScreenTest::show rather than overriding it, so only calls made through MainScreenTest
    // refresh bar. Refreshing is required because show replaces screen, and the old top bar goes
    // with the destroyed screen.
    void show(const std::shared_ptr<MainViewModel>& model) {
        ScreenTest::show(model);
        bar = screen->topBar();
    }
    // Looks through every button under the breadcrumbs' scrolled widget for an exact text match.
    // It returns the first match, or nullptr when no crumb has that title, so tests that click the
    // result assert it first.
    QAbstractButton* crumb(const QString& title) const {
        for (QAbstractButton* button :
             bar->breadcrumbs()->widget()->findChildren<QAbstractButton*>()) {
            if (button->text() == title)
                return button;
        }
        return nullptr;
    }
    // Counts SymbolLabel children as chevrons. The test shows one between each neighbouring pair:
    // the root alone gives 0, and a five-crumb path gives 4.
    int chevrons() const {
        return int(bar->breadcrumbs()->widget()->findChildren<SymbolLabel*>().size());
    }

    // Null until the first show.
    TopBar* bar = nullptr;
};

} // namespace

// At the root, Up is disabled, there is a single "Home" crumb with no chevron and no unreadable
// count; clicking "Home" keeps the focus at the root.
TEST_F(MainScreenTest, TheTopBarFollowsTheFocus) {
    show(home());
    EXPECT_FALSE(bar->upButton()->isEnabled());
    EXPECT_EQ(bar->breadcrumbs()->titles(), QStringList{"Home"});
    EXPECT_EQ(chevrons(), 0);
    EXPECT_FALSE(bar->unreadable()->isVisible());
    QTest::mouseClick(crumb("Home"), Qt::LeftButton);
    EXPECT_EQ(vm->focus(), DiskCore::FileTree::root);

    // Five crumbs from Home down to the trip folder give four chevrons.
    vm->navigate(node("Photos/2024/Trips/" + tripName()));
    settle();
    EXPECT_EQ(bar->breadcrumbs()->titles(),
              (QStringList{"Home", "Photos", "2024", "Trips", QString::fromStdString(tripName())}));
    EXPECT_EQ(chevrons(), 4);
    EXPECT_TRUE(bar->upButton()->isEnabled());

    // Narrow: the crumbs scroll, showing their end after a change of focus.
    screen->resize(screen->minimumSizeHint().width(), 700);
    // Leaving the folder and coming back makes a change of focus happen while the row is narrow.
    // The scroll position is polled with waitFor rather than checked once, because it may settle
    // only after further events.
    vm->navigate(node("Photos"));
    vm->navigate(node("Photos/2024/Trips/" + tripName()));
    ASSERT_TRUE(waitFor([&] {
        const QScrollBar* sideways = bar->breadcrumbs()->horizontalScrollBar();
        return sideways->maximum() > 0 && sideways->value() == sideways->maximum();
    }));
    // With the focus on 2024 the crumbs are Home, Photos and 2024, so clicking Photos goes up one
    // level and selects 2024.
    vm->navigate(node("Photos/2024"));
    settle();

    QTest::mouseClick(crumb("Photos"), Qt::LeftButton);
    EXPECT_EQ(vm->focus(), node("Photos"));
    EXPECT_EQ(vm->selection(), node("Photos/2024")) << "the folder just left";
    // Up behaves like the crumb: the focus goes to the parent and the selection to the folder just
    // left.
    QTest::mouseClick(bar->upButton(), Qt::LeftButton);
    EXPECT_EQ(vm->focus(), DiskCore::FileTree::root);
    EXPECT_EQ(vm->selection(), node("Photos"));

    // Back to the disk list.
    state->open(vm);
    // state->open(vm) has just put the application on the main screen, so Back has a screen to
    // return from, and it lands on the picker.
    QTest::mouseClick(bar->backButton(), Qt::LeftButton);
    EXPECT_EQ(state->screen(), AppState::Screen::picker);
}

// A crumb shows its folder's whole name, however long, with no help text;
// the row scrolls instead. Names show as the one-line helper shows them.
TEST_F(MainScreenTest, CrumbsShowWholeNamesAndTheRowScrolls) {
    using namespace ScanFixture;
    // The standard folder plus one extra folder whose name starts with the right-to-left override
    // bytes, holding a single KB-sized file.
    buildHome(homePath);
    const std::string disguised = "\xe2\x80\xae"
                                  "sgolatac";
    makeDir(homePath + "/" + disguised);
    writeFile(homePath + "/" + disguised + "/x", KB);
    show(scanned(homePath));
    // The narrowest width, so the long trip name overflows the row.
    screen->resize(screen->minimumSizeHint().width(), 700);
    vm->navigate(node("Photos/2024/Trips/" + tripName()));
    settle();
    QAbstractButton* trip = crumb(QString::fromStdString(tripName()));
    ASSERT_NE(trip, nullptr);
    // whole is the pixel width of the full title in the button's own font. A button at least that
    // wide cannot be eliding the name.
    const int whole = trip->fontMetrics().horizontalAdvance(trip->text());
    EXPECT_GT(whole, 320) << "a name longer than the old limit";
    EXPECT_GE(trip->width(), whole);
    // The texts the button actually paints, joined, must give the whole name, not a shortened one.
    const QStringList drawn = DrawnTexts::of(trip);
    EXPECT_EQ(drawn.join(QString()), QString::fromStdString(tripName()));
    // No crumb carries a tooltip, not even the long one.
    for (QAbstractButton* each : bar->breadcrumbs()->widget()->findChildren<QAbstractButton*>())
        EXPECT_TRUE(each->toolTip().isEmpty()) << each->text().toStdString();
    // Scrolled to its end, where the focus is.
    const QScrollBar* sideways = bar->breadcrumbs()->horizontalScrollBar();
    ASSERT_TRUE(waitFor(
        [&] { return sideways->maximum() > 0 && sideways->value() == sideways->maximum(); }));
    // Pictures of the top bar once it has scrolled to its end.
    saveScreens(*bar, "top-bar-long-path");

    vm->navigate(node(disguised));
    settle();
    // The override character appears as a visible marker in the crumb's title instead of
    // reordering the text.
    EXPECT_EQ(bar->breadcrumbs()->titles(), (QStringList{"Home", "‹RLO›sgolatac"}));
}

// The crumbs are the only Tab stops of the path: the row around them is none.
// A focused crumb shows its focus and goes to its folder on Return, Enter or
// Space, handing the focus on to the new focus's crumb.
TEST_F(MainScreenTest, CrumbsTakeTheKeyboardAndTheRowIsNoTabStop) {
    // The focus starts two levels down, so the Tab order below covers three crumbs.
    show(home());
    vm->navigate(node("Photos/2024"));
    settle();
    // QApplication::focusWidget reports only focus inside the active window, so the checks below
    // need the screen to be active first.
    screen->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));

    // Tab from Up: each crumb in turn, then what follows the path; back again.
    const std::vector<QWidget*> order{bar->upButton(), crumb("Home"),       crumb("Photos"),
                                      crumb("2024"),   bar->reviewButton(), bar->rescanButton()};
    // The forward pass starts on Up and presses Tab; the backward pass starts on Rescan and
    // presses Shift+Tab. Step i expects order[i] going forward and order[size-1-i] going back:
    // with six widgets, step 1 backwards expects order[4], the review button.
    for (const bool backwards : {false, true}) {
        order[backwards ? order.size() - 1 : 0]->setFocus(Qt::TabFocusReason);
        for (std::size_t i = 1; i < order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab,
                            backwards ? Qt::ShiftModifier : Qt::NoModifier);
            QWidget* expected = order[backwards ? order.size() - 1 - i : i];
            // ASSERT stops the pass at the first wrong stop, and the message names the class that
            // took the focus instead.
            ASSERT_EQ(QApplication::focusWidget(), expected)
                << i << " " << QApplication::focusWidget()->metaObject()->className();
        }
    }

    // The focused crumb draws its focus.
    QAbstractButton* photos = crumb("Photos");
    // A snapshot of the Photos crumb before it has the focus, to compare with after Tab has moved
    // the focus onto it.
    const QImage unfocused = photos->grab().toImage();
    crumb("Home")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), photos);
    EXPECT_NE(photos->grab().toImage(), unfocused);
    saveScreens(*bar, "top-bar-crumb-focus");

    // For both Return and Enter: reset to 2024, focus the Photos crumb and press the key. The
    // focus must move to Photos, and the keyboard focus must land on the crumb titled Photos.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        vm->navigate(node("Photos/2024"));
        settle();
        QAbstractButton* target = crumb("Photos");
        target->setFocus(Qt::TabFocusReason);
        QTest::keyClick(target, key);
        settle();
        EXPECT_EQ(vm->focus(), node("Photos")) << key;
        QAbstractButton* focused = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
        ASSERT_NE(focused, nullptr);
        EXPECT_EQ(focused->text(), "Photos") << "the new row's last crumb";
    }
    vm->navigate(node("Photos/2024"));
    settle();
    // Space on the Home crumb goes to the root.
    crumb("Home")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    settle();
    EXPECT_EQ(vm->focus(), DiskCore::FileTree::root);
}

TEST_F(MainScreenTest, UnreadableFoldersAreCountedInTheTopBar) {
    using namespace TestTree;
    // A folder flagged noAccess, recorded on the tree with addNoAccess, is what the top bar counts
    // as "1 unreadable".
    auto built = build({dir("locked", {}, NodeFlags::noAccess), file("f", 10)}, "/data/scan");
    built.tree->addNoAccess();
    show(modelOf(built));
    EXPECT_TRUE(bar->unreadable()->isVisible());
    const QList<QLabel*> labels = bar->unreadable()->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0]->text(), "1 unreadable");
    EXPECT_EQ(bar->unreadable()->toolTip(),
              plainToolTip("Some folders couldn’t be read. Run the app as a user who can read "
                           "them to see everything."));
}

// The help texts Linux users read name no macOS things.
TEST_F(MainScreenTest, TheHiddenSpaceRowExplainsItselfInLinuxTerms) {
    using namespace TestTree;
    // A synthetic "Hidden & System" node. The tree reports it as hiddenSpaceNode, and its help
    // text is checked below.
    auto built = build({file("f", 10), synthetic("Hidden & System", 100)}, "/data/scan");
    show(modelOf(built));
    const NodeIndex hidden = vm->tree().hiddenSpaceNode().value();
    const QString help = "Used on the volume but not found by the scan: reserved blocks, "
                         "snapshots, swap files, unreadable folders.";
    // The same text is checked twice: from the NodeText helper, and from the contents model's
    // ToolTipRole for that node's row. This shows the list uses the helper's wording.
    EXPECT_EQ(NodeText::rowToolTip(vm->tree(), hidden), help);
    ContentsModel* rows = screen->sidebar()->contents()->rows();
    EXPECT_EQ(rows->index(*rows->rowOf(hidden)).data(Qt::ToolTipRole).toString(), help);
}

TEST_F(MainScreenTest, TheReviewButtonStartsTheReviewAndShowsWhatItFound) {
    // Before any review the button offers to start one and explains what is sent.
    show(home());
    AIReviewButton* review = bar->reviewButton();
    EXPECT_EQ(review->shownText(), "Find Junk with AI");
    EXPECT_TRUE(review->isEnabled());
    EXPECT_EQ(review->toolTip(),
              plainToolTip("Claude reviews the biggest folders and marks the ones that are safe "
                           "to delete. Only names and sizes are sent."));

    // Nothing here is large enough to review: the review finishes at once.
    QTest::mouseClick(review, Qt::LeftButton);
    // The click also switches the sidebar to the safe-to-delete tab.
    EXPECT_EQ(vm->sidebarTab(), SidebarTab::safeToDelete);
    EXPECT_EQ(vm->triage(), TriageStatus::finished(0));
    EXPECT_EQ(review->shownText(), "No junk found");
    EXPECT_EQ(review->toolTip(), plainToolTip("Show the folders Claude marked as safe to delete"));

    // Once marks exist, the title shows the formatted size of the marked folder.
    vm->setSafeSet(marksOn(*vm, {node("Caches")}));
    EXPECT_EQ(review->shownText(),
              formattedByteCount(vm->tree().size(node("Caches"))) + " safe to delete");
    vm->setSidebarTab(SidebarTab::contents);
    // A second click only switches the tab again: the triage stays finished(0).
    QTest::mouseClick(review, Qt::LeftButton);
    EXPECT_EQ(vm->sidebarTab(), SidebarTab::safeToDelete);
    EXPECT_EQ(vm->triage(), TriageStatus::finished(0)) << "a finished review is not restarted";
}

// The review button's symbol has no colour of its own: in every state, light
// and dark, it is drawn in the colour of the button's title.
TEST_F(MainScreenTest, TheReviewButtonsSymbolTakesItsTitlesColour) {
    show(home());
    AIReviewButton* review = bar->reviewButton();
    const auto* symbol = review->findChild<SymbolLabel*>();
    const auto* title = review->findChild<QLabel*>();
    ASSERT_NE(symbol, nullptr);
    ASSERT_NE(title, nullptr);
    // The largest of the three channel differences, e.g. (10,20,30) against (14,25,28) gives 5.
    const auto distance = [](QColor a, QColor b) {
        return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                         std::abs(a.blue() - b.blue())});
    };
    // The first pass checks the idle sparkles symbol. The second clicks the button, which finishes
    // at once, so the symbol becomes the checkmark seal.
    for (const Symbol state : {Symbol::sparkles, Symbol::checkmarkSealFill}) {
        if (state == Symbol::checkmarkSealFill) {
            QTest::mouseClick(review, Qt::LeftButton); // nothing to review: finished at once
            ASSERT_EQ(vm->triage(), TriageStatus::finished(0));
            saveScreens(*bar, "top-bar-review-finished");
        }
        ASSERT_EQ(symbol->symbol(), state);
        for (const bool dark : {false, true}) {
            useAppearance(dark);
            SCOPED_TRACE(dark ? "dark" : "light");
            const QImage image = review->grab().toImage();
            const QRect box = symbol->geometry();
            // The symbol's ink: its pixel farthest from the button's face.
            const QColor face = image.pixelColor(box.topLeft());
            QColor ink = face;
            for (int y = box.top(); y <= box.bottom(); ++y) {
                for (int x = box.left(); x <= box.right(); ++x) {
                    const QColor at = image.pixelColor(x, y);
                    if (distance(at, face) > distance(ink, face))
                        ink = at;
                }
            }
            const QColor text = title->palette().color(title->foregroundRole());
            // Up to 8 per channel allows for blending at the glyph's edges.
            EXPECT_LE(distance(ink, text), 8)
                << ink.name().toStdString() << " against the title's " << text.name().toStdString();
        }
        // Back to light after each symbol state, so later steps start from the light appearance.
        useAppearance(false);
    }
}

// Every button that shows only a symbol, or draws its title itself, tells
// assistive tools what it does: the review button in each of its states.
TEST_F(MainScreenTest, ButtonsWithoutATitleOfTheirOwnHaveAccessibleNames) {
    // Reads and discards its input, waits while hold exists, then exits with 1, so a review it
    // serves fails as soon as hold is removed.
    ClaudeStandIn tool;
    tool.install("cat > /dev/null; while [ -e \"$HOME/hold\" ]; do sleep 0.02; done; exit 1");
    using namespace TestTree;
    constexpr std::uint64_t MiB = 1 << 20;
    // A tree with one 900 MiB folder. The "review running" case shows it to get a review with one
    // item.
    auto large = build({dir("DerivedData", {file("blob", 900 * MiB)}), file("notes.txt", MiB)},
                       "/data/Projects");
    show(home());
    vm->collect(node("movie.mov"));
    settle();
    // A settings window built here so its never-suggest buttons exist to be checked.
    SettingsWindow settings(NeverSuggestStore::shared());
    const auto firstChip = [&] {
        return screen->collectorBar()->chipRow()->findChild<CollectorChip*>()->removeButton();
    };
    const auto review = [&]() -> QAbstractButton* { return bar->reviewButton(); };
    const auto safeRow = [&] { return screen->sidebar()->safeList()->rows().at(0); };
    const auto safeCollect = [&] { return safeRow()->collectButton(); };
    // The cases run in order, and each change builds on the ones before it. The marks case needs
    // the finished review, the safe-row cases need that tab and those marks, and the failed case
    // needs the held running review.
    const struct {
        const char* what;
        std::function<void()> change;
        std::function<QAbstractButton*()> button;
        QString name;
    } cases[] = {
        {"back", [] {}, [&] { return bar->backButton(); }, "Back to Disks"},
        {"up", [] {}, [&] { return bar->upButton(); }, "Up One Level"},
        {"chip remove", [] {}, firstChip, "Remove “movie.mov” from the Collector"},
        {"settings add", [] {}, [&] { return settings.view()->neverSuggest()->addButton(); },
         "Add a folder"},
        {"settings remove", [] {}, [&] { return settings.view()->neverSuggest()->removeButton(); },
         "Remove the selected folder from the list"},
        {"review idle", [] {}, review, "Find Junk with AI"},
        // Nothing here is large enough to review: the review finishes at once.
        {"review finished, nothing", [&] { review()->click(); }, review, "No junk found"},
        {"review finished, marks", [&] { vm->setSafeSet(marksOn(*vm, {node("Caches")})); }, review,
         formattedByteCount(vm->tree().size(node("Caches"))) + " safe to delete"},
        // Every safe row has them: the folder's name tells them apart.
        {"safe row collect", [&] { vm->setSidebarTab(SidebarTab::safeToDelete); }, safeCollect,
         "Add “Caches” to the Collector"},
        {"safe row collect, collected", [&] { vm->collect(node("Caches")); }, safeCollect,
         "Remove “Caches” from the Collector"},
        {"safe row don’t suggest", [] {}, [&] { return safeRow()->neverButton(); },
         "Don’t suggest “Caches” again"},
        {"review running",
         [&] {
             // show replaces vm, screen and bar. The review lambda reads bar through this, so from
             // here on it finds the new top bar.
             show(modelOf(large));
             vm->setClaudeOptions(tool.options());
             // hold is written before the click, so the request blocks and the triage is still
             // running when the name "AI 0/1" is read.
             tool.writeData("hold", {});
             review()->click();
             ASSERT_TRUE(vm->triage().isRunning());
         },
         review, "AI 0/1"},
        {"review failed",
         [&] {
             QFile::remove(tool.homePath("hold"));
             ASSERT_TRUE(waitFor([&] { return vm->triage().kind == TriageStatus::Kind::failed; }));
         },
         review, "Find Junk with AI"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        EXPECT_EQ(c.button()->accessibleName(), c.name);
        // Only for the review button: its accessible description, wrapped as a plain tooltip, must
        // equal its tooltip.
        if (c.button() == review()) {
            EXPECT_EQ(plainToolTip(c.button()->accessibleDescription()), c.button()->toolTip());
        }
    }
}

// The contents row's collect toggle is part of the row's drawing: the row
// describes it, naming its node as the chip's remove button does.
TEST_F(MainScreenTest, AContentsRowNamesWhatItsCollectToggleDoes) {
    show(home());
    vm->collect(node("movie.mov"));
    settle();
    const ContentsModel* rows = screen->sidebar()->contents()->rows();
    // The accessible description of the node's row. A node with no row falls back to row -1.
    const auto toggleOf = [&](const std::string& name) {
        return rows->index(rows->rowOf(node(name)).value_or(-1))
            .data(Qt::AccessibleDescriptionRole)
            .toString();
    };
    EXPECT_EQ(toggleOf("movie.mov"), "Remove “movie.mov” from the Collector");
    EXPECT_EQ(toggleOf("Caches"), "Add “Caches” to the Collector");
    // The line feed in the name shows as ↵ in the description.
    EXPECT_EQ(toggleOf("line\nfeed"), "Add “line↵feed” to the Collector");
    EXPECT_EQ(toggleOf("%2"), "Add “%2” to the Collector");
    // Assistive tools hear of the change.
    int told = 0;
    // Counts dataChanged signals whose roles include the accessible description, so the check
    // below proves assistive tools are told when the toggle's meaning flips.
    QObject::connect(rows, &QAbstractItemModel::dataChanged, rows,
                     [&](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                         told += roles.contains(Qt::AccessibleDescriptionRole) ? 1 : 0;
                     });
    vm->removeFromCollector(node("movie.mov"));
    EXPECT_EQ(toggleOf("movie.mov"), "Add “movie.mov” to the Collector");
    EXPECT_GT(told, 0);
}

TEST_F(MainScreenTest, ANarrowWindowKeepsEveryControlReachable) {
    show(home());
    // The screen's own minimum must fit within 900×620 before it is resized to exactly that.
    const QSize least = screen->minimumSizeHint();
    EXPECT_LE(least.width(), 900);
    EXPECT_LE(least.height(), 620);
    screen->resize(900, 620);
    settle();
    for (QWidget* control : std::initializer_list<QWidget*>{
             bar->backButton(), bar->upButton(), bar->reviewButton(), bar->rescanButton(),
             screen->collectorBar()->deleteButton(), screen->sidebar()->safeButton(),
             screen->sidebar()->contents()->view()}) {
        // The control's rectangle in screen coordinates. Every listed control must lie wholly
        // inside the screen, be visible and be wider than 10 px.
        const QRect where(control->mapTo(screen.get(), QPoint()), control->size());
        EXPECT_TRUE(control->isVisible()) << control->metaObject()->className();
        EXPECT_TRUE(screen->rect().contains(where)) << control->metaObject()->className();
        EXPECT_GT(control->width(), 10) << control->metaObject()->className();
    }
    // Shrinking must not squeeze the chart below 440 px or the sidebar below 300 px.
    EXPECT_GE(screen->chartPane()->width(), 440);
    EXPECT_GE(screen->sidebar()->width(), 300);
}

TEST_F(MainScreenTest, NamedColoursInsideTheScreenFollowTheAppearance) {
    show(home());
    QLabel* willFree = nullptr;
    // Finds the "Will free" caption by its text. If several labels match, the last one is kept.
    for (QLabel* label : screen->collectorBar()->findChildren<QLabel*>()) {
        if (label->text() == "Will free")
            willFree = label;
    }
    ASSERT_NE(willFree, nullptr);
    // Dark comes first, so the light pass checks that switching back also updates the colours.
    for (const bool dark : {true, false}) {
        useAppearance(dark);
        EXPECT_EQ(willFree->palette().color(QPalette::WindowText),
                  uiColor(UiColor::secondaryLabel));
        EXPECT_EQ(screen->collectorBar()->total()->palette().color(QPalette::WindowText),
                  uiColor(UiColor::label));
    }
}

TEST_F(MainScreenTest, PicturesOfTheMainScreen) {
    // The pictures show the chart at rest, after its morph to a new focus.
    const auto chartAtRest = [&] {
        // ASSERT inside this void lambda returns only from the lambda, so the test goes on even if
        // the chart never comes to rest.
        auto* pane = dynamic_cast<ChartPane*>(screen->chartPane());
        ASSERT_NE(pane, nullptr);
        ASSERT_TRUE(waitFor([&] { return !pane->chartView()->animation().isRunning(); }));
    };
    show(home());
    saveScreens(*screen, "main-root");

    vm->navigate(node("Photos/2024/Trips"));
    vm->select(node("Photos/2024/Trips/" + tripName()));
    settle();
    chartAtRest();
    saveScreens(*screen, "main-deep");

    vm->navigate(DiskCore::FileTree::root);
    chartAtRest();
    vm->highlight().setHovered(node("Projects"));
    saveScreens(*screen, "main-hover");
    vm->highlight().setHovered(std::nullopt);

    // Collected items include the awkward names, so the collector bar pictures show them as
    // written.
    for (const char* item : {"movie.mov", "Projects/marrowin/build", "<b>x", "%2", "line\nfeed",
                             "\xe2\x80\xae"
                             "evil.txt"})
        vm->collect(node(item));
    // Documents is protected because the Home folder is the user's home during the test.
    vm->collect(node("Documents")); // refused: the notice line shows why
    QWidget* notice = screen->collectorBar()->noticeBox();
    // Until the notice has finished sliding in.
    ASSERT_TRUE(
        waitFor([&] { return notice->isVisible() && notice->maximumHeight() == QWIDGETSIZE_MAX; }));
    saveScreens(*screen, "main-collector");

    // The request opens the confirmation dialog. It is captured in a picture and then rejected, so
    // nothing is deleted.
    vm->requestDeletion();
    settle();
    ASSERT_NE(screen->confirmation(), nullptr);
    saveScreens(*static_cast<QWidget*>(screen->confirmation()), "confirm");
    screen->confirmation()->reject();
    settle();

    // A report with every kind of outcome. freed is the collector's total, and one failure names a
    // path containing a line feed.
    DeletionReport report;
    report.trashed = 4;
    report.freed = vm->collector().totalSize(vm->tree());
    report.alreadyMissing = 1;
    report.failures = {
        {QString::fromStdString(homePath + "/line\nfeed"), "Operation not permitted"}};
    report.autoExcluded = 1;
    vm->setDeletionReport(report);
    settle();
    ASSERT_NE(screen->report(), nullptr);
    saveScreens(*static_cast<QWidget*>(screen->report()), "report");
    screen->report()->done(QMessageBox::Ok);

    // Three folders marked with the same reason, two at high confidence and one at medium.
    DiskCore::SafeSet marks;
    const std::pair<const char*, const char*> marked[] = {
        {"Caches", "high"}, {"Projects/marrowin/build", "medium"}, {"Photos/2023", "high"}};
    for (const auto& [path, confidence] : marked) {
        const NodeIndex n = node(path);
        marks.insert(
            {n, "build output", "Compiler output that the next build makes again.", confidence},
            {n}, vm->tree(), vm->policy(), {});
    }
    vm->setSafeSet(marks);
    vm->setSidebarTab(SidebarTab::safeToDelete);
    settle();
    // One row unticked, to show its empty box.
    ASSERT_EQ(screen->sidebar()->safeList()->rows().size(), 3u);
    // Unticks the third row for the picture.
    screen->sidebar()->safeList()->rows()[2]->tick()->setChecked(false);
    saveScreens(*screen, "safe-list");
}

TEST_F(MainScreenTest, PictureOfTheReviewBanner) {
    ClaudeStandIn tool;
    tool.install("cat > /dev/null; while [ -e \"$HOME/hold\" ]; do sleep 0.02; done; exit 1");
    tool.writeData("hold", {});
    using namespace TestTree;
    constexpr std::uint64_t MiB = 1 << 20;
    // Two folders of 900 and 300 MiB beside a small file. The shown count "AI 0/%1" uses the
    // triage's own total.
    auto built = build({dir("DerivedData", {file("blob", 900 * MiB)}),
                        dir("node_modules", {file("blob", 300 * MiB)}), file("notes.txt", MiB)},
                       "/data/Projects");
    show(modelOf(built));
    vm->setClaudeOptions(tool.options());
    QTest::mouseClick(bar->reviewButton(), Qt::LeftButton);
    ASSERT_TRUE(vm->triage().isRunning());
    settle();
    EXPECT_EQ(bar->reviewButton()->shownText(), QString("AI 0/%1").arg(vm->triage().total));
    saveScreens(*screen, "safe-list-review");
    vm->stopTriage();
    QFile::remove(tool.homePath("hold"));
}
