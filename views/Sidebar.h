#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class ContentsList;
class MainViewModel;
class QStackedLayout;
class SafeToDeleteList;
class SegmentButton;

// The right-hand pane of the main screen: a two-part switch between the
// contents of the focused folder and the folders the AI review marked as
// safe to delete. The switch follows the scan result's sidebar tab. The
// safe-to-delete list is made anew each time it is shown.
class Sidebar : public QWidget {
    Q_OBJECT

public:
    Sidebar(std::shared_ptr<MainViewModel> vm, std::function<void(int)> openSettings,
            QWidget* parent = nullptr);

    ContentsList* contents() const { return contents_; }
    // The safe-to-delete list while it is shown, else null.
    SafeToDeleteList* safeList() const { return safeList_; }
    SegmentButton* contentsButton() const { return contentsButton_; }
    SegmentButton* safeButton() const { return safeButton_; }

private:
    void followTab();
    void updateSafeTitle();

    std::shared_ptr<MainViewModel> vm_;
    std::function<void(int)> openSettings_;
    SegmentButton* contentsButton_;
    SegmentButton* safeButton_;
    QStackedLayout* stack_;
    ContentsList* contents_;
    SafeToDeleteList* safeList_ = nullptr;
};
