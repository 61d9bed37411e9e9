#include "views/TriageBanner.h"

#include "kit/Controls.h"
#include "kit/Layouts.h"
#include "kit/PlainText.h"
#include "kit/Spinner.h"
#include "kit/SymbolLabel.h"
#include "kit/TabOrder.h"
#include "kit/WrappingLabel.h"
#include "model/MainViewModel.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TriageBanner::TriageBanner(MainViewModel& vm, QWidget* parent) : QWidget(parent), vm_(vm) {
    layout_ = columnLayout(this);
    connect(&vm_, &MainViewModel::triageChanged, this, &TriageBanner::follow);
    connect(&vm_, &MainViewModel::safeSetChanged, this, &TriageBanner::follow);
    follow();
}

void TriageBanner::follow() {
    // The old form may be the sender of this change (Stop, Run Again): it
    // goes once its own handling is over.
    const bool hadFocus = content_ && content_->isAncestorOf(QApplication::focusWidget());
    if (content_) {
        content_->hide();
        content_->deleteLater();
        content_ = nullptr;
    }
    const TriageStatus& status = vm_.triage();
    QWidget* form = nullptr;
    switch (status.kind) {
    case TriageStatus::Kind::running:
        form = running();
        break;
    case TriageStatus::Kind::finished:
        if (status.failedBatches > 0 || !vm_.safeSet().isEmpty())
            form = finished(status.failedBatches > 0);
        break;
    case TriageStatus::Kind::failed:
        form = failed();
        break;
    case TriageStatus::Kind::idle:
        break;
    }
    setVisible(form != nullptr);
    QWidget* focus = nullptr;
    if (form) {
        content_ = new QWidget(this);
        auto* column = columnLayout(content_);
        column->addWidget(form);
        column->addWidget(separatorLine(content_));
        layout_->addWidget(content_);
        content_->show(); // now, not on the next turn: it may take the focus
        keepTabOrderInReadingOrder(this);
        focus = tabStopsInReadingOrder(content_).value(0);
    }
    // A control pressed from the keyboard (Stop, Run Again, Retry) hands the
    // focus to the form that replaces its own.
    if (hadFocus && focus)
        focus->setFocus(Qt::OtherFocusReason);
    else if (hadFocus)
        emit focusLeft();
}

QWidget* TriageBanner::running() {
    const TriageStatus& status = vm_.triage();
    auto* form = new QWidget;
    auto* column = columnLayout(form, 6, {12, 12, 12, 12});
    auto* row = rowLayout(nullptr, 6);
    row->addWidget(new Spinner(16));
    row->addWidget(
        plainLabel(tr("Claude is reviewing folders… %1 of %2").arg(status.done).arg(status.total),
                   TextStyle::callout),
        1);
    auto* stop = new QPushButton(tr("Stop"));
    makeSmall(stop);
    connect(stop, &QPushButton::clicked, this, [this] { vm_.stopTriage(); });
    row->addWidget(stop);
    column->addLayout(row);
    auto* bar = new QProgressBar;
    bar->setTextVisible(false);
    bar->setRange(0, static_cast<int>(std::max<std::int64_t>(status.total, 1)));
    bar->setValue(static_cast<int>(std::min(status.done, std::max<std::int64_t>(status.total, 1))));
    bar->setFixedHeight(6);
    column->addWidget(bar);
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
    message->setSelectable(true);
    column->addWidget(message);
    auto* retry = new QPushButton(tr("Retry"));
    connect(retry, &QPushButton::clicked, this, [this] { vm_.startTriage(); });
    column->addWidget(retry, 0, Qt::AlignLeft);
    return form;
}
