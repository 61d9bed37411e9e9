#pragma once

#include "core/NodeTypes.h"

#include <QWidget>

#include <functional>
#include <set>
#include <vector>

class LinkButton;
class MainViewModel;
class QLabel;
class QMenu;
class QPushButton;
class QVBoxLayout;
class SafeRow;

// The folders the AI review marked as safe to delete, largest first, under the
// review's banner: each can be ticked into "Add All to Collector", which the
// footer sums; without marks, what the review state says instead. Last, the
// never-suggest list's footer with the way to manage it in Settings.
//
// The unticked folders are this list's own state: they are forgotten when the
// list goes (switching to "Contents" and back ticks every row again).
class SafeToDeleteList : public QWidget {
    Q_OBJECT

public:
    SafeToDeleteList(MainViewModel& vm, std::function<void(int)> openSettings,
                     QWidget* parent = nullptr);

    // The ticked folders that are not themselves in the Collector, largest first.
    std::vector<DiskCore::NodeIndex> chosen() const;
    const std::vector<SafeRow*>& rows() const { return rows_; }
    QPushButton* addAllButton() const { return addAll_; }
    QLabel* chosenSizeLabel() const { return chosenSize_; }
    QLabel* neverSuggestLabel() const { return neverText_; }
    QMenu* menuFor(DiskCore::NodeIndex node);

private:
    void rebuild();
    // Gives the keyboard focus, which the banner or the rows lost as they
    // changed, to a control of the banner or the rows.
    void focusContent();
    void takeFocusBack();
    QWidget* marksList();
    QWidget* emptyState();
    void followCollector();
    void followNeverSuggest();

    MainViewModel& vm_;
    std::function<void(int)> openSettings_;
    std::set<DiskCore::NodeIndex> excluded_;

    QVBoxLayout* contentLayout_;
    QWidget* content_ = nullptr;
    std::vector<SafeRow*> rows_;
    QLabel* chosenSize_ = nullptr;
    QPushButton* addAll_ = nullptr;
    QLabel* neverText_;
    LinkButton* manage_;
    bool focusPending_ = false;

    QMenu* menu_;
    DiskCore::NodeIndex menuNode_ = -1;
};
