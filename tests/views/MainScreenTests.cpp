#include "chart/SunburstView.h"
#include "kit/PlainText.h"
#include "kit/SymbolLabel.h"
#include "model/Formatting.h"
#include "model/HighlightState.h"
#include "tests/model/ClaudeStandIn.h"
#include "tests/support/ScreenShots.h"
#include "tests/views/MainScreenFixture.h"
#include "views/AIReviewButton.h"
#include "views/Breadcrumbs.h"
#include "views/ChartPane.h"
#include "views/CollectorBar.h"
#include "views/ContentsList.h"
#include "views/SafeRow.h"
#include "views/SafeToDeleteList.h"
#include "views/SegmentButton.h"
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

class MainScreenTest : public ScreenTest {
protected:
    void show(const std::shared_ptr<MainViewModel>& model) {
        ScreenTest::show(model);
        bar = screen->topBar();
    }
    QAbstractButton* crumb(const QString& title) const {
        for (QAbstractButton* button :
             bar->breadcrumbs()->widget()->findChildren<QAbstractButton*>()) {
            if (button->text() == title)
                return button;
        }
        return nullptr;
    }
    int chevrons() const {
        return int(bar->breadcrumbs()->widget()->findChildren<SymbolLabel*>().size());
    }

    TopBar* bar = nullptr;
};

} // namespace

TEST_F(MainScreenTest, TheTopBarFollowsTheFocus) {
    show(home());
    EXPECT_FALSE(bar->upButton()->isEnabled());
    EXPECT_EQ(bar->breadcrumbs()->titles(), QStringList{"Home"});
    EXPECT_EQ(chevrons(), 0);
    EXPECT_FALSE(bar->unreadable()->isVisible());
    QTest::mouseClick(crumb("Home"), Qt::LeftButton);
    EXPECT_EQ(vm->focus(), DiskCore::FileTree::root);

    vm->navigate(node("Photos/2024/Trips/" + tripName()));
    settle();
    EXPECT_EQ(bar->breadcrumbs()->titles(),
              (QStringList{"Home", "Photos", "2024", "Trips", QString::fromStdString(tripName())}));
    EXPECT_EQ(chevrons(), 4);
    EXPECT_TRUE(bar->upButton()->isEnabled());

    // Narrow: the crumbs scroll, showing their end after a change of focus.
    screen->resize(screen->minimumSizeHint().width(), 700);
    vm->navigate(node("Photos"));
    vm->navigate(node("Photos/2024/Trips/" + tripName()));
    ASSERT_TRUE(waitFor([&] {
        const QScrollBar* sideways = bar->breadcrumbs()->horizontalScrollBar();
        return sideways->maximum() > 0 && sideways->value() == sideways->maximum();
    }));
    vm->navigate(node("Photos/2024"));
    settle();

    QTest::mouseClick(crumb("Photos"), Qt::LeftButton);
    EXPECT_EQ(vm->focus(), node("Photos"));
    EXPECT_EQ(vm->selection(), node("Photos/2024")) << "the folder just left";
    QTest::mouseClick(bar->upButton(), Qt::LeftButton);
    EXPECT_EQ(vm->focus(), DiskCore::FileTree::root);
    EXPECT_EQ(vm->selection(), node("Photos"));

    // Back to the disk list.
    state->open(vm);
    QTest::mouseClick(bar->backButton(), Qt::LeftButton);
    EXPECT_EQ(state->screen(), AppState::Screen::picker);
}

TEST_F(MainScreenTest, UnreadableFoldersAreCountedInTheTopBar) {
    using namespace TestTree;
    auto built = build({dir("locked", {}, NodeFlags::noAccess), file("f", 10)}, "/data/scan");
    built.tree->addNoAccess();
    show(modelOf(built));
    EXPECT_TRUE(bar->unreadable()->isVisible());
    const QList<QLabel*> labels = bar->unreadable()->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0]->text(), "1 unreadable");
    EXPECT_EQ(bar->unreadable()->toolTip(),
              plainToolTip("Some folders couldn’t be read. Give the app Full Disk Access to see "
                           "everything."));
}

TEST_F(MainScreenTest, TheReviewButtonStartsTheReviewAndShowsWhatItFound) {
    show(home());
    AIReviewButton* review = bar->reviewButton();
    EXPECT_EQ(review->shownText(), "Find Junk with AI");
    EXPECT_TRUE(review->isEnabled());
    EXPECT_EQ(review->toolTip(),
              plainToolTip("Claude reviews the biggest folders and marks the ones that are safe "
                           "to delete. Only names and sizes are sent."));

    // Nothing here is large enough to review: the review finishes at once.
    QTest::mouseClick(review, Qt::LeftButton);
    EXPECT_EQ(vm->sidebarTab(), SidebarTab::safeToDelete);
    EXPECT_EQ(vm->triage(), TriageStatus::finished(0));
    EXPECT_EQ(review->shownText(), "No junk found");
    EXPECT_EQ(review->toolTip(), plainToolTip("Show the folders Claude marked as safe to delete"));

    vm->setSafeSet(marksOn(*vm, {node("Caches")}));
    EXPECT_EQ(review->shownText(),
              formattedByteCount(vm->tree().size(node("Caches"))) + " safe to delete");
    vm->setSidebarTab(SidebarTab::contents);
    QTest::mouseClick(review, Qt::LeftButton);
    EXPECT_EQ(vm->sidebarTab(), SidebarTab::safeToDelete);
    EXPECT_EQ(vm->triage(), TriageStatus::finished(0)) << "a finished review is not restarted";
}

TEST_F(MainScreenTest, ANarrowWindowKeepsEveryControlReachable) {
    show(home());
    const QSize least = screen->minimumSizeHint();
    EXPECT_LE(least.width(), 900);
    EXPECT_LE(least.height(), 620);
    screen->resize(900, 620);
    settle();
    for (QWidget* control : std::initializer_list<QWidget*>{
             bar->backButton(), bar->upButton(), bar->reviewButton(), bar->rescanButton(),
             screen->collectorBar()->deleteButton(), screen->sidebar()->safeButton(),
             screen->sidebar()->contents()->view()}) {
        const QRect where(control->mapTo(screen.get(), QPoint()), control->size());
        EXPECT_TRUE(control->isVisible()) << control->metaObject()->className();
        EXPECT_TRUE(screen->rect().contains(where)) << control->metaObject()->className();
        EXPECT_GT(control->width(), 10) << control->metaObject()->className();
    }
    EXPECT_GE(screen->chartPane()->width(), 440);
    EXPECT_GE(screen->sidebar()->width(), 300);
}

TEST_F(MainScreenTest, NamedColoursInsideTheScreenFollowTheAppearance) {
    show(home());
    QLabel* willFree = nullptr;
    for (QLabel* label : screen->collectorBar()->findChildren<QLabel*>()) {
        if (label->text() == "Will free")
            willFree = label;
    }
    ASSERT_NE(willFree, nullptr);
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

    for (const char* item : {"movie.mov", "Projects/marrowin/build", "<b>x", "%2", "line\nfeed"})
        vm->collect(node(item));
    vm->collect(node("Documents")); // refused: the notice line shows why
    QWidget* notice = screen->collectorBar()->noticeBox();
    // Until the notice has finished sliding in.
    ASSERT_TRUE(
        waitFor([&] { return notice->isVisible() && notice->maximumHeight() == QWIDGETSIZE_MAX; }));
    saveScreens(*screen, "main-collector");

    vm->requestDeletion();
    settle();
    ASSERT_NE(screen->confirmation(), nullptr);
    saveScreens(*static_cast<QWidget*>(screen->confirmation()), "confirm");
    screen->confirmation()->reject();
    settle();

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
    screen->sidebar()->safeList()->rows()[2]->tick()->setChecked(false);
    saveScreens(*screen, "safe-list");
}

TEST_F(MainScreenTest, PictureOfTheReviewBanner) {
    ClaudeStandIn tool;
    tool.install("cat > /dev/null; while [ -e \"$HOME/hold\" ]; do sleep 0.02; done; exit 1");
    tool.writeData("hold", {});
    using namespace TestTree;
    constexpr std::uint64_t MiB = 1 << 20;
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
