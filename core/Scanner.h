#pragma once

#include "core/FileTree.h"
#include "core/ScanError.h"
#include "core/ScanOptions.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>

namespace DiskCore {

// Turns a folder path into a finished FileTree.
//
// Folders are listed concurrently on a few threads while the calling thread
// alone appends every entry to the tree, so the tree needs no lock.
struct Scanner {
    // The tree's capacity. Real scans keep the defaults; tests lower them to
    // see what a scan does with a tree that is full.
    struct TreeLimits {
        std::int64_t maxNodes = FileTree::defaultMaxNodes;
        std::uint64_t maxNamePoolBytes = FileTree::defaultMaxNamePoolBytes;
    };

    ScanOptions options;
    TreeLimits treeLimits;

    Scanner() = default;
    explicit Scanner(ScanOptions options) : options(std::move(options)) {}

    // Blocking; call it from a worker thread. The progress callback runs on
    // the calling thread. Throws ScanError when the path cannot be scanned
    // and ScanCancelled when stop was requested.
    std::shared_ptr<FileTree> scan(const std::string& path,
                                   std::function<void(const ScanProgress&)> progress = {},
                                   std::stop_token stop = {}) const;
};

// The root's name when no display name is given: the last component of the
// canonical path, and "/" for the root folder.
std::string defaultRootName(std::string_view canonicalPath);

} // namespace DiskCore
