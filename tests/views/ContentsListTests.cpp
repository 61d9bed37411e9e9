/*
 * Tests for the sidebar's contents list, whose adapter (ContentsModel) shows the focused folder's
 * children from MainViewModel as rows. The fixture shows the home screen in SetUp and offers
 * helpers: find a node's row rectangle, send a hover move, deliver a double click as a desktop
 * does, and list a node's menu as plain text. The tests check the adapter with Qt's model tester,
 * along with row data, accessible text and swatch colours. They also cover hover shared with the
 * chart through HighlightState, clicks, Return and double clicks, the current row after going up,
 * the collect toggle's states, the context menu and the drag payload. Each test depends on the
 * names and sizes of the home tree made by ScreenTest.
 */
#include "chart/SunburstView.h"
#include "kit/PlainText.h"
#include "model/Formatting.h"
#include "model/HighlightState.h"
#include "model/NodeDrag.h"
#include "tests/support/ScreenShots.h"
#include "tests/views/MainScreenFixture.h"
#include "views/Breadcrumbs.h"
#include "views/ContentsDelegate.h"
#include "views/ContentsList.h"
#include "views/ContentsModel.h"
#include "views/NodeText.h"
#include "views/SegmentButton.h"
#include "views/Sidebar.h"
#include "views/TopBar.h"

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QAbstractItemView>
#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

using DiskCore::NodeIndex;

namespace {

class ContentsListTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // The home screen is shown before the list is looked up, since the sidebar's contents
        // exist only on a shown screen.
        show(home());
        list = screen->sidebar()->contents();
    }

    QAbstractItemView* view() const { return list->view(); }
    ContentsModel* rows() const { return list->rows(); }
    QRect rectOf(NodeIndex node) const {
        // When the node has no row, the failure is recorded and row 0's rectangle is used, so the
        // caller still gets a usable point instead of crashing.
        const std::optional<int> row = rows()->rowOf(node);
        EXPECT_TRUE(row.has_value()) << node;
        return view()->visualRect(rows()->index(row.value_or(0)));
    }
    QPoint centreOf(NodeIndex node) const {
        const QRect rect = rectOf(node);
        // The point is 60 px in from the row's left edge, at its vertical middle, despite the name
        // "centre".
        return {rect.left() + 60, rect.center().y()};
    }
    void moveTo(const QPoint& pos) const {
        // A move with no button pressed, which the viewport treats as hover.
        QMouseEvent move(QEvent::MouseMove, pos, view()->viewport()->mapToGlobal(pos), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view()->viewport(), &move);
    }
    // A double click as a desktop delivers it: press, release, double click, release.
    void doubleClick(const QPoint& pos) const {
        // Clicks go to the viewport, since that is where the view takes its mouse input.
        QWidget* target = view()->viewport();
        QTest::mousePress(target, Qt::LeftButton, {}, pos);
        QTest::mouseRelease(target, Qt::LeftButton, {}, pos);
        QTest::mouseDClick(target, Qt::LeftButton, {}, pos);
        QTest::mouseRelease(target, Qt::LeftButton, {}, pos);
    }
    QStringList visibleActions(NodeIndex node) const {
        QStringList texts;
        // Separators become "—" and disabled actions get " (off)" appended, so a whole menu
        // compares as a single string list. Hidden actions are left out.
        for (const QAction* action : list->menuFor(node)->actions()) {
            if (action->isVisible())
                texts << (action->isSeparator() ? QStringLiteral("—") : action->text()) +
                             (action->isEnabled() ? QString() : QStringLiteral(" (off)"));
        }
        return texts;
    }

    ContentsList* list = nullptr;
};

} // namespace

TEST_F(ContentsListTest, TheAdapterStaysSoundThroughNavigationHoverCollectingAndMarks) {
    QStringList failures;
    // A static pointer is used because only a capture-less lambda converts to QtMessageHandler.
    // The lambda reaches the local list through it.
    static QStringList* sink = nullptr;
    sink = &failures;
    const QtMessageHandler old = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { *sink << text; });
    {
        // In Warning mode the tester reports through Qt's message log, which the handler above
        // collects instead of aborting. The block ends the tester before the old handler is
        // restored.
        QAbstractItemModelTester tester(rows(),
                                        QAbstractItemModelTester::FailureReportingMode::Warning);
        // Zooming, hovering, collecting, marking and navigating all change rows or their roles.
        // The tester checks each resulting change.
        vm->zoomIn(node("Photos"));
        vm->highlight().setHovered(node("Photos/2024"));
        vm->collect(node("Photos/2023"));
        vm->setSafeSet(marksOn(*vm, {node("Photos/2024")}));
        vm->zoomOut();
        vm->navigate(node("Photos/2024/Trips/" + tripName()));
        vm->navigate(DiskCore::FileTree::root);
        // After returning to the root, the row count has to match the model's children again.
        EXPECT_EQ(rows()->rowCount(), static_cast<int>(vm->children().size()));
    }
    qInstallMessageHandler(old);
    EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
}

TEST_F(ContentsListTest, RowsAreTheFocusChildrenInOrderWithNamesSharesAndTheChartColours) {
    const DiskCore::FileTree& tree = vm->tree();
    ASSERT_EQ(rows()->rowCount(), static_cast<int>(vm->children().size()));
    for (int row = 0; row < rows()->rowCount(); ++row) {
        const NodeIndex child = vm->children()[static_cast<std::size_t>(row)];
        const QModelIndex index = rows()->index(row);
        EXPECT_EQ(index.data(ContentsModel::NodeRole).value<NodeIndex>(), child);
        EXPECT_EQ(index.data(Qt::DisplayRole).toString(), NodeText::name(tree, child));
        // Accessible text is name, size and share, where the share is the child's size against
        // node 0, the root. For example, 300 of 1000 bytes gives whatever percentString makes of
        // 30 %.
        EXPECT_EQ(index.data(Qt::AccessibleTextRole).toString(),
                  NodeText::name(tree, child) + ", " + formattedByteCount(tree.size(child)) + ", " +
                      percentString(tree.size(child), tree.size(0)));
    }
    // Largest first: the photos, then the movie.
    EXPECT_EQ(vm->children()[0], node("Photos"));
    EXPECT_EQ(vm->children()[1], node("movie.mov"));

    // Every awkward name is a row of its own, shown as written.
    for (const std::string& name : ScreenTest::awkwardNames())
        EXPECT_TRUE(rows()->rowOf(node(name)).has_value()) << name;
    // Each row's node is found at its row; a node of another folder at none.
    for (int row = 0; row < rows()->rowCount(); ++row)
        EXPECT_EQ(rows()->rowOf(rows()->nodeAt(row)), row);
    EXPECT_EQ(rows()->rowOf(node("Photos/2024")), std::nullopt);
    // Both −1 and tree.count() fall outside the node range, and neither has a row.
    EXPECT_EQ(rows()->rowOf(-1), std::nullopt);
    EXPECT_EQ(rows()->rowOf(static_cast<NodeIndex>(tree.count())), std::nullopt);

    // The swatch is painted in the chart's colour of the same node, in both appearances.
    for (const bool dark : {false, true}) {
        useAppearance(dark);
        // The viewport is rendered for each appearance, and the swatch is sampled 16 px into the
        // row. Each channel may differ by 2 from the chart's colour.
        const QImage picture = view()->viewport()->grab().toImage();
        for (const NodeIndex child : {node("movie.mov"), node("Photos"), node("link")}) {
            const QRect rect = rectOf(child);
            const QColor painted = picture.pixelColor(rect.left() + 16, rect.center().y());
            const QColor expected = NodeText::swatchColor(*vm, child, dark);
            EXPECT_NEAR(painted.red(), expected.red(), 2) << child << " dark " << dark;
            EXPECT_NEAR(painted.green(), expected.green(), 2) << child << " dark " << dark;
            EXPECT_NEAR(painted.blue(), expected.blue(), 2) << child << " dark " << dark;
        }
    }
    // The light appearance is restored so that later checks in this test see the default colours.
    useAppearance(false);
    EXPECT_TRUE(vm->colorIndex(node("Photos")).has_value());
}

TEST_F(ContentsListTest, HoverIsSharedWithTheChartBothWays) {
    HighlightState& highlight = vm->highlight();
    moveTo(centreOf(node("Photos")));
    EXPECT_EQ(highlight.hovered(), node("Photos"));
    moveTo(centreOf(node("Projects")));
    EXPECT_EQ(highlight.hovered(), node("Projects"));

    // The chart hovering another node: leaving the row must not clear it.
    highlight.setHovered(node("Caches"));
    // A leave event sent while the chart owns the hover must leave the chart's node in place.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(view()->viewport(), &leave);
    EXPECT_EQ(highlight.hovered(), node("Caches"));

    // The row of the node hovered in the chart is drawn highlighted.
    QSignalSpy changed(rows(), &QAbstractItemModel::dataChanged);
    highlight.setHovered(node("Photos"));
    // The second signal argument is the roles list (topLeft, bottomRight, roles), and it has to
    // name HoveredRole.
    ASSERT_EQ(changed.size(), 1);
    EXPECT_TRUE(changed[0][2].value<QList<int>>().contains(ContentsModel::HoveredRole));
    EXPECT_TRUE(
        rows()->index(*rows()->rowOf(node("Photos"))).data(ContentsModel::HoveredRole).toBool());
    const QImage picture = view()->viewport()->grab().toImage();
    // Both points lie 9 px right and 4 px down from their row's corner. The hovered row must be
    // painted differently there from an unhovered one.
    const QPoint blank(rectOf(node("Photos")).left() + 9, rectOf(node("Photos")).top() + 4);
    const QPoint plain(rectOf(node("Caches")).left() + 9, rectOf(node("Caches")).top() + 4);
    EXPECT_NE(picture.pixelColor(blank), picture.pixelColor(plain));

    // Once the list itself set the hover, leaving the viewport clears it.
    moveTo(centreOf(node("Photos")));
    QApplication::sendEvent(view()->viewport(), &leave);
    EXPECT_EQ(highlight.hovered(), std::nullopt);
}

TEST_F(ContentsListTest, AClickOpensAFolderOrSelectsAnythingElseAndReturnOrADoubleClickOpens) {
    RevealRecorder reveals;
    // A file: selected, not opened.
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, centreOf(node("movie.mov")));
    EXPECT_EQ(vm->selection(), node("movie.mov"));
    // A click on a file selects it and leaves the chart's focus at the root.
    EXPECT_EQ(vm->focus(), DiskCore::FileTree::root);
    // The model's selection drives the list.
    vm->select(node("Caches"));
    EXPECT_EQ(view()->selectionModel()->selectedIndexes().value(0).row(),
              *rows()->rowOf(node("Caches")));

    // A double click on a file shows it in the file manager.
    doubleClick(centreOf(node("movie.mov")));
    ASSERT_TRUE(waitFor([&] { return !reveals.opened().isEmpty(); }));
    // A double click on a file reveals it, and what gets opened is the URL of its containing home
    // folder.
    EXPECT_EQ(reveals.opened().trimmed(),
              QUrl::fromLocalFile(QString::fromStdString(homePath)).toString());

    // One click opens a folder; the second click of a double click does not
    // open the folder that lands under the pointer.
    doubleClick(centreOf(node("Photos")));
    // The focus goes only one level deep: the press of the double click opens Photos, and its
    // second click opens nothing further.
    EXPECT_EQ(vm->focus(), node("Photos"));
    EXPECT_EQ(rows()->rowCount(),
              static_cast<int>(vm->tree().sortedChildren(node("Photos")).size()));

    // Return opens the current row.
    view()->setFocus();
    view()->setCurrentIndex(rows()->index(*rows()->rowOf(node("Photos/2024"))));
    // Return on the current row opens that folder.
    QTest::keyClick(view(), Qt::Key_Return);
    EXPECT_EQ(vm->focus(), node("Photos/2024"));
}

// Opening a folder from the list makes its first row current, so the focus
// shows; every way back up makes the folder just left current.
TEST_F(ContentsListTest, AnOpenedFolderStartsOnItsFirstRowAndGoingUpReturnsToTheFolderLeft) {
    screen->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    QAbstractButton* rootCrumb =
        screen->topBar()->breadcrumbs()->findChildren<QAbstractButton*>().value(0);
    ASSERT_NE(rootCrumb, nullptr);
    QWidget* chart = screen->findChild<SunburstView*>();
    ASSERT_NE(chart, nullptr);
    // Each way of going up is tried in turn, and each must start from the root with the list
    // focused.
    const struct {
        const char* way;
        std::function<void()> goUp;
    } ways[] = {
        {"the up button", [&] { screen->topBar()->upButton()->click(); }},
        {"the root's crumb", [&] { rootCrumb->click(); }},
        {"the chart's Backspace", [&] { QTest::keyClick(chart, Qt::Key_Backspace); }},
    };
    // Into the list with Tab, as the keyboard user comes: the style then shows the focus.
    screen->sidebar()->contentsButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(screen->sidebar()->contentsButton(), Qt::Key_Tab);
    ASSERT_TRUE(view()->hasFocus());
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        ASSERT_EQ(vm->focus(), DiskCore::FileTree::root);
        ASSERT_TRUE(view()->hasFocus());
        view()->setCurrentIndex(rows()->index(*rows()->rowOf(node("Photos"))));
        QTest::keyClick(view(), Qt::Key_Return);
        ASSERT_EQ(vm->focus(), node("Photos"));
        EXPECT_TRUE(view()->hasFocus());
        // After opening, row 0 is current and the list keeps focus. Row 0 is Photos/2024, the
        // largest child.
        EXPECT_EQ(view()->currentIndex(), rows()->index(0));
        EXPECT_EQ(rows()->nodeAt(0), node("Photos/2024")) << "the largest first";
        // Screenshots are saved for the first way only.
        if (&w == ways)
            saveScreens(*screen, "contents-opened-focus");

        w.goUp();
        EXPECT_EQ(vm->focus(), DiskCore::FileTree::root);
        // Going back up makes the folder just left both current and selected.
        EXPECT_EQ(view()->currentIndex(), rows()->index(*rows()->rowOf(node("Photos"))));
        EXPECT_EQ(vm->selection(), node("Photos"));
        if (&w == ways)
            saveScreens(*screen, "contents-back-up-focus");
    }

    // Two levels up at once: the folder on the way is current.
    vm->zoomIn(node("Photos"));
    vm->zoomIn(node("Photos/2024"));
    // The second zoom also lands on row 0.
    EXPECT_EQ(view()->currentIndex(), rows()->index(0));
    // The crumbs are rebuilt after navigating, so the root crumb has to be looked up again.
    rootCrumb = screen->topBar()->breadcrumbs()->findChildren<QAbstractButton*>().value(0);
    ASSERT_NE(rootCrumb, nullptr);
    rootCrumb->click();
    // Jumping two levels up makes Photos current, since it is the root's child on the way.
    EXPECT_EQ(view()->currentIndex(), rows()->index(*rows()->rowOf(node("Photos"))));
}

TEST_F(ContentsListTest, TheCollectToggleShowsItsThreeStatesAndNeverMovesTheSelection) {
    vm->select(node("movie.mov"));
    const auto toggleOf = [&](NodeIndex n) {
        // The toggle's rectangle is derived from the row rectangle, and its centre is where the
        // click goes.
        return ContentsDelegate::toggleRect(rectOf(n)).center();
    };
    const auto tipAt = [&](const QPoint& pos) {
        // A tooltip help event at the point. The helper answers with whatever text QToolTip then
        // shows.
        QHelpEvent help(QEvent::ToolTip, pos, view()->viewport()->mapToGlobal(pos));
        QApplication::sendEvent(view()->viewport(), &help);
        return QToolTip::text();
    };

    QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, toggleOf(node("Photos")));
    EXPECT_EQ(vm->collector().items(), std::vector<NodeIndex>{node("Photos")});
    EXPECT_EQ(vm->selection(), node("movie.mov"));
    // Clicking the toggle on a folder collects it, without opening the folder and without moving
    // the selection.
    EXPECT_EQ(vm->focus(), DiskCore::FileTree::root) << "the toggle does not open the folder";

    struct Case {
        const char* path;
        CollectLook::Case state;
        bool enabled;
        QString tip;
    };
    vm->zoomIn(node("Photos"));
    const Case inside{"Photos/2024", CollectLook::Case::ancestor, false,
                      "Inside “Photos”, which is already in the Collector"};
    // Photos/2024 lies inside the collected Photos, so its toggle is shown at 0.4 opacity and
    // disabled.
    const CollectLook look = CollectLook::of(*vm, node(inside.path));
    EXPECT_EQ(look.state, inside.state);
    EXPECT_EQ(look.enabled, inside.enabled);
    EXPECT_EQ(look.opacity, 0.4);
    EXPECT_EQ(tipAt(toggleOf(node(inside.path))), plainToolTip(inside.tip));
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, toggleOf(node(inside.path)));
    // A click on the disabled toggle leaves the Collector unchanged.
    EXPECT_EQ(vm->collector().items(), std::vector<NodeIndex>{node("Photos")}) << "disabled";

    vm->zoomOut();
    const CollectLook in = CollectLook::of(*vm, node("Photos"));
    EXPECT_EQ(in.state, CollectLook::Case::in);
    EXPECT_EQ(in.color, UiColor::accent);
    EXPECT_EQ(tipAt(toggleOf(node("Photos"))),
              plainToolTip("In the Collector — click to take it out"));

    // The home's Documents folder is protected, with its reason as the tip.
    const CollectLook refused = CollectLook::of(*vm, node("Documents"));
    // Documents is refused by the Collector's rules. Its toggle is disabled and the reason becomes
    // the tip.
    EXPECT_EQ(refused.state, CollectLook::Case::reason);
    EXPECT_FALSE(refused.enabled);
    EXPECT_TRUE(refused.toolTip.startsWith("Can’t be deleted: ")) << refused.toolTip.toStdString();
    EXPECT_EQ(tipAt(toggleOf(node("Documents"))), plainToolTip(refused.toolTip));

    // Clicking a collected item's toggle takes it out again.
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, toggleOf(node("Photos")));
    // Taking an item out makes no notice, unlike a refused add.
    EXPECT_TRUE(vm->collector().isEmpty());
    EXPECT_EQ(vm->notice(), std::nullopt);
}

TEST_F(ContentsListTest, TheMenuOffersWhatFitsTheNodeAndNeverMovesTheSelection) {
    // Marking Caches still gives it the same menu as an unmarked folder.
    vm->setSafeSet(marksOn(*vm, {node("Caches")}));
    const QStringList folder = {"Open as Center",        "Show in File Manager",
                                "Ask AI: What Is This?", "—",
                                "Add to Collector",      "Don’t Suggest Again"};
    EXPECT_EQ(visibleActions(node("Photos")), folder);
    EXPECT_EQ(visibleActions(node("Caches")), folder) << "a marked folder";
    // A file has no "Open as Center" and no "Don't Suggest Again". The protected Documents keeps
    // its entries, but "Add to Collector" is disabled.
    EXPECT_EQ(
        visibleActions(node("movie.mov")),
        (QStringList{"Show in File Manager", "Ask AI: What Is This?", "—", "Add to Collector"}));
    EXPECT_EQ(visibleActions(node("Documents")),
              (QStringList{"Open as Center", "Show in File Manager", "Ask AI: What Is This?", "—",
                           "Add to Collector (off)", "Don’t Suggest Again"}));

    // A right press on another row leaves the selection; the menu is for that row.
    vm->select(node("movie.mov"));
    const QPoint at = centreOf(node("Caches"));
    // Press, context-menu request and release, in the order a desktop sends them, on a row other
    // than the selected one.
    QTest::mousePress(view()->viewport(), Qt::RightButton, {}, at);
    QContextMenuEvent request(QContextMenuEvent::Mouse, at, view()->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view()->viewport(), &request);
    QTest::mouseRelease(view()->viewport(), Qt::RightButton, {}, at);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(vm->selection(), node("movie.mov"));
    // "Don't Suggest Again" acts on the row the menu was asked for.
    for (QAction* action : menu->actions()) {
        if (action->text() == "Don’t Suggest Again")
            action->trigger();
    }
    menu->close();
    // Caches was the only mark, so acting on the menu's row empties the safe set, and a notice
    // names it.
    EXPECT_TRUE(vm->safeSet().isEmpty());
    EXPECT_EQ(
        vm->notice(),
        QStringLiteral("Won’t suggest “Caches” again. Manage the list in Settings (Ctrl+,)."));

    // Empty space below the rows has no menu.
    const QPoint below(40, view()->viewport()->height() - 3);
    // Three pixels above the viewport's bottom must be past the last row. The assertion guards
    // that before the menu request.
    ASSERT_FALSE(view()->indexAt(below).isValid());
    QContextMenuEvent empty(QContextMenuEvent::Mouse, below,
                            view()->viewport()->mapToGlobal(below));
    QApplication::sendEvent(view()->viewport(), &empty);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

    // The Menu key and Shift+F10 open the menu of the current row.
    view()->setFocus();
    // The current row is movie.mov, selected earlier, so both the Menu key and Shift+F10 open a
    // file's menu, whose first action is hidden.
    for (const auto& [key, modifiers] :
         {std::pair{Qt::Key_Menu, Qt::NoModifier}, std::pair{Qt::Key_F10, Qt::ShiftModifier}}) {
        QTest::keyClick(view(), key, modifiers);
        menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr) << key;
        EXPECT_FALSE(menu->actions().first()->isVisible()) << "no Open as Center for the file";
        menu->close();
    }
}

TEST_F(ContentsListTest, RowsDragTheirNodeForThisApplicationOnly) {
    const NodeIndex photos = node("Photos");
    const std::unique_ptr<QMimeData> data(
        rows()->mimeData({rows()->index(*rows()->rowOf(photos))}));
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(NodeDrag::carriesNode(data.get()));
    EXPECT_EQ(NodeDrag::decodeNode(data->data(NodeDrag::typeIdentifier())), photos);
    EXPECT_EQ(rows()->mimeTypes(), QStringList{NodeDrag::typeIdentifier()});
    EXPECT_TRUE(rows()->flags(rows()->index(0)).testFlag(Qt::ItemIsDragEnabled));

    // The same payload from elsewhere (no token of this process) is refused.
    QMimeData foreign;
    // Only the bytes under the node type are copied, without this process's token, so the payload
    // is refused.
    foreign.setData(NodeDrag::typeIdentifier(), data->data(NodeDrag::typeIdentifier()));
    EXPECT_FALSE(NodeDrag::carriesNode(&foreign));
}
