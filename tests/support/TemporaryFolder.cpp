#include "tests/support/TemporaryFolder.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Testing {

namespace {

// Everything below acts on an entry through a handle opened without following
// a link (O_PATH, which neither needs the right to read nor opens a device),
// never again through its name: another user who may write a folder of the
// tree could swap an entry for a link to any file between a look at the name
// and a change made through it, which as root would change that file.

std::function<void(int, const char*)>& entryLookedAt() {
    static std::function<void(int, const char*)> hook;
    return hook;
}

// The path through which the kernel reaches the file of a handle itself,
// whatever its name now holds.
std::string handlePath(int handle) {
    return "/proc/self/fd/" + std::to_string(handle);
}

class Handle {
public:
    explicit Handle(int fd) : fd_(fd) {}
    ~Handle() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Clears the immutable and append-only attributes of a regular file or folder
// (a device's ioctl would go to its driver), which keep even root from
// removing it or what it holds.
void clearAttributes(int dir, const char* name) {
    const Handle handle(::openat(dir, name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat info;
    if (handle.get() < 0 || ::fstat(handle.get(), &info) != 0 ||
        !(S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)))
        return;
    const Handle entry(::open(handlePath(handle.get()).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    int flags = 0;
    if (entry.get() >= 0 && ::ioctl(entry.get(), FS_IOC_GETFLAGS, &flags) == 0 &&
        (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0) {
        flags &= ~(FS_IMMUTABLE_FL | FS_APPEND_FL);
        ::ioctl(entry.get(), FS_IOC_SETFLAGS, &flags);
    }
}

bool isMountRoot(int handle) {
    struct statx info;
    return ::statx(handle, "", AT_EMPTY_PATH, 0, &info) == 0 &&
           (info.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
           (info.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
}

void removeEntry(int dir, const char* name);

// Removes everything inside the open folder dir.
void removeContents(int dir) {
    DIR* stream = ::fdopendir(::fcntl(dir, F_DUPFD_CLOEXEC, 0));
    if (stream == nullptr)
        return;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(stream)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(std::move(name));
    }
    ::closedir(stream);
    for (const std::string& name : names)
        removeEntry(dir, name.c_str());
}

enum class Removal { Done, LookAgain };

Removal removeOnce(int dir, const char* name) {
    const Handle handle(::openat(dir, name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat info;
    if (handle.get() < 0 || ::fstat(handle.get(), &info) != 0)
        return Removal::Done;
    if (const auto& hook = entryLookedAt())
        hook(dir, name);
    // A mount is detached, never emptied: it may show what lies elsewhere. The
    // handle's path names that very mount.
    if (isMountRoot(handle.get()))
        return ::umount2(handlePath(handle.get()).c_str(), MNT_DETACH) == 0 ? Removal::LookAgain
                                                                            : Removal::Done;
    const bool folder = S_ISDIR(info.st_mode);
    if (folder) {
        ::chmod(handlePath(handle.get()).c_str(), 0700);
        const Handle opened(::openat(handle.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (opened.get() >= 0)
            removeContents(opened.get());
    }
    const int flags = folder ? AT_REMOVEDIR : 0;
    if (::unlinkat(dir, name, flags) == 0)
        return Removal::Done;
    if (errno == EPERM) {
        clearAttributes(dir, ".");
        clearAttributes(dir, name);
        if (::unlinkat(dir, name, flags) == 0)
            return Removal::Done;
    }
    // The name now holds something else, or something new came in meanwhile.
    return errno == ENOTDIR || errno == EISDIR || errno == ENOTEMPTY ? Removal::LookAgain
                                                                     : Removal::Done;
}

void removeEntry(int dir, const char* name) {
    constexpr int tries = 4;
    for (int i = 0; i < tries && removeOnce(dir, name) == Removal::LookAgain; ++i) {
    }
}

} // namespace

void setEntryLookedAtHook(std::function<void(int dir, const char* name)> hook) {
    entryLookedAt() = std::move(hook);
}

bool removeTree(const std::string& path) {
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0)
        return errno == ENOENT;
    const std::string::size_type slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return removeTree("./" + path);
    const std::string parent = slash == 0 ? "/" : path.substr(0, slash);
    const Handle dir(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0)
        return false;
    removeEntry(dir.get(), path.substr(slash + 1).c_str());
    return ::lstat(path.c_str(), &info) != 0 && errno == ENOENT;
}

TemporaryFolder::TemporaryFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/marrowin-test-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr)
        path_ = QFile::decodeName(pattern.c_str());
}

TemporaryFolder::~TemporaryFolder() {
    if (isValid())
        removeTree(QFile::encodeName(path_).toStdString());
}

} // namespace Testing
