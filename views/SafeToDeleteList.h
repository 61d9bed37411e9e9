#pragma once

#include "core/NodeTypes.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class KeyedWidgets;
class LinkButton;
class MainViewModel;
class QLabel;
class QMenu;
class QPushButton;
class QVBoxLayout;
class SafeRow;
class TriageBanner;

// The folders the AI review marked as safe to delete, largest first, under the
// review's banner: each can be ticked into "Add All to Collector", which the
// footer sums; without marks, what the review state says instead. Last, the
// never-suggest list's footer with the way to manage it in Settings.
//
// The rows follow the marks in place: only the rows of marks that came, went
// or changed are made or dropped. A row that goes with the keyboard focus
// names the same control of the next row as its heir (kit/KeyedWidgets); the
// review's banner names the first row's tick box rather than a control that
// would start a new review and drop the marks.
//
// The unticked folders are this list's own state: they are forgotten when the
// list goes (switching to "Contents" and back ticks every row again).
class SafeToDeleteList : public QWidget {
    Q_OBJECT

public:
    SafeToDeleteList(MainViewModel& vm, std::function<void(int)> openSettings,
                     QWidget* parent = nullptr);
    ~SafeToDeleteList() override;

    // The ticked folders that are not themselves in the Collector, largest first.
    std::vector<DiskCore::NodeIndex> chosen() const;
    const std::vector<SafeRow*>& rows() const { return rows_; }
    QPushButton* addAllButton() const { return addAll_; }
    QLabel* chosenSizeLabel() const { return chosenSize_; }
    QLabel* neverSuggestLabel() const { return neverText_; }
    QMenu* menuFor(DiskCore::NodeIndex node);

private:
    void followMarks();
    void followReview();
    void makeMarksList();
    // Shows or drops the empty state; a state that goes with the keyboard
    // focus hands it to `heir` when given.
    void showEmptyState(bool shown, QWidget* heir = nullptr);
    QWidget* emptyState();
    SafeRow* makeRow(DiskCore::NodeIndex node);
    // The first control of the rows that neither drops a mark nor starts
    // work (a tick box, else a collect toggle); none without rows whose
    // marks stay.
    QWidget* firstSafeControl();
    void followCollector();
    void followNeverSuggest();

    MainViewModel& vm_;
    std::function<void(int)> openSettings_;
    std::set<DiskCore::NodeIndex> excluded_;

    TriageBanner* banner_;
    QVBoxLayout* contentLayout_;
    // The rows with their footer, made with the first marks and kept.
    QWidget* marksList_ = nullptr;
    std::unique_ptr<KeyedWidgets> rowList_;
    std::vector<SafeRow*> rows_;
    QLabel* chosenSize_ = nullptr;
    QPushButton* addAll_ = nullptr;
    // Shown while there are no marks; made again when its text changes.
    QWidget* emptyState_ = nullptr;
    std::optional<std::pair<int, bool>> emptyStateFor_; // review state, AI unavailable
    QLabel* neverText_;
    LinkButton* manage_;

    QMenu* menu_;
    DiskCore::NodeIndex menuNode_ = -1;
};
