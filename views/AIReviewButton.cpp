/*
 * A top-bar push button whose face is a row of child widgets, a spinner or a symbol beside a
 * plain-text label, rather than QPushButton's own text. follow() redraws that face from the
 * model's triage status whenever the model signals a change of triage, safe set or revision, and
 * runs once at construction so the button starts in the right state. Pressing starts a triage only
 * when none has run or the last one failed, and in every state switches the sidebar to the
 * safe-to-delete tab. The size hint comes from the children's layout, so follow() calls
 * updateGeometry after each change to let the top bar resize the button.
 */
#include "views/AIReviewButton.h"

#include "kit/Controls.h"
#include "kit/FocusKeeper.h"
#include "kit/Layouts.h"
#include "kit/Spinner.h"
#include "kit/SymbolLabel.h"
#include "model/ClaudeCLI.h"
#include "model/Formatting.h"
#include "model/MainViewModel.h"

#include <QHBoxLayout>
#include <QLabel>

AIReviewButton::AIReviewButton(MainViewModel& vm, QWidget* parent) : QPushButton(parent), vm_(vm) {
    auto* row = rowLayout(this, 6, {10, 0, 10, 0});
    spinner_ = new Spinner(16);
    // The symbol of every state is drawn in the title's colour.
    symbol_ = new SymbolLabel(Symbol::sparkles, UiColor::label, 16);
    text_ = new QLabel;
    text_->setTextFormat(Qt::PlainText);
    for (QWidget* part : std::initializer_list<QWidget*>{spinner_, symbol_, text_}) {
        // Clicks pass through the parts to the button itself, which then emits clicked.
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(part);
    }
    connect(this, &QPushButton::clicked, this, &AIReviewButton::press);
    connect(&vm_, &MainViewModel::triageChanged, this, &AIReviewButton::follow);
    connect(&vm_, &MainViewModel::safeSetChanged, this, &AIReviewButton::follow);
    connect(&vm_, &MainViewModel::revisionChanged, this, &AIReviewButton::follow);
    follow();
}

QString AIReviewButton::shownText() const {
    return text_->text();
}

QSize AIReviewButton::sizeHint() const {
    const QSize base = QPushButton::sizeHint();
    // The button has no text of its own, so its width is the layout's; the height stays a push
    // button's.
    return {layout()->sizeHint().width(), base.height()};
}

void AIReviewButton::follow() {
    const TriageStatus& status = vm_.triage();
    const bool running = status.isRunning();
    spinner_->setVisible(running);
    symbol_->setVisible(!running);
    // Enabled again on every change; only the idle and failed branch can turn it off.
    setEnabled(true);
    QString help;
    switch (status.kind) {
    case TriageStatus::Kind::running: {
        text_->setText(tr("AI %1/%2").arg(status.done).arg(status.total));
        // Measured with zeros as wide as the total, so the label doesn't jump as the count rises:
        // with 150 folders it reserves the width of "AI 000/000".
        const QString widest = QString(QString::number(status.total).size(), QLatin1Char('0'));
        text_->setMinimumWidth(
            text_->fontMetrics().horizontalAdvance(tr("AI %1/%2").arg(widest, widest)));
        help = tr("Claude is reviewing folders. Marks appear as answers arrive.");
        break;
    }
    case TriageStatus::Kind::finished:
        symbol_->setSymbol(Symbol::checkmarkSealFill);
        text_->setMinimumWidth(0);
        text_->setText(vm_.safeSet().isEmpty()
                           ? tr("No junk found")
                           : formattedByteCount(vm_.safeSet().totalSize(vm_.tree())) +
                                 tr(" safe to delete"));
        help = tr("Show the folders Claude marked as safe to delete");
        break;
    case TriageStatus::Kind::failed:
    case TriageStatus::Kind::idle: {
        symbol_->setSymbol(Symbol::sparkles);
        text_->setMinimumWidth(0);
        text_->setText(tr("Find Junk with AI"));
        const bool unavailable = ClaudeCLI::requiresNewerMacOS();
        setEnabledKeepingFocus(this, !unavailable);
        help = unavailable ? ClaudeCLI::requiresNewerMacOSHelp()
                           : QStringLiteral("Claude reviews the biggest folders and marks the ones "
                                            "that are safe to delete. Only names and sizes are "
                                            "sent.");
        break;
    }
    }
    setPlainToolTip(this, help);
    // The title is drawn by labels inside the button: assistive tools read it here.
    setAccessibleName(text_->text());
    setAccessibleDescription(help);
    // The size hint follows the label's text and minimum width, which have just changed.
    updateGeometry();
}

void AIReviewButton::press() {
    const TriageStatus& status = vm_.triage();
    if (status.kind == TriageStatus::Kind::failed || status.isIdle())
        vm_.startTriage();
    vm_.setSidebarTab(SidebarTab::safeToDelete);
}
