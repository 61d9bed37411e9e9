#include "views/ContentsModel.h"

#include "model/Formatting.h"
#include "model/HighlightState.h"
#include "model/MainViewModel.h"
#include "model/NodeDrag.h"
#include "views/NodeText.h"

#include <QMimeData>

#include <algorithm>

using DiskCore::NodeIndex;

ContentsModel::ContentsModel(std::shared_ptr<MainViewModel> vm, QObject* parent)
    : QAbstractListModel(parent), vm_(std::move(vm)) {
    rows_ = static_cast<int>(vm_->children().size());
    connect(vm_.get(), &MainViewModel::revisionChanged, this, &ContentsModel::reset);
    connect(&vm_->highlight(), &HighlightState::hoveredChanged, this,
            [this] { rowsLookChanged(HoveredRole); });
    connect(vm_.get(), &MainViewModel::collectorChanged, this,
            [this] { rowsLookChanged(CollectRole); });
    connect(vm_.get(), &MainViewModel::deletionProgressChanged, this,
            [this] { rowsLookChanged(CollectRole); });
    connect(vm_.get(), &MainViewModel::safeSetChanged, this, [this] { rowsLookChanged(MarkRole); });
}

void ContentsModel::reset() {
    beginResetModel();
    rows_ = static_cast<int>(vm_->children().size());
    endResetModel();
}

// Only the visible rows are drawn again, so one change for every row costs no
// more than one for a single row, and needs no search through a large folder.
void ContentsModel::rowsLookChanged(Role role) {
    if (rows_ <= 0)
        return;
    QList<int> roles{role};
    if (role == CollectRole)
        roles.append(Qt::AccessibleDescriptionRole); // the toggle's name follows its state
    emit dataChanged(index(0), index(rows_ - 1), roles);
}

NodeIndex ContentsModel::nodeAt(int row) const {
    const auto& children = vm_->children();
    if (row < 0 || row >= rows_ || row >= static_cast<int>(children.size()))
        return -1;
    return children[static_cast<std::size_t>(row)];
}

// The rows are in the tree's order of children: a binary search finds a row
// in a folder of a million as fast as in a small one. While the tree has
// changed and the model not yet followed, a node may not be found.
std::optional<int> ContentsModel::rowOf(NodeIndex node) const {
    const DiskCore::FileTree& tree = vm_->tree();
    if (node < 0 || node >= tree.count())
        return std::nullopt;
    const auto& children = vm_->children();
    const auto end = children.begin() + std::min<std::ptrdiff_t>(rows_, children.size());
    const auto it =
        std::lower_bound(children.begin(), end, node,
                         [&tree](NodeIndex a, NodeIndex b) { return tree.sortsBefore(a, b); });
    if (it == end || *it != node)
        return std::nullopt;
    return static_cast<int>(it - children.begin());
}

QModelIndex ContentsModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || row >= rows_ || column != 0 || parent.isValid())
        return {};
    return createIndex(row, column);
}

int ContentsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

QVariant ContentsModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const NodeIndex node = nodeAt(index.row());
    if (node < 0)
        return {};
    const DiskCore::FileTree& tree = vm_->tree();
    switch (role) {
    case Qt::DisplayRole:
        return NodeText::name(tree, node);
    case Qt::ToolTipRole: {
        const QString tip = NodeText::rowToolTip(tree, node);
        return tip.isEmpty() ? QVariant() : QVariant(tip);
    }
    case Qt::AccessibleTextRole:
        return NodeText::name(tree, node) + QStringLiteral(", ") +
               formattedByteCount(tree.size(node)) + QStringLiteral(", ") +
               percentString(tree.size(node), tree.size(vm_->focus()));
    case Qt::AccessibleDescriptionRole: {
        // The row's collect toggle is part of its drawing: the row says what
        // it does, or why it cannot be pressed.
        const CollectLook look = CollectLook::of(*vm_, node);
        return look.accessibleDescription.isEmpty() ? look.accessibleName
                                                    : look.accessibleDescription;
    }
    case NodeRole:
        return node;
    case HoveredRole:
        return vm_->highlight().hovered() == node;
    default:
        return {};
    }
}

Qt::ItemFlags ContentsModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled |
           Qt::ItemNeverHasChildren;
}

QStringList ContentsModel::mimeTypes() const {
    return {NodeDrag::typeIdentifier()};
}

QMimeData* ContentsModel::mimeData(const QModelIndexList& indexes) const {
    for (const QModelIndex& index : indexes) {
        const NodeIndex node = nodeAt(index.row());
        if (node >= 0)
            return NodeDrag::mimeData(node).release();
    }
    return nullptr;
}
