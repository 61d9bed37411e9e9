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

// Clears the immutable and append-only attributes of an entry of dir (of dir
// itself for "."), which keep even root from removing it or what it holds.
void clearAttributes(int dir, const char* name) {
    const int entry = ::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (entry < 0)
        return;
    int flags = 0;
    if (::ioctl(entry, FS_IOC_GETFLAGS, &flags) == 0 &&
        (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0) {
        flags &= ~(FS_IMMUTABLE_FL | FS_APPEND_FL);
        ::ioctl(entry, FS_IOC_SETFLAGS, &flags);
    }
    ::close(entry);
}

bool isMountRoot(int dir, const char* name) {
    struct statx info;
    return ::statx(dir, name, AT_SYMLINK_NOFOLLOW, 0, &info) == 0 &&
           (info.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
           (info.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
}

void removeEntry(int dir, const std::string& path, const std::string& name);

// Removes everything inside the open folder dir, whose path is path.
void removeContents(int dir, const std::string& path) {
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
        removeEntry(dir, path, name);
}

void removeEntry(int dir, const std::string& path, const std::string& name) {
    const std::string entryPath = path + '/' + name;
    // A mount is detached, never emptied: it may show what lies elsewhere.
    if (isMountRoot(dir, name.c_str()) && ::umount2(entryPath.c_str(), MNT_DETACH) != 0)
        return;
    struct stat info;
    if (::fstatat(dir, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    const bool folder = S_ISDIR(info.st_mode);
    if (folder) {
        ::fchmodat(dir, name.c_str(), 0700, 0);
        const int child =
            ::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child >= 0) {
            removeContents(child, entryPath);
            ::close(child);
        }
    }
    const int flags = folder ? AT_REMOVEDIR : 0;
    if (::unlinkat(dir, name.c_str(), flags) != 0 && errno == EPERM) {
        clearAttributes(dir, ".");
        clearAttributes(dir, name.c_str());
        ::unlinkat(dir, name.c_str(), flags);
    }
}

} // namespace

bool removeTree(const std::string& path) {
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0)
        return errno == ENOENT;
    const std::string::size_type slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return removeTree("./" + path);
    const std::string parent = slash == 0 ? "/" : path.substr(0, slash);
    const int dir = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return false;
    removeEntry(dir, parent == "/" ? "" : parent, path.substr(slash + 1));
    ::close(dir);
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
