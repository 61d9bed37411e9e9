#pragma once

#include "core/Collector.h"
#include "core/FileTree.h"
#include "core/SafeMarks.h"

#include <deque>
#include <map>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace DiskCore {

// One node of a hand-built tree, as a path relative to the tree's root: a
// trailing "/" makes a folder, anything else a file. Folders along the way are
// created as needed; a kind given explicitly overrides the guess.
struct RulesNode {
    std::string path;
    std::uint64_t size = 0;
    NodeFlags flags{};
    std::optional<NodeKind> kind{};
};

// A small tree built from a table of nodes, laid out as the scanner lays out
// its trees: every folder's children form one run, parents before children, in
// the order the table names them. Nodes are found again by their relative path
// ("" is the root; folders without the trailing "/").
class RulesTree {
public:
    explicit RulesTree(std::vector<RulesNode> nodes, std::string rootPath = "/")
        : tree(std::move(rootPath)) {
        pending_.push_back({"Root", NodeKind::directory, 0, {}, {}, {}});
        for (const RulesNode& node : nodes)
            declare(node);
        layOut();
        tree.computeTotals();
        if (tree.hiddenSpaceNode())
            tree.setHiddenSpace(tree.ownSize(*tree.hiddenSpaceNode()));
    }

    NodeIndex operator[](const std::string& relativePath) const {
        const auto it = indexByPath_.find(relativePath);
        if (it == indexByPath_.end())
            throw std::out_of_range("no node at " + relativePath);
        return it->second;
    }

    FileTree tree;

private:
    struct Pending {
        std::string name;
        NodeKind kind;
        std::uint64_t size;
        NodeFlags flags;
        std::vector<std::size_t> children;
        std::string relativePath;
    };

    // The pending node at a relative path, created with the given kind (and its
    // missing parents as folders) when it is not there yet.
    std::size_t nodeAt(const std::string& relativePath, NodeKind kind) {
        if (relativePath.empty())
            return 0;
        if (const auto it = pendingByPath_.find(relativePath); it != pendingByPath_.end())
            return it->second;
        const std::size_t slash = relativePath.rfind('/');
        const bool topLevel = slash == std::string::npos;
        const std::size_t parent =
            nodeAt(topLevel ? std::string() : relativePath.substr(0, slash), NodeKind::directory);
        const std::string name = topLevel ? relativePath : relativePath.substr(slash + 1);
        pending_.push_back({name, kind, 0, {}, {}, relativePath});
        pending_[parent].children.push_back(pending_.size() - 1);
        pendingByPath_[relativePath] = pending_.size() - 1;
        return pending_.size() - 1;
    }

    void declare(const RulesNode& node) {
        const bool isFolder = node.path.ends_with('/');
        const std::string relativePath =
            isFolder ? node.path.substr(0, node.path.size() - 1) : node.path;
        Pending& p =
            pending_[nodeAt(relativePath, isFolder ? NodeKind::directory : NodeKind::file)];
        p.kind = node.kind.value_or(p.kind);
        p.size = node.size;
        p.flags = node.flags;
    }

    void layOut() {
        const NodeIndex root =
            *tree.appendNode(pending_[0].name, -1, NodeKind::directory, 0, pending_[0].flags);
        indexByPath_[""] = root;
        std::deque<std::pair<std::size_t, NodeIndex>> folders{{0, root}};
        while (!folders.empty()) {
            const auto [at, index] = folders.front();
            folders.pop_front();
            const std::vector<std::size_t>& kids = pending_[at].children;
            if (kids.empty())
                continue;
            NodeIndex first = -1;
            for (const std::size_t kid : kids) {
                const Pending& p = pending_[kid];
                const std::uint64_t own = p.kind == NodeKind::directory ? 0 : p.size;
                const NodeIndex child = *tree.appendNode(p.name, index, p.kind, own, p.flags);
                if (first < 0)
                    first = child;
                indexByPath_[p.relativePath] = child;
                if (p.kind == NodeKind::synthetic)
                    tree.setHiddenSpaceNode(child);
                folders.emplace_back(kid, child);
            }
            tree.setChildRun(index, first, static_cast<std::int32_t>(kids.size()));
        }
    }

    std::vector<Pending> pending_;
    std::map<std::string, std::size_t> pendingByPath_;
    std::map<std::string, NodeIndex> indexByPath_;
};

inline void PrintTo(const Collector::AddResult& r, std::ostream* os) {
    static const char* const names[] = {"added", "rejected", "alreadyIncluded"};
    *os << names[static_cast<int>(r.kind)] << "(replaced " << r.replaced << ", \"" << r.reason
        << "\")";
}

inline void PrintTo(const SafeSet::InsertResult& r, std::ostream* os) {
    static const char* const names[] = {"added", "rejected", "alreadyCovered"};
    *os << names[static_cast<int>(r.kind)] << "(replaced " << r.replaced << ", \"" << r.reason
        << "\")";
}

} // namespace DiskCore
