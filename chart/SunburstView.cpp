/*
 * Shows the chart as a widget and turns pointer and key input into delegate calls. applySlice
 * counts sliceGeneration_ up, which is part of the still frames' cache key, and hands the segments
 * to ChartAnimation, whose frameNeeded signal triggers redraw. paintEvent builds a SunburstScene
 * from the animation's current segments plus hover, selection and hatching, lets the renderer
 * paint it, then draws the centre label and the tooltip. Pointer moves set the hover through
 * hitTest and setHover, which tells the delegate when the hovered node changes. A press and
 * release become a click, a double click or going up, and a press that moves becomes a drag.
 */
#include "chart/SunburstView.h"

#include "chart/ChartOverlays.h"
#include "kit/UiColors.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineF>
#include <QMouseEvent>
#include <QPainter>

using DiskCore::ChartSegment;
using DiskCore::NodeIndex;

SunburstView::SunburstView(QWidget* parent) : SunburstView(ChartAnimation::Clock{}, parent) {}

SunburstView::SunburstView(ChartAnimation::Clock clock, QWidget* parent)
    : QWidget(parent), animation_(std::move(clock)) {
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    // Assistive tools read what the chart shows: its focus and the focus's
    // size, kept current with every slice.
    setAccessibleName(tr("Sunburst chart"));
    // The view paints its whole rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(&animation_, &ChartAnimation::frameNeeded, this, &SunburstView::redraw);
}

SunburstView::~SunburstView() {
    watchForMenus(false);
}

void SunburstView::applySlice(const std::vector<ChartSegment>& segments,
                              std::optional<NodeIndex> previousFocus, bool animated) {
    // Counting up before the animation starts ensures no frame of the new slice can match outlines
    // cached for the previous one.
    ++sliceGeneration_;
    animation_.apply(segments, tree_.get(), previousFocus, animated);
    describeFocus();
}

void SunburstView::describeFocus() {
    QString description;
    // The focus must index into the tree; otherwise the description is empty.
    if (tree_ && slice_ && slice_->focus >= 0 && slice_->focus < tree_->count()) {
        const CentreLabel focus = centreLabel(*tree_, *slice_, std::nullopt, false);
        description = tr("“%1”, %2").arg(focus.title, focus.size);
    }
    // Every setting is told to assistive tools: only a change is set.
    if (description != accessibleDescription())
        setAccessibleDescription(description);
}

SunburstView::Hit SunburstView::hitTest(QPointF point) const {
    if (!slice_)
        return Hit::none();
    const ChartGeometry geometry = chartGeometry();
    const QPointF offset = geometry.offset(point);
    // The point is made relative to the chart's centre before testing the rings of the current
    // depth.
    return geometry.layout(slice_->maxDepth).hitTest(offset.x(), offset.y(), *slice_);
}

bool SunburstView::isDarkAppearance() const {
    return isDark(palette());
}

bool SunburstView::focusHasParent() const {
    return tree_ && slice_ && slice_->focus >= 0 && slice_->focus < tree_->count() &&
           tree_->parent(slice_->focus).has_value();
}

void SunburstView::setHover(const Hit& hit) {
    std::optional<std::int64_t> segment;
    if (hit.kind == Hit::Kind::segment)
        segment = hit.index;
    const bool center = hit.kind == Hit::Kind::center;
    // The change is decided against the old values before they are overwritten.
    const bool changed = segment != hoveredSegment_ || center != hoveringCenter_;
    hoveredSegment_ = segment;
    hoveringCenter_ = center;
    watchForMenus(segment.has_value());
    // The view repaints even without a change, since the tooltip is drawn at the latest pointer
    // location.
    update(); // the tooltip follows the pointer
    if (!changed)
        return;
    if (const auto delegate = this->delegate()) {
        std::optional<NodeIndex> node;
        // The index is checked against the slice's segments. A hovered isOther segment is reported
        // to the delegate as no node.
        if (segment && slice_ && *segment >= 0 &&
            static_cast<std::size_t>(*segment) < slice_->segments.size()) {
            const ChartSegment& hovered = slice_->segments[static_cast<std::size_t>(*segment)];
            if (!hovered.isOther)
                node = hovered.node;
        }
        delegate->hoverChanged(node);
    }
    // The pointing hand appears only over the centre when the focus has a parent, where a click
    // goes up.
    setCursor(center && focusHasParent() ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void SunburstView::clearHoveredSegment() {
    // Neither the delegate nor a repaint is involved; the caller installs a new slice and redraws.
    hoveredSegment_.reset();
    watchForMenus(false);
}

bool SunburstView::tooltipShown() const {
    // No tooltip while animating, because the hovered index refers to the slice rather than to the
    // moving segments.
    return !animation_.isRunning() && tree_ && slice_ && hoveredSegment_ && mouseLocation_ &&
           *hoveredSegment_ >= 0 &&
           static_cast<std::size_t>(*hoveredSegment_) < slice_->segments.size();
}

void SunburstView::endHover() {
    mouseLocation_.reset();
    setHover(Hit::none());
}

// A menu that opens while the pointer rests on the chart takes the pointer
// without a leave event (it grabs it): from then on the pointer is the
// menu's. Only watched while a segment, and so its tooltip, is hovered.
void SunburstView::watchForMenus(bool watch) {
    // Installing the filter twice would make the application call it twice for each event, so only
    // a change acts.
    if (watch == watchingForMenus_)
        return;
    watchingForMenus_ = watch;
    if (watch)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool SunburstView::eventFilter(QObject* watched, QEvent* event) {
    // A popup window shown anywhere in the application ends the hover.
    if (event->type() == QEvent::Show && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->windowType() == Qt::Popup)
        endHover();
    return QWidget::eventFilter(watched, event);
}

bool SunburstView::event(QEvent* event) {
    // A sheet or an alert over the window blocks it, whether or not the
    // window manager moves the activation to it.
    if (event->type() == QEvent::WindowBlocked)
        endHover();
    return QWidget::event(event);
}

void SunburstView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPalette& colors = palette();

    const bool animating = animation_.isRunning();
    const ChartGeometry geometry = chartGeometry();
    SunburstScene scene;
    scene.segments = animation_.currentSegments();
    // Without a slice, a depth of 4 sets the ring layout.
    scene.layout = geometry.layout(slice_ ? slice_->maxDepth : 4);
    scene.size = geometry.size;
    scene.center = geometry.center();
    // While animating, the scene has no hover and no geometryID, so the renderer draws a morph
    // frame.
    if (!animating) {
        scene.hoveredIndex = hoveredSegment_;
        scene.highlightedNode = highlightedNode_;
        scene.geometryID = GeometryKey{sliceGeneration_, width(), height()};
    }
    scene.selectedNode = selectedNode_;
    // The scene points at the view's own set, which outlives the draw call.
    scene.hatchedKeys = &hatchedKeys_;
    scene.dark = isDark(colors);
    scene.separatorColor = uiColor(UiColor::windowBackground, colors);
    scene.accentColor = uiColor(UiColor::accent, colors);
    renderer_.draw(scene, painter);

    if (!tree_ || !slice_)
        return;
    paintCentre(painter, geometry, centreLabel(*tree_, *slice_, hoveredSegment_, hoveringCenter_),
                colors);
    if (!tooltipShown())
        return;
    // tooltipShown has already checked that this index is inside the segments.
    const ChartSegment& segment = slice_->segments[static_cast<std::size_t>(*hoveredSegment_)];
    std::optional<DiskCore::SafeMark> mark;
    if (!segment.isOther) {
        if (const auto delegate = this->delegate())
            mark = delegate->safeMark(segment.node);
    }
    paintTooltip(painter, chartTooltip(*tree_, *slice_, *hoveredSegment_, mark), *mouseLocation_,
                 geometry, colors);
}

void SunburstView::mouseMoveEvent(QMouseEvent* event) {
    const QPointF point = event->position();
    // A held button means a press in progress: the move never changes the hover.
    if (event->buttons() != Qt::NoButton) {
        // A press on a segment becomes a drag once the pointer is 5 points away.
        if (!mouseDownLocation_ || mouseDownHit_.kind != Hit::Kind::segment || !slice_ || !tree_)
            return;
        if (QLineF(*mouseDownLocation_, point).length() <= 5)
            return;
        // Clearing the press location keeps the eventual release from counting as a click.
        mouseDownLocation_.reset();
        startDrag(point);
        return;
    }
    // Hover follows the pointer only in the active window.
    if (!window()->isActiveWindow())
        return;
    mouseLocation_ = point;
    setHover(hitTest(point));
}

void SunburstView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    endHover();
}

void SunburstView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    switch (event->type()) {
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
    case QEvent::FontChange:
        update();
        break;
    case QEvent::ActivationChange:
        // Leaving the active window ends the hover, as leaving the view does.
        if (!window()->isActiveWindow() && (hoveredSegment_ || hoveringCenter_))
            endHover();
        break;
    default:
        break;
    }
}

void SunburstView::press(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    // clicks_ counts consecutive presses; the count is kept to tell a double click at release.
    mouseDownClicks_ = clicks_.press(event->position(), event->timestamp(), event->button());
    mouseDownLocation_ = event->position();
    mouseDownHit_ = hitTest(event->position());
}

void SunburstView::mousePressEvent(QMouseEvent* event) {
    press(event);
}

void SunburstView::mouseDoubleClickEvent(QMouseEvent* event) {
    press(event);
}

void SunburstView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    if (!mouseDownLocation_ || !slice_) {
        mouseDownLocation_.reset();
        return;
    }
    mouseDownLocation_.reset();
    const Hit hit = hitTest(event->position());
    const auto delegate = this->delegate();
    // Going up needs both press and release on the centre; a release elsewhere does nothing.
    if (hit.kind == Hit::Kind::center && mouseDownHit_.kind == Hit::Kind::center) {
        lastClickedKey_.reset();
        if (delegate)
            delegate->goUp();
    } else if (hit.kind == Hit::Kind::none && mouseDownHit_.kind == Hit::Kind::none) {
        lastClickedKey_.reset();
    } else if (hit.kind == Hit::Kind::segment && mouseDownHit_ == hit) {
        const ChartSegment segment = slice_->segments[static_cast<std::size_t>(hit.index)];
        // A double click acts only when the click before it landed on a segment with the same key.
        if (mouseDownClicks_ >= 2) {
            if (lastClickedKey_ == segment.key() && delegate)
                delegate->segmentDoubleClicked(segment);
        } else {
            lastClickedKey_ = segment.key();
            if (delegate)
                delegate->segmentClicked(segment);
        }
    }
}

void SunburstView::keyPressEvent(QKeyEvent* event) {
    // Escape, Backspace and Alt+Up all go up; any other key goes to the base class.
    const bool up = event->key() == Qt::Key_Escape || event->key() == Qt::Key_Backspace ||
                    (event->key() == Qt::Key_Up && (event->modifiers() & Qt::AltModifier));
    if (!up) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (const auto delegate = this->delegate())
        delegate->goUp();
    event->accept();
}
