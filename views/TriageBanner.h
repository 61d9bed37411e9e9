#pragma once

#include "model/TriageStatus.h"

#include <QWidget>

#include <functional>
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
//
// A form goes as soon as another takes its place, as rows of a list do, and
// names the heir of a keyboard focus inside it: the new form's control
// ("Stop"), unless that control would start a new review and drop the marks
// found so far; then the control `listHeir` answers (a row of the list
// below), if any. A form with the focus and no heir yet waits for one until
// the change that took it is over: a new review first empties the marks,
// which alone would leave no form, and then shows its progress with "Stop".
class TriageBanner : public QWidget {
    Q_OBJECT

public:
    TriageBanner(MainViewModel& vm, std::function<QWidget*()> listHeir, QWidget* parent = nullptr);

    // The control of the form shown that may take the keyboard focus from a
    // control that went ("Stop"); none when the form's control starts a new
    // review, which would drop the marks found so far.
    QWidget* handOffControl() const;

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
    std::optional<Form> formFor() const;
    // Takes a form that went out of the window, or lets it wait for an heir.
    void dropForm(QWidget* form);
    void dropWaitingForm();
    QWidget* running();
    QWidget* finished(bool failures);
    QWidget* failed();
    void showProgress();

    MainViewModel& vm_;
    std::function<QWidget*()> listHeir_;
    QVBoxLayout* layout_;
    QWidget* content_ = nullptr;
    std::optional<Form> shown_;
    QLabel* progressText_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QPushButton* restart_ = nullptr; // "Run Again" or "Retry"
    QWidget* waiting_ = nullptr;     // a form that went, with the focus
};
