/*
 * Builds the start-screen cards. RowCard paints the rounded background, and VolumeRow and
 * RecentFolderRow each lay out an icon, a column of texts and a ScanButtons widget in the row that
 * cardRow creates. addButtons gives every button an accessible name that includes the card's name.
 * VolumeRow works out its usage fraction and its used, available and purgeable figures from the
 * VolumeInfo it keeps. RecentFolderRow reads its name and path from the model's target. Both move
 * their callbacks into the ScanButtons they create.
 */
#include "views/VolumeRows.h"

#include "kit/Controls.h"
#include "kit/ElidedLabel.h"
#include "kit/PlainText.h"
#include "kit/Symbols.h"
#include "model/Formatting.h"
#include "model/MainViewModel.h"
#include "views/LastScanLabel.h"
#include "views/UsageBar.h"

#include <QFile>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The same inset applies on all four sides of every card.
constexpr int cardInset = 14;
constexpr int cardRadius = 10;

QLabel* iconLabel(const QIcon& icon, int side) {
    auto* label = new QLabel;
    label->setFixedSize(side, side);
    // The pixmap is rendered at the label's device pixel ratio, so the icon stays sharp on
    // high-density screens.
    label->setPixmap(icon.pixmap(QSize(side, side), label->devicePixelRatioF()));
    return label;
}

ElidedLabel* cardTitle(const QString& name) {
    auto* label = new ElidedLabel(name, Qt::ElideRight);
    setUiFont(label, TextStyle::title3, QFont::Medium);
    return label;
}

// The card's row: icon, texts, at least 20 points of space, buttons.
QHBoxLayout* cardRow(QWidget* card) {
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(cardInset, cardInset, cardInset, cardInset);
    row->setSpacing(16);
    return row;
}

// Every card has the same buttons: their names for assistive tools say which
// volume or folder they act on, after the words they show.
void addButtons(QHBoxLayout* row, ScanButtons* buttons, const QString& name) {
    // The name goes through oneLine and is wrapped in curly quotes. For a volume named Data, a
    // button showing "Open" is named "Open “Data”".
    const QString quoted = QStringLiteral("“") + oneLine(name) + QStringLiteral("”");
    for (QPushButton* button : {buttons->scanButton(), buttons->scanAIButton(),
                                buttons->rescanButton(), buttons->openButton()}) {
        // A card may not have all four buttons, so any null button is skipped.
        if (button)
            button->setAccessibleName(button->text() + QLatin1Char(' ') + quoted);
    }
    // A spacer takes no spacing of its own: it adds to the row's.
    row->addSpacing(20 - row->spacing());
    row->addWidget(buttons);
}

} // namespace

RowCard::RowCard(QWidget* parent) : QFrame(parent) {
    // The fixed vertical policy keeps each card at its hint height, so cards do not stretch when
    // the list has spare room.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void RowCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF outer = QRectF(rect());
    QPainterPath fill;
    fill.addRoundedRect(outer, cardRadius, cardRadius);
    // Colours are read from the widget's palette on every paint, so a palette change shows at the
    // next repaint.
    painter.fillPath(fill, uiColor(UiColor::controlBackground, palette()));
    QPainterPath outline;
    // The outline is inset by half a pixel so the 1-pixel pen falls on pixel centres inside the
    // widget. Its radius shrinks by the same amount so it stays concentric with the fill.
    outline.addRoundedRect(outer.adjusted(0.5, 0.5, -0.5, -0.5), cardRadius - 0.5,
                           cardRadius - 0.5);
    painter.setPen(QPen(uiColor(UiColor::separator, palette()), 1));
    painter.drawPath(outline);
}

// The bar's fraction is used over total, with 0 when total is 0 to avoid dividing by zero. For
// example, 250 GB used of 500 GB gives 0.5.
VolumeRow::VolumeRow(Setup setup, QWidget* parent)
    : RowCard(parent), volume_(std::move(setup.volume)), name_(cardTitle(volume_.name)),
      bar_(new UsageBar(volume_.total == 0 ? 0 : double(volume_.used()) / double(volume_.total))),
      used_(plainLabel(
          tr("%1 of %2 used")
              .arg(formattedByteCount(volume_.used()), formattedByteCount(volume_.total)),
          TextStyle::callout, UiColor::secondaryLabel)),
      available_(plainLabel(tr("%1 available").arg(formattedByteCount(volume_.available)),
                            TextStyle::callout, UiColor::secondaryLabel)) {
    auto* row = cardRow(this);
    row->addWidget(iconLabel(volumeIcon(volume_.isInternal), 48));

    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    auto* title = new QHBoxLayout;
    title->setSpacing(6);
    title->addWidget(name_);
    // Only non-internal volumes get the "external" tag; otherwise external_ stays null.
    if (!volume_.isInternal) {
        external_ = plainLabel(tr("external"), TextStyle::caption, UiColor::secondaryLabel);
        title->addWidget(external_);
    }
    title->addStretch(1);
    texts->addLayout(title);
    texts->addWidget(bar_);

    auto* figures = new QHBoxLayout;
    figures->setSpacing(14);
    figures->addWidget(used_);
    figures->addWidget(available_);
    // The purgeable figure is availableForImportantUsage minus available, shown only when it is
    // positive. For example, 120 GB against 100 GB shows 20 GB; otherwise purgeable_ stays null.
    if (volume_.availableForImportantUsage > volume_.available) {
        purgeable_ = plainLabel(
            tr("%1 purgeable")
                .arg(formattedByteCount(volume_.availableForImportantUsage - volume_.available)),
            TextStyle::callout, UiColor::secondaryLabel);
        setPlainToolTip(purgeable_, tr("Space macOS frees up by itself when it runs low (caches, "
                                       "local Time Machine snapshots, etc.)"));
        figures->addWidget(purgeable_);
    }
    figures->addStretch();
    texts->addLayout(figures);
    if (setup.recent) {
        lastScan_ = new LastScanLabel(setup.recent);
        texts->addWidget(lastScan_);
    }
    // Stretch factor 1 gives the text column all the spare width, which pushes the buttons to the
    // right and lets the name elide.
    row->addLayout(texts, 1);

    // atRoot is true only when the volume's file URL maps to "/". It goes to ScanButtons together
    // with the remembered scan and the moved callbacks.
    const bool atRoot = Platform::pathFromFileURL(volume_.url) == "/";
    buttons_ = new ScanButtons({setup.recent, atRoot, setup.aiUnavailable, std::move(setup.scan),
                                std::move(setup.scanAI), std::move(setup.open)});
    addButtons(row, buttons_, volume_.name);
}

RecentFolderRow::RecentFolderRow(std::shared_ptr<MainViewModel> vm, std::function<void()> open,
                                 std::function<void()> rescan, QWidget* parent)
    : RowCard(parent), vm_(std::move(vm)), name_(cardTitle(vm_->target().name)),
      path_(new ElidedLabel(QFile::decodeName(vm_->target().path()), Qt::ElideMiddle)),
      lastScan_(new LastScanLabel(vm_)) {
    setUiFont(path_, TextStyle::caption);
    setTextColor(path_, UiColor::secondaryLabel);

    auto* row = cardRow(this);
    // Folder icons are 40 points, smaller than the 48-point volume icons.
    row->addWidget(iconLabel(folderIcon(), 40));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(name_);
    texts->addWidget(path_);
    texts->addWidget(lastScan_);
    row->addLayout(texts, 1);

    // A folder row has no root flag and never marks AI as unavailable. The rescan callback fills
    // the scan slot, and there is no AI scan action. The open callback is wrapped in a lambda that
    // ignores the argument ScanButtons passes.
    buttons_ = new ScanButtons(
        {vm_, false, false, std::move(rescan), {}, [open = std::move(open)](const auto&) {
             open();
         }});
    addButtons(row, buttons_, vm_->target().name);
}
