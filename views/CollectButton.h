#pragma once

#include "core/NodeTypes.h"
#include "kit/SymbolButton.h"
#include "views/NodeText.h"

#include <optional>

class MainViewModel;

// The add-or-remove toggle of the Collector for one node, as a button of its
// own (the safe-to-delete rows); the contents list paints the same toggle in
// its rows. It follows the Collector and a running deletion by itself.
class CollectButton : public SymbolButton {
    Q_OBJECT

public:
    CollectButton(MainViewModel& vm, DiskCore::NodeIndex node, QWidget* parent = nullptr);

private:
    void follow();

    MainViewModel& vm_;
    DiskCore::NodeIndex node_;
    std::optional<CollectLook> shown_; // as last set
};
