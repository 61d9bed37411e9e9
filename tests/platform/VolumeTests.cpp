/*
 * Tests the mount and volume layer: parsing mount table lines and their octal escapes, which
 * mounts count as the user's, which file system types may hang, labels and removable flags read
 * from fake by-label and sysfs trees, how VolumeInfo and ScanTarget are built, compared, sorted
 * and turned into file URLs, and how capacity queries give up on a stuck path. Most tests feed
 * hand-written text or temporary folders, and only TheRootVolumeIsListedFirst reads the live
 * system's mounts.
 */
#include "platform/MountInfo.h"
#include "platform/ScanTarget.h"
#include "platform/VolumeInfo.h"
#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QTemporaryDir>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>

using namespace Platform;
namespace fs = std::filesystem;

namespace {

// Reduces entries to their mount points in order, so a filtered table can be compared with one
// list.
std::vector<QByteArray> mountPoints(const std::vector<MountEntry>& entries) {
    std::vector<QByteArray> points;
    for (const MountEntry& e : entries)
        points.push_back(e.mountPoint);
    return points;
}

// Volume names in list order, for checking a sort.
QList<QString> names(const QList<VolumeInfo>& volumes) {
    QList<QString> list;
    for (const VolumeInfo& v : volumes)
        list.push_back(v.name);
    return list;
}

// A volume with only a file URL, a name and a nonzero total of 100 set.
VolumeInfo volume(const char* path, const QString& name) {
    VolumeInfo v;
    v.url = fileURLFromPath(path);
    v.name = name;
    v.total = 100;
    return v;
}

// Creates missing parent folders before writing, which the nested fake sysfs paths need.
void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

} // namespace

// Only a backslash followed by three octal digits whose value fits one byte is replaced: \040
// gives a space and \0401 a space then "1", while a short, trailing or non-octal sequence, or \400
// (256), stays as written.
TEST(MountInfo, UnescapesOctalEscapesOnly) {
    const struct {
        QByteArray field, expected;
    } cases[] = {
        {"/media/My\\040Disk", "/media/My Disk"},
        {"tab\\011newline\\012back\\134slash", "tab\tnewline\nback\\slash"},
        {"\\0401", " 1"},
        {"short\\04", "short\\04"},
        {"trailing\\", "trailing\\"},
        {"not\\999octal", "not\\999octal"},
        {"\\400", "\\400"}, // above one byte: left alone
        {"\\377", "\xff"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(unescapeMountField(c.field), c.expected) << c.field.constData();
}

TEST(MountInfo, ParsesFieldsAroundOptionalTagsAndSkipsMalformedLines) {
    // The first line carries two optional tags before the lone "-" separator; after it come type,
    // source and super options.
    const QByteArray text = "36 35 98:0 /mnt1 /mnt/My\\040Disk rw,noatime master:1 shared:7 - "
                            "ext3 /dev/root rw,errors=continue\n"
                            "garbage line\n"
                            "x 1 8:1 / /a rw - ext4 /dev/sda1 rw\n"             // bad id
                            "40 1 8:1 / /b rw ext4 /dev/sda1 rw\n"              // no separator
                            "41 1 8:1 / relative rw - ext4 /dev/sda1 rw\n"      // not absolute
                            "42 1 8 / /c rw - ext4 /dev/sda1 rw\n"              // bad device
                            "43 1 0:52 / /srv/share rw - nfs4 server:/export\n" // no super options
                            "\n";
    const std::vector<MountEntry> entries = parseMountInfo(text);
    // Of the lines after the first, only the nfs4 line without super options is still accepted, so
    // two entries result.
    ASSERT_EQ(entries.size(), 2u);
    const MountEntry& e = entries[0];
    EXPECT_EQ(e.mountID, 36);
    EXPECT_EQ(e.parentID, 35);
    // "98:0" becomes a dev_t through makedev, and \040 in the mount point turns into a space.
    EXPECT_EQ(e.device, makedev(98, 0));
    EXPECT_EQ(e.root, "/mnt1");
    EXPECT_EQ(e.mountPoint, "/mnt/My Disk");
    EXPECT_EQ(e.mountOptions, "rw,noatime");
    EXPECT_EQ(e.fsType, "ext3");
    EXPECT_EQ(e.source, "/dev/root");
    EXPECT_EQ(e.superOptions, "rw,errors=continue");
    EXPECT_EQ(entries[1].mountPoint, "/srv/share");
    EXPECT_EQ(entries[1].source, "server:/export");
    // A missing super-options field reads as empty instead of rejecting the line.
    EXPECT_EQ(entries[1].superOptions, "");
}

// Each table is filtered by userMounts and compared by mount point, in order. The expected lists
// show what must be dropped: pseudo, autofs, portal FUSE and hugetlbfs mounts, tmpfs under /run,
// /dev and /sys, snap and container images, repeated device-and-root mounts, mounts covered by a
// later mount of the same point, and the gvfs FUSE mount.
TEST(MountInfo, UserMountsLeaveOutSystemHiddenAndRepeatedMounts) {
    // /srv/data repeats the device 8:2 and root "/" of /data and is dropped, while /srv/photos
    // mounts another root of that device and stays. The squashfs at /media/tools, whose image is a
    // file under /home, is kept unlike the /snap mount and the snapd image, and an overlay root is
    // kept.
    const struct {
        const char* what;
        QByteArray table;
        std::vector<QByteArray> expected;
        std::vector<QByteArray> types = {}; // the types of the mounts listed, where they matter
    } cases[] = {
        {"pseudo file systems",
         "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
         "2 1 0:21 / /proc rw - proc proc rw\n"
         "3 1 0:22 / /sys rw - sysfs sysfs rw\n"
         "4 3 0:23 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n"
         "5 1 0:6 / /dev rw - devtmpfs devtmpfs rw\n"
         "6 5 0:24 / /dev/pts rw - devpts devpts rw\n"
         "7 5 0:25 / /dev/mqueue rw - mqueue mqueue rw\n"
         "8 2 0:26 / /proc/sys/fs/binfmt_misc rw - binfmt_misc binfmt_misc rw\n"
         "9 1 0:27 / /home/u/auto rw - autofs systemd-1 rw\n"
         "10 1 0:28 / /run/user/1000/doc rw - fuse.portal portal rw\n"
         "11 1 0:29 / /mnt/huge rw - hugetlbfs hugetlbfs rw\n",
         {"/"}},
        {"tmpfs only under /run, /dev and /sys",
         "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
         "2 1 0:30 / /run rw - tmpfs tmpfs rw\n"
         "3 2 0:31 / /run/user/1000 rw - tmpfs tmpfs rw\n"
         "4 1 0:32 / /dev/shm rw - tmpfs tmpfs rw\n"
         "5 1 0:33 / /tmp rw - tmpfs tmpfs rw\n"
         "6 2 8:17 / /run/media/u/USB\\040Stick rw - vfat /dev/sdb1 rw\n",
         {"/", "/tmp", "/run/media/u/USB Stick"}},
        {"snap images and container layers",
         "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
         "2 1 7:0 / /snap/core22/864 ro - squashfs /dev/loop0 ro\n"
         "3 1 7:1 / /media/img ro - squashfs /var/lib/snapd/snaps/gtk_1.snap ro\n"
         "4 1 7:2 / /media/tools ro - squashfs /home/u/tools.sqfs ro\n"
         "5 1 0:40 / /var/lib/docker/overlay2/ab/merged rw - overlay overlay rw\n"
         "6 1 0:41 / /var/lib/containers/storage/x rw - fuse.fuse-overlayfs fuse rw\n"
         "7 1 0:42 / /run/docker/netns/x rw - nsfs nsfs rw\n",
         {"/", "/media/tools"}},
        {"an overlay root is kept",
         "1 0 0:50 / / rw - overlay overlay rw,lowerdir=/a\n"
         "2 1 0:51 / /proc rw - proc proc rw\n",
         {"/"}},
        {"a second mount of a device and root",
         "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
         "2 1 8:2 / /data rw - ext4 /dev/sda2 rw\n"
         "3 1 8:2 / /srv/data rw - ext4 /dev/sda2 rw\n"
         "4 1 8:2 /photos /srv/photos rw - ext4 /dev/sda2 rw\n",
         {"/", "/data", "/srv/photos"}},
        {"mounts covered by a later mount of the same point",
         "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
         "2 1 8:17 / /mnt/disk rw - ext4 /dev/sdb1 rw\n"
         "3 2 8:18 / /mnt/disk/inner rw - ext4 /dev/sdb2 rw\n"
         "4 2 8:33 / /mnt/disk rw - xfs /dev/sdc1 rw\n"
         "5 4 8:34 / /mnt/disk/sub rw - ext4 /dev/sdc2 rw\n",
         {"/", "/mnt/disk", "/mnt/disk/sub"},
         {"ext4", "xfs", "ext4"}},
        {"network and FUSE file systems",
         "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
         "2 1 0:60 / /srv/nfs rw - nfs4 server:/export rw\n"
         "3 1 0:61 / /home/u/remote rw - fuse.sshfs u@host:/ rw\n"
         "4 1 0:62 / /run/user/1000/gvfs rw - fuse.gvfsd-fuse gvfsd-fuse rw\n",
         {"/", "/srv/nfs", "/home/u/remote"}},
    };
    // Types are compared only where a case lists them: for /mnt/disk they show that the later xfs
    // mount replaces the first ext4 one, whose child /mnt/disk/inner is gone as well.
    for (const auto& c : cases) {
        const auto listed = userMounts(parseMountInfo(c.table));
        EXPECT_EQ(mountPoints(listed), c.expected) << c.what;
        if (!c.types.empty()) {
            std::vector<QByteArray> types;
            for (const MountEntry& e : listed)
                types.push_back(e.fsType);
            EXPECT_EQ(types, c.types) << c.what;
        }
    }
}

// Every network type listed is also expected to hang, fuseblk and the other FUSE type may hang
// without being network file systems, and ext4 and tmpfs do neither.
TEST(MountInfo, FileSystemsThatMayHang) {
    const struct {
        QByteArray type;
        bool network, hangs;
    } cases[] = {
        {"ext4", false, false},   {"tmpfs", false, false},
        {"nfs", true, true},      {"nfs4", true, true},
        {"cifs", true, true},     {"smb3", true, true},
        {"9p", true, true},       {"fuse.sshfs", true, true},
        {"fuseblk", false, true}, {"fuse.gocryptfs", false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isNetworkFileSystem(c.type), c.network) << c.type.constData();
        EXPECT_EQ(mayHang(c.type), c.hangs) << c.type.constData();
    }
}

// Builds a fake dev folder and a by-label folder of symlinks. labelOfDevice must follow a link to
// a block device with the asked number and unescape \x sequences in the link's name, so \x20 and
// \x2f give a space and a slash.
TEST(MountInfo, LabelsComeFromTheByLabelLinks) {
    QTemporaryDir dir;
    const fs::path root = dir.path().toStdString();
    const fs::path devices = root / "dev";
    fs::create_directories(devices);
    // When either block node cannot be made, the test skips.
    if (::mknod((devices / "sdb1").c_str(), S_IFBLK | 0600, makedev(7, 200)) != 0 ||
        ::mknod((devices / "sdb2").c_str(), S_IFBLK | 0600, makedev(7, 201)) != 0)
        GTEST_SKIP() << "could not run: creating block device nodes is not allowed here";
    ::mknod((devices / "null").c_str(), S_IFCHR | 0600, makedev(7, 202));
    const fs::path byLabel = root / "by-label";
    fs::create_directories(byLabel);
    fs::create_symlink(devices / "sdb1", byLabel / "Backup\\x20Disk\\x2fA");
    fs::create_symlink(devices / "sdb2", byLabel / "Fotos-\xc3\xa9t\xc3\xa9");
    // A link to a character device (7:202) and a dangling link must yield no label, and neither
    // may a number that no node has (7:203).
    fs::create_symlink(devices / "null", byLabel / "NotABlockDevice");
    fs::create_symlink(devices / "missing", byLabel / "Dangling");
    const QByteArray labels = QByteArray::fromStdString(byLabel.string());

    EXPECT_EQ(labelOfDevice(makedev(7, 200), labels), QStringLiteral("Backup Disk/A"));
    EXPECT_EQ(labelOfDevice(makedev(7, 201), labels), QStringLiteral("Fotos-été"));
    EXPECT_EQ(labelOfDevice(makedev(7, 202), labels), std::nullopt);
    EXPECT_EQ(labelOfDevice(makedev(7, 203), labels), std::nullopt);
    // A by-label folder that does not exist gives none rather than an error.
    EXPECT_EQ(labelOfDevice(makedev(7, 200), labels + "/absent"), std::nullopt);
}

// Lays out a fake sysfs tree in a temporary folder, with dev/block/<major:minor> links to device
// folders, and checks isRemovableDevice. The USB stick's partition must count as removable
// although its disk's removable file says 0, the card reader's disk says 1, the dm volumes follow
// the partition in their slaves folder, and an unknown number gives none.
TEST(MountInfo, RemovableDevicesFromSysfs) {
    QTemporaryDir dir;
    const fs::path sys = dir.path().toStdString();
    const fs::path pci = sys / "devices/pci0000:00";
    // Creates the device folder and links dev/block/<number> to it by absolute path.
    const auto device = [&](const char* number, const fs::path& folder) {
        fs::create_directories(folder);
        fs::create_directories(sys / "dev/block");
        fs::create_symlink(folder, sys / "dev/block" / number);
    };
    // A USB stick's partition (the stick says it is not removable).
    const fs::path usbDisk = pci / "0000:00:14.0/usb1/1-1/1-1:1.0/host6/target6:0:0/block/sdb";
    writeFile(usbDisk / "removable", "0\n");
    writeFile(usbDisk / "sdb1/partition", "1\n");
    device("8:17", usbDisk / "sdb1");
    // An internal SATA disk's partition.
    const fs::path sata = pci / "0000:00:17.0/ata1/host0/target0:0:0/block/sda";
    writeFile(sata / "removable", "0\n");
    writeFile(sata / "sda2/partition", "2\n");
    device("8:2", sata / "sda2");
    // A card in a built-in reader: removable media.
    const fs::path card = pci / "0000:00:1c.0/mmc_host/mmc0/mmc0:0001/block/mmcblk0";
    writeFile(card / "removable", "1\n");
    device("179:0", card);
    // An encrypted volume on the USB stick, and one on the internal disk.
    const fs::path dmUSB = sys / "devices/virtual/block/dm-0";
    writeFile(dmUSB / "removable", "0\n");
    fs::create_directories(dmUSB / "slaves");
    // The dm volume's slaves folder links to the partition beneath it; its own removable file says
    // 0 either way.
    fs::create_symlink(usbDisk / "sdb1", dmUSB / "slaves/sdb1");
    device("254:0", dmUSB);
    const fs::path dmSATA = sys / "devices/virtual/block/dm-1";
    writeFile(dmSATA / "removable", "0\n");
    fs::create_directories(dmSATA / "slaves");
    fs::create_symlink(sata / "sda2", dmSATA / "slaves/sda2");
    device("254:1", dmSATA);

    // The fake tree's root is passed as the sysfs root for every lookup.
    const QByteArray root = QByteArray::fromStdString(sys.string());
    const struct {
        dev_t device;
        std::optional<bool> removable;
    } cases[] = {
        {makedev(8, 17), true},  {makedev(8, 2), false},   {makedev(179, 0), true},
        {makedev(254, 0), true}, {makedev(254, 1), false}, {makedev(8, 99), std::nullopt},
    };
    // 8:99 has no dev/block link, so the answer must be none rather than false.
    for (const auto& c : cases)
        EXPECT_EQ(isRemovableDevice(c.device, root), c.removable)
            << major(c.device) << ":" << minor(c.device);
}

// fromResources drops a volume when resources are missing, browsable is false, or the total is
// absent, zero or negative. Otherwise negative or missing free space clamps to zero, a missing
// important-usage figure falls back to available, and a missing name falls back to the last path
// component.
TEST(VolumeInfo, BuiltFromTheValuesTheSystemGives) {
    const QUrl url = fileURLFromPath("/media/Data");
    const VolumeResources full{QStringLiteral("Data Disk"), 1000, 400, 500, true, true};
    // Copies the full set, lets the lambda change it, then builds the volume from the copy.
    const auto with = [&](auto change) {
        VolumeResources v = full;
        change(v);
        return VolumeInfo::fromResources(url, v);
    };
    // Values that leave the volume out.
    EXPECT_EQ(VolumeInfo::fromResources(url, std::nullopt), std::nullopt);
    EXPECT_EQ(with([](auto& v) { v.isBrowsable = false; }), std::nullopt);
    EXPECT_EQ(with([](auto& v) { v.totalCapacity = 0; }), std::nullopt);
    EXPECT_EQ(with([](auto& v) { v.totalCapacity = -5; }), std::nullopt);
    EXPECT_EQ(with([](auto& v) { v.totalCapacity.reset(); }), std::nullopt);

    const auto all = with([](auto&) {});
    ASSERT_TRUE(all);
    EXPECT_EQ(*all, (VolumeInfo{url, QStringLiteral("Data Disk"), 1000, 400, 500, true}));

    const auto bare = with([](auto& v) {
        v = VolumeResources{};
        v.totalCapacity = 1000;
    });
    ASSERT_TRUE(bare); // no browsable value lets the volume through
    EXPECT_EQ(bare->name, QStringLiteral("Data"));
    EXPECT_EQ(bare->available, 0u);
    EXPECT_EQ(bare->availableForImportantUsage, 0u);
    EXPECT_FALSE(bare->isInternal);
    // With nothing available the whole total counts as used: 1000 - 0 = 1000.
    EXPECT_EQ(ScanTarget::forVolume(*bare).volumeUsed, 1000u);

    const auto noImportant = with([](auto& v) { v.availableCapacityForImportantUsage.reset(); });
    // The important-usage figure falls back to the available 400.
    EXPECT_EQ(noImportant->availableForImportantUsage, 400u);
    const auto negative = with([](auto& v) {
        v.availableCapacity = -3;
        v.availableCapacityForImportantUsage = -7;
    });
    EXPECT_EQ(negative->available, 0u);
    EXPECT_EQ(negative->availableForImportantUsage, 0u);
    const auto overfull = with([](auto& v) { v.availableCapacity = 1500; });
    // An available 1500 over a total of 1000 gives 0 used, not a wrapped unsigned difference.
    EXPECT_EQ(overfull->used(), 0u);
    EXPECT_EQ(ScanTarget::forVolume(*overfull).volumeUsed, 0u);
    // volumeUsed is total minus available, 1000 - 400 = 600; the important-usage 500 plays no
    // part.
    EXPECT_EQ(ScanTarget::forVolume(*all),
              (ScanTarget{url, QStringLiteral("Data Disk"), std::optional<quint64>(600)}));

    // With no name given, the root's name falls back to "/".
    const auto root =
        VolumeInfo::fromResources(fileURLFromPath("/"), VolumeResources{.totalCapacity = 10});
    EXPECT_EQ(root->name, QStringLiteral("/"));
}

// sort puts the root first whatever its name, then orders by Unicode scalar value without case
// folding or normalization. Uppercase comes before lowercase, the decomposed "e" plus accent
// before the precomposed é, and the emoji last, although its first UTF-16 unit is below U+FF21.
// Equal names keep their input order.
TEST(VolumeInfo, RootFirstThenNamesByUnicodeScalars) {
    QList<VolumeInfo> volumes = {
        volume("/media/b", QStringLiteral("backup")),
        volume("/media/d", QStringLiteral("Data")),
        volume("/media/emoji", QString::fromUtf8("\xf0\x9f\x98\x80")), // U+1F600, two UTF-16 units
        volume("/", QStringLiteral("zzz")),
        volume("/media/wide", QString::fromUtf8("\xef\xbc\xa1")), // U+FF21
        volume("/media/B1", QStringLiteral("Backup")),
        volume("/media/e1", QString::fromUtf8("e\xcc\x81")), // e + combining acute
        volume("/media/e2", QString::fromUtf8("\xc3\xa9")),  // é precomposed
        volume("/media/B2", QStringLiteral("Backup")),
    };
    VolumeInfo::sort(volumes);
    QList<QString> expected = {QStringLiteral("zzz"),
                               QStringLiteral("Backup"),
                               QStringLiteral("Backup"),
                               QStringLiteral("Data"),
                               QStringLiteral("backup"),
                               QString::fromUtf8("e\xcc\x81"),
                               QString::fromUtf8("\xc3\xa9"),
                               QString::fromUtf8("\xef\xbc\xa1"),
                               QString::fromUtf8("\xf0\x9f\x98\x80")};
    EXPECT_EQ(names(volumes), expected);
    // Equal names, also canonically equal ones, keep the order they were listed in.
    EXPECT_EQ(volumes[1].url, fileURLFromPath("/media/B1"));
    EXPECT_EQ(volumes[5].url, fileURLFromPath("/media/e1"));
}

// Each ScanTarget field counts for equality, including the difference between no used figure and
// zero, and the case of the name.
TEST(ScanTarget, EqualityAndHashingCoverEveryField) {
    const QUrl url = fileURLFromPath("/media/Data");
    const ScanTarget folder{url, QStringLiteral("Data"), std::nullopt};
    EXPECT_EQ(folder, (ScanTarget{url, QStringLiteral("Data"), std::nullopt}));
    EXPECT_NE(folder, (ScanTarget{url, QStringLiteral("Data"), std::optional<quint64>(0)}));
    EXPECT_NE(folder, (ScanTarget{url, QStringLiteral("data"), std::nullopt}));
    EXPECT_NE(folder, (ScanTarget{fileURLFromPath("/media/Other"), QStringLiteral("Data")}));

    const VolumeInfo a{url, QStringLiteral("Data"), 10, 5, 5, true};
    VolumeInfo b = a;
    b.isInternal = false;
    EXPECT_NE(a, b);
    // Both copies of a collapse in the set, while b, differing only in isInternal, stays: 2
    // members, so isInternal reaches both equality and the hash.
    EXPECT_EQ(QSet<VolumeInfo>({a, a, b}).size(), 2);
}

// fileURLFromPath and pathFromFileURL must keep every byte of the path, including percent, hash,
// question mark, a newline, a trailing slash and bytes that are not valid UTF-8, and
// ScanTarget::path must return the same bytes from its URL.
TEST(ScanTarget, PathsSurviveTheirURLByteForByte) {
    const QByteArray cases[] = {"/",
                                "/media/My Disk",
                                "/tmp/100% #done?",
                                "/tmp/caf\xc3\xa9",
                                "/tmp/bad\xff\xfe name",
                                "/tmp/new\nline",
                                "/mnt/x/"};
    for (const QByteArray& path : cases) {
        const QUrl url = fileURLFromPath(path);
        EXPECT_TRUE(url.isLocalFile()) << path.toHex().constData();
        EXPECT_EQ(pathFromFileURL(url), path) << path.toHex().constData();
        EXPECT_EQ((ScanTarget{url, QString()}).path(), path);
        // Only for paths that survive a UTF-8 round trip, those without invalid bytes, must the
        // URL also equal Qt's own QUrl::fromLocalFile.
        if (QString::fromUtf8(path).toUtf8() == path) {
            EXPECT_EQ(url, QUrl::fromLocalFile(QString::fromUtf8(path)));
        }
    }
}

// Reads the running system's mounts, so it checks only what should hold anywhere: a non-empty list
// with the root first, positive totals, fromURL finding the root under the same name, and none for
// a path that is not mounted.
TEST(VolumeInfo, TheRootVolumeIsListedFirst) {
    const QList<VolumeInfo> volumes = VolumeInfo::mounted();
    ASSERT_FALSE(volumes.isEmpty());
    EXPECT_EQ(pathFromFileURL(volumes.front().url), "/");
    for (const VolumeInfo& v : volumes)
        EXPECT_GT(v.total, 0u) << v.url.toString().toStdString();
    const auto root = VolumeInfo::fromURL(fileURLFromPath("/"));
    ASSERT_TRUE(root);
    EXPECT_EQ(root->name, volumes.front().name);
    EXPECT_EQ(VolumeInfo::fromURL(fileURLFromPath("/no/such/mount")), std::nullopt);
}

// queryCapacities gives each request its own query thread and waits no longer than the deadline. A
// query that has not answered by then reads as none, and a path whose earlier query is still
// blocked is not asked again until that query returns.
TEST(VolumeInfo, AHangingFileSystemIsGivenUpWithoutBlockingTheList) {
    using namespace std::chrono_literals;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // Shared with the query's threads, which may outlive a failing test.
    auto stuckCalls = std::make_shared<std::atomic<int>>(0);
    const QByteArray stuck = "/test/stuck-" + QByteArray::number(::getpid());
    // The query blocks on the shared future for the stuck path and counts its calls; any other
    // path answers at once with 100 and the path's length, so "/local" gives 6 and "/remote" gives
    // 7.
    const CapacityQuery query = [stuck, stuckCalls, released](const QByteArray& path) {
        if (path == stuck) {
            ++*stuckCalls;
            released.wait();
            return std::optional<VolumeCapacity>();
        }
        return std::optional<VolumeCapacity>(VolumeCapacity{100, path.size()});
    };
    const std::vector<CapacityRequest> requests = {
        {stuck, true}, {"/local", false}, {"/remote", true}};

    // The call gives up on the stuck query when the deadline passes; by then
    // the answering query's thread, started at once, has long answered.
    auto answers = queryCapacities(requests, 1s, query);
    // Answers come back in the order of the requests.
    EXPECT_EQ(answers[0], std::nullopt);
    EXPECT_EQ(answers[1], (VolumeCapacity{100, 6}));
    EXPECT_EQ(answers[2], (VolumeCapacity{100, 7}));

    // While the first query hangs, the path is not asked again.
    answers = queryCapacities(requests, 1s, query);
    EXPECT_EQ(answers[0], std::nullopt);
    EXPECT_EQ(answers[2], (VolumeCapacity{100, 7}));
    // Still one call: the second round skipped the stuck path instead of starting another blocked
    // query.
    EXPECT_EQ(*stuckCalls, 1);

    // Once it comes back, the path is asked again. (How often depends on how
    // soon each short-lived query ends, so only that it is asked is checked.)
    release.set_value();
    // Repeats 10 ms rounds until one asks the stuck path again; with the future now ready each
    // such query returns at once, and the count reaches 2.
    EXPECT_TRUE(Testing::waitWithoutEvents([&] {
        queryCapacities({{stuck, true}}, 10ms, query);
        return *stuckCalls >= 2;
    }));
}
