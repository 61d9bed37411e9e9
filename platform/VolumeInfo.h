#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace Platform {

// What the system tells about one mounted volume; a value it does not tell is none.
struct VolumeResources {
    std::optional<QString> localizedName{};
    std::optional<qint64> totalCapacity{};
    std::optional<qint64> availableCapacity{};
    std::optional<qint64> availableCapacityForImportantUsage{};
    std::optional<bool> isBrowsable{};
    std::optional<bool> isInternal{};
};

// One mounted volume as the start screen lists it.
struct VolumeInfo {
    QUrl url;     // the mount point; also the identity
    QString name; // the file-system label, else the last component of the mount point
    quint64 total = 0;
    quint64 available = 0;
    quint64 availableForImportantUsage = 0;
    bool isInternal = false;

    bool operator==(const VolumeInfo&) const = default;

    // total − available, or 0 when more is available than the total.
    quint64 used() const { return available > total ? 0 : total - available; }

    // The usable mounted volumes: the root first, the others by name.
    static QList<VolumeInfo> mounted();

    // The volume mounted at url, or none when nothing usable is mounted there.
    static std::optional<VolumeInfo> fromURL(const QUrl& url);

    // The volume for a mount URL and the values read for it; none when the
    // values could not be read, the volume is not browsable or has no capacity.
    static std::optional<VolumeInfo> fromResources(const QUrl& url,
                                                   const std::optional<VolumeResources>& values);

    // The list order: the volume at "/" first, then by name compared by the Unicode
    // scalar values of the canonically composed names; equal names keep their order.
    static void sort(QList<VolumeInfo>& volumes);
};

size_t qHash(const VolumeInfo& volume, size_t seed = 0) noexcept;

// The size of a file system, in bytes.
struct VolumeCapacity {
    qint64 total = 0;
    qint64 available = 0;
    bool operator==(const VolumeCapacity&) const = default;
};

using CapacityQuery = std::function<std::optional<VolumeCapacity>(const QByteArray& path)>;

// statvfs of the file system at path: all blocks and the blocks an unprivileged user may use.
std::optional<VolumeCapacity> statCapacity(const QByteArray& path);

// One path to ask about; a bounded one may hang (a network or FUSE file system).
struct CapacityRequest {
    QByteArray path;
    bool bounded = false;
};

// Asks for the capacity of every path. Bounded requests run on their own threads
// and are given up together once deadline has passed; a query that hangs is left
// to finish on its thread, and while it does, the same path is not asked again
// (its answer is none). The others are asked directly.
std::vector<std::optional<VolumeCapacity>>
queryCapacities(const std::vector<CapacityRequest>& requests, std::chrono::milliseconds deadline,
                const CapacityQuery& query = statCapacity);

} // namespace Platform
