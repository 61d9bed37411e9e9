/*
 * Turns one node's scan data into plain text and never reads file contents. describeNode writes
 * header lines for the path, kind, size, recursive item count, flags and protection reason. For a
 * folder it then calls appendLargestContents, which recurses through the tree's sorted children
 * and lists at most perFolder entries per folder, down to maxDepth levels. It ends with a table of
 * space by extension. flagsDescription supplies the flag words for both the header and every
 * listed child. The tree is taken non-const because sortedChildren fills a cache inside it.
 */
#include "model/NodeDescription.h"

#include "core/ProtectionPolicy.h"
#include "model/Formatting.h"
#include "platform/AppIdentity.h"

#include <QLocale>

#include <array>
#include <utility>

using DiskCore::FileTree;
using DiskCore::NodeFlags;
using DiskCore::NodeIndex;
using DiskCore::NodeKind;

namespace {

// describeNode starts the listing at depth 1 and recursion continues only while depth < maxDepth,
// so levels 1, 2 and 3 appear and level-3 folders are never expanded.
constexpr std::int64_t maxDepth = 3;
constexpr std::size_t perFolder = 25;
// These two values are passed to tree.extensionStats along with the node. The section heading does
// not mention them.
constexpr std::int64_t extensionRows = 10;
constexpr std::int64_t extensionMaxVisited = 200000;

// NodeKind::file falls out of the switch to the final return, and so does any value the switch
// does not list; both read as "File".
QString kindWord(NodeKind kind) {
    switch (kind) {
    case NodeKind::directory:
        return QStringLiteral("Folder");
    case NodeKind::symlink:
        return QStringLiteral("Symbolic Link");
    case NodeKind::other:
        return QStringLiteral("Special File");
    case NodeKind::synthetic:
        return QStringLiteral("System Space");
    case NodeKind::file:
        break;
    }
    return QStringLiteral("File");
}

} // namespace

// The words come out in the array's order, whatever the bit order. For example, hidden plus
// noAccess gives "hidden, unreadable, size incomplete". The noAccess word contains a comma itself,
// so the result cannot be split back into flags on ", ".
QString flagsDescription(NodeFlags flags) {
    static const std::array<std::pair<NodeFlags, const char*>, 5> words = {{
        {NodeFlags::hidden, "hidden"},
        {NodeFlags::noAccess, "unreadable, size incomplete"},
        {NodeFlags::partial, "partially read"},
        {NodeFlags::mountPoint, "another volume, not scanned"},
        {NodeFlags::systemProtected, "system protected"},
    }};
    QStringList parts;
    for (const auto& [flag, word] : words) {
        if (flags.contains(flag))
            parts.append(QString::fromLatin1(word));
    }
    return parts.join(QStringLiteral(", "));
}

void appendLargestContents(NodeIndex folder, std::int64_t depth, FileTree& tree,
                           QStringList& lines) {
    // A copy: describing a child fills the tree's cache of sorted children.
    const std::vector<NodeIndex> children = tree.sortedChildren(folder);
    // The indent is two spaces per level: depth 1 gives two spaces and depth 3 gives six.
    const QString indent = QStringLiteral("  ").repeated(static_cast<qsizetype>(depth));
    // The children arrive largest first, so only the first perFolder entries (25) get a line of
    // their own.
    const std::size_t shown = std::min(children.size(), perFolder);
    for (std::size_t k = 0; k < shown; ++k) {
        const NodeIndex child = children[k];
        QString line =
            indent + QStringLiteral("- ") + promptLine(QString::fromStdString(tree.name(child)));
        // A folder gets a "/" after its name plus its recursive item count. Other kinds show only
        // their size.
        if (tree.isDirectory(child)) {
            line += QStringLiteral("/ — ") + formattedByteCount(tree.size(child)) +
                    QStringLiteral(", ") + itemCountPhrase(tree.itemCount(child));
        } else {
            line += QStringLiteral(" — ") + formattedByteCount(tree.size(child));
        }
        const QString flags = flagsDescription(tree.flags(child));
        if (!flags.isEmpty())
            line += QStringLiteral(" [") + flags + QStringLiteral("]");
        lines.append(line);
        // A child is expanded only if it is a folder with children and this level is still above
        // the limit. It is expanded right after its own line, so the output reads depth-first.
        if (depth < maxDepth && tree.isDirectory(child) && tree.hasChildren(child))
            appendLargestContents(child, depth + 1, tree, lines);
    }
    // With 30 children, 25 are listed and one line sums the sizes of the remaining 5, at this
    // folder's indent.
    if (children.size() > perFolder) {
        std::uint64_t rest = 0;
        for (std::size_t k = perFolder; k < children.size(); ++k)
            rest += tree.size(children[k]);
        lines.append(indent + QStringLiteral("- …and ") +
                     itemCountPhrase(static_cast<std::int64_t>(children.size() - perFolder)) +
                     QStringLiteral(" more, ") + formattedByteCount(rest));
    }
}

QString describeNode(NodeIndex node, FileTree& tree, const DiskCore::ProtectionPolicy& policy) {
    QStringList lines;
    // A node with no path falls back to its bare name, so the Path line is always present.
    const std::optional<std::string> path = tree.path(node);
    lines.append(QStringLiteral("Path: ") +
                 promptLine(path ? abbreviatingHome(QString::fromStdString(*path))
                                 : QString::fromStdString(tree.name(node))));
    lines.append(QStringLiteral("Kind: ") + kindWord(tree.kind(node)));
    lines.append(QStringLiteral("Total size: ") + formattedByteCount(tree.size(node)));
    const bool folder = tree.isDirectory(node);
    if (folder) {
        // QLocale() with no arguments uses the default locale, so digit grouping follows the
        // user's settings.
        lines.append(QStringLiteral("Items inside (recursive): ") +
                     QLocale().toString(static_cast<qlonglong>(tree.itemCount(node))));
    }
    const QString flags = flagsDescription(tree.flags(node));
    if (!flags.isEmpty())
        lines.append(QStringLiteral("Flags: ") + flags);
    // The protection line appears only when the policy returns a reason for this node.
    if (const std::optional<std::string> reason = policy.reason(node, tree)) {
        lines.append(Platform::appName() +
                     QStringLiteral(" protection rule: deletion is blocked in the app — ") +
                     QString::fromStdString(*reason));
    }
    if (folder) {
        // Empty strings become blank lines between sections once the list is joined.
        lines.append(QString());
        lines.append(QStringLiteral("Largest contents (up to %1 levels, %2 per folder):")
                         .arg(maxDepth)
                         .arg(perFolder));
        // The listing starts at depth 1, so its first level is indented two spaces under the
        // heading.
        appendLargestContents(node, 1, tree, lines);
        const std::vector<DiskCore::ExtensionStat> stats =
            tree.extensionStats(node, extensionRows, extensionMaxVisited);
        // If extensionStats returns no rows, the whole extension section, including its blank line
        // and heading, is left out.
        if (!stats.empty()) {
            lines.append(QString());
            lines.append(QStringLiteral("Space by file extension (whole subtree):"));
            for (const DiskCore::ExtensionStat& row : stats) {
                lines.append(QStringLiteral("  ") + promptLine(QString::fromStdString(row.name)) +
                             QStringLiteral(" — ") + formattedByteCount(row.size) +
                             QStringLiteral(" in ") + itemCountPhrase(row.count));
            }
        }
    }
    // The lines are joined with line feeds, with no trailing one.
    return lines.join(QLatin1Char('\n'));
}
