#pragma once

#include "core/FileTree.h"
#include "core/NodeTypes.h"

#include <QString>
#include <QStringList>

namespace DiskCore {
struct ProtectionPolicy;
}

// The plain-text description of one node that "Ask AI: What Is This?" sends:
// path, kind, sizes, flags, the protection rule, the largest contents three
// levels deep and the space by file extension. Scan data only, never file
// contents. Lines are joined by line feeds, with none at the end; control
// characters inside names are written as escapes so that every line stays one
// line.
QString describeNode(DiskCore::NodeIndex node, DiskCore::FileTree& tree,
                     const DiskCore::ProtectionPolicy& policy);

// Appends the lines of a folder's 25 largest children (and, down to depth 3,
// of theirs), indented two spaces per depth, with an overflow line for the rest.
void appendLargestContents(DiskCore::NodeIndex folder, std::int64_t depth, DiskCore::FileTree& tree,
                           QStringList& lines);

// The words of the hidden, unreadable, partial, mount-point and
// system-protected flags, joined by ", "; empty when none is set.
QString flagsDescription(DiskCore::NodeFlags flags);
