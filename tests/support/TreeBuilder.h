#pragma once

// Builds small file trees by hand so that a test case reads as one row, in
// one of two forms. Nested entries:
//
//     auto t = TestTree::build({dir("Photos", {file("A.JPG", 10), link("x.txt")}),
//                               file("Makefile", 3)});
//     t.tree->extensionStats(t["Photos"], 10, 100);
//
// or a table of paths relative to the root, where a trailing "/" makes a
// folder and the folders along the way are made as needed:
//
//     auto t = TestTree::fromPaths({{"Users/ann/Caches/c", 300}, {"Users/ann/Sealed/", 0,
//                                    NodeFlags::systemProtected}});
//
// Children are appended as one run per folder, breadth first and in the order
// they are named, the way the scanner appends them; totals are computed at
// the end. Nodes are found again by their relative path ("" is the root;
// folders without the trailing "/").

#include "core/FileTree.h"

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace TestTree {

using DiskCore::FileTree;
using DiskCore::NodeFlags;
using DiskCore::NodeIndex;
using DiskCore::NodeKind;

struct Entry {
    std::string name;
    NodeKind kind = NodeKind::file;
    std::uint64_t size = 0;
    NodeFlags flags{};
    std::vector<Entry> children;
};

inline Entry file(std::string name, std::uint64_t size, NodeFlags flags = {}) {
    return {std::move(name), NodeKind::file, size, flags, {}};
}
inline Entry link(std::string name, std::uint64_t size = 0) {
    return {std::move(name), NodeKind::symlink, size, {}, {}};
}
inline Entry other(std::string name, std::uint64_t size = 0) {
    return {std::move(name), NodeKind::other, size, {}, {}};
}
inline Entry synthetic(std::string name, std::uint64_t size) {
    return {std::move(name), NodeKind::synthetic, size, {}, {}};
}
inline Entry dir(std::string name, std::vector<Entry> children = {}, NodeFlags flags = {}) {
    return {std::move(name), NodeKind::directory, 0, flags, std::move(children)};
}

// Files named f0, f1, … with the given sizes, in that order.
inline std::vector<Entry> files(const std::vector<std::uint64_t>& sizes) {
    std::vector<Entry> result;
    for (std::size_t i = 0; i < sizes.size(); ++i)
        result.push_back(file("f" + std::to_string(i), sizes[i]));
    return result;
}

struct BuiltTree {
    std::unique_ptr<FileTree> tree;
    std::map<std::string, NodeIndex> byPath; // "Photos/A.JPG"; "" is the root

    NodeIndex operator[](const std::string& path) const {
        const auto it = byPath.find(path);
        if (it == byPath.end())
            throw std::out_of_range("no node at " + path);
        return it->second;
    }
};

inline BuiltTree build(std::vector<Entry> rootChildren, std::string rootPath = "/root") {
    BuiltTree built{std::make_unique<FileTree>(std::move(rootPath)), {}};
    FileTree& tree = *built.tree;
    const Entry root = dir("root", std::move(rootChildren));
    built.byPath[""] = *tree.appendNode(root.name, -1, NodeKind::directory, 0, {});

    struct Pending {
        const Entry* entry;
        NodeIndex index;
        std::string path;
    };
    std::deque<Pending> queue{{&root, FileTree::root, ""}};
    while (!queue.empty()) {
        const Pending folder = std::move(queue.front());
        queue.pop_front();
        if (folder.entry->children.empty())
            continue;
        NodeIndex first = -1;
        for (const Entry& child : folder.entry->children) {
            const NodeIndex c =
                *tree.appendNode(child.name, folder.index, child.kind, child.size, child.flags);
            if (first < 0)
                first = c;
            if (child.kind == NodeKind::synthetic)
                tree.setHiddenSpaceNode(c);
            std::string path = folder.path.empty() ? child.name : folder.path + "/" + child.name;
            built.byPath[path] = c;
            queue.push_back({&child, c, std::move(path)});
        }
        tree.setChildRun(folder.index, first,
                         static_cast<std::int32_t>(folder.entry->children.size()));
    }
    tree.computeTotals();
    return built;
}

// One row of the path table: a trailing "/" makes a folder, anything else a
// file; a kind given explicitly overrides that guess. A folder's size is
// ignored. A later row for the same path sets its kind, size and flags.
struct PathRow {
    std::string path;
    std::uint64_t size = 0;
    NodeFlags flags{};
    std::optional<NodeKind> kind{};
};

inline BuiltTree fromPaths(const std::vector<PathRow>& rows, std::string rootPath = "/") {
    // Every node under its relative path, its children's paths in the order named.
    struct Pending {
        Entry entry;
        std::vector<std::string> children;
    };
    std::map<std::string, Pending> pending;
    pending[""];
    const auto nodeAt = [&pending](const std::string& path, NodeKind kind, auto& self) -> Pending& {
        if (const auto it = pending.find(path); it != pending.end())
            return it->second;
        const std::size_t slash = path.rfind('/');
        const std::string parent = slash == std::string::npos ? "" : path.substr(0, slash);
        self(parent, NodeKind::directory, self).children.push_back(path);
        Pending& made = pending[path];
        made.entry.name = slash == std::string::npos ? path : path.substr(slash + 1);
        made.entry.kind = kind;
        return made;
    };
    for (const PathRow& row : rows) {
        const bool folder = row.path.ends_with('/');
        const std::string path = folder ? row.path.substr(0, row.path.size() - 1) : row.path;
        Entry& entry = nodeAt(path, folder ? NodeKind::directory : NodeKind::file, nodeAt).entry;
        entry.kind = row.kind.value_or(entry.kind);
        entry.size = row.size;
        entry.flags = row.flags;
    }
    const auto nested = [&pending](const std::string& path, auto& self) -> Entry {
        const Pending& node = pending.at(path);
        Entry entry = node.entry;
        if (entry.kind == NodeKind::directory)
            entry.size = 0;
        for (const std::string& child : node.children)
            entry.children.push_back(self(child, self));
        return entry;
    };
    return build(nested("", nested).children, std::move(rootPath));
}

} // namespace TestTree
