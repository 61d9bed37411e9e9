#pragma once

#include "platform/MountInfo.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <vector>

class QSocketNotifier;

namespace Platform {

// How the user's mounts differ between two readings of the mount table.
struct MountChanges {
    std::vector<QUrl> unmounted; // the mount URLs that went away, in the old table's order
    int mounted = 0;             // how many mounts appeared
};

// Compares two lists of user mounts (see userMounts). A mount is the same mount
// while its mount id and mount point stay; remounting with other options is no change.
MountChanges compareMounts(const std::vector<MountEntry>& before,
                           const std::vector<MountEntry>& after);

// Reports disks being mounted and unmounted, on the thread that created it.
// The kernel marks an open mountinfo file as exceptional whenever the mount table
// changes; the watcher then reads the table again and compares the user's mounts.
// Signals are public, so a test can stand in for the kernel and emit them itself.
class MountWatcher : public QObject {
    Q_OBJECT
public:
    explicit MountWatcher(QObject* parent = nullptr);
    // Watches another mountinfo file (of another process, for instance).
    explicit MountWatcher(const QString& mountInfoPath, QObject* parent = nullptr);
    ~MountWatcher() override;

    // False when the mount table could not be opened; the watcher then stays silent.
    bool isWatching() const { return notifier != nullptr; }

signals:
    void mounted();                  // once per mount that appeared
    void unmounted(const QUrl& url); // once per mount that went away, with its mount URL

private:
    void mountTableChanged();

    int fd = -1;
    QSocketNotifier* notifier = nullptr;
    std::vector<MountEntry> mounts;
};

} // namespace Platform
