#include "views/VolumePickerView.h"

#include "kit/Controls.h"
#include "kit/KeyedWidgets.h"
#include "kit/SymbolLabel.h"
#include "kit/Symbols.h"
#include "kit/TabOrder.h"
#include "model/MainViewModel.h"
#include "state/AppState.h"
#include "views/FullDiskAccessBanner.h"
#include "views/LastScanLabel.h"
#include "views/ScanButtons.h"
#include "views/VolumeRows.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace {

constexpr int noteWidth = 520;
constexpr int noteSpacing = 6;

// Takes every item out of a layout and gives back its widgets, still shown.
std::vector<QWidget*> takeAll(QVBoxLayout* layout) {
    std::vector<QWidget*> widgets;
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widgets.push_back(widget);
        delete item;
    }
    return widgets;
}

} // namespace

VolumePickerView::VolumePickerView(AppState& app, QWidget* parent)
    : QWidget(parent), app_(app), banner_(new FullDiskAccessBanner(app)), scroll_(new QScrollArea),
      list_(new QWidget), listLayout_(new QVBoxLayout(list_)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(20);
    column->addWidget(makeHeader());
    column->addWidget(banner_);

    listLayout_->setContentsMargins(0, 0, 0, 0);
    listLayout_->setSpacing(10);
    scroll_->setWidget(list_);
    // The rows' buttons are the Tab stops; Tab scrolls them into view.
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    list_->setAutoFillBackground(false);
    column->addWidget(scroll_, 1);
    column->addWidget(makeFooter());

    connect(&app_, &AppState::volumesChanged, this, &VolumePickerView::rebuildList);
    connect(&app_, &AppState::recentChanged, this, &VolumePickerView::rebuildList);
    connect(&app_, &AppState::hasFullDiskAccessChanged, this, &VolumePickerView::followAccess);
    rebuildList();
    followAccess();
}

QWidget* VolumePickerView::makeHeader() {
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    title_ = plainLabel(tr("What’s taking up space?"), TextStyle::largeTitle, UiColor::label,
                        QFont::DemiBold);
    texts->addWidget(title_);
    texts->addWidget(plainLabel(
        tr("Choose a disk or folder. The app never deletes anything without your command."),
        TextStyle::body, UiColor::secondaryLabel));
    row->addLayout(texts);
    row->addStretch();

    refresh_ = new QPushButton(tr("Refresh"));
    setButtonSymbol(refresh_, Symbol::arrowClockwise, UiColor::label, 14);
    refreshColumn_ = new QVBoxLayout;
    refreshColumn_->setSpacing(0);
    refreshColumn_->addWidget(refresh_);
    refreshColumn_->addStretch();
    row->addLayout(refreshColumn_);
    alignRefreshWithTitle();
    connect(refresh_, &QPushButton::clicked, this, [this] { app_.refreshVolumes(); });
    return header;
}

QWidget* VolumePickerView::makeFooter() {
    auto* footer = new QWidget;
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);

    chooseFolder_ = new QPushButton(tr("Choose Folder…"));
    setButtonSymbol(chooseFolder_, Symbol::folder, UiColor::label, 16);
    makeLarge(chooseFolder_);
    connect(chooseFolder_, &QPushButton::clicked, this, [this] { app_.chooseFolder(); });
    row->addWidget(chooseFolder_);
    row->addStretch(1);

    auto* note = new QWidget;
    note->setMaximumWidth(noteWidth);
    auto* noteRow = new QHBoxLayout(note);
    noteRow->setContentsMargins(0, 0, 0, 0);
    noteRow->setSpacing(noteSpacing);
    if (app_.aiUnavailable()) {
        aiNote_ =
            plainLabel(AppState::aiUnavailableHelp() + tr(" Scanning and deleting work as usual."),
                       TextStyle::callout, UiColor::secondaryLabel);
    } else {
        aiNote_ = boldMarkedLabel(tr("**Scan + AI** also marks folders that are safe to delete "
                                     "(caches, build folders, logs). Only names and sizes are "
                                     "sent to Claude."),
                                  TextStyle::callout, UiColor::secondaryLabel);
    }
    aiNote_->setWordWrap(true);
    aiNote_->setAlignment(Qt::AlignRight | Qt::AlignTop);
    noteSymbol_ = new SymbolLabel(Symbol::sparkles, UiColor::secondaryLabel, TextStyle::callout);
    noteRow->addWidget(noteSymbol_, 0, Qt::AlignTop);
    noteRow->addWidget(aiNote_);
    row->addWidget(note, 0, Qt::AlignVCenter);
    fitNote();
    return footer;
}

// The rows are made anew. A button of the old rows that has the keyboard
// focus hands it to its counterpart in the new ones as the old rows go, and
// the list stays where it was scrolled to.
void VolumePickerView::rebuildList() {
    // The same rows made again would only move the focus to their twins.
    ListSource source{app_.volumes(), {}, app_.recentFolders(), app_.aiUnavailable()};
    for (const Platform::VolumeInfo& volume : source.volumes) {
        const auto found = app_.recent().find(AppState::standardizedPath(volume.url));
        source.volumeScans.push_back(found == app_.recent().end() ? nullptr : found->second);
    }
    if (source == listed_) {
        // Only the ages of the scans have moved on.
        for (LastScanLabel* label : list_->findChildren<LastScanLabel*>())
            label->refresh();
        return;
    }
    listed_ = std::move(source);
    const std::vector<ListedRow> rows = listedRows();
    const int scrolled = scroll_->verticalScrollBar()->value();
    const std::vector<QWidget*> old = takeAll(listLayout_);
    fillList();
    for (int i = 0; i < listLayout_->count(); ++i) {
        // Widgets added to a shown layout appear only later, and a widget
        // not shown cannot take the focus.
        if (QWidget* widget = listLayout_->itemAt(i)->widget())
            widget->show();
    }
    // Their widgets go once control returns to the event loop (a button of
    // one of them may be what is running now).
    removeFromWindow(old, heirIn(rows));
    scroll_->verticalScrollBar()->setValue(scrolled);
}

void VolumePickerView::fillList() {
    volumeRows_.clear();
    recentRows_.clear();
    noVolumes_ = nullptr;
    recentHeading_ = nullptr;
    const bool aiUnavailable = app_.aiUnavailable();

    for (const Platform::VolumeInfo& volume : app_.volumes()) {
        const auto found = app_.recent().find(AppState::standardizedPath(volume.url));
        const auto recent = found == app_.recent().end() ? nullptr : found->second;
        auto scan = [this, volume](bool ai) {
            app_.startScan(Platform::ScanTarget::forVolume(volume), ai);
        };
        auto* row = new VolumeRow({volume, recent, aiUnavailable, [scan] { scan(false); },
                                   [scan] { scan(true); },
                                   [this](const auto& model) { app_.open(model); }});
        listLayout_->addWidget(row);
        volumeRows_.push_back(row);
    }
    if (app_.volumes().isEmpty()) {
        noVolumes_ =
            plainLabel(tr("No mounted disks found"), TextStyle::body, UiColor::secondaryLabel);
        noVolumes_->setContentsMargins(16, 16, 16, 16);
        listLayout_->addWidget(noVolumes_, 0, Qt::AlignHCenter);
    }

    const auto folders = app_.recentFolders();
    if (!folders.empty()) {
        listLayout_->addSpacing(10);
        recentHeading_ = plainLabel(tr("Recent Folders"), TextStyle::headline);
        listLayout_->addWidget(recentHeading_);
        for (const auto& model : folders) {
            auto* row = new RecentFolderRow(
                model, [this, model] { app_.open(model); },
                [this, model] { app_.startScan(model->target(), false); });
            listLayout_->addWidget(row);
            recentRows_.push_back(row);
        }
    }
    listLayout_->addStretch(1);
    // The rows come between the header and "Choose Folder…".
    keepTabOrderInReadingOrder(this);
}

std::vector<VolumePickerView::ListedRow> VolumePickerView::listedRows() const {
    std::vector<ListedRow> rows;
    for (const VolumeRow* row : volumeRows_)
        rows.push_back({"volume " + AppState::standardizedPath(row->volume().url), row->buttons()});
    for (const RecentFolderRow* row : recentRows_) {
        rows.push_back(
            {"folder " + AppState::standardizedPath(row->model()->target().url), row->buttons()});
    }
    return rows;
}

QWidget* VolumePickerView::heirIn(const std::vector<ListedRow>& old) const {
    // The window's focus, also while another window is active.
    QWidget* focused = window()->focusWidget();
    const auto holder = std::find_if(old.begin(), old.end(), [&](const ListedRow& row) {
        return focused && row.buttons->isAncestorOf(focused);
    });
    if (holder == old.end())
        return nullptr;
    // The rows' keys as numbers, the same for the same key.
    std::unordered_map<QString, KeyedWidgets::Key> numbers;
    const auto keysOf = [&](const std::vector<ListedRow>& rows) {
        std::vector<KeyedWidgets::Key> keys;
        for (const ListedRow& row : rows)
            keys.push_back(
                numbers.emplace(row.key, KeyedWidgets::Key(numbers.size())).first->second);
        return keys;
    };
    const std::vector<ListedRow> now = listedRows();
    std::vector<QWidget*> buttons;
    for (const ListedRow& row : now)
        buttons.push_back(row.buttons);
    return heirInRows(holder->buttons, focused, std::size_t(holder - old.begin()), keysOf(old),
                      keysOf(now), buttons);
}

void VolumePickerView::followAccess() {
    banner_->setVisible(!app_.hasFullDiskAccess());
}

void VolumePickerView::alignRefreshWithTitle() {
    // Box layouts centre or top-align their items: the button is moved down
    // until its text's baseline meets the title's first baseline.
    const QFontMetrics titleMetrics(title_->font());
    const QFontMetrics buttonMetrics(refresh_->font());
    const int buttonBaseline =
        (refresh_->sizeHint().height() - buttonMetrics.height()) / 2 + buttonMetrics.ascent();
    refreshColumn_->setContentsMargins(0, std::max(0, titleMetrics.ascent() - buttonBaseline), 0,
                                       0);
}

void VolumePickerView::fitNote() {
    // A wrapping label guesses its width; the note is as wide as its text on
    // one line, up to the width it may take, and wraps only beyond that.
    QTextDocument text;
    text.setDocumentMargin(0);
    text.setDefaultFont(aiNote_->font());
    if (aiNote_->textFormat() == Qt::RichText)
        text.setHtml(aiNote_->text());
    else
        text.setPlainText(aiNote_->text());
    // Wrapped at the room there is, the widest line sets the width, so the
    // symbol stays beside the text.
    text.setTextWidth(noteWidth - noteSymbol_->sizeHint().width() - noteSpacing);
    aiNote_->setFixedWidth(int(std::ceil(text.idealWidth())) + 2);
}

void VolumePickerView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The title and the button take the new font in their own handlers of the
    // same change: measure once they have.
    if (event->type() == QEvent::ApplicationFontChange) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                alignRefreshWithTitle();
                fitNote();
            },
            Qt::QueuedConnection);
    }
}
