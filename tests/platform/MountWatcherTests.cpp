/*
 * Tests mount tracking in two ways. compareMounts is run on mountinfo text parsed and filtered to
 * user mounts. A live MountWatcher must announce a tmpfs mounted and then unmounted inside a
 * temporary folder, while VolumeInfo first lists and then drops it. A second watcher built over a
 * copied mountinfo file must announce nothing. TmpfsMount mounts in its constructor and, if still
 * mounted, detaches in its destructor. Announcements counts mount signals and collects unmounted
 * URLs. The live test skips when the system refuses to mount.
 */
#include "platform/MountWatcher.h"
#include "platform/ScanTarget.h"
#include "platform/VolumeInfo.h"
#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

using namespace Platform;

namespace {

// A small tmpfs mounted for the length of a test.
struct TmpfsMount {
    QByteArray path;
    int error = 0;
    explicit TmpfsMount(const QString& folder) : path(QFile::encodeName(folder)) {
        QDir().mkpath(folder);
        // A 4 MB tmpfs without setuid or device files; a failed mount keeps its errno so the test
        // can choose between skipping and failing.
        if (::mount("marrowin-test", path.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=4m") !=
            0)
            error = errno;
    }
    bool isMounted() const { return error == 0 && !unmounted; }
    // `unmounted` is set only when umount2 succeeds, so a failed unmount still counts as mounted
    // and the destructor will try again.
    void unmount() { unmounted = ::umount2(path.constData(), 0) == 0; }
    ~TmpfsMount() {
        // MNT_DETACH lets the mount go even while something inside it is still busy.
        if (isMounted())
            ::umount2(path.constData(), MNT_DETACH);
    }

private:
    bool unmounted = false;
};

// Records what a watcher announces.
struct Announcements {
    int mounted = 0;
    std::vector<QUrl> unmounted;
    explicit Announcements(MountWatcher& watcher) {
        QObject::connect(&watcher, &MountWatcher::mounted, [this] { ++mounted; });
        QObject::connect(&watcher, &MountWatcher::unmounted,
                         [this](const QUrl& url) { unmounted.push_back(url); });
    }
    bool saw(const QUrl& url) const {
        return std::find(unmounted.begin(), unmounted.end(), url) != unmounted.end();
    }
};

std::optional<VolumeInfo> listed(const QUrl& url) {
    for (const VolumeInfo& v : VolumeInfo::mounted()) {
        if (v.url == url)
            return v;
    }
    return std::nullopt;
}

} // namespace

TEST(MountWatcher, ComparesMountsByIdentityAndPlace) {
    const auto table = [](const char* text) { return userMounts(parseMountInfo(text)); };
    const auto root = "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n";
    // \040 is the mountinfo escape for a space, so this place matches the URL for "/media/u/USB
    // Stick".
    const auto usb = "2 1 8:17 / /media/u/USB\\040Stick rw - vfat /dev/sdb1 rw\n";
    const auto usbReadOnly = "2 1 8:17 / /media/u/USB\\040Stick ro - vfat /dev/sdb1 ro\n";
    const auto nfs = "3 1 0:60 / /srv/nfs rw - nfs4 server:/export rw\n";
    const auto overUSB = "4 2 8:33 / /media/u/USB\\040Stick rw - ext4 /dev/sdc1 rw\n";
    const auto proc = "5 1 0:21 / /proc rw - proc proc rw\n";
    const QUrl usbURL = fileURLFromPath("/media/u/USB Stick");
    // The cases show what counts as a change. A remount with other options is none, and neither is
    // a system mount like proc. A new device at a place already in use is announced as one unmount
    // plus one mount. Plugging in the USB stick and the NFS share counts as two mounts.
    const struct {
        const char* what;
        std::string before, after;
        std::vector<QUrl> unmounted;
        int mounted;
    } cases[] = {
        {"nothing changed", std::string(root) + usb, std::string(root) + usb, {}, 0},
        {"remounted read-only", std::string(root) + usb, std::string(root) + usbReadOnly, {}, 0},
        {"a system mount", root, std::string(root) + proc, {}, 0},
        {"unplugged", std::string(root) + usb + nfs, std::string(root) + nfs, {usbURL}, 0},
        {"plugged in", root, std::string(root) + usb + nfs, {}, 2},
        {"mounted over", std::string(root) + usb, std::string(root) + usb + overUSB, {usbURL}, 1},
    };
    for (const auto& c : cases) {
        const MountChanges changes = compareMounts(table(c.before.c_str()), table(c.after.c_str()));
        EXPECT_EQ(changes.unmounted, c.unmounted) << c.what;
        EXPECT_EQ(changes.mounted, c.mounted) << c.what;
    }
}

TEST(MountWatcher, AnnouncesAMountedAndUnmountedDiskThatTheListFollows) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    MountWatcher watcher;
    ASSERT_TRUE(watcher.isWatching());
    Announcements seen(watcher);
    // A stand-in watching a plain file never hears from the kernel, so that tests of
    // its receivers only see what they emit themselves.
    const QString copy = dir.filePath(QStringLiteral("mountinfo"));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/proc/self/mountinfo"), copy));
    MountWatcher standIn(copy);
    Announcements standInSeen(standIn);

    TmpfsMount scratch(dir.filePath(QStringLiteral("Scratch Disk")));
    if (scratch.error == EPERM || scratch.error == EACCES)
        GTEST_SKIP() << "could not run: mounting a tmpfs is not allowed here ("
                     << std::strerror(scratch.error) << ")";
    ASSERT_EQ(scratch.error, 0) << std::strerror(scratch.error);
    TmpfsMount hidden(dir.filePath(QStringLiteral(".hidden")));
    ASSERT_EQ(hidden.error, 0) << std::strerror(hidden.error);

    // Both tmpfs mounts are announced, the hidden one included, which is why at least two are
    // awaited.
    EXPECT_TRUE(Testing::waitFor([&] { return seen.mounted >= 2; }));
    const QUrl url = fileURLFromPath(scratch.path);
    const auto volume = listed(url);
    ASSERT_TRUE(volume) << "the mounted tmpfs is not listed";
    EXPECT_EQ(volume->name, QStringLiteral("Scratch Disk"));
    EXPECT_GE(volume->total, 1024u * 1024u);
    EXPECT_LE(volume->available, volume->total);
    // On this volume the space for important use equals the plain available space.
    EXPECT_EQ(volume->availableForImportantUsage, volume->available);
    EXPECT_TRUE(volume->isInternal);
    EXPECT_EQ(VolumeInfo::fromURL(url), volume);
    // A mount point whose name starts with a dot is announced but never listed.
    EXPECT_FALSE(listed(fileURLFromPath(hidden.path))) << "a hidden mount is listed";

    scratch.unmount();
    // The unmount must have succeeded before the test waits for its announcement.
    ASSERT_FALSE(scratch.isMounted());
    EXPECT_TRUE(Testing::waitFor([&] { return seen.saw(url); }));
    EXPECT_FALSE(listed(url));
    EXPECT_EQ(VolumeInfo::fromURL(url), std::nullopt);

    hidden.unmount();
    EXPECT_TRUE(Testing::waitFor([&] { return seen.saw(fileURLFromPath(hidden.path)); }));
    EXPECT_EQ(standInSeen.mounted, 0);
    EXPECT_TRUE(standInSeen.unmounted.empty());
}
