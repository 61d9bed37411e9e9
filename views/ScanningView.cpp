/*
 * Shows a running scan from AppState. A target change sets the title and picks the bar or the
 * spinner. A progress change sets the counters, the current path and the bar's value. The
 * constructor builds the column and calls followTarget, which also calls followProgress, so the
 * screen is filled before any signal arrives.
 */
#include "views/ScanningView.h"

#include "kit/Controls.h"
#include "kit/ElidedLabel.h"
#include "kit/KeyButtons.h"
#include "kit/Spinner.h"
#include "model/Formatting.h"
#include "state/AppState.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Counters read "0" until the first progress arrives.
QLabel* counterValue() {
    auto* label = plainLabel(QStringLiteral("0"), TextStyle::title3);
    label->setAlignment(Qt::AlignHCenter);
    return label;
}

} // namespace

ScanningView::ScanningView(AppState& app, QWidget* parent)
    : QWidget(parent), app_(app), title_(new ElidedLabel(QString(), Qt::ElideMiddle)),
      bar_(new QProgressBar), spinner_(new Spinner(32)), files_(counterValue()),
      folders_(counterValue()), found_(counterValue()),
      path_(new ElidedLabel(QString(), Qt::ElideMiddle)), cancel_(new QPushButton(tr("Cancel"))) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(30, 30, 30, 30);
    column->setSpacing(18);
    column->addStretch(1);

    setUiFont(title_, TextStyle::title2, QFont::DemiBold);
    title_->setAlignment(Qt::AlignCenter);
    column->addWidget(title_);

    bar_->setTextVisible(false);
    bar_->setRange(0, barSteps);
    bar_->setFixedWidth(420);
    column->addWidget(bar_, 0, Qt::AlignHCenter);
    column->addWidget(spinner_, 0, Qt::AlignHCenter);

    auto* counters = new QHBoxLayout;
    counters->setSpacing(22);
    counters->addStretch(1);
    counters->addWidget(counter(files_, tr("Files")));
    counters->addWidget(counter(folders_, tr("Folders")));
    counters->addWidget(counter(found_, tr("Found")));
    counters->addStretch(1);
    column->addLayout(counters);

    setUiFont(path_, TextStyle::caption, {}, true);
    setTextColor(path_, UiColor::secondaryLabel);
    path_->setAlignment(Qt::AlignCenter);
    path_->setMaximumWidth(560);
    column->addWidget(path_, 0, Qt::AlignHCenter);

    makeLarge(cancel_);
    bindCancelKey(cancel_);
    connect(cancel_, &QPushButton::clicked, this, [this] { app_.cancelScan(); });
    column->addWidget(cancel_, 0, Qt::AlignHCenter);
    column->addStretch(1);

    connect(&app_, &AppState::targetChanged, this, &ScanningView::followTarget);
    connect(&app_, &AppState::progressChanged, this, &ScanningView::followProgress);
    followTarget();
}

QWidget* ScanningView::counter(QLabel* value, const QString& caption) {
    auto* column = new QWidget;
    // The minimum width keeps each column from shrinking to its number, so growing values move
    // their neighbours less.
    column->setMinimumWidth(100);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(value);
    auto* label = plainLabel(caption, TextStyle::caption, UiColor::secondaryLabel);
    label->setAlignment(Qt::AlignHCenter);
    layout->addWidget(label);
    return column;
}

void ScanningView::followTarget() {
    const auto& target = app_.target();
    title_->setText(tr("Scanning “%1”").arg(target ? target->name : QString()));
    // Measured only when the target's used space is known and above zero; a missing value counts
    // as zero and shows the spinner.
    const bool measured = target && target->volumeUsed.value_or(0) > 0;
    bar_->setVisible(measured);
    spinner_->setVisible(!measured);
    // A new target changes what the bar is measured against, so progress is redrawn at once.
    followProgress();
}

void ScanningView::followProgress() {
    const DiskCore::ScanProgress& progress = app_.progress();
    const QLocale locale;
    // QLocale groups digits, e.g. 12345 shows as "12,345" in an English locale.
    files_->setText(locale.toString(qint64(progress.files)));
    folders_->setText(locale.toString(qint64(progress.directories)));
    found_->setText(formattedByteCount(progress.bytes));
    // The path's bytes are decoded with the file system's encoding.
    path_->setText(QFile::decodeName(QByteArray::fromStdString(progress.currentPath)));

    const auto& target = app_.target();
    const quint64 used = target ? target->volumeUsed.value_or(0) : 0;
    // The value is set only when the bar is shown. Example: 250 GB found of 500 GB used gives 0.5,
    // which is 500 steps. The share is capped at 1, so 600 of 500 fills the bar at 1000.
    if (used > 0) {
        const double share = std::min(double(progress.bytes) / double(used), 1.0);
        bar_->setValue(int(share * barSteps));
    }
}
