/*
 * Watches a mountinfo file through a QSocketNotifier on its descriptor. The constructor opens the
 * file and keeps its user mounts as the baseline; each exception event rereads the table from the
 * start, compares it with the kept list through compareMounts, replaces that list and then emits
 * one signal per change, unmounts first.
 */
#include "platform/MountWatcher.h"

#include "platform/ScanTarget.h"

#include <QFile>
#include <QPointer>
#include <QSocketNotifier>

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

namespace Platform {
namespace {

bool sameMount(const MountEntry& a, const MountEntry& b) {
    return a.mountID == b.mountID && a.mountPoint == b.mountPoint;
}

bool contains(const std::vector<MountEntry>& list, const MountEntry& entry) {
    return std::any_of(list.begin(), list.end(),
                       [&](const MountEntry& e) { return sameMount(e, entry); });
}

} // namespace

MountChanges compareMounts(const std::vector<MountEntry>& before,
                           const std::vector<MountEntry>& after) {
    MountChanges changes;
    for (const MountEntry& entry : before) {
        if (!contains(after, entry))
            changes.unmounted.push_back(fileURLFromPath(entry.mountPoint));
    }
    for (const MountEntry& entry : after) {
        if (!contains(before, entry))
            ++changes.mounted;
    }
    return changes;
}

MountWatcher::MountWatcher(QObject* parent)
    : MountWatcher(QStringLiteral("/proc/self/mountinfo"), parent) {}

MountWatcher::MountWatcher(const QString& mountInfoPath, QObject* parent) : QObject(parent) {
    fd = ::open(QFile::encodeName(mountInfoPath).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    // Mounts present at construction are the baseline and are never reported as mounted.
    mounts = userMounts(readMountInfo(fd));
    // The kernel signals a change with POLLPRI | POLLERR, which Qt reports as an exception.
    notifier = new QSocketNotifier(fd, QSocketNotifier::Exception, this);
    connect(notifier, &QSocketNotifier::activated, this, &MountWatcher::mountTableChanged);
}

MountWatcher::~MountWatcher() {
    // The notifier goes before its descriptor is closed, so it never watches a closed descriptor.
    delete notifier;
    if (fd >= 0)
        ::close(fd);
}

void MountWatcher::mountTableChanged() {
    std::vector<MountEntry> now = userMounts(readMountInfo(fd));
    const MountChanges changes = compareMounts(mounts, now);
    // The new list is stored before any signal goes out, so the watcher's state is current while
    // receivers run.
    mounts = std::move(now);
    // A receiver may delete the watcher while it is told.
    const QPointer<MountWatcher> alive(this);
    for (const QUrl& url : changes.unmounted) {
        emit unmounted(url);
        if (!alive)
            return;
    }
    // mounted carries no argument, so a count of new mounts becomes that many separate signals.
    for (int i = 0; i < changes.mounted; ++i) {
        emit mounted();
        if (!alive)
            return;
    }
}

} // namespace Platform
