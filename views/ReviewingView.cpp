/*
 * Builds the screen shown while the AI review of a scan runs and keeps it in step with the view
 * model. followTriage answers triageChanged and followMarks answers safeSetChanged, and the
 * constructor calls both once so the first frame shows the current state. The review step exists
 * as three widgets (running, failed, finished), of which followTriage shows one, and it swaps two
 * pairs of buttons. lastTriage_ starts from the review's state at construction, so only a later
 * change to finished switches the window to the result.
 */
#include "views/ReviewingView.h"

#include "kit/Controls.h"
#include "kit/ElidedLabel.h"
#include "kit/KeyButtons.h"
#include "kit/Layouts.h"
#include "kit/PlainText.h"
#include "kit/Spinner.h"
#include "kit/SymbolLabel.h"
#include "kit/WrappingLabel.h"
#include "model/Formatting.h"
#include "model/MainViewModel.h"
#include "state/AppState.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <climits>

namespace {

// The width of the mark column; the progress bar is indented by it plus the row spacing of 10, so
// the bar starts under the step titles.
constexpr int stepColumn = 20;
constexpr int fadeMilliseconds = 350;

// A fixed-width column holding a symbol or spinner at its top.
QWidget* markColumn(const std::initializer_list<QWidget*>& marks) {
    auto* column = new QWidget;
    column->setFixedWidth(stepColumn);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (QWidget* mark : marks)
        layout->addWidget(mark, 0, Qt::AlignHCenter | Qt::AlignTop);
    layout->addStretch();
    return column;
}

QPushButton* largeButton(const QString& text) {
    auto* button = new QPushButton(text);
    makeLarge(button);
    return button;
}

} // namespace

// The check and the spinner share one column; setStep shows exactly one of them.
StepRow::StepRow(QWidget* parent)
    : QWidget(parent), check_(new SymbolLabel(Symbol::checkmarkCircleFill, UiColor::green, 16)),
      spinner_(new Spinner(16)), title_(plainLabel(QString(), TextStyle::headline)),
      detail_(plainLabel(QString(), TextStyle::callout, UiColor::secondaryLabel)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(markColumn({check_, spinner_}));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(title_);
    texts->addWidget(detail_);
    row->addLayout(texts, 1);
}

void StepRow::setStep(bool done, const QString& title, const QString& detail) {
    check_->setVisible(done);
    spinner_->setVisible(!done);
    title_->setText(title);
    detail_->setText(detail);
    // An empty detail is hidden so it takes no height, and detailText then reports it as empty.
    detail_->setVisible(!detail.isEmpty());
}

bool StepRow::isDone() const {
    // isHidden reads the row's own flag, so this answer holds even while the screen itself is not
    // shown, where isVisible would be false.
    return !check_->isHidden();
}

QString StepRow::titleText() const {
    return title_->text();
}

QString StepRow::detailText() const {
    return detail_->isHidden() ? QString() : detail_->text();
}

// The initialisers read vm_ after it is moved in; this relies on vm_ being declared before
// lastTriage_ and title_.
ReviewingView::ReviewingView(AppState& app, std::shared_ptr<MainViewModel> vm, QWidget* parent)
    : QWidget(parent), app_(app), vm_(std::move(vm)), lastTriage_(vm_->triage()),
      title_(new ElidedLabel(QStringLiteral("“%1”").arg(vm_->target().name), Qt::ElideMiddle)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(30, 30, 30, 30);
    column->setSpacing(22);
    // Equal stretches above and below centre the content vertically.
    column->addStretch(1);
    setUiFont(title_, TextStyle::title2, QFont::DemiBold);
    title_->setAlignment(Qt::AlignCenter);
    column->addWidget(title_);
    addCentred(column, makeSteps());
    addCentred(column, makeFoundLine());
    addCentred(column, makeButtons());
    addCentred(column, plainLabel(tr("Only folder names and sizes are sent to Claude, never file "
                                     "contents."),
                                  TextStyle::caption, UiColor::secondaryLabel));
    column->addStretch(1);

    connect(vm_.get(), &MainViewModel::triageChanged, this, &ReviewingView::followTriage);
    connect(vm_.get(), &MainViewModel::safeSetChanged, this, &ReviewingView::followMarks);
    // Both are called after connecting, so no change can fall between reading the state and
    // listening for it.
    followTriage();
    followMarks();
}

QWidget* ReviewingView::makeSteps() {
    auto* steps = new QWidget;
    steps->setFixedWidth(460);
    auto* layout = new QVBoxLayout(steps);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);

    const DiskCore::FileTree& tree = vm_->tree();
    scanStep_ = new StepRow;
    // The scan step is written once, as done, from the tree's item count and total size; nothing
    // updates it later.
    scanStep_->setStep(
        true, tr("Scan finished"),
        tr("%1 items · %2")
            .arg(QLocale().toString(qint64(tree.count())), formattedByteCount(tree.totalSize())));
    layout->addWidget(scanStep_);

    running_ = new QWidget;
    auto* running = new QVBoxLayout(running_);
    running->setContentsMargins(0, 0, 0, 0);
    running->setSpacing(6);
    runningStep_ = new StepRow;
    running->addWidget(runningStep_);
    bar_ = new QProgressBar;
    bar_->setTextVisible(false);
    auto* indented = new QHBoxLayout;
    indented->setContentsMargins(stepColumn + 10, 0, 0, 0);
    indented->addWidget(bar_);
    running->addLayout(indented);
    layout->addWidget(running_);

    failed_ = new QWidget;
    auto* failed = new QHBoxLayout(failed_);
    failed->setContentsMargins(0, 0, 0, 0);
    failed->setSpacing(10);
    failed->addWidget(
        markColumn({new SymbolLabel(Symbol::exclamationmarkTriangleFill, UiColor::orange, 16)}));
    auto* failedTexts = new QVBoxLayout;
    failedTexts->setSpacing(2);
    failedTexts->addWidget(plainLabel(tr("AI review failed"), TextStyle::headline));
    failureMessage_ = wrappingLabel(QString(), TextStyle::callout, UiColor::secondaryLabel);
    failureMessage_->setSelectable(true);
    failedTexts->addWidget(failureMessage_);
    failed->addLayout(failedTexts, 1);
    layout->addWidget(failed_);

    finishedStep_ = new StepRow;
    finishedStep_->setStep(true, tr("AI review finished"));
    layout->addWidget(finishedStep_);
    return steps;
}

QWidget* ReviewingView::makeFoundLine() {
    found_ = new QWidget;
    auto* row = new QHBoxLayout(found_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new SymbolLabel(Symbol::checkmarkSealFill, UiColor::green, TextStyle::headline));
    foundText_ = plainLabel(QString(), TextStyle::headline, UiColor::green);
    row->addWidget(foundText_);

    // The effect starts disabled so the line draws plainly until its first fade.
    foundFade_ = new QGraphicsOpacityEffect(found_);
    foundFade_->setEnabled(false);
    found_->setGraphicsEffect(foundFade_);
    fadeIn_ = new QPropertyAnimation(foundFade_, "opacity", this);
    fadeIn_->setDuration(fadeMilliseconds);
    fadeIn_->setEasingCurve(easeOutCurve());
    fadeIn_->setStartValue(0.0);
    fadeIn_->setEndValue(1.0);
    // Drawing through the effect costs; once faded in, the line draws plainly.
    connect(fadeIn_, &QPropertyAnimation::finished, foundFade_,
            [this] { foundFade_->setEnabled(false); });
    found_->hide();
    return found_;
}

QWidget* ReviewingView::makeButtons() {
    auto* buttons = new QWidget;
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    skip_ = largeButton(tr("Skip AI"));
    setPlainToolTip(skip_, tr("Stop the review and open the results without marks"));
    openNow_ = largeButton(tr("Open Results Now"));
    setPlainToolTip(openNow_,
                    tr("The review keeps running; marks appear on the chart as they arrive"));
    bindDefaultKey(openNow_);
    tryAgain_ = largeButton(tr("Try Again"));
    openResults_ = largeButton(tr("Open Results"));
    bindDefaultKey(openResults_);
    for (QPushButton* button : {skip_, openNow_, tryAgain_, openResults_})
        row->addWidget(button);

    // Skip and Open Results both go through openResults. Open Now only switches the screen, and
    // only when the app has a main model, leaving the review running.
    connect(skip_, &QPushButton::clicked, this, [this] { app_.openResults(); });
    connect(openNow_, &QPushButton::clicked, this, [this] {
        if (app_.main())
            app_.setScreen(AppState::Screen::main);
    });
    connect(tryAgain_, &QPushButton::clicked, this, [this] { vm_->startTriage(); });
    connect(openResults_, &QPushButton::clicked, this, [this] { app_.openResults(); });
    return buttons;
}

bool ReviewingView::isShownScreen() const {
    // Both tests are needed: a view whose model is no longer the app's main one must not switch
    // the screen.
    return app_.screen() == AppState::Screen::reviewing && app_.main() == vm_;
}

void ReviewingView::followTriage() {
    const TriageStatus& triage = vm_->triage();
    const bool failed = triage.kind == TriageStatus::Kind::failed;
    const bool running = triage.isRunning();

    running_->setVisible(running);
    failed_->setVisible(failed);
    finishedStep_->setVisible(!running && !failed);
    if (running) {
        runningStep_->setStep(
            false, tr("Claude is looking for junk…"),
            tr("%1 of %2 groups of folders reviewed")
                .arg(QString::number(triage.done), QString::number(triage.total)));
        // total is clamped to at least 1: a range of 0 to 0 makes QProgressBar show a busy
        // indicator. Example: total 0 gives the range 0..1 and an empty bar. done is clamped into
        // the range, so a done of 7 against a total of 5 shows a full bar.
        bar_->setRange(0, int(std::clamp<std::int64_t>(triage.total, 1, INT_MAX)));
        bar_->setValue(int(std::clamp<std::int64_t>(triage.done, 0, bar_->maximum())));
    }
    if (failed)
        failureMessage_->setText(eachLine(triage.message)); // it may quote a name
    // The buttons that come show before those that go hide: a button that
    // hides with the keyboard focus hands it to the default button shown.
    const std::array<QPushButton*, 2> waiting{skip_, openNow_};
    const std::array<QPushButton*, 2> afterFailure{tryAgain_, openResults_};
    for (QPushButton* button : failed ? afterFailure : waiting)
        button->show();
    for (QPushButton* button : failed ? waiting : afterFailure)
        button->hide();

    // Only a change to finished switches to the result; the state the review
    // had when the screen appeared does not.
    const bool changed = !(triage == lastTriage_);
    lastTriage_ = triage;
    if (changed && triage.kind == TriageStatus::Kind::finished && isShownScreen())
        app_.setScreen(AppState::Screen::main);
}

void ReviewingView::followMarks() {
    const DiskCore::SafeSet& marks = vm_->safeSet();
    // With no marks the fade is stopped and shownCount_ goes back to 0, so the next first mark
    // fades in again.
    if (marks.isEmpty()) {
        fadeIn_->stop();
        foundFade_->setEnabled(false);
        found_->hide();
        shownCount_ = 0;
        return;
    }
    const std::int64_t count = marks.count();
    foundText_->setText(
        tr("Found so far: %1 · %2 safe to delete")
            .arg(itemCountPhrase(count), formattedByteCount(marks.totalSize(vm_->tree()))));
    // The line fades in when it appears and again with every new number of
    // marks; a change of the size alone is not animated.
    if (found_->isHidden() || count != shownCount_) {
        found_->show();
        fadeIn_->stop();
        // The opacity is set to 0 before the effect is enabled, because after the last fade it is
        // still 1 and would flash for a frame.
        foundFade_->setOpacity(0);
        foundFade_->setEnabled(true);
        fadeIn_->start();
    }
    shownCount_ = count;
}
