#pragma once

#include "core/FileTree.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Small folder trees on disk for the listing and scanner tests.
namespace ScanFixture {

// A fresh folder under the temporary directory, readable by everyone, removed
// with everything in it (folders deeper than PATH_MAX, locked folders,
// immutable files and mounts made through mount() included).
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

    // Mounts a tmpfs (or, with source, a bind mount of source) at the folder
    // relative, which it creates. False, with no folder made, when this
    // process may not mount.
    bool mount(const std::string& relative, const std::string& source = {});

private:
    std::string path_;
    std::vector<std::string> mounts_;
};

void makeDir(const std::string& path, unsigned mode = 0755);
// A file of the given length (bytes of 'x').
void writeFile(const std::string& path, std::size_t length);
// A file of the given apparent length with almost nothing allocated.
void writeSparseFile(const std::string& path, std::size_t apparentLength);
void makeSymlink(const std::string& target, const std::string& path);
void makeHardLink(const std::string& existing, const std::string& path);
void makeFifo(const std::string& path);

// Creates a chain of folders below base, each named name, until the chain's
// full path is at least minPathLength bytes long; then a file "bottom" of
// fileLength bytes in the deepest folder. Answers the deepest folder's path.
std::string makeDeepChain(const std::string& base, const std::string& name,
                          std::size_t minPathLength, std::size_t fileLength);

// Creates the one-byte files "plain", "immutable" (FS_IMMUTABLE_FL),
// "append-only" (FS_APPEND_FL) and ".both" (both attributes) in dir; false
// when the file system or this process cannot set the attributes. TempDir
// clears them again when it removes the files.
bool makeAttributedFiles(const std::string& dir);

// Allocated bytes of a path as lstat gives them.
std::uint64_t allocatedBytes(const std::string& path);

// Runs body as the unprivileged user nobody in a forked child and answers
// what it returned. A process that is not root runs it directly, since
// permissions already apply to it. None when privileges could not be dropped.
std::optional<std::string> runUnprivileged(const std::function<std::string()>& body);

// One entry as an independent walk of the disk (readdir and fstatat by
// descriptor) or a scanned tree sees it, keyed by its path below the root.
struct Seen {
    DiskCore::NodeKind kind;
    std::uint64_t allocated; // lstat's blocks for everything but folders, 0 for folders
    bool operator==(const Seen&) const = default;
};
std::map<std::string, Seen> walkDisk(const std::string& root);

// The tree's nodes the same way; a hard-link duplicate reports the allocated
// bytes of the file it duplicates so that both views compare equal.
std::map<std::string, Seen> walkTree(const DiskCore::FileTree& tree);

// Allocated bytes of everything but folders below root, each hard-linked
// file counted once.
std::uint64_t uniqueAllocatedTotal(const std::string& root);

// Structural checks every scanned tree must pass: parents precede children,
// runs hold exactly the nodes whose parent is the folder, totals add up.
// Answers a description of the first fault, or an empty string.
std::string treeFault(const DiskCore::FileTree& tree);

// A complete scan of path with the given concurrency and default options otherwise.
std::shared_ptr<DiskCore::FileTree> scan(const std::string& path, std::int64_t concurrency = 4);

// The node at a path below the tree's root ("a/b"), or -1.
DiskCore::NodeIndex findNode(const DiskCore::FileTree& tree, const std::string& relative);

} // namespace ScanFixture
