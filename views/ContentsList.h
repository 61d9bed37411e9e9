#pragma once

#include "core/NodeTypes.h"

#include <QElapsedTimer>
#include <QPoint>
#include <QWidget>

#include <memory>
#include <optional>

class ContentsDelegate;
class ContentsModel;
class ElidedLabel;
class MainViewModel;
class QAction;
class QLabel;
class QAbstractItemView;
class QTableView;
class QMenu;

// The "Contents" list of the sidebar: a header naming the focus with its size
// and item count, then one row per child of the focus, largest first. A click
// opens a folder and selects anything else; a double click or Return opens
// the row (a file is shown in the file manager); an opened folder starts on
// its first row; the context menu acts on the row it was asked for without
// moving the selection. Hover is shared with the chart, rows drag onto the
// collector bar, and each row's toggle collects it.
class ContentsList : public QWidget {
    Q_OBJECT

public:
    explicit ContentsList(std::shared_ptr<MainViewModel> vm, QWidget* parent = nullptr);
    ~ContentsList() override;

    QAbstractItemView* view() const;
    ContentsModel* rows() const { return rows_; }
    // The row menu, made ready for a node (none: no menu for empty space).
    QMenu* menuFor(DiskCore::NodeIndex node);
    // A folder becomes the focus; anything else is shown in the file manager.
    void open(DiskCore::NodeIndex node);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void makeActions();
    void updateHeader();
    void showSelection();
    void startOnFirstRow();
    void takeSelection();
    void showMenuAt(const QPoint& viewportPos);
    void hoverAt(const QPoint& viewportPos);
    bool viewportEvent(QEvent* event);
    bool keyEvent(QEvent* event);
    std::optional<DiskCore::NodeIndex> nodeAt(const QPoint& viewportPos) const;

    std::shared_ptr<MainViewModel> vm_;
    ElidedLabel* title_;
    QLabel* summary_;
    QTableView* view_;
    ContentsModel* rows_;
    ContentsDelegate* delegate_;

    QMenu* menu_;
    QAction* openAction_;
    QAction* revealAction_;
    QAction* askAction_;
    QAction* collectAction_;
    QAction* dontSuggestAction_;
    DiskCore::NodeIndex menuNode_ = -1;

    bool syncing_ = false;                         // the selection is being shown, not chosen
    std::optional<DiskCore::NodeIndex> pointerOn_; // the row under the pointer
    std::optional<int> togglePressRow_;            // a press on a row's collect toggle
    std::optional<int> pressRow_;                  // a left press on a row
    QElapsedTimer openedByClick_;                  // a folder opened by a click just now
    QPoint openedAt_;
};
