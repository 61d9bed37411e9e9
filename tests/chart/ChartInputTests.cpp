// Clicks, keys, hover, drags and the context menu of the chart view.
#include "chart/DragBadge.h"
#include "model/NodeDrag.h"
#include "tests/chart/ChartFixture.h"
#include "tests/chart/RecordingDelegate.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QDialog>
#include <QDrag>
#include <QMenu>
#include <QMimeData>

#include <functional>

using namespace ChartFixture;
using namespace TestTree;
using DiskCore::NodeIndex;
using Strings = std::vector<std::string>;

namespace {

class ChartInput : public ChartTest {
protected:
    void SetUp() override {
        ChartTest::SetUp();
        auto t =
            build({dir("A", {file("a1", 300), file("a2", 100), dir("A3", {file("x", 100)})}),
                   dir("B", {file("b1", 200)}), file("c", 200),
                   dir("P", {file("p1", 60)}, DiskCore::NodeFlags::systemProtected),
                   synthetic("Hidden & System", 100), file("t0", 1), file("t1", 1), file("t2", 1)});
        A = t["A"];
        B = t["B"];
        c = t["c"];
        P = t["P"];
        hidden = t["Hidden & System"];
        host(modelOf(t));
        delegate = std::make_shared<RecordingDelegate>();
    }

    // Takes the view's actions away from the model.
    void record() { view->setDelegate(delegate); }

    QPointF at(NodeIndex node) const { return middleOf(*view, segmentOf(*view, node)); }
    std::int64_t remainder() const {
        const auto& segments = view->slice()->segments;
        for (std::size_t i = 0; i < segments.size(); ++i) {
            if (segments[i].isOther)
                return std::int64_t(i);
        }
        return -1;
    }
    QPointF centre() const { return view->chartGeometry().center(); }

    NodeIndex A = 0, B = 0, c = 0, P = 0, hidden = 0;
    std::shared_ptr<RecordingDelegate> delegate;
};

TEST_F(ChartInput, ClicksCountedFromTheirTimestamps) {
    record();
    const std::string file = std::to_string(c);
    click(*view, at(c), 1000);
    EXPECT_EQ(delegate->calls, Strings({"clicked " + file}));

    // Double and triple click: the second and the third reveal the file again.
    delegate->calls.clear();
    click(*view, at(c), 5000);
    click(*view, at(c), 5100);
    click(*view, at(c), 5200);
    EXPECT_EQ(delegate->calls, Strings({"clicked " + file, "double " + file, "double " + file}));

    // Too slow for a double click: two single clicks.
    delegate->calls.clear();
    click(*view, at(c), 20000);
    click(*view, at(c), 30000);
    EXPECT_EQ(delegate->calls, Strings({"clicked " + file, "clicked " + file}));

    // Each click on the centre goes up, the second of a double click too;
    // outside the rings nothing happens.
    delegate->calls.clear();
    click(*view, centre(), 40000);
    click(*view, centre(), 40100);
    click(*view, QPointF(2, 2), 50000);
    EXPECT_EQ(delegate->calls, Strings({"goUp", "goUp"}));
}

TEST_F(ChartInput, PressAndReleaseMustMeetOnOneTarget) {
    record();
    mouse(*view, QEvent::MouseButtonPress, at(A), 1000);
    mouse(*view, QEvent::MouseButtonRelease, at(B), 1050);
    mouse(*view, QEvent::MouseButtonPress, centre(), 3000);
    mouse(*view, QEvent::MouseButtonRelease, at(B), 3050);
    EXPECT_TRUE(delegate->calls.empty());
}

TEST_F(ChartInput, DragStartsBeyondFivePoints) {
    record();
    std::vector<NodeIndex> dragged;
    std::vector<bool> fromThisProcess;
    std::vector<qreal> ratios;
    view->setDragRunner([&](QDrag& drag) {
        dragged.push_back(*NodeDrag::decodeNode(drag.mimeData()->data(NodeDrag::typeIdentifier())));
        fromThisProcess.push_back(NodeDrag::carriesNode(drag.mimeData()));
        ratios.push_back(drag.pixmap().devicePixelRatio());
        EXPECT_EQ(drag.hotSpot(), QPoint(12, 13));
    });

    // Five points away is still a click.
    const QPointF start = at(c);
    mouse(*view, QEvent::MouseButtonPress, start, 1000);
    dragTo(*view, start + QPointF(3, 4), 1010);
    mouse(*view, QEvent::MouseButtonRelease, start + QPointF(3, 4), 1020);
    EXPECT_EQ(delegate->calls, Strings({"clicked " + std::to_string(c)}));
    EXPECT_TRUE(dragged.empty());

    // Six points: a drag of the node with this process's token, and no click.
    delegate->calls.clear();
    mouse(*view, QEvent::MouseButtonPress, start, 5000);
    dragTo(*view, start + QPointF(6, 0), 5010);
    dragTo(*view, start + QPointF(20, 0), 5020);
    mouse(*view, QEvent::MouseButtonRelease, start, 5030);
    EXPECT_TRUE(delegate->calls.empty());
    EXPECT_EQ(dragged, std::vector<NodeIndex>({c}));
    EXPECT_EQ(fromThisProcess, std::vector<bool>({true}));
    EXPECT_EQ(ratios, std::vector<qreal>({view->devicePixelRatioF()}));

    // A protected node and a remainder drag nothing, and the press is no click.
    delegate->protectedNodes.insert(B);
    const QPointF protectedPoint = at(B);
    const QPointF remainderPoint = middleOf(*view, remainder());
    for (const QPointF point : {protectedPoint, remainderPoint}) {
        mouse(*view, QEvent::MouseButtonPress, point, 9000);
        dragTo(*view, point + QPointF(0, 10), 9010);
        mouse(*view, QEvent::MouseButtonRelease, point + QPointF(0, 10), 9020);
    }
    EXPECT_EQ(dragged.size(), 1u);
    EXPECT_TRUE(delegate->calls.empty());

    // A press on the centre never drags: it stays a click.
    mouse(*view, QEvent::MouseButtonPress, centre(), 12000);
    dragTo(*view, centre() + QPointF(0, 10), 12010);
    mouse(*view, QEvent::MouseButtonRelease, centre() + QPointF(0, 10), 12020);
    EXPECT_EQ(dragged.size(), 1u);
    EXPECT_EQ(delegate->calls, Strings({"goUp"}));
}

TEST_F(ChartInput, DragBadgeStaysNarrow) {
    for (const qreal ratio : {1.0, 2.0}) {
        const QPixmap small = dragBadge("c", "200 bytes", Qt::blue, ratio);
        const QPixmap wide = dragBadge(QString(255, u'n'), "1.2 GB", Qt::blue, ratio);
        EXPECT_EQ(small.devicePixelRatio(), ratio);
        EXPECT_EQ(small.deviceIndependentSize().height(), 26);
        EXPECT_LT(small.deviceIndependentSize().width(), 150);
        EXPECT_LE(wide.deviceIndependentSize().width(), 280);
        EXPECT_GT(wide.deviceIndependentSize().width(), 250);
    }
}

TEST_F(ChartInput, KeysGoUp) {
    record();
    key(*view, Qt::Key_Escape);
    key(*view, Qt::Key_Backspace);
    key(*view, Qt::Key_Up, Qt::AltModifier);
    key(*view, Qt::Key_Up);
    key(*view, Qt::Key_Delete);
    EXPECT_EQ(delegate->calls, Strings({"goUp", "goUp", "goUp"}));
}

TEST_F(ChartInput, HoverTellsTheDelegateOnEnteringATarget) {
    record();
    ASSERT_TRUE(showActive(*view));
    const QPointF point = at(B);
    hover(*view, point);
    hover(*view, point + QPointF(1, 1));
    hover(*view, middleOf(*view, remainder()));
    hover(*view, centre());
    EXPECT_EQ(delegate->calls, Strings({"hover " + std::to_string(B), "hover none", "hover none"}));
    EXPECT_TRUE(view->hoveringCenter());
    // At the root there is no level to go up to.
    EXPECT_EQ(view->cursor().shape(), Qt::ArrowCursor);

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(view.get(), &leave);
    EXPECT_FALSE(view->hoveringCenter());
    EXPECT_FALSE(view->mouseLocation());
}

// A menu or a sheet that opens over the chart takes the pointer from it: the
// tooltip goes at once. Under X11 a menu grabs the pointer without a leave
// event and leaves the window active, and a window manager may move the
// activation to a sheet late, or not at all. So that the offscreen platform
// makes up no leave event either, the window stays away from its pointer.
TEST_F(ChartInput, TheTooltipGoesWhenAMenuOrASheetOpens) {
    QWidget window;
    window.setGeometry(QRect(QCursor::pos() + QPoint(40, 40), QSize(400, 400)));
    auto* chartView = new SunburstView(&window);
    chartView->resize(400, 400);
    SunburstChart bound(chartView, model);
    const QPointF onB = middleOf(*chartView, segmentOf(*chartView, B));
    QMenu otherMenu;
    otherMenu.addAction(QStringLiteral("Item"));
    QDialog sheet(&window);
    sheet.setWindowModality(Qt::WindowModal);

    const std::pair<const char*, std::function<void()>> openings[] = {
        {"the chart's context menu",
         [&] {
             QContextMenuEvent event(QContextMenuEvent::Mouse, onB.toPoint(),
                                     chartView->mapToGlobal(onB.toPoint()));
             QApplication::sendEvent(chartView, &event);
             ASSERT_NE(QApplication::activePopupWidget(), nullptr);
         }},
        {"another menu, from the keyboard", [&] { otherMenu.popup(window.mapToGlobal(QPoint())); }},
        {"a sheet", [&] { sheet.open(); }},
    };
    for (const auto& [name, open] : openings) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(showActive(window));
        hover(*chartView, onB);
        ASSERT_TRUE(chartView->tooltipShown());
        open();
        EXPECT_FALSE(chartView->tooltipShown());
        EXPECT_EQ(model->highlight().hovered(), std::nullopt);
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        sheet.reject();
        QApplication::processEvents();
        EXPECT_FALSE(chartView->tooltipShown());
    }
}

TEST_F(ChartInput, HoverReachesTheModel) {
    ASSERT_TRUE(showActive(*view));
    hover(*view, at(B));
    EXPECT_EQ(model->highlight().hovered(), B);
    EXPECT_EQ(view->highlightedNode(), B);
    hover(*view, middleOf(*view, remainder()));
    EXPECT_EQ(model->highlight().hovered(), std::nullopt);

    // Below the root the centre offers going up.
    model->zoomIn(A);
    hover(*view, centre());
    EXPECT_EQ(view->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(ChartInput, ClicksAndKeysReachTheModel) {
    int selections = 0;
    QObject::connect(model.get(), &MainViewModel::selectionChanged, [&] { ++selections; });
    click(*view, at(c), 1000);
    click(*view, at(c), 3000);
    EXPECT_EQ(model->selection(), c);
    EXPECT_EQ(selections, 1);

    // A double click on a folder opens it once: the second click lands on
    // another segment of the new slice.
    const QPointF folder = at(A);
    click(*view, folder, 5000);
    click(*view, folder, 5100);
    EXPECT_EQ(model->focus(), A);

    click(*view, centre(), 8000);
    EXPECT_EQ(model->focus(), DiskCore::FileTree::root);
    for (const auto& [k, modifiers] :
         {std::pair{Qt::Key_Escape, Qt::NoModifier}, std::pair{Qt::Key_Backspace, Qt::NoModifier},
          std::pair{Qt::Key_Up, Qt::AltModifier}}) {
        model->zoomIn(A);
        key(*view, k, modifiers);
        EXPECT_EQ(model->focus(), DiskCore::FileTree::root) << k;
    }
}

// The menu's items as "text" or "-" for a separator, "(off)" after a disabled one.
Strings itemsOf(const QMenu* menu) {
    Strings items;
    if (!menu)
        return items;
    for (const QAction* action : menu->actions()) {
        if (action->isSeparator())
            items.emplace_back("-");
        else
            items.push_back(action->text().toStdString() + (action->isEnabled() ? "" : " (off)"));
    }
    return items;
}

TEST_F(ChartInput, ContextMenuItems) {
    const std::string open = "Open as Center", show = "Show in File Manager",
                      ask = "Ask AI: What Is This?", add = "Add to Collector",
                      never = "Don’t Suggest Again";
    const std::pair<NodeIndex, Strings> cases[] = {
        {c, {show, ask, "-", add}},
        {A, {open, show, ask, "-", add, never}},
        {P, {open, show, ask, "-", add + " (off)", never}},
        {hidden, {"-", add + " (off)"}},
    };
    for (const auto& [node, items] : cases)
        EXPECT_EQ(itemsOf(view->contextMenu(at(node)).get()), items) << node;
    EXPECT_EQ(view->contextMenu(middleOf(*view, remainder())), nullptr);
    EXPECT_EQ(view->contextMenu(centre()), nullptr);
    EXPECT_EQ(view->contextMenu(QPointF(1, 1)), nullptr);
    EXPECT_TRUE(view->contextMenu(at(c))->toolTipsVisible());
}

TEST_F(ChartInput, ContextMenuActionsReachTheModel) {
    const auto trigger = [this](NodeIndex node, const QString& text) {
        const std::unique_ptr<QMenu> menu = view->contextMenu(at(node));
        for (QAction* action : menu->actions()) {
            if (action->text() == text)
                action->trigger();
        }
    };
    trigger(B, QStringLiteral("Don’t Suggest Again"));
    EXPECT_EQ(model->neverSuggest().paths(), QStringList({QStringLiteral("/root/B")}));
    ASSERT_TRUE(model->notice().has_value());
    EXPECT_TRUE(model->notice()->contains(QStringLiteral("“B”"))) << model->notice()->toStdString();

    trigger(c, QStringLiteral("Add to Collector"));
    EXPECT_TRUE(model->collector().contains(c));

    trigger(A, QStringLiteral("Open as Center"));
    EXPECT_EQ(model->focus(), A);

    // The delegate's rule leaves the root alone.
    ChartCoordinator(model).neverSuggest(DiskCore::FileTree::root);
    EXPECT_EQ(model->neverSuggest().paths().size(), 1);
}

TEST_F(ChartInput, ActionsWithoutDelegateDoNothing) {
    view->setDelegate({});
    ASSERT_TRUE(showActive(*view));
    click(*view, at(A), 1000);
    key(*view, Qt::Key_Escape);
    hover(*view, at(B));
    EXPECT_EQ(model->focus(), DiskCore::FileTree::root);
    EXPECT_EQ(model->highlight().hovered(), std::nullopt);
    EXPECT_EQ(view->hoveredSegment(), segmentOf(*view, B)); // hover still draws
}

} // namespace
