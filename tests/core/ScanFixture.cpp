/*
 * Builds folder trees on disk for the scanner tests with raw POSIX calls, and gives independent
 * views to compare a scanned tree against. TempDir owns a temporary folder and any mounts made in
 * it. It detaches those mounts in reverse order before it removes the folder. walk and walkFrom
 * traverse by descriptor, so trees deeper than PATH_MAX stay reachable; walkDisk and
 * uniqueAllocatedTotal read the disk through them. walkTree, treeFault and findNode read a
 * FileTree instead. A failed setup call throws a runtime_error that carries the errno text.
 */
#include "ScanFixture.h"

#include "core/DirListing.h"
#include "core/Scanner.h"
#include "tests/support/TemporaryFolder.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <set>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

using DiskCore::FileTree;
using DiskCore::NodeFlags;
using DiskCore::NodeIndex;
using DiskCore::NodeKind;

namespace ScanFixture {

namespace {

// Reads errno, so it must run straight after the failing call, before another call can change it.
[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

void check(bool ok, const std::string& what) {
    if (!ok)
        fail(what);
}

// Calls visit(relative path, lstat) for everything below dir, depth first.
template <typename Visit> void walk(int dir, const std::string& prefix, Visit& visit) {
    // fdopendir takes over the descriptor it is given and closedir closes it; the dup leaves the
    // caller's dir open for the fstatat and openat below.
    DIR* stream = ::fdopendir(::dup(dir));
    check(stream != nullptr, "fdopendir " + prefix);
    // All names are read first and the stream is closed before recursing, so no directory stream
    // stays open during the descent.
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(stream)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(stream);
    for (const std::string& name : names) {
        struct stat info;
        // An entry that vanished or cannot be stat'ed is skipped without a visit.
        if (::fstatat(dir, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        // Entries at the top have no prefix, so paths come out as "a", "a/b" and so on.
        const std::string relative = prefix.empty() ? name : prefix + "/" + name;
        visit(relative, info);
        if (S_ISDIR(info.st_mode)) {
            // O_NOFOLLOW refuses a folder that became a symlink after the fstatat. A folder that
            // cannot be opened is visited but not descended into.
            const int child = ::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
            if (child >= 0) {
                walk(child, relative, visit);
                ::close(child);
            }
        }
    }
}

// visit is taken by value here and passed by reference down the recursion, so every level shares
// one lambda and its captured state.
template <typename Visit> void walkFrom(const std::string& root, Visit visit) {
    const int dir = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
    check(dir >= 0, "open " + root);
    walk(dir, "", visit);
    ::close(dir);
}

} // namespace

// An unset or empty TMPDIR falls back to /tmp. mkdtemp overwrites the XXXXXX in place, hence
// pattern.data().
TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/marrowin-scan-XXXXXX";
    check(::mkdtemp(pattern.data()) != nullptr, "mkdtemp");
    // mkdtemp creates the folder with mode 0700; opening it to 0755 lets other users, such as
    // nobody in runUnprivileged, read it.
    path_ = pattern;
    ::chmod(path_.c_str(), 0755);
}

// Reverse order detaches a mount made inside an earlier one first. MNT_DETACH lets the detach go
// through even if the mount is still busy, and its errors are ignored.
TempDir::~TempDir() {
    for (auto it = mounts_.rbegin(); it != mounts_.rend(); ++it)
        ::umount2(it->c_str(), MNT_DETACH);
    Testing::removeTree(path_);
}

bool TempDir::mount(const std::string& relative, const std::string& source) {
    const std::string target = *this / relative;
    // made records whether this call created the folder, so a failed mount removes only a folder
    // it made itself.
    const bool made = ::mkdir(target.c_str(), 0755) == 0;
    // With no source, the call mounts a fresh tmpfs; otherwise it bind-mounts source.
    const int result = source.empty()
                           ? ::mount("marrowin-test", target.c_str(), "tmpfs", 0, "mode=0755")
                           : ::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr);
    if (result != 0) {
        if (made)
            ::rmdir(target.c_str()); // a mount that did not happen leaves no folder in the tree
        return false;
    }
    mounts_.push_back(target);
    return true;
}

// mkdir's mode is masked by the umask, so chmod sets the exact mode afterwards.
void makeDir(const std::string& path, unsigned mode) {
    check(::mkdir(path.c_str(), mode) == 0, "mkdir " + path);
    ::chmod(path.c_str(), mode);
}

void writeFile(const std::string& path, std::size_t length) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    check(fd >= 0, "create " + path);
    const std::string content(length, 'x');
    // A short write counts as a failure; the descriptor is closed before check can throw.
    const bool ok = ::write(fd, content.data(), length) == static_cast<ssize_t>(length);
    ::close(fd);
    check(ok, "write " + path);
}

void writeSparseFile(const std::string& path, std::size_t apparentLength) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    check(fd >= 0, "create " + path);
    // Writing one byte at offset apparentLength - 1 sets the file length while leaving the earlier
    // range unwritten.
    const bool ok = ::pwrite(fd, "x", 1, static_cast<off_t>(apparentLength - 1)) == 1;
    ::close(fd);
    check(ok, "write " + path);
}

void makeSymlink(const std::string& target, const std::string& path) {
    check(::symlink(target.c_str(), path.c_str()) == 0, "symlink " + path);
}

void makeHardLink(const std::string& existing, const std::string& path) {
    check(::link(existing.c_str(), path.c_str()) == 0, "link " + path);
}

void makeFifo(const std::string& path) {
    check(::mkfifo(path.c_str(), 0644) == 0, "mkfifo " + path);
}

// Works through mkdirat and openat on short relative names, so creation keeps working once the
// full path exceeds PATH_MAX. The returned string is then too long to pass to path-based calls.
std::string makeDeepChain(const std::string& base, const std::string& name,
                          std::size_t minPathLength, std::size_t fileLength) {
    int dir = ::open(base.c_str(), O_RDONLY | O_DIRECTORY);
    check(dir >= 0, "open " + base);
    std::string path = base;
    // Each level adds 1 + name.size() bytes. With a 250-byte name and a base of 30 bytes, reaching
    // 12288 takes ceil(12258 / 251) = 49 levels.
    while (path.size() < minPathLength) {
        check(::mkdirat(dir, name.c_str(), 0755) == 0, "mkdirat");
        const int next = ::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(dir);
        check(next >= 0, "openat");
        // The parent descriptor was closed before check, so a failing openat throws without
        // leaking it.
        dir = next;
        path += "/" + name;
    }
    const int fd = ::openat(dir, "bottom", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const std::string content(fileLength, 'x');
    const bool ok = fd >= 0 && ::write(fd, content.data(), fileLength) == ssize_t(fileLength);
    if (fd >= 0)
        ::close(fd);
    ::close(dir);
    check(ok, "bottom file");
    return path;
}

bool makeAttributedFiles(const std::string& dir) {
    const struct {
        const char* name;
        int attributes;
    } files[] = {{"plain", 0},
                 {"immutable", FS_IMMUTABLE_FL},
                 {"append-only", FS_APPEND_FL},
                 {".both", FS_IMMUTABLE_FL | FS_APPEND_FL}};
    // plain adds no attributes but still runs both ioctls. A file system without attribute support
    // therefore fails on the first file, before any attribute has been set.
    for (const auto& file : files) {
        const std::string path = dir + "/" + file.name;
        writeFile(path, 1);
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        // The current flags are read and OR-ed, so flags the file system already keeps stay set;
        // the comma expression applies the OR before SETFLAGS.
        const bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                        (flags |= file.attributes, ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
        ::close(fd);
        if (!ok)
            return false;
    }
    return true;
}

std::uint64_t allocatedBytes(const std::string& path) {
    struct stat info;
    check(::lstat(path.c_str(), &info) == 0, "lstat " + path);
    // st_blocks counts 512-byte units whatever the file system's block size.
    return static_cast<std::uint64_t>(info.st_blocks) * 512;
}

std::optional<std::string> runUnprivileged(const std::function<std::string()>& body) {
    if (::geteuid() != 0)
        return body();
    int channel[2];
    check(::pipe(channel) == 0, "pipe");
    const pid_t child = ::fork();
    check(child >= 0, "fork");
    // The child drops supplementary groups first, then the group id and then the user id. Once the
    // user id is dropped, the process can no longer change its groups.
    if (child == 0) {
        ::close(channel[0]);
        std::string answer;
        int status = 0;
        if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
            ::setresuid(65534, 65534, 65534) != 0) {
            // Exit status 3 tells the parent that privileges could not be dropped.
            status = 3;
        } else {
            try {
                answer = body();
            } catch (const std::exception& error) {
                // An exception becomes the answer text, so it reaches the parent as the result
                // instead of killing the child.
                answer = std::string("exception: ") + error.what();
            }
        }
        // Loops over partial writes and stops on any error; the parent then gets a truncated
        // answer.
        for (std::size_t done = 0; done < answer.size();) {
            const ssize_t n = ::write(channel[1], answer.data() + done, answer.size() - done);
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        ::_exit(status);
    }
    ::close(channel[1]);
    std::string answer;
    char buffer[4096];
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, static_cast<std::size_t>(n));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child that crashed or was killed also yields no answer.
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 3)
        return std::nullopt;
    return answer;
}

std::map<std::string, Seen> walkDisk(const std::string& root) {
    std::map<std::string, Seen> seen;
    walkFrom(root, [&](const std::string& relative, const struct stat& info) {
        const NodeKind kind = DiskCore::nodeKindFromMode(info.st_mode);
        // Folders are recorded with 0; every other kind gets its allocated bytes.
        seen[relative] = {kind, kind == NodeKind::directory
                                    ? 0
                                    : static_cast<std::uint64_t>(info.st_blocks) * 512};
    });
    return seen;
}

std::uint64_t uniqueAllocatedTotal(const std::string& root) {
    std::set<std::pair<dev_t, ino_t>> counted;
    std::uint64_t total = 0;
    walkFrom(root, [&](const std::string&, const struct stat& info) {
        if (S_ISDIR(info.st_mode))
            return;
        // A regular file with more than one link counts only the first time its device and inode
        // pair appears. Symlinks and other kinds always count.
        if (S_ISREG(info.st_mode) && info.st_nlink > 1 &&
            !counted.insert({info.st_dev, info.st_ino}).second)
            return;
        total += static_cast<std::uint64_t>(info.st_blocks) * 512;
    });
    return total;
}

std::map<std::string, Seen> walkTree(const FileTree& tree) {
    std::map<std::string, Seen> seen;
    const std::string& root = tree.rootPath();
    // Starts at 1 to skip the root and skips synthetic nodes, which have no entry on disk.
    for (NodeIndex i = 1; i < tree.count(); ++i) {
        if (tree.kind(i) == NodeKind::synthetic)
            continue;
        const std::string path = *tree.fileSystemPath(i);
        std::uint64_t size = tree.ownSize(i);
        if (tree.flags(i).contains(NodeFlags::hardlinkDuplicate))
            size = allocatedBytes(path);
        // Drops the root and its separator. With root "/tmp/x", the path "/tmp/x/a/b" becomes
        // "a/b"; a root of "/" has no extra separator to drop.
        seen[path.substr(root.size() + (root == "/" ? 0 : 1))] = {tree.kind(i), size};
    }
    return seen;
}

std::string treeFault(const FileTree& tree) {
    const NodeIndex count = static_cast<NodeIndex>(tree.count());
    // The root must be node 0, have no parent and be a folder.
    if (count < 1 || tree.parent(0) || !tree.isDirectory(0))
        return "no root";
    std::vector<std::int64_t> liveChildren(static_cast<std::size_t>(count), 0);
    std::vector<std::uint64_t> totals(static_cast<std::size_t>(count), 0);
    std::vector<std::int64_t> items(static_cast<std::size_t>(count), 0);
    // Walks from the last index to the first. Because each parent precedes its children, a node's
    // subtree total is complete before it is added to its parent; a root with files of 10 and 20
    // ends at totals 30 and items 2.
    for (NodeIndex i = count - 1; i >= 0; --i) {
        totals[i] += tree.ownSize(i);
        if (tree.isDirectory(i) && tree.ownSize(i) != 0)
            return "folder " + std::to_string(i) + " has an own size";
        // The root has no parent to check, so the loop stops before dereferencing it.
        if (i == 0)
            break;
        const NodeIndex p = *tree.parent(i);
        if (p >= i)
            return "node " + std::to_string(i) + " precedes its parent";
        if (!tree.isDirectory(p))
            return "node " + std::to_string(i) + " has a parent that is not a folder";
        // Removed nodes keep their own totals but add nothing to their parent, so a parent's size
        // leaves out removed subtrees.
        if (!tree.flags(i).contains(NodeFlags::removed)) {
            ++liveChildren[p];
            totals[p] += totals[i];
            items[p] += items[i] + 1;
        }
    }
    for (NodeIndex i = 0; i < count; ++i) {
        // children(i) must list only nodes whose parent is i, and exactly as many as counted live
        // in the first pass.
        const std::vector<NodeIndex> children = tree.children(i);
        std::int64_t listed = 0;
        for (const NodeIndex c : children) {
            if (*tree.parent(c) != i)
                return "run of " + std::to_string(i) + " holds a stranger";
            ++listed;
        }
        if (listed != liveChildren[i])
            return "run of " + std::to_string(i) + " misses children";
        if (tree.size(i) != totals[i] || tree.itemCount(i) != items[i])
            return "totals of " + std::to_string(i) + " do not add up";
    }
    return {};
}

std::shared_ptr<FileTree> scan(const std::string& path, std::int64_t concurrency) {
    DiskCore::ScanOptions options;
    options.maxConcurrency = concurrency;
    return DiskCore::Scanner(options).scan(path);
}

// Splits relative at each "/" and descends from the root, scanning the children at every step.
// With several children of the same name, the last one wins.
NodeIndex findNode(const FileTree& tree, const std::string& relative) {
    NodeIndex node = FileTree::root;
    std::size_t start = 0;
    // For "a/b", the parts are "a" (0 to 1) and then "b" (2 to 3); start becomes 4 and the loop
    // ends.
    while (start <= relative.size()) {
        const std::size_t end = std::min(relative.find('/', start), relative.size());
        const std::string_view part = std::string_view(relative).substr(start, end - start);
        NodeIndex next = -1;
        for (const NodeIndex child : tree.children(node)) {
            if (tree.nameBytes(child) == part)
                next = child;
        }
        if (next < 0)
            return -1;
        node = next;
        start = end + 1;
    }
    return node;
}

} // namespace ScanFixture
