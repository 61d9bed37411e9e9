#pragma once

#include "core/NodeTypes.h"

#include <QAbstractListModel>

#include <memory>
#include <optional>

class MainViewModel;

// The rows of the contents list: one per child of the focus, in the order the
// scan result gives them. It keeps no copy of them: every answer is read from
// the scan result when asked. A new revision of the result resets it; hover,
// collector, marks and a running deletion change the rows' look only and
// arrive as dataChanged with the roles below.
class ContentsModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        NodeRole = Qt::UserRole + 1, // the row's node (NodeIndex)
        HoveredRole,                 // bool: the node under the pointer
        CollectRole,                 // the collect toggle's state changed
        MarkRole,                    // the AI mark badge changed
    };

    explicit ContentsModel(std::shared_ptr<MainViewModel> vm, QObject* parent = nullptr);

    MainViewModel& vm() const { return *vm_; }
    DiskCore::NodeIndex nodeAt(int row) const;
    // The row of a node of the focus, or none.
    std::optional<int> rowOf(DiskCore::NodeIndex node) const;

    // The list lays out every row of a folder: this index skips the generic checks.
    QModelIndex index(int row, int column = 0, const QModelIndex& parent = {}) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }

private:
    void reset();
    void rowsLookChanged(Role role);

    std::shared_ptr<MainViewModel> vm_;
    int rows_ = 0; // the children counted at the last reset
};
