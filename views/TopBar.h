#pragma once

#include <QWidget>

class AIReviewButton;
class AppState;
class Breadcrumbs;
class MainViewModel;
class QLabel;
class QPushButton;

// The main screen's navigation: back to the disk list, up one level, the path
// of the focus, the count of unreadable folders, the AI review button and
// Rescan. Leaving and rescanning wait while items move to the Trash.
class TopBar : public QWidget {
    Q_OBJECT

public:
    TopBar(AppState& app, MainViewModel& vm, QWidget* parent = nullptr);

    QPushButton* backButton() const { return back_; }
    QPushButton* upButton() const { return up_; }
    Breadcrumbs* breadcrumbs() const { return crumbs_; }
    QWidget* unreadable() const { return unreadable_; }
    AIReviewButton* reviewButton() const { return review_; }
    QPushButton* rescanButton() const { return rescan_; }

private:
    void follow();

    MainViewModel& vm_;
    QPushButton* back_;
    QPushButton* up_;
    Breadcrumbs* crumbs_;
    QWidget* unreadable_;
    QLabel* unreadableText_;
    AIReviewButton* review_;
    QPushButton* rescan_;
};
