#pragma once

#include "core/FileTree.h"
#include "kit/Symbols.h"
#include "kit/UiColors.h"

#include <QColor>
#include <QString>

#include <optional>

class MainViewModel;

// What the main screen's views show of one node, read from the tree at the
// moment it is shown. Names and paths come back as stored (invalid UTF-8
// repaired); pass them through oneLine() before drawing them on one line.
namespace NodeText {

QString name(const DiskCore::FileTree& tree, DiskCore::NodeIndex node);
// The full path, or none for nodes that have none (inside the hidden space).
std::optional<QString> path(const DiskCore::FileTree& tree, DiskCore::NodeIndex node);
// The path, else the name.
QString pathOrName(const DiskCore::FileTree& tree, DiskCore::NodeIndex node);

// The symbol of a row by the node's kind and flags.
Symbol symbol(const DiskCore::FileTree& tree, DiskCore::NodeIndex node);
// The help text of a row; empty when there is none.
QString rowToolTip(const DiskCore::FileTree& tree, DiskCore::NodeIndex node);
// The swatch colour the chart gives the same node.
QColor swatchColor(const MainViewModel& vm, DiskCore::NodeIndex node, bool dark);

} // namespace NodeText

// How the collect toggle of a row looks and whether it can be pressed: in the
// Collector, inside a collected folder, refused with a reason, or free.
struct CollectLook {
    enum class Case { in, ancestor, reason, none };

    Case state = Case::none;
    Symbol symbol = Symbol::trayAndArrowDown;
    UiColor color = UiColor::secondaryLabel;
    double opacity = 1;
    QString toolTip;
    // What the toggle does, naming the node, for assistive tools.
    QString accessibleName;
    // Why it cannot be pressed, as its help text says (inside a collected
    // folder, or refused with a reason), for assistive tools; empty when
    // nothing about the node stands in its way.
    QString accessibleDescription;
    bool enabled = true;

    static CollectLook of(const MainViewModel& vm, DiskCore::NodeIndex node);
};

// The toggle's action: takes a collected node out, else collects it.
void toggleCollect(MainViewModel& vm, DiskCore::NodeIndex node);

// Whether "Don't Suggest Again" applies: a folder with a path, not the root.
bool canStopSuggesting(const DiskCore::FileTree& tree, DiskCore::NodeIndex node);
