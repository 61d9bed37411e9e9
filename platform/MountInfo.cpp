/*
 * Parses the kernel's mountinfo table into MountEntry records and answers questions about them.
 * parseMountInfo splits the text into lines and fields and undoes octal escapes; readMountInfo
 * feeds it from a path or from an open descriptor rewound to its start. userMounts then drops
 * pseudo and system mounts, mounts hidden by stacking, and repeated device-and-root pairs, using
 * isSystemMount and coveredEntries. Other helpers read udev's by-label links and sysfs to name a
 * device and to decide whether it can be unplugged, and mountInside finds a mount lying under a
 * folder, directly or through another view of the same file system.
 */
#include "platform/MountInfo.h"

#include "platform/PathText.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <unordered_map>
#include <utility>

namespace Platform {
namespace {

bool isAtOrBelowAny(QByteArrayView path, std::initializer_list<QByteArrayView> folders) {
    return std::any_of(folders.begin(), folders.end(),
                       [&](QByteArrayView folder) { return isAtOrBelow(path, folder); });
}

bool isOneOf(QByteArrayView value, std::initializer_list<QByteArrayView> set) {
    return std::find(set.begin(), set.end(), value) != set.end();
}

// File systems that exist for the kernel, the init system or the desktop, never for
// the user's files.
bool isPseudoFileSystem(QByteArrayView type) {
    return isOneOf(type, {"proc",       "sysfs",         "cgroup",          "cgroup2",
                          "devtmpfs",   "devpts",        "mqueue",          "debugfs",
                          "tracefs",    "securityfs",    "pstore",          "bpf",
                          "configfs",   "fusectl",       "autofs",          "binfmt_misc",
                          "hugetlbfs",  "efivarfs",      "selinuxfs",       "rpc_pipefs",
                          "nsfs",       "nfsd",          "fuse.gvfsd-fuse", "fuse.portal",
                          "fuse.lxcfs", "fuse.snapfuse", "fuse.squashfuse"});
}

bool isSystemMount(const MountEntry& e) {
    const QByteArrayView type = e.fsType;
    const QByteArrayView point = e.mountPoint;
    if (isPseudoFileSystem(type))
        return true;
    // Kernel interfaces, snap packages and container storage, whatever their type.
    if (isAtOrBelowAny(point, {"/proc", "/sys", "/dev", "/snap", "/var/lib/snapd",
                               "/var/lib/docker", "/var/lib/containers"}))
        return true;
    // A tmpfs elsewhere, such as on /tmp, is kept unless another rule drops it.
    if (type == "tmpfs" && isAtOrBelow(point, "/run"))
        return true;
    // A squashfs counts as a snap image only when its source ends in ".snap"; other squashfs
    // images stay listed.
    if (type == "squashfs" && e.source.endsWith(".snap"))
        return true;
    // Overlay layers are dropped only below /var/lib; an overlay mounted elsewhere is kept.
    if (isOneOf(type, {"overlay", "aufs", "fuse.fuse-overlayfs"}) && isAtOrBelow(point, "/var/lib"))
        return true;
    return false;
}

// Entries hidden by a later mount on the same point, or lying below such an entry.
std::vector<bool> coveredEntries(const std::vector<MountEntry>& entries) {
    const size_t n = entries.size();
    std::vector<bool> covered(n, false);
    std::set<QByteArray> laterPoints;
    // Walking from the end, laterPoints holds the points of every entry after i, so of a point
    // mounted three times the first two are covered and only the last one, the one that is seen,
    // stays uncovered.
    for (size_t i = n; i-- > 0;) {
        if (laterPoints.count(entries[i].mountPoint))
            covered[i] = true;
        laterPoints.insert(entries[i].mountPoint);
    }
    // emplace keeps the first index when a mount ID repeats.
    std::unordered_map<int, size_t> byID;
    for (size_t i = 0; i < n; ++i)
        byID.emplace(entries[i].mountID, i);
    // Walk up the parents: a mount below a covered one is hidden with it, except the
    // mount stacked on it, which is what covers it. The walk is bounded so that a
    // damaged table cannot loop.
    std::vector<bool> result(n, false);
    for (size_t i = 0; i < n; ++i) {
        bool hidden = covered[i];
        size_t at = i;
        // steps may reach n, one more than the longest chain of distinct parents, so the walk ends
        // even when parent IDs form a cycle.
        for (size_t steps = 0; !hidden && steps <= n; ++steps) {
            const auto parent = byID.find(entries[at].parentID);
            // A parent not in the table, or an entry named as its own parent, ends the walk with
            // the entry left as it was.
            if (parent == byID.end() || parent->second == at)
                break;
            // Example: A on /mnt is covered by B on /mnt, whose parent is A. From B the step to A
            // is stacked, so hidden stays false and the walk goes on; C on /mnt/x with parent A is
            // not stacked, so it becomes hidden because A is covered.
            const bool stacked = entries[parent->second].mountPoint == entries[at].mountPoint;
            at = parent->second;
            hidden = !stacked && covered[at];
        }
        result[i] = hidden;
    }
    return result;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// udev's escaping of link names: "\xNN" for each unsafe byte.
QByteArray unescapeHex(QByteArrayView name) {
    QByteArray out;
    out.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        // Both hex digits must lie inside the name: for "a\x4" the test i + 3 < size fails and the
        // backslash is copied as it is; "My\x20Disk" becomes "My Disk", as 2 * 16 + 0 = 32.
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x') {
            const int hi = hexValue(name[i + 2]);
            const int lo = hexValue(name[i + 3]);
            if (hi >= 0 && lo >= 0) {
                out.append(char(hi * 16 + lo));
                i += 3;
                continue;
            }
        }
        out.append(name[i]);
    }
    return out;
}

std::vector<QByteArray> folderNames(const QByteArray& folder) {
    std::vector<QByteArray> names;
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    // Sorted so that callers try the names in the same order whatever order readdir returns them
    // in.
    std::sort(names.begin(), names.end());
    return names;
}

QByteArray firstLine(const QByteArray& path) {
    QFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A bounded read of the first line, with whitespace trimmed, so that a sysfs value ending in a
    // newline compares equal to "1".
    return file.readLine(64).trimmed();
}

// A sysfs device folder, canonical; true when it or the disk it sits on can be unplugged.
std::optional<bool> removableAt(const QByteArray& sysRoot, const QByteArray& deviceLink,
                                int depth) {
    const std::optional<QByteArray> resolved = realPath(deviceLink);
    if (!resolved)
        return std::nullopt;
    const QByteArray& device = *resolved;
    const QByteArray canonicalRoot = realPath(sysRoot).value_or(QByteArray());
    // The sysfs root is cut off first, so that a sysRoot whose own path contains "/usb" cannot
    // make every device look removable.
    const QByteArray below =
        device.startsWith(canonicalRoot) ? device.mid(canonicalRoot.size()) : device;
    if (below.contains("/usb"))
        return true;
    // A partition folder holds a "partition" file; then the disk is taken as parentOf that folder,
    // since the slaves and removable entries are read from the disk.
    const QByteArray disk =
        ::access((device + "/partition").constData(), F_OK) == 0 ? parentOf(device) : device;
    // A mapped device (encryption, LVM) is as removable as the disk under it.
    const QByteArray slaves = disk + "/slaves";
    // The depth limit of 8 bounds the recursion through slaves, so a loop of links cannot recurse
    // without end; the first slave that gives any answer decides, in sorted name order.
    if (depth < 8) {
        for (const QByteArray& name : folderNames(slaves)) {
            if (const auto below = removableAt(sysRoot, slaves + '/' + name, depth + 1))
                return below;
        }
    }
    // Without a USB path or a deciding slave, the disk's removable flag decides; an unreadable
    // flag reads as empty and gives false.
    return firstLine(disk + "/removable") == "1";
}

// A path at or below a mount's point, as it lies in the mount's file system.
std::optional<QByteArray> inFileSystem(const MountEntry& mount, const QByteArray& path) {
    const std::optional<QByteArray> below = pathBelow(path, mount.mountPoint);
    if (!below)
        return std::nullopt;
    if (below->isEmpty())
        return mount.root;
    // The trailing "/" check keeps a root of "/" from producing a doubled slash before the part
    // below the mount point.
    return mount.root.endsWith('/') ? mount.root + *below : mount.root + '/' + *below;
}

} // namespace

std::optional<QByteArray> mountInside(const std::vector<MountEntry>& entries,
                                      const QByteArray& folder, std::optional<int> mountID) {
    for (const MountEntry& e : entries) {
        // First, in table order, a mount whose point lies under the folder's own path.
        if (strictlyBelow(e.mountPoint, folder))
            return e.mountPoint;
    }
    // Without the folder's mount ID, other views of its file system cannot be matched, so only the
    // direct search above counts.
    if (!mountID)
        return std::nullopt;
    std::unordered_map<int, const MountEntry*> byID;
    for (const MountEntry& e : entries)
        byID.emplace(e.mountID, &e);
    const auto own = byID.find(*mountID);
    if (own == byID.end())
        return std::nullopt;
    const std::optional<QByteArray> folderInside = inFileSystem(*own->second, folder);
    if (!folderInside)
        return std::nullopt;
    // Where each mount sits in the file system of the mount it is attached
    // to: one inside the folder's own place there moves with the folder.
    for (const MountEntry& e : entries) {
        const auto parent = byID.find(e.parentID);
        // Only a mount attached to a mount of the same device as the folder's own can sit inside
        // the folder's place in that file system; an entry listed as its own parent is skipped.
        if (parent == byID.end() || parent->second == &e ||
            parent->second->device != own->second->device)
            continue;
        const std::optional<QByteArray> pointInside = inFileSystem(*parent->second, e.mountPoint);
        // Example: the folder /home/u/d lies on a mount with root "/", so at /home/u/d in its file
        // system; a bind of /home on /b carries a mount at /b/u/d/m, which lies at /home/u/d/m in
        // the bind's file system, strictly below the folder, so /b/u/d/m is answered.
        if (pointInside && strictlyBelow(*pointInside, *folderInside))
            return e.mountPoint;
    }
    return std::nullopt;
}

QByteArray unescapeMountField(QByteArrayView field) {
    QByteArray out;
    out.reserve(field.size());
    const auto isOctal = [](char c) { return c >= '0' && c <= '7'; };
    for (qsizetype i = 0; i < field.size(); ++i) {
        // Exactly three octal digits after a backslash form one byte: "\040" is 4 * 8 + 0 = 32, a
        // space.
        if (field[i] == '\\' && i + 3 < field.size() && isOctal(field[i + 1]) &&
            isOctal(field[i + 2]) && isOctal(field[i + 3])) {
            const int value =
                (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0');
            // Three octal digits can reach 0777 = 511; a value above 255 does not fit a byte, so
            // the backslash is copied as it is.
            if (value <= 0xff) {
                out.append(char(value));
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    return out;
}

std::vector<MountEntry> parseMountInfo(QByteArrayView text) {
    std::vector<MountEntry> entries;
    // Fields are split on single spaces; spaces inside paths arrive escaped, so the field
    // positions hold.
    for (const QByteArray& line : text.toByteArray().split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        const qsizetype separator = f.indexOf("-");
        // The optional fields before the "-" separator vary in number, so it is searched for: at
        // least six fields must precede it, and the type and source must follow it; a line without
        // it gives -1 and is skipped.
        if (separator < 6 || f.size() < separator + 3)
            continue;
        MountEntry e;
        bool idOK = false, parentOK = false, majorOK = false, minorOK = false;
        e.mountID = f[0].toInt(&idOK);
        e.parentID = f[1].toInt(&parentOK);
        const QList<QByteArray> numbers = f[2].split(':');
        if (numbers.size() != 2)
            continue;
        const unsigned major = numbers[0].toUInt(&majorOK);
        const unsigned minor = numbers[1].toUInt(&minorOK);
        if (!idOK || !parentOK || !majorOK || !minorOK)
            continue;
        e.device = makedev(major, minor);
        e.root = unescapeMountField(f[3]);
        e.mountPoint = unescapeMountField(f[4]);
        e.mountOptions = f[5];
        e.fsType = unescapeMountField(f[separator + 1]);
        e.source = unescapeMountField(f[separator + 2]);
        if (separator + 3 < f.size())
            e.superOptions = unescapeMountField(f[separator + 3]);
        if (e.mountPoint.isEmpty() || !e.mountPoint.startsWith('/'))
            continue;
        entries.push_back(std::move(e));
    }
    return entries;
}

std::vector<MountEntry> readMountInfo(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    // This overload opened the descriptor, so it closes it; the descriptor overload leaves its own
    // open.
    auto entries = readMountInfo(fd);
    ::close(fd);
    return entries;
}

std::vector<MountEntry> readMountInfo(int fd) {
    // Rewinding lets one descriptor be read again after every change; a failed seek gives an empty
    // list, as a failed read does below.
    if (::lseek(fd, 0, SEEK_SET) < 0)
        return {};
    QByteArray text;
    std::array<char, 16384> buffer;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        // A read interrupted by a signal is retried; any other error drops everything read so far.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return {};
        if (n == 0)
            break;
        text.append(buffer.data(), n);
    }
    return parseMountInfo(text);
}

std::vector<MountEntry> userMounts(const std::vector<MountEntry>& entries) {
    const std::vector<bool> covered = coveredEntries(entries);
    std::vector<MountEntry> result;
    std::set<std::pair<dev_t, QByteArray>> listed;
    for (size_t i = 0; i < entries.size(); ++i) {
        const MountEntry& e = entries[i];
        if (covered[i] || isSystemMount(e))
            continue;
        // Example: a disk mounted at /a and bind-mounted whole at /b has the same device and root,
        // so only /a, which comes first, is listed; a bind of a subfolder has another root and
        // stays.
        if (!listed.insert({e.device, e.root}).second)
            continue;
        result.push_back(e);
    }
    return result;
}

bool isNetworkFileSystem(QByteArrayView type) {
    return isOneOf(type, {"nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "9p", "afs", "ceph",
                          "glusterfs", "lustre", "davfs", "coda", "fuse.sshfs", "fuse.rclone",
                          "fuse.s3fs", "fuse.glusterfs", "fuse.curlftpfs", "fuse.gcsfuse"});
}

bool mayHang(QByteArrayView type) {
    return isNetworkFileSystem(type) || type.startsWith("fuse");
}

std::optional<dev_t> blockDevice(const MountEntry& entry) {
    struct stat st {};
    // The source names the block device only when stat finds a block device node there; its rdev
    // is then the answer instead of the mount's own device number.
    if (entry.source.startsWith("/dev/") && ::stat(entry.source.constData(), &st) == 0 &&
        S_ISBLK(st.st_mode))
        return st.st_rdev;
    // Major 0 numbers are anonymous: tmpfs, network and FUSE file systems, btrfs subvolumes.
    if (major(entry.device) != 0)
        return entry.device;
    return std::nullopt;
}

std::optional<QString> labelOfDevice(dev_t device, const QByteArray& byLabelDir) {
    // stat follows each link to the node it names; the first, in sorted name order, whose device
    // number matches gives the label, with the "\xNN" escapes undone.
    for (const QByteArray& name : folderNames(byLabelDir)) {
        struct stat st {};
        if (::stat((byLabelDir + '/' + name).constData(), &st) != 0)
            continue;
        if (S_ISBLK(st.st_mode) && st.st_rdev == device)
            return QString::fromUtf8(unescapeHex(name));
    }
    return std::nullopt;
}

std::optional<bool> isRemovableDevice(dev_t device, const QByteArray& sysRoot) {
    // sysfs names each block device "major:minor" under dev/block, for instance "8:1" for major 8
    // and minor 1.
    const QByteArray link = sysRoot + "/dev/block/" + QByteArray::number(major(device)) + ':' +
                            QByteArray::number(minor(device));
    return removableAt(sysRoot, link, 0);
}

} // namespace Platform
