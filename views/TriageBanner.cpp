/*
 * Shows one form for the AI review's state and swaps it when that state changes. follow keys the
 * state with formFor: an equal key only refreshes a running review's progress, a new key builds a
 * form, adds it under the current content and drops the old one through dropForm, which looks for
 * a control to inherit the focus. The form builders set progressText_, progressBar_ and restart_,
 * which follow clears first so they only ever point into the current form. A dropped form that
 * holds the focus with no heir is parked in waiting_ and removed by a queued call after the
 * current change.
 */
#include "views/TriageBanner.h"

#include "kit/Controls.h"
#include "kit/Layouts.h"
#include "kit/PlainText.h"
#include "kit/Spinner.h"
#include "kit/SymbolLabel.h"
#include "kit/TabOrder.h"
#include "kit/WrappingLabel.h"
#include "model/MainViewModel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

TriageBanner::TriageBanner(MainViewModel& vm, std::function<QWidget*()> listHeir, QWidget* parent)
    : QWidget(parent), vm_(vm), listHeir_(std::move(listHeir)) {
    layout_ = columnLayout(this);
    connect(&vm_, &MainViewModel::triageChanged, this, &TriageBanner::follow);
    connect(&vm_, &MainViewModel::safeSetChanged, this, &TriageBanner::follow);
    follow();
}

std::optional<TriageBanner::Form> TriageBanner::formFor() const {
    const TriageStatus& status = vm_.triage();
    switch (status.kind) {
    case TriageStatus::Kind::running:
        // A running review is keyed with no failures and no message, so progress ticks compare
        // equal and never rebuild the form.
        return Form{status.kind, 0, {}};
    case TriageStatus::Kind::finished:
        // A finished review with no failed requests and no marks shows nothing.
        if (status.failedBatches > 0 || !vm_.safeSet().isEmpty())
            return Form{status.kind, status.failedBatches, {}};
        return std::nullopt;
    case TriageStatus::Kind::failed:
        return Form{status.kind, 0, status.message};
    case TriageStatus::Kind::idle:
        return std::nullopt;
    }
    return std::nullopt;
}

void TriageBanner::follow() {
    const std::optional<Form> form = formFor();
    // For example, done moving from 3 to 4 of 10 gives an equal key: only the progress text and
    // bar change.
    if (form && form == shown_) {
        if (form->kind == TriageStatus::Kind::running)
            showProgress();
        return;
    }
    // The old form stays in place until the new one is shown, so a focus inside it has somewhere
    // to go.
    QWidget* old = content_;
    content_ = nullptr;
    shown_ = form;
    // These pointed into the old form; a builder below sets them again for its own form.
    progressText_ = nullptr;
    progressBar_ = nullptr;
    restart_ = nullptr;
    QWidget* made = nullptr;
    if (form) {
        switch (form->kind) {
        case TriageStatus::Kind::running:
            made = running();
            break;
        case TriageStatus::Kind::finished:
            made = finished(form->failedBatches > 0);
            break;
        case TriageStatus::Kind::failed:
            made = failed();
            break;
        case TriageStatus::Kind::idle:
            break;
        }
    }
    if (made) {
        // The wrapper holds the form and its divider, and it is this wrapper that a later change
        // drops.
        content_ = new QWidget(this);
        auto* column = columnLayout(content_);
        column->addWidget(made);
        column->addWidget(separatorLine(content_));
        layout_->addWidget(content_);
        show();
        content_->show(); // now, not on the next turn: it may take the focus
        linkIntoTabOrder(content_);
    }
    // A form still waiting from an earlier change is dropped now, with the new content as a
    // possible heir.
    if (waiting_)
        dropForm(std::exchange(waiting_, nullptr));
    if (old)
        dropForm(old);
    // A parked form still on screen keeps the banner visible even when no new form was made.
    setVisible(content_ || waiting_);
}

void TriageBanner::dropForm(QWidget* form) {
    QWidget* heir = handOffControl();
    if (!heir && listHeir_)
        heir = listHeir_();
    // Without the focus inside it the form needs no heir and is removed at once.
    if (!heir && form->isAncestorOf(window()->focusWidget())) {
        if (!waiting_) {
            waiting_ = form;
            // Queued, the check runs after the current signal's handling, by which time a new
            // review may have gone from empty marks to its running form.
            QMetaObject::invokeMethod(this, &TriageBanner::dropWaitingForm, Qt::QueuedConnection);
        }
        return;
    }
    // It may be the sender of this change (Stop, Run Again): it goes once
    // its own handling is over.
    removeFromWindow(form, heir);
}

void TriageBanner::dropWaitingForm() {
    // follow may already have taken and dropped the waiting form.
    if (!waiting_)
        return;
    QWidget* heir = handOffControl();
    if (!heir && listHeir_)
        heir = listHeir_();
    // This time the form goes even if no heir was found.
    removeFromWindow(std::exchange(waiting_, nullptr), heir);
    setVisible(content_ != nullptr);
}

QWidget* TriageBanner::handOffControl() const {
    if (!content_)
        return nullptr;
    // The first Tab stop, in reading order, of the form now shown.
    QWidget* first = tabStopsInReadingOrder(content_).value(0);
    // In the finished form the first stop is Run Again, so this answers null and dropForm asks
    // listHeir_ instead.
    return first == restart_ ? nullptr : first;
}

void TriageBanner::showProgress() {
    const TriageStatus& status = vm_.triage();
    progressText_->setText(
        tr("Claude is reviewing folders… %1 of %2").arg(status.done).arg(status.total));
    // The range's top is at least 1: a total of 0 gives range 0 to 1 with value 0. The value is
    // capped at that top, so done 12 of total 10 shows 10.
    progressBar_->setRange(0, static_cast<int>(std::max<std::int64_t>(status.total, 1)));
    progressBar_->setValue(
        static_cast<int>(std::min(status.done, std::max<std::int64_t>(status.total, 1))));
}

QWidget* TriageBanner::running() {
    auto* form = new QWidget;
    auto* column = columnLayout(form, 6, {12, 12, 12, 12});
    auto* row = rowLayout(nullptr, 6);
    row->addWidget(new Spinner(16));
    // Set before showProgress below, which writes through progressText_ and progressBar_.
    progressText_ = plainLabel({}, TextStyle::callout);
    row->addWidget(progressText_, 1);
    auto* stop = new QPushButton(tr("Stop"));
    makeSmall(stop);
    connect(stop, &QPushButton::clicked, this, [this] { vm_.stopTriage(); });
    row->addWidget(stop);
    column->addLayout(row);
    progressBar_ = new QProgressBar;
    progressBar_->setTextVisible(false);
    progressBar_->setFixedHeight(6);
    column->addWidget(progressBar_);
    showProgress();
    return form;
}

QWidget* TriageBanner::finished(bool failures) {
    auto* form = new QWidget;
    auto* row = rowLayout(form, 6, {12, 12, 12, 12});
    if (failures) {
        row->addWidget(new SymbolLabel(Symbol::exclamationmarkTriangleFill, UiColor::orange, 16));
        row->addWidget(
            plainLabel(tr("Review finished; %1 request(s) failed.").arg(vm_.triage().failedBatches),
                       TextStyle::callout),
            1);
    } else {
        row->addWidget(new SymbolLabel(Symbol::checkmarkCircleFill, UiColor::green, 16));
        row->addWidget(plainLabel(tr("Review finished."), TextStyle::callout), 1);
    }
    auto* again = new QPushButton(tr("Run Again"));
    // Recorded so that handOffControl can refuse it as an heir.
    restart_ = again;
    makeSmall(again);
    connect(again, &QPushButton::clicked, this, [this] { vm_.startTriage(); });
    row->addWidget(again);
    return form;
}

QWidget* TriageBanner::failed() {
    auto* form = new QWidget;
    auto* column = columnLayout(form, 6, {12, 12, 12, 12});
    auto* title = rowLayout(nullptr, 6);
    title->addWidget(new SymbolLabel(Symbol::exclamationmarkTriangleFill, UiColor::orange, 16));
    title->addWidget(plainLabel(tr("AI review failed"), TextStyle::headline, UiColor::orange), 1);
    column->addLayout(title);
    WrappingLabel* message = wrappingLabel(eachLine(vm_.triage().message), TextStyle::callout);
    // Selectable, so the failure's message can be copied.
    message->setSelectable(true);
    column->addWidget(message);
    auto* retry = new QPushButton(tr("Retry"));
    restart_ = retry;
    connect(retry, &QPushButton::clicked, this, [this] { vm_.startTriage(); });
    column->addWidget(retry, 0, Qt::AlignLeft);
    return form;
}
