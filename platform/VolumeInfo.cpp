/*
 * Lists the user's mounted volumes with their names, capacities and whether they are internal, and
 * sorts them. mounted and fromURL read the kernel's mount table; volumesOf then asks every mount
 * for its capacity through queryCapacities, under one shared deadline. fromResources drops hidden
 * volumes and volumes without a positive total. Capacity queries on file systems that may hang run
 * on detached threads. A process-wide registry of paths makes sure a path that is still stuck gets
 * no second thread.
 */
#include "platform/VolumeInfo.h"

#include "platform/MountInfo.h"
#include "platform/ScanTarget.h"

#include <QFile>
#include <QHashFunctions>

#include <algorithm>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <set>
#include <sys/statvfs.h>
#include <system_error>
#include <thread>

namespace Platform {
namespace {

// How long the list waits for file systems that may not answer.
constexpr std::chrono::milliseconds capacityDeadline{1000};

// The multiplication is done in unsigned 64 bits and clamped to qint64's maximum. For example,
// 2^40 blocks of 2^24 bytes overflows and answers that maximum.
qint64 bytes(unsigned long long blocks, unsigned long long blockSize) {
    unsigned long long product = 0;
    if (__builtin_mul_overflow(blocks, blockSize, &product) ||
        product > static_cast<unsigned long long>(std::numeric_limits<qint64>::max()))
        return std::numeric_limits<qint64>::max();
    return qint64(product);
}

// Paths whose capacity is being asked on a thread that has not come back yet.
// Never destroyed, so that a thread still stuck at exit finds it intact.
struct InFlight {
    std::mutex mutex;
    std::set<QByteArray> paths;
};
InFlight& inFlight() {
    // The local static is made on first use, which the language makes safe when several threads
    // reach it at once.
    static InFlight* const registry = new InFlight;
    return *registry;
}

// Shared by the waiting caller and the query thread. The shared_ptr keeps it alive for the thread
// after a caller that gave up has returned.
struct PendingAnswer {
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
    std::optional<VolumeCapacity> capacity;
};

// Starts a query on its own thread; none when the path is still stuck from an
// earlier query or no thread could be started.
std::shared_ptr<PendingAnswer> startQuery(const QByteArray& path, const CapacityQuery& query) {
    InFlight& registry = inFlight();
    {
        std::lock_guard lock(registry.mutex);
        // The insert fails when the path is already present, which means an earlier thread on it
        // has not come back; no new thread is piled on top of it.
        if (!registry.paths.insert(path).second)
            return nullptr;
    }
    auto pending = std::make_shared<PendingAnswer>();
    try {
        // Path and query are captured by value, because the thread may outlive the caller and its
        // arguments.
        std::thread([pending, path, query] {
            std::optional<VolumeCapacity> capacity = query(path);
            {
                // The path is released before the answer is published, so a later query on it can
                // start as soon as this one has returned, even if nobody waits any more.
                std::lock_guard lock(inFlight().mutex);
                inFlight().paths.erase(path);
            }
            std::lock_guard lock(pending->mutex);
            pending->capacity = capacity;
            pending->done = true;
            pending->answered.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        // std::thread throws when no thread can be started. Taking the path back out keeps later
        // queries on it from being refused for good.
        std::lock_guard lock(registry.mutex);
        registry.paths.erase(path);
        return nullptr;
    }
    return pending;
}

bool hasHiddenComponent(const QByteArray& path) {
    // "/mnt/.snap" and ".cache" count as hidden; "/mnt/a.b" does not, since the dot must follow a
    // slash.
    return path.startsWith('.') || path.contains("/.");
}

QString lastComponent(const QByteArray& path) {
    QByteArray trimmed = path;
    // Trailing slashes are dropped but the root is kept: "/media/usb/" gives "usb", and "/" stays
    // "/".
    while (trimmed.size() > 1 && trimmed.endsWith('/'))
        trimmed.chop(1);
    if (trimmed == "/")
        return QStringLiteral("/");
    return QFile::decodeName(trimmed.mid(trimmed.lastIndexOf('/') + 1));
}

// Network volumes are not internal; a disk is unless it can be unplugged; file
// systems without a disk (tmpfs, ZFS datasets, an overlay root) live in this machine.
bool isInternalMount(const MountEntry& entry) {
    if (isNetworkFileSystem(entry.fsType))
        return false;
    if (const auto device = blockDevice(entry)) {
        // A device whose removability cannot be told counts as not internal.
        const auto removable = isRemovableDevice(*device);
        return removable.has_value() && !*removable;
    }
    return true;
}

VolumeResources resourcesOf(const MountEntry& entry,
                            const std::optional<VolumeCapacity>& capacity) {
    VolumeResources values;
    if (const auto device = blockDevice(entry))
        values.localizedName = labelOfDevice(*device);
    if (capacity) {
        values.totalCapacity = capacity->total;
        values.availableCapacity = capacity->available;
    }
    // Linux purges nothing by itself, so the capacity for important usage is
    // left untold and falls back to the available capacity.
    values.isBrowsable = !hasHiddenComponent(entry.mountPoint);
    values.isInternal = isInternalMount(entry);
    return values;
}

QList<VolumeInfo> volumesOf(const std::vector<MountEntry>& entries) {
    std::vector<CapacityRequest> requests;
    requests.reserve(entries.size());
    for (const MountEntry& entry : entries)
        requests.push_back({entry.mountPoint, mayHang(entry.fsType)});
    const auto capacities = queryCapacities(requests, capacityDeadline);
    QList<VolumeInfo> volumes;
    for (size_t i = 0; i < entries.size(); ++i) {
        const QUrl url = fileURLFromPath(entries[i].mountPoint);
        // capacities has one answer per request, in the same order as entries.
        if (auto volume = VolumeInfo::fromResources(url, resourcesOf(entries[i], capacities[i])))
            volumes.push_back(std::move(*volume));
    }
    return volumes;
}

} // namespace

QList<VolumeInfo> VolumeInfo::mounted() {
    QList<VolumeInfo> volumes = volumesOf(userMounts(readMountInfo()));
    sort(volumes);
    return volumes;
}

std::optional<VolumeInfo> VolumeInfo::fromURL(const QUrl& url) {
    QByteArray path = pathFromFileURL(url);
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    for (const MountEntry& entry : userMounts(readMountInfo())) {
        // Mount points are matched byte for byte once trailing slashes are gone; no other
        // normalising happens.
        if (entry.mountPoint != path)
            continue;
        const QList<VolumeInfo> volumes = volumesOf({entry});
        if (volumes.isEmpty())
            return std::nullopt;
        VolumeInfo volume = volumes.front();
        // The caller's own URL replaces the one built from the mount point, trailing slash
        // included.
        volume.url = url;
        return volume;
    }
    return std::nullopt;
}

std::optional<VolumeInfo> VolumeInfo::fromResources(const QUrl& url,
                                                    const std::optional<VolumeResources>& values) {
    if (!values)
        return std::nullopt;
    if (values->isBrowsable == false)
        return std::nullopt;
    if (!values->totalCapacity || *values->totalCapacity <= 0)
        return std::nullopt;
    VolumeInfo volume;
    volume.url = url;
    volume.total = quint64(*values->totalCapacity);
    // A negative capacity is nothing available.
    volume.available = quint64(std::max<qint64>(values->availableCapacity.value_or(0), 0));
    // Without a device label, the name is the mount point's last component.
    volume.name =
        values->localizedName ? *values->localizedName : lastComponent(pathFromFileURL(url));
    volume.availableForImportantUsage =
        values->availableCapacityForImportantUsage
            ? quint64(std::max<qint64>(*values->availableCapacityForImportantUsage, 0))
            : volume.available;
    volume.isInternal = values->isInternal.value_or(false);
    return volume;
}

void VolumeInfo::sort(QList<VolumeInfo>& volumes) {
    struct Keyed {
        bool isRoot;
        QList<uint> scalars;
        VolumeInfo volume;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(volumes.size());
    for (VolumeInfo& v : volumes)
        keyed.push_back({pathFromFileURL(v.url) == "/",
                         v.name.normalized(QString::NormalizationForm_C).toUcs4(), std::move(v)});
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.isRoot != b.isRoot)
            return a.isRoot;
        return std::lexicographical_compare(a.scalars.begin(), a.scalars.end(), b.scalars.begin(),
                                            b.scalars.end());
    });
    volumes.clear();
    for (Keyed& k : keyed)
        volumes.push_back(std::move(k.volume));
}

size_t qHash(const VolumeInfo& v, size_t seed) noexcept {
    return qHashMulti(seed, v.url, v.name, v.total, v.available, v.availableForImportantUsage,
                      v.isInternal);
}

std::optional<VolumeCapacity> statCapacity(const QByteArray& path) {
    struct statvfs fs {};
    if (::statvfs(path.constData(), &fs) != 0)
        return std::nullopt;
    // f_frsize is the unit of the block counts; f_bsize is used only when the file system reports
    // it as zero.
    const unsigned long long blockSize = fs.f_frsize ? fs.f_frsize : fs.f_bsize;
    return VolumeCapacity{bytes(fs.f_blocks, blockSize), bytes(fs.f_bavail, blockSize)};
}

std::vector<std::optional<VolumeCapacity>>
queryCapacities(const std::vector<CapacityRequest>& requests, std::chrono::milliseconds deadline,
                const CapacityQuery& query) {
    // One deadline covers every request, so waiting for many stuck mounts takes no longer than
    // waiting for one.
    const auto giveUpAt = std::chrono::steady_clock::now() + deadline;
    std::vector<std::optional<VolumeCapacity>> answers(requests.size());
    std::vector<std::shared_ptr<PendingAnswer>> pending(requests.size());
    for (size_t i = 0; i < requests.size(); ++i) {
        // Bounded queries start first, so they run while this thread answers the unbounded ones.
        if (requests[i].bounded)
            pending[i] = startQuery(requests[i].path, query);
    }
    for (size_t i = 0; i < requests.size(); ++i) {
        if (!requests[i].bounded)
            answers[i] = query(requests[i].path);
    }
    for (size_t i = 0; i < requests.size(); ++i) {
        if (!pending[i])
            continue;
        std::unique_lock lock(pending[i]->mutex);
        // On timeout the answer stays none. The thread keeps running, and its path stays
        // registered until it returns.
        if (pending[i]->answered.wait_until(lock, giveUpAt, [&] { return pending[i]->done; }))
            answers[i] = pending[i]->capacity;
    }
    return answers;
}

} // namespace Platform
