#include "views/CollectButton.h"

#include "kit/Controls.h"
#include "kit/FocusKeeper.h"
#include "model/MainViewModel.h"
#include "views/NodeText.h"

CollectButton::CollectButton(MainViewModel& vm, DiskCore::NodeIndex node, QWidget* parent)
    : SymbolButton(Symbol::trayAndArrowDown, UiColor::secondaryLabel, 16, parent), vm_(vm),
      node_(node) {
    setFixedSize(22, 22);
    connect(this, &QAbstractButton::clicked, this, [this] { toggleCollect(vm_, node_); });
    connect(&vm_, &MainViewModel::collectorChanged, this, &CollectButton::follow);
    connect(&vm_, &MainViewModel::deletionProgressChanged, this, &CollectButton::follow);
    follow();
}

void CollectButton::follow() {
    const CollectLook look = CollectLook::of(vm_, node_);
    // Every change of the Collector reaches every toggle: only what changed
    // is set (a new name is announced to assistive tools, a new look painted).
    const bool first = !shown_;
    if (first || look.symbol != shown_->symbol)
        setSymbol(look.symbol);
    if (first || look.color != shown_->color)
        setSymbolColor(look.color);
    setEnabledKeepingFocus(this, look.enabled);
    if (first || look.toolTip != shown_->toolTip)
        setPlainToolTip(this, look.toolTip);
    if (first || look.accessibleName != shown_->accessibleName)
        setAccessibleName(look.accessibleName);
    // With no reason to give, assistive tools read the help text instead.
    if (first || look.accessibleDescription != shown_->accessibleDescription)
        setAccessibleDescription(look.accessibleDescription);
    shown_ = look;
}
