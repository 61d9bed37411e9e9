/*
 * Turns one node of the scanned tree into what the main screen's rows show: its text, symbol, help
 * text, swatch colour and the look of its collect toggle. Every call reads the tree and view model
 * afresh and keeps nothing, so a result matches the model only at the moment it is asked for.
 * CollectLook::of ranks the node's standing in the Collector before the deletion policy.
 * toggleCollect and canStopSuggesting act on or test the same node.
 */
#include "views/NodeText.h"

#include "kit/PlainText.h"
#include "model/MainViewModel.h"
#include "model/NodePalette.h"

using DiskCore::FileTree;
using DiskCore::NodeFlags;
using DiskCore::NodeIndex;
using DiskCore::NodeKind;

namespace NodeText {

QString name(const FileTree& tree, NodeIndex node) {
    return QString::fromStdString(tree.name(node));
}

std::optional<QString> path(const FileTree& tree, NodeIndex node) {
    if (const std::optional<std::string> p = tree.path(node))
        return QString::fromStdString(*p);
    return std::nullopt;
}

QString pathOrName(const FileTree& tree, NodeIndex node) {
    return path(tree, node).value_or(name(tree, node));
}

// Flags are tested before the kind, and noAccess before the rest: a folder that is both unreadable
// and a mount point shows the lock. A plain file, and any kind the switch does not return for,
// ends on the doc symbol.
Symbol symbol(const FileTree& tree, NodeIndex node) {
    const NodeFlags flags = tree.flags(node);
    if (flags.contains(NodeFlags::noAccess))
        return Symbol::lock;
    if (flags.intersects(NodeFlags::mountPoint | NodeFlags::skipped))
        return Symbol::externalDrive;
    switch (tree.kind(node)) {
    case NodeKind::directory:
        return Symbol::folder;
    case NodeKind::symlink:
        return Symbol::arrowTurnUpRight;
    case NodeKind::other:
        return Symbol::questionmarkSquareDashed;
    case NodeKind::synthetic:
        return Symbol::eyeSlash;
    case NodeKind::file:
        break;
    }
    return Symbol::doc;
}

// The first matching test wins. A synthetic node gets its text whatever its flags, and a node that
// is both noAccess and a hard-link duplicate shows only the no-access text. A node flagged only
// skipped gets no help text, although symbol() gives it the drive symbol.
QString rowToolTip(const FileTree& tree, NodeIndex node) {
    const NodeFlags flags = tree.flags(node);
    if (tree.kind(node) == NodeKind::synthetic)
        return QStringLiteral("Used on the volume but not found by the scan: reserved blocks, "
                              "snapshots, swap files, unreadable folders.");
    if (flags.contains(NodeFlags::noAccess))
        return QStringLiteral("No access — size is incomplete");
    if (flags.contains(NodeFlags::mountPoint))
        return QStringLiteral("Another volume, not scanned");
    if (flags.contains(NodeFlags::hardlinkDuplicate))
        return QStringLiteral("Hard link: size is already counted elsewhere");
    if (flags.contains(NodeFlags::systemProtected))
        return QStringLiteral("Protected by the system");
    return {};
}

QColor swatchColor(const MainViewModel& vm, NodeIndex node, bool dark) {
    // The palette gives hue, saturation, brightness and alpha; the brightness becomes the HSV
    // value.
    const NodeColor c = NodePalette::color(vm.colorIndex(node), vm.tree().kind(node), dark);
    return QColor::fromHsvF(float(c.hue), float(c.saturation), float(c.brightness), float(c.alpha));
}

} // namespace NodeText

// Cases are tried in order: in the Collector, inside a collected ancestor, refused by the policy,
// else free. A node collected directly is "in" even if the policy has a reason against it.
// Example: with folder X collected, its child Y is not in the Collector but has X as ancestor, so
// it gets opacity 0.4 and no press.
CollectLook CollectLook::of(const MainViewModel& vm, NodeIndex node) {
    CollectLook look;
    const bool deleting = vm.deletionProgress().has_value();
    if (vm.collector().contains(node)) {
        look.state = Case::in;
        look.symbol = Symbol::trayFull;
        look.color = UiColor::accent;
        look.toolTip = QStringLiteral("In the Collector — click to take it out");
    } else if (const std::optional<NodeIndex> ancestor = vm.collectedAncestor(node)) {
        look.state = Case::ancestor;
        look.symbol = Symbol::trayFull;
        look.opacity = 0.4;
        look.toolTip = QStringLiteral("Inside “") + oneLine(NodeText::name(vm.tree(), *ancestor)) +
                       QStringLiteral("”, which is already in the Collector");
    } else if (const std::optional<std::string> reason = vm.policy().reason(node, vm.tree())) {
        look.state = Case::reason;
        look.opacity = 0.35;
        look.toolTip = QStringLiteral("Can’t be deleted: ") + QString::fromStdString(*reason);
    } else {
        look.toolTip = QStringLiteral("Add to Collector");
    }
    // Only an "in" or a free toggle can be pressed, and neither while a deletion runs.
    look.enabled = !deleting && (look.state == Case::in || look.state == Case::none);
    if (look.state == Case::ancestor || look.state == Case::reason)
        look.accessibleDescription = look.toolTip;
    const QString name = oneLine(NodeText::name(vm.tree(), node));
    // Only "in" reads as removal; the ancestor and reason cases keep the "Add" name while
    // disabled.
    look.accessibleName = look.state == Case::in
                              ? QStringLiteral("Remove “%1” from the Collector").arg(name)
                              : QStringLiteral("Add “%1” to the Collector").arg(name);
    return look;
}

void toggleCollect(MainViewModel& vm, NodeIndex node) {
    if (vm.collector().contains(node))
        vm.removeFromCollector(node);
    else
        vm.collect(node);
}

bool canStopSuggesting(const FileTree& tree, NodeIndex node) {
    // Nodes inside the hidden space have no path, so they are refused here along with the root and
    // files.
    return node != FileTree::root && tree.isDirectory(node) && tree.path(node).has_value();
}
