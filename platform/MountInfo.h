#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>
#include <sys/types.h>
#include <vector>

namespace Platform {

// One line of /proc/<pid>/mountinfo. Paths are raw bytes with the kernel's
// octal escapes (\040 for a space and so on) already undone.
struct MountEntry {
    int mountID = 0;
    int parentID = 0;
    dev_t device = 0; // the "major:minor" field
    QByteArray root;  // the folder of the file system that is mounted
    QByteArray mountPoint;
    QByteArray mountOptions;
    QByteArray fsType; // "ext4", "nfs4", "fuse.sshfs", ...
    QByteArray source; // "/dev/sda1", "server:/export", "tmpfs", ...
    QByteArray superOptions;

    bool operator==(const MountEntry&) const = default;
};

// Undoes the octal escapes ("\040", "\011", "\012", "\134") of a mountinfo field.
// A backslash not followed by three octal digits stays as it is.
QByteArray unescapeMountField(QByteArrayView field);

// Every well-formed line of a mountinfo text, in order; malformed lines are skipped.
std::vector<MountEntry> parseMountInfo(QByteArrayView text);

// The entries of a mountinfo file; empty when it cannot be read.
std::vector<MountEntry> readMountInfo(const QString& path = QStringLiteral("/proc/self/mountinfo"));

// The entries read from the start of an open mountinfo file, which stays open
// (a watcher keeps one descriptor and reads it again on every change).
std::vector<MountEntry> readMountInfo(int fd);

// A mount whose mount point lies inside the folder at path (links resolved,
// as this table shows paths), which is on the mount with the given ID: the
// point of the first one found, or none. A mount counts also where it is
// seen through another view of the same file system (a bind mount of the
// folder, or of a folder above it), as a rename of the folder carries it
// along there too.
std::optional<QByteArray> mountInside(const std::vector<MountEntry>& entries,
                                      const QByteArray& folder, std::optional<int> mountID);

// The mounts a user would scan, in the kernel's order: pseudo and system file
// systems (proc, sysfs, cgroups, device nodes, tmpfs under /run or /dev, snap
// images, container layers, ...) are dropped, so are mounts hidden under a later
// mount of the same point and a second mount of a device and root already listed.
std::vector<MountEntry> userMounts(const std::vector<MountEntry>& entries);

// Whether the file system's figures come over a network or from a user-space
// daemon (NFS, SMB, sshfs, any FUSE file system), so that asking for them may
// hang when the server or the daemon does not answer.
bool mayHang(QByteArrayView fsType);

// Whether the file system lives on another machine.
bool isNetworkFileSystem(QByteArrayView fsType);

// The block device that holds the mount: the device node named as its source,
// else its device number when that is a real (non-anonymous) one.
std::optional<dev_t> blockDevice(const MountEntry& entry);

// The file-system label of a device, from udev's by-label links (whose names
// escape bytes as "\xNN"); none when the device has no label.
std::optional<QString> labelOfDevice(dev_t device,
                                     const QByteArray& byLabelDir = "/dev/disk/by-label");

// Whether a block device can be unplugged: removable media or a device attached
// through USB, following device-mapper layers (encryption, LVM) down to their
// disk. None when sysfs does not know the device.
std::optional<bool> isRemovableDevice(dev_t device, const QByteArray& sysRoot = "/sys");

} // namespace Platform
