#pragma once

#include "model/TriageStatus.h"

#include <QWidget>

#include <optional>

class MainViewModel;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

// The AI review's state above the safe-to-delete list: progress with Stop
// while it runs, how a finished review went with Run Again, the failure's
// message with Retry; nothing while idle. Each visible form ends in a divider.
// A form is made when the review's state calls for another one; the running
// review's progress changes in place.
class TriageBanner : public QWidget {
    Q_OBJECT

public:
    explicit TriageBanner(MainViewModel& vm, QWidget* parent = nullptr);

    // The control of the form shown that may take the keyboard focus from a
    // control that went ("Stop"); none when the form's control starts a new
    // review, which would drop the marks found so far.
    QWidget* handOffControl() const;

signals:
    // The form that held the keyboard focus went, and the new one has no
    // control to take it over.
    void focusLeft();

private:
    // What sets one form apart from another: the review's state, its failed
    // requests and its message. A running review's progress is not part of it.
    struct Form {
        TriageStatus::Kind kind;
        std::int64_t failedBatches = 0;
        QString message;
        bool operator==(const Form&) const = default;
    };

    void follow();
    // A form that had the focus went: its place is settled once the review's
    // state has settled (starting a review first empties the marks).
    void settleFocus();
    std::optional<Form> formFor() const;
    QWidget* running();
    QWidget* finished(bool failures);
    QWidget* failed();
    void showProgress();

    MainViewModel& vm_;
    QVBoxLayout* layout_;
    QWidget* content_ = nullptr;
    std::optional<Form> shown_;
    QLabel* progressText_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QPushButton* restart_ = nullptr; // "Run Again" or "Retry"
    bool focusPending_ = false;
};
