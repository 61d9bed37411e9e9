/*
 * Holds the navigation state over one scanned FileTree: the focus, the selection, the chart slice,
 * the sorted children and what is derived from them. Each navigation sets focus and selection,
 * then calls refresh, which rebuilds the slice, children, colour indexes and hatched keys and
 * bumps the revision last. Changes of the never-suggest list prune the marks, and the hatching is
 * recomputed whenever the marks change.
 */
#include "model/MainViewModel.h"

#include "model/HighlightState.h"
#include "model/NeverSuggestStore.h"
#include "platform/ThreadReaper.h"

#include <QDir>

using DiskCore::ChartSlice;
using DiskCore::NodeIndex;

// Creates the model inside a shared_ptr, the owner that worker threads refer to weakly.
std::shared_ptr<MainViewModel> MainViewModel::make(std::shared_ptr<DiskCore::FileTree> tree,
                                                   Platform::ScanTarget target) {
    return std::make_shared<MainViewModel>(Passkey{}, std::move(tree), std::move(target));
}

MainViewModel::MainViewModel(Passkey, std::shared_ptr<DiskCore::FileTree> tree,
                             Platform::ScanTarget target)
    : tree_(std::move(tree)), target_(std::move(target)),
      scannedAt_(QDateTime::currentDateTimeUtc()), highlight_(new HighlightState(this)),
      policy_(DiskCore::ProtectionPolicy::forHost(QDir::homePath().toStdString())),
      neverSuggest_(&NeverSuggestStore::shared()) {
    // Single-shot, so a notice is cleared once, when the timer fires.
    noticeTimer_.setSingleShot(true);
    connect(&noticeTimer_, &QTimer::timeout, this, [this] { setNotice(std::nullopt); });

    refresh();

    // Only later changes of the list arrive; the connection ends with the model.
    connect(neverSuggest_, &NeverSuggestStore::pathsChanged, this,
            [this](const QStringList& paths) { applyExclusions(paths); });
}

MainViewModel::~MainViewModel() {
    // The AI requests end in the background: their threads hold the model
    // only weakly and end their `claude` runs before they return.
    for (AdviceRequest& request : adviceRequests_)
        Platform::ThreadReaper::reap(std::move(request.thread));
}

std::optional<std::int64_t> MainViewModel::colorIndex(NodeIndex node) const {
    const auto it = colorIndexByNode_.find(node);
    if (it == colorIndexByNode_.end())
        return std::nullopt;
    return it->second;
}

// The slice comes first, because the colour indexes and the hatched keys are derived from slice_.
// Only ring-one segments that are not the Other segment get a colour index; colorIndex answers
// none for every other node.
void MainViewModel::refresh() {
    publish(*this, slice_,
            ChartSlice::make(*tree_, focus_, chartRings, ChartSlice::defaultMinAngle),
            &MainViewModel::sliceChanged);
    publish(*this, children_, tree_->sortedChildren(focus_), &MainViewModel::childrenChanged);

    colorIndexByNode_.clear();
    for (const DiskCore::ChartSegment& segment : slice_.segments) {
        if (segment.depth == 1 && !segment.isOther)
            colorIndexByNode_[segment.node] = segment.colorIndex;
    }

    // The hover is cleared because the node under the pointer may no longer be drawn after the
    // rebuild.
    highlight_->setHovered(std::nullopt);
    updateHatchedKeys();

    // Last: the chart compares the revision and then reads everything above.
    publish(*this, revision_, revision_ + 1, &MainViewModel::revisionChanged);
}

// A segment takes its parent segment's hatch from the hatched vector, so this needs parents to
// precede their children in segments. A ring-one segment (parentSegment < 0) is hatched when a
// mark covers the focus. An Other segment is hatched only through its parent.
void MainViewModel::updateHatchedKeys() {
    if (safeSet_.isEmpty()) {
        if (!hatchedKeys_.empty())
            setHatchedKeys({});
        return;
    }
    const bool focusCovered = safeSet_.covering(focus_, *tree_).has_value();
    const auto& marks = safeSet_.marks();
    std::vector<bool> hatched(slice_.segments.size(), false);
    std::set<std::int64_t> keys;
    for (std::size_t i = 0; i < slice_.segments.size(); ++i) {
        const DiskCore::ChartSegment& segment = slice_.segments[i];
        const bool parentHatched = segment.parentSegment < 0
                                       ? focusCovered
                                       : hatched[static_cast<std::size_t>(segment.parentSegment)];
        hatched[i] = parentHatched || (!segment.isOther && marks.contains(segment.node));
        if (hatched[i])
            keys.insert(segment.key());
    }
    setHatchedKeys(std::move(keys));
}

// Prunes a copy, so an unchanged result republishes nothing and leaves the hatching as it is.
void MainViewModel::applyExclusions(const QStringList& paths) {
    std::vector<std::string> list;
    list.reserve(static_cast<std::size_t>(paths.size()));
    for (const QString& path : paths)
        list.push_back(path.toStdString());
    DiskCore::SafeSet remaining = safeSet_;
    remaining.removeExcluded(DiskCore::SuggestionExclusions{std::move(list)}, *tree_);
    if (remaining == safeSet_)
        return;
    setSafeSet(std::move(remaining));
}

// Ignores out-of-range indexes, files, nodes that are not alive and the current focus; a zoom
// always clears the selection.
void MainViewModel::zoomIn(NodeIndex node) {
    if (!isNode(node) || !tree_->isDirectory(node) || !tree_->isAlive(node) || node == focus_)
        return;
    setFocus(node);
    setSelection(std::nullopt);
    refresh();
}

// At the root there is no parent and nothing changes. Otherwise the folder just left becomes the
// selection.
void MainViewModel::zoomOut() {
    const std::optional<NodeIndex> parent = tree_->parent(focus_);
    if (!parent)
        return;
    const NodeIndex left = focus_;
    setFocus(*parent);
    setSelection(left);
    refresh();
}

// When moving up to an ancestor of the old focus, the child of the new focus on the path down to
// the old one is selected. Example: from /a/b/c to /a, /a/b is selected. For any other target the
// selection is cleared.
void MainViewModel::navigate(NodeIndex node) {
    if (node == focus_ || !isNode(node))
        return;
    const NodeIndex old = focus_;
    setFocus(node);
    std::optional<NodeIndex> childOnTheWay;
    if (tree_->isAncestor(node, old)) {
        for (const NodeIndex entry : tree_->ancestry(old)) {
            if (tree_->parent(entry) == node) {
                childOnTheWay = entry;
                break;
            }
        }
    }
    setSelection(childOnTheWay);
    refresh();
}

void MainViewModel::select(std::optional<NodeIndex> node) {
    if (node != selection_)
        setSelection(node);
}

// Hatching is recomputed after every assignment of the marks.
void MainViewModel::setSafeSet(DiskCore::SafeSet marks) {
    assignSafeSet(std::move(marks));
    updateHatchedKeys();
}

// Valid indexes run from 0 to count() - 1.
bool MainViewModel::isNode(NodeIndex node) const {
    return node >= 0 && node < tree_->count();
}
