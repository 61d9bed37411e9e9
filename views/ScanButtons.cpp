/*
 * Builds the buttons at the end of a start-screen card from a Setup. The kinds of buttons and
 * which one is the default depend on whether the card holds a remembered result and whether the AI
 * is offered and available. Each button's click calls a copy of the matching Setup callback.
 */
#include "views/ScanButtons.h"

#include "state/AppState.h"

#include "kit/Controls.h"
#include "kit/KeyButtons.h"
#include "kit/Symbols.h"

#include <QHBoxLayout>
#include <QPushButton>

ScanButtons::ScanButtons(Setup setup, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    // With a remembered result the function returns early, so scan_ and scanAI_ stay null.
    if (setup.recent) {
        rescan_ = addButton(tr("Rescan"), false);
        open_ = addButton(tr("Open"), setup.isDefault);
        // Each lambda captures its own copy of the callback, so the Setup need not outlive the
        // constructor.
        connect(rescan_, &QPushButton::clicked, this, [scan = setup.scan] { scan(); });
        connect(open_, &QPushButton::clicked, this,
                [open = setup.open, recent = setup.recent] { open(recent); });
        return;
    }

    const bool offersAI = bool(setup.scanAI);
    // Example: a default card that offers an available AI gets false here, and "Scan + AI" becomes
    // the default instead.
    scan_ = addButton(tr("Scan"), setup.isDefault && (setup.aiUnavailable || !offersAI));
    connect(scan_, &QPushButton::clicked, this, [scan = setup.scan] { scan(); });
    if (!offersAI)
        return;
    // Not made through addButton: it carries a symbol and follows its own default rule.
    scanAI_ = new QPushButton(tr("Scan + AI"));
    setButtonSymbol(scanAI_, Symbol::sparkles, UiColor::label, 14);
    makeLarge(scanAI_);
    if (setup.isDefault && !setup.aiUnavailable) {
        bindDefaultKey(scanAI_);
        default_ = scanAI_;
    }
    // When unavailable, the button is still shown but disabled, with the tooltip giving the
    // reason.
    scanAI_->setEnabled(!setup.aiUnavailable);
    setPlainToolTip(scanAI_,
                    setup.aiUnavailable
                        ? AppState::aiUnavailableHelp()
                        : tr("Scan, then let Claude mark folders that are safe to delete"));
    row->addWidget(scanAI_);
    connect(scanAI_, &QPushButton::clicked, this, [scanAI = setup.scanAI] { scanAI(); });
}

QPushButton* ScanButtons::addButton(const QString& text, bool isDefault) {
    auto* button = new QPushButton(text);
    makeLarge(button);
    if (isDefault) {
        bindDefaultKey(button);
        default_ = button;
    }
    // layout() is the row made in the constructor, so buttons line up in the order they are added.
    layout()->addWidget(button);
    return button;
}
