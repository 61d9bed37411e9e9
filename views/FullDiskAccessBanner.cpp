/*
 * Shows a rounded, orange-tinted banner saying Full Disk Access is missing. It holds a lock
 * symbol, a headline, a two-paragraph explanation naming the app, and two buttons. Open Settings
 * calls Platform::FullDiskAccess::openSettings, and Check Again asks AppState to check access
 * again. Nothing in this widget hides the banner or keeps any access state.
 */
#include "views/FullDiskAccessBanner.h"

#include "kit/Controls.h"
#include "kit/SymbolLabel.h"
#include "kit/WrappingLabel.h"
#include "platform/AppIdentity.h"
#include "platform/FullDiskAccess.h"
#include "state/AppState.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

// The explanation is built in the initializer list as two translated paragraphs joined by a line
// feed; the second one inserts the app's name.
FullDiskAccessBanner::FullDiskAccessBanner(AppState& app, QWidget* parent)
    : QFrame(parent),
      explanation_(wrappingLabel(
          tr("Without it, macOS hides some folders (Mail, Messages, other apps’ data), so the "
             "numbers will be incomplete. Unreadable folders are marked with a lock.") +
              QLatin1Char('\n') +
              tr("Open System Settings → Privacy & Security → Full Disk Access, turn on %1, "
                 "and come back to the app.")
                  .arg(Platform::appName()),
          TextStyle::callout, UiColor::secondaryLabel)),
      openSettings_(new QPushButton(tr("Open Settings"))),
      checkAgain_(new QPushButton(tr("Check Again"))) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(12);
    row->setAlignment(Qt::AlignTop);
    // Top alignment keeps the symbol beside the headline when the explanation wraps to several
    // lines.
    row->addWidget(new SymbolLabel(Symbol::lockShield, UiColor::orange, TextStyle::title2), 0,
                   Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    texts->addWidget(plainLabel(tr("No Full Disk Access"), TextStyle::headline));
    texts->addWidget(explanation_);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 2, 0, 0);
    buttons->setSpacing(8);
    buttons->addWidget(openSettings_);
    buttons->addWidget(checkAgain_);
    buttons->addStretch();
    texts->addLayout(buttons);
    // Stretch 1 gives the text column all the width the symbol does not need.
    row->addLayout(texts, 1);

    connect(openSettings_, &QPushButton::clicked, this,
            [] { Platform::FullDiskAccess::openSettings(); });
    // The lambda captures app by reference, so the AppState must outlive the banner.
    connect(checkAgain_, &QPushButton::clicked, this, [&app] { app.checkFullDiskAccess(); });
}

// This replaces the frame's own painting, so no frame border is drawn. Only a rounded rectangle
// with a 10-pixel radius is filled, in the palette's orange at 10 percent opacity, which the
// labels and buttons are drawn over.
void FullDiskAccessBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 10, 10);
    QColor fill = uiColor(UiColor::orange, palette());
    fill.setAlphaF(0.10f);
    painter.fillPath(path, fill);
}
