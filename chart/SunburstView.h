#pragma once

#include "chart/ChartAnimation.h"
#include "chart/ChartGeometry.h"
#include "chart/ClickCounter.h"
#include "chart/SunburstRenderer.h"
#include "chart/SunburstViewDelegate.h"
#include "core/ChartSlice.h"
#include "core/FileTree.h"
#include "core/SunburstLayout.h"

#include <QPointF>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <set>

class QDrag;
class QMenu;

// The sunburst chart of one slice: rings drawn around a centre disc, with
// hover, clicks, keys, a context menu and dragging segments out. Every action
// goes to the delegate; the state below is written by the adapter that binds
// the view to the model (SunburstChart).
class SunburstView : public QWidget {
    Q_OBJECT

public:
    using Hit = DiskCore::SunburstLayout::Hit;
    // Starts a drag that is ready to go; by default runs it with a copy action.
    using DragRunner = std::function<void(QDrag&)>;

    explicit SunburstView(QWidget* parent = nullptr);
    SunburstView(ChartAnimation::Clock clock, QWidget* parent = nullptr);
    ~SunburstView() override;

    // Held weakly: once the delegate is gone, actions do nothing.
    void setDelegate(std::weak_ptr<SunburstViewDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    std::shared_ptr<SunburstViewDelegate> delegate() const { return delegate_.lock(); }

    // The state the adapter writes. Setting it does not redraw; redraw() does.
    const std::shared_ptr<DiskCore::FileTree>& tree() const { return tree_; }
    void setTree(std::shared_ptr<DiskCore::FileTree> tree) { tree_ = std::move(tree); }
    const std::optional<DiskCore::ChartSlice>& slice() const { return slice_; }
    void setSlice(std::optional<DiskCore::ChartSlice> slice) { slice_ = std::move(slice); }
    std::int64_t revision() const { return revision_; }
    void setRevision(std::int64_t revision) { revision_ = revision; }
    const std::set<std::int64_t>& hatchedKeys() const { return hatchedKeys_; }
    void setHatchedKeys(std::set<std::int64_t> keys) { hatchedKeys_ = std::move(keys); }
    std::optional<DiskCore::NodeIndex> selectedNode() const { return selectedNode_; }
    void setSelectedNode(std::optional<DiskCore::NodeIndex> node) { selectedNode_ = node; }
    std::optional<DiskCore::NodeIndex> highlightedNode() const { return highlightedNode_; }
    void setHighlightedNode(std::optional<DiskCore::NodeIndex> node) { highlightedNode_ = node; }
    std::optional<std::int64_t> hoveredSegment() const { return hoveredSegment_; }
    void clearHoveredSegment();
    bool hoveringCenter() const { return hoveringCenter_; }
    std::optional<QPointF> mouseLocation() const { return mouseLocation_; }
    // Whether the tooltip of the hovered segment is drawn: with a valid
    // hovered segment under the pointer while no animation runs.
    bool tooltipShown() const;

    // Shows the segments of the newly installed slice, at once or morphing,
    // and describes its focus to assistive tools.
    void applySlice(const std::vector<DiskCore::ChartSegment>& segments,
                    std::optional<DiskCore::NodeIndex> previousFocus, bool animated);
    // Marks the whole view for drawing.
    void redraw() { update(); }

    // What lies under a point of the view: a segment of the slice, the centre or nothing.
    Hit hitTest(QPointF point) const;
    ChartGeometry chartGeometry() const { return ChartGeometry{QSizeF(size())}; }
    bool isDarkAppearance() const;
    // Records the hover for a hit: redraws every time, tells the delegate and
    // sets the cursor when the hovered target changed.
    void setHover(const Hit& hit);
    // The menu for a secondary click at a point; none where no segment is.
    std::unique_ptr<QMenu> contextMenu(QPointF point);

    ChartAnimation& animation() { return animation_; }
    const SunburstRenderer& renderer() const { return renderer_; }
    void setDragRunner(DragRunner runner) { dragRunner_ = std::move(runner); }

    QSize sizeHint() const override { return {600, 600}; }
    QSize minimumSizeHint() const override { return {100, 100}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Names the slice's focus and its size for assistive tools.
    void describeFocus();
    // The pointer no longer hovers the chart: the hover and its tooltip end.
    void endHover();
    // Watches the application for menus opening while a segment is hovered.
    void watchForMenus(bool watch);
    void press(QMouseEvent* event);
    void startDrag(QPointF point);
    bool focusHasParent() const;

    std::weak_ptr<SunburstViewDelegate> delegate_;
    SunburstRenderer renderer_;
    std::shared_ptr<DiskCore::FileTree> tree_;
    std::optional<DiskCore::ChartSlice> slice_;
    std::int64_t revision_ = -1;
    std::int64_t sliceGeneration_ = 0; // counts installed slices, for the outline cache
    ChartAnimation animation_;
    std::optional<std::int64_t> hoveredSegment_;
    bool hoveringCenter_ = false;
    std::optional<DiskCore::NodeIndex> highlightedNode_;
    std::optional<DiskCore::NodeIndex> selectedNode_;
    std::set<std::int64_t> hatchedKeys_;
    std::optional<QPointF> mouseLocation_;
    bool watchingForMenus_ = false;
    std::optional<QPointF> mouseDownLocation_;
    Hit mouseDownHit_;
    int mouseDownClicks_ = 0;
    std::optional<std::int64_t> lastClickedKey_;
    ClickCounter clicks_;
    DragRunner dragRunner_;
};
