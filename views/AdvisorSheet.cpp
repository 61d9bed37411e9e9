/*
 * A window-modal dialog that shows the AI's answer about one node, and a presenter that keeps at
 * most one such dialog open for the model's current advisor request. The dialog's header and
 * footer stay put, while showPhase rebuilds the scroll area's content for the loading, failed or
 * done phase whenever the state shown for its node changes, and updateButtons sets which buttons
 * appear. Closing the dialog in any way dismisses the request in the model, and the model clearing
 * the request closes the dialog. The presenter blocks a dialog's signals before closing it on its
 * own account, so a replaced or torn-down dialog doesn't dismiss a request that is still wanted.
 */
#include "views/AdvisorSheet.h"

#include "kit/Controls.h"
#include "kit/ElidedLabel.h"
#include "kit/FocusKeeper.h"
#include "kit/KeyButtons.h"
#include "kit/KeyboardReturn.h"
#include "kit/PlainText.h"
#include "kit/Spinner.h"
#include "kit/Symbols.h"
#include "kit/UiColors.h"
#include "kit/UiFont.h"
#include "kit/WrappingLabel.h"
#include "model/Formatting.h"
#include "model/MainViewModel.h"

#include <QFontInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using DiskCore::NodeIndex;
using Verdict = FolderAdvice::Verdict;
using PhaseKind = AdvisorState::Phase::Kind;

namespace {

// A symbol in a named colour at the size of a text style.
class SymbolView : public QWidget {
public:
    SymbolView(Symbol symbol, UiColor color, TextStyle style, QWidget* parent = nullptr)
        : QWidget(parent), symbol_(symbol), color_(color),
          side_(QFontInfo(uiFont(style)).pixelSize() + 2) {
        setFixedSize(side_, side_);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        paintSymbol(painter, symbol_, QRectF(rect()), uiColor(color_, palette()));
    }

private:
    Symbol symbol_;
    UiColor color_;
    int side_;
};

// A rounded panel filled (and optionally outlined) in a named colour at some opacity.
class Panel : public QWidget {
public:
    Panel(UiColor color, double fill, double stroke, qreal radius, QWidget* parent = nullptr)
        : QWidget(parent), color_(color), fill_(fill), stroke_(stroke), radius_(radius) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // The rectangle is inset by half a pixel so the 1 px antialiased outline lies on pixel
        // centres inside the widget.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
        QColor color = uiColor(color_, palette());
        // The fill and the outline share one colour at different opacities; a stroke of 0 draws no
        // outline.
        color.setAlphaF(float(fill_));
        painter.fillPath(shape, color);
        if (stroke_ > 0) {
            color.setAlphaF(float(stroke_));
            painter.setPen(QPen(color, 1));
            painter.drawPath(shape);
        }
    }

private:
    UiColor color_;
    double fill_;
    double stroke_;
    qreal radius_;
};

struct VerdictLook {
    QString title;
    Symbol symbol;
    UiColor color;
};

VerdictLook lookOf(Verdict verdict) {
    switch (verdict) {
    case Verdict::safe:
        return {AdvisorSheet::tr("Safe to delete"), Symbol::checkmarkCircleFill, UiColor::green};
    case Verdict::caution:
        return {AdvisorSheet::tr("Delete with caution"), Symbol::exclamationmarkTriangleFill,
                UiColor::orange};
    case Verdict::dangerous:
        return {AdvisorSheet::tr("Don’t delete"), Symbol::xmarkOctagonFill, UiColor::red};
    case Verdict::unknown:
        break;
    }
    // Verdict::unknown, and any value no case names, falls through to the grey "Not sure" look.
    return {AdvisorSheet::tr("Not sure"), Symbol::questionmarkCircleFill, UiColor::grey};
}

// With a null owner the layout belongs to nothing until a caller adds it to another layout.
QVBoxLayout* column(QWidget* owner, int spacing, int margin = 0) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(spacing);
    return layout;
}

QHBoxLayout* row(int spacing) {
    // Always made without an owner and with no margins, for nesting in another layout.
    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// Text written by the assistant or the failure's message: plain, wrapping,
// selectable, every character it holds visible (it may quote names).
WrappingLabel* answerText(const QString& text) {
    WrappingLabel* label = wrappingLabel(eachLine(text), TextStyle::body);
    // Selectable so that names the answer quotes can be copied out.
    label->setSelectable(true);
    return label;
}

// A title with a symbol before it, both in one colour.
QHBoxLayout* symbolTitle(Symbol symbol, const QString& text, UiColor color) {
    QHBoxLayout* line = row(6);
    line->addWidget(new SymbolView(symbol, color, TextStyle::headline));
    QLabel* label = plainLabel(text, TextStyle::headline, color);
    // Selectable by mouse only: nothing in the answer takes keyboard focus, which stays on the
    // sheet's buttons.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    line->addWidget(label, 1);
    return line;
}

QWidget* section(const QString& title, const QString& text) {
    auto* box = new QWidget;
    QVBoxLayout* layout = column(box, 3);
    QLabel* heading = plainLabel(title, TextStyle::headline);
    heading->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(heading);
    layout->addWidget(answerText(text));
    return box;
}

QWidget* loadingContent() {
    auto* content = new QWidget;
    QVBoxLayout* layout = column(content, 12);
    // The 120 px gap puts the spinner and its texts well below the top; the stretch after them
    // keeps them from spreading down the viewport.
    layout->addSpacing(120);
    layout->addWidget(new Spinner(32), 0, Qt::AlignHCenter);
    layout->addWidget(
        plainLabel(AdvisorSheet::tr("Claude is looking at what’s inside…"), TextStyle::headline), 0,
        Qt::AlignHCenter);
    layout->addWidget(plainLabel(AdvisorSheet::tr("This usually takes 10–30 seconds."),
                                 TextStyle::callout, UiColor::secondaryLabel),
                      0, Qt::AlignHCenter);
    layout->addStretch(1);
    return content;
}

QWidget* failedContent(const QString& message) {
    auto* content = new QWidget;
    QVBoxLayout* layout = column(content, 8);
    layout->addLayout(symbolTitle(Symbol::exclamationmarkTriangleFill,
                                  AdvisorSheet::tr("Couldn’t get an answer"), UiColor::orange));
    layout->addWidget(answerText(message));
    // The stretch holds the title and the message at the top of a tall viewport.
    layout->addStretch(1);
    return content;
}

QWidget* adviceContent(const FolderAdvice& advice) {
    auto* content = new QWidget;
    QVBoxLayout* layout = column(content, 14);
    const VerdictLook look = lookOf(advice.verdict);

    // The verdict badge: its colour at 12% opacity, no outline, corners of radius 10.
    auto* badge = new Panel(look.color, 0.12, 0, 10);
    auto* badgeRow = new QHBoxLayout(badge);
    badgeRow->setContentsMargins(12, 12, 12, 12);
    badgeRow->setSpacing(10);
    badgeRow->addWidget(new SymbolView(look.symbol, look.color, TextStyle::title2));
    QVBoxLayout* words = column(nullptr, 1);
    QLabel* verdict = plainLabel(look.title, TextStyle::title3, look.color, QFont::DemiBold);
    QLabel* confidence = plainLabel(AdvisorSheet::tr("Confidence: ") + rawValue(advice.confidence),
                                    TextStyle::caption, look.color);
    for (QLabel* label : {verdict, confidence}) {
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        words->addWidget(label);
    }
    badgeRow->addLayout(words, 1);
    layout->addWidget(badge);

    layout->addWidget(section(AdvisorSheet::tr("What it is"), advice.what));
    layout->addWidget(section(AdvisorSheet::tr("Created by"), advice.owner));
    const QString ifDeleted = AdvisorSheet::tr("If you delete it");
    // Only a safe verdict shows the consequences as a plain section; caution, dangerous and
    // unknown ones put them in a box outlined in the verdict's colour at 40% opacity.
    if (advice.verdict == Verdict::safe) {
        layout->addWidget(section(ifDeleted, advice.consequences));
    } else {
        auto* box = new Panel(look.color, 0.08, 0.4, 8);
        box->setObjectName(QStringLiteral("consequencesBox"));
        QVBoxLayout* inside = column(box, 4, 10);
        inside->addLayout(
            symbolTitle(Symbol::exclamationmarkTriangleFill, ifDeleted, UiColor::label));
        inside->addWidget(answerText(advice.consequences));
        layout->addWidget(box);
    }
    layout->addWidget(section(AdvisorSheet::tr("Will it come back?"), advice.recreated));
    layout->addWidget(section(AdvisorSheet::tr("Better way to free space"), advice.advice));
    layout->addStretch(1);
    return content;
}

} // namespace

AdvisorSheet::AdvisorSheet(std::shared_ptr<MainViewModel> model, AdvisorState state,
                           QWidget* parent)
    : QDialog(parent), model_(std::move(model)), state_(std::move(state)), scroll_(new QScrollArea),
      askAgain_(new QPushButton(tr("Ask Again"))),
      reveal_(new QPushButton(tr("Show in File Manager"))),
      collect_(new QPushButton(tr("Add to Collector"))), close_(new QPushButton) {
    // Window-modal: only the parent window is blocked while the sheet is up.
    setWindowModality(Qt::WindowModal);
    if (parent)
        returnKeyboardOnClose(this, parent->window());
    // Pinned at 560 by 560; a long answer scrolls inside scroll_ rather than growing the sheet.
    setFixedSize(560, 560);
    const DiskCore::FileTree& tree = model_->tree();
    const NodeIndex node = state_.node;

    QVBoxLayout* layout = column(this, 14, 20);

    // Header: symbol, name over path, size.
    QHBoxLayout* header = row(12);
    header->addWidget(new SymbolView(tree.isDirectory(node) ? Symbol::folder : Symbol::doc,
                                     UiColor::secondaryLabel, TextStyle::title));
    QVBoxLayout* names = column(nullptr, 2);
    const QString title = QString::fromStdString(tree.name(node));
    auto* name = new ElidedLabel(title);
    // Assistive tools name the sheet by its title, the node's name.
    setAccessibleName(oneLine(title));
    setUiFont(name, TextStyle::title3, QFont::DemiBold);
    const std::optional<std::string> path = tree.path(node);
    // A node without a path shows an empty path line.
    path_ = new ElidedLabel(path ? QString::fromStdString(*path) : QString());
    setUiFont(path_, TextStyle::caption, std::nullopt, true);
    setTextColor(path_, UiColor::secondaryLabel);
    path_->setSelectable(true);
    names->addWidget(name);
    names->addWidget(path_);
    header->addLayout(names, 1);
    QLabel* size = plainLabel(formattedByteCount(tree.size(node)), TextStyle::title3);
    size->setTextInteractionFlags(Qt::TextSelectableByMouse);
    header->addWidget(size);
    layout->addLayout(header);

    layout->addWidget(separatorLine());
    // Nothing in the answer takes the keyboard: the sheet opens on its buttons.
    scroll_->setFocusPolicy(Qt::NoFocus);
    // The content widget takes the viewport's width and the horizontal bar is off, so wrapping
    // labels break at the viewport's width instead of scrolling sideways.
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(scroll_, 1);
    layout->addWidget(separatorLine());

    QVBoxLayout* footer = column(nullptr, 10);
    footer->addWidget(wrappingLabel(tr("AI answers can be wrong. Only names and sizes were sent "
                                       "to Claude, never file contents."),
                                    TextStyle::caption, UiColor::secondaryLabel));
    QHBoxLayout* buttons = row(8);
    buttons->addWidget(askAgain_);
    buttons->addStretch(1);
    buttons->addWidget(reveal_);
    buttons->addWidget(collect_);
    buttons->addWidget(close_);
    footer->addLayout(buttons);
    layout->addLayout(footer);

    // "Show in File Manager" appears only for nodes that have a URL.
    reveal_->setVisible(tree.url(node).has_value());
    // Return presses "Close" (while the request runs, "Cancel"), but a button
    // the user moved the focus to takes Return itself. The sheet opens with
    // the focus on that button, never on one that acts.
    setDialogDefault(close_);
    keepKeyboardFocus(this);
    focusFirstControl(this);

    connect(askAgain_, &QPushButton::clicked, this, [this] { model_->askAI(state_.node, true); });
    connect(reveal_, &QPushButton::clicked, this, [this] { model_->revealInFinder(state_.node); });
    // Collecting also dismisses the request, so the sheet closes with it once the model reports
    // the request gone.
    connect(collect_, &QPushButton::clicked, this, [this] {
        model_->collect(state_.node);
        model_->dismissAdvisor();
    });
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    // However the sheet goes away, the request it showed is dismissed.
    connect(this, &QDialog::finished, this, [this] {
        // Set before dismissAdvisor, so any advisorChanged it causes is ignored by
        // modelAdvisorChanged instead of rejecting or rebuilding a sheet that is already
        // finishing.
        finishing_ = true;
        model_->dismissAdvisor();
    });
    connect(model_.get(), &MainViewModel::advisorChanged, this, &AdvisorSheet::modelAdvisorChanged);
    // The collector changes which buttons show, since a node already collected hides "Add to
    // Collector".
    connect(model_.get(), &MainViewModel::collectorChanged, this, &AdvisorSheet::updateButtons);
    // Builds the first phase's content from the state the sheet was made with, or from the model's
    // newer one for the same node.
    showPhase();
}

AdvisorSheet::~AdvisorSheet() = default;

void AdvisorSheet::keyPressEvent(QKeyEvent* event) {
    // Page Up and Page Down without modifiers scroll the answer, which never has focus and so
    // would never get these keys; every other key keeps QDialog's handling, Return and Escape
    // among them.
    if (event->modifiers() == Qt::NoModifier &&
        (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown)) {
        scroll_->verticalScrollBar()->triggerAction(event->key() == Qt::Key_PageUp
                                                        ? QAbstractSlider::SliderPageStepSub
                                                        : QAbstractSlider::SliderPageStepAdd);
        return;
    }
    QDialog::keyPressEvent(event);
}

AdvisorState AdvisorSheet::shownState() const {
    const std::optional<AdvisorState>& current = model_->advisor();
    // The model's state counts only while it is about this sheet's node; otherwise the sheet falls
    // back to the state it was built with.
    if (current && current->node == state_.node)
        return *current;
    return state_;
}

QWidget* AdvisorSheet::phaseContent() const {
    return scroll_->widget();
}

void AdvisorSheet::modelAdvisorChanged() {
    if (finishing_)
        return;
    if (!model_->advisor()) {
        // The model closed the request: the sheet goes with it.
        if (isVisible())
            reject();
        return;
    }
    showPhase();
}

void AdvisorSheet::showPhase() {
    const AdvisorState shown = shownState();
    // An unchanged state leaves the content widget in place, so the scroll position and any text
    // selection survive repeated advisorChanged signals.
    if (shown_ == shown)
        return;
    shown_ = shown;
    // While the request runs the focus rests on "Cancel", which becomes
    // "Close" with the answer; the user may have moved it meanwhile to a
    // button that stays. A button that hides with the focus hands it to the
    // default one.
    if (!focusWidget())
        focusFirstControl(this);
    switch (shown.phase.kind) {
    case PhaseKind::loading:
        // setWidget hands the new content to the scroll area, which deletes the previous phase's
        // content.
        scroll_->setWidget(loadingContent());
        break;
    case PhaseKind::failed:
        scroll_->setWidget(failedContent(shown.phase.message));
        break;
    case PhaseKind::done:
        scroll_->setWidget(adviceContent(shown.phase.advice));
        break;
    }
    // Buttons follow every phase change here, and every collector change through their own
    // connection.
    updateButtons();
}

void AdvisorSheet::updateButtons() {
    const AdvisorState shown = shownState();
    const bool loading = shown.phase.isLoading();
    askAgain_->setVisible(!loading);
    const bool done = shown.phase.kind == PhaseKind::done;
    // "Add to Collector" shows only for a finished answer that isn't dangerous, on a node the
    // policy gives no reason against, and that is not yet collected.
    collect_->setVisible(done && shown.phase.advice.verdict != Verdict::dangerous &&
                         !model_->policy().reason(state_.node, model_->tree()) &&
                         !model_->collector().contains(state_.node));
    // The same button reads Cancel while loading and Close afterwards; in both cases it rejects
    // the sheet, which dismisses the request through finished.
    close_->setText(loading ? tr("Cancel") : tr("Close"));
}

AdvisorSheetPresenter::AdvisorSheetPresenter(std::shared_ptr<MainViewModel> model, QWidget* window)
    : QObject(window), model_(std::move(model)), window_(window) {
    connect(model_.get(), &MainViewModel::advisorChanged, this,
            &AdvisorSheetPresenter::advisorChanged);
    advisorChanged();
}

AdvisorSheetPresenter::~AdvisorSheetPresenter() {
    // The request stays with the model: closing the sheet here dismisses nothing.
    if (AdvisorSheet* sheet = sheet_.data())
        sheet->blockSignals(true);
    closeSheet();
}

void AdvisorSheetPresenter::closeSheet() {
    if (AdvisorSheet* sheet = sheet_.data()) {
        // The pointer is cleared before close, so that if closing leads back into advisorChanged,
        // no sheet is closed a second time.
        sheet_.clear();
        sheet->close();
        // Deleted on a later turn of the event loop, after the signals of the close have been
        // handled.
        sheet->deleteLater();
    }
}

void AdvisorSheetPresenter::advisorChanged() {
    const std::optional<AdvisorState>& advisor = model_->advisor();
    if (!advisor) {
        // The model closed the request: its sheet goes.
        closeSheet();
        return;
    }
    // A sheet already open on the requested node stays; its own connection updates its content.
    if (sheet_ && sheet_->presentedState().node == advisor->node)
        return;
    // A sheet about another node makes way for the new one without
    // dismissing the request that replaced it.
    if (AdvisorSheet* old = sheet_.data()) {
        sheet_.clear();
        old->blockSignals(true);
        old->close();
        old->deleteLater();
    }
    auto* sheet = new AdvisorSheet(model_, *advisor, window_);
    // The sheet deletes itself once it is closed.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet_ = sheet;
    // open() shows the window-modal sheet and returns at once, without a nested event loop.
    sheet->open();
}
