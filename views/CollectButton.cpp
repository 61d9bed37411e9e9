#include "views/CollectButton.h"

#include "kit/Controls.h"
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
    setSymbol(look.symbol);
    setSymbolColor(look.color);
    setEnabled(look.enabled);
    setPlainToolTip(this, look.toolTip);
    setAccessibleName(look.accessibleName);
}
