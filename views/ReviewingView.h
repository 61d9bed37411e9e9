#pragma once

#include "model/TriageStatus.h"

#include <QWidget>

#include <memory>

class AppState;
class ElidedLabel;
class MainViewModel;
class QGraphicsOpacityEffect;
class QLabel;
class QProgressBar;
class QPropertyAnimation;
class QPushButton;
class Spinner;
class SymbolLabel;
class WrappingLabel;

// One step of the reviewing screen: a green check when done, else a small
// spinner, beside a title and an optional detail line.
class StepRow : public QWidget {
    Q_OBJECT

public:
    explicit StepRow(QWidget* parent = nullptr);

    void setStep(bool done, const QString& title, const QString& detail = {});
    bool isDone() const;
    QString titleText() const;
    QString detailText() const;

private:
    SymbolLabel* check_;
    Spinner* spinner_;
    QLabel* title_;
    QLabel* detail_;
};

// The screen shown while the AI review of a fresh scan runs: the finished
// scan, the review's progress or failure, the marks found so far, and the
// buttons to open the result now, skip the review or try it again. When the
// review finishes, the window switches to the result by itself.
class ReviewingView : public QWidget {
    Q_OBJECT

public:
    ReviewingView(AppState& app, std::shared_ptr<MainViewModel> vm, QWidget* parent = nullptr);

    const std::shared_ptr<MainViewModel>& model() const { return vm_; }
    ElidedLabel* title() const { return title_; }
    StepRow* scanStep() const { return scanStep_; }
    // The review step in its three forms; only one is visible.
    StepRow* runningStep() const { return runningStep_; }
    QProgressBar* reviewBar() const { return bar_; }
    QWidget* failedStep() const { return failed_; }
    WrappingLabel* failureMessage() const { return failureMessage_; }
    StepRow* finishedStep() const { return finishedStep_; }
    // The found-so-far line, hidden while there is no mark.
    QWidget* foundLine() const { return found_; }
    QLabel* foundText() const { return foundText_; }
    QGraphicsOpacityEffect* foundFade() const { return foundFade_; }
    // The fade that shows the line, and every new number of marks in it.
    QPropertyAnimation* foundAnimation() const { return fadeIn_; }
    QPushButton* skipButton() const { return skip_; }
    QPushButton* openNowButton() const { return openNow_; }
    QPushButton* tryAgainButton() const { return tryAgain_; }
    QPushButton* openResultsButton() const { return openResults_; }

private:
    QWidget* makeSteps();
    QWidget* makeFoundLine();
    QWidget* makeButtons();
    void followTriage();
    void followMarks();
    bool isShownScreen() const;

    AppState& app_;
    std::shared_ptr<MainViewModel> vm_;
    TriageStatus lastTriage_; // to tell a change of the review's state from a rewrite
    ElidedLabel* title_;
    StepRow* scanStep_ = nullptr;
    QWidget* running_ = nullptr;
    StepRow* runningStep_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QWidget* failed_ = nullptr;
    WrappingLabel* failureMessage_ = nullptr;
    StepRow* finishedStep_ = nullptr;
    QWidget* found_ = nullptr;
    QLabel* foundText_ = nullptr;
    QGraphicsOpacityEffect* foundFade_ = nullptr;
    QPropertyAnimation* fadeIn_ = nullptr;
    std::int64_t shownCount_ = 0; // the number of marks the line shows
    QPushButton* skip_ = nullptr;
    QPushButton* openNow_ = nullptr;
    QPushButton* tryAgain_ = nullptr;
    QPushButton* openResults_ = nullptr;
};
