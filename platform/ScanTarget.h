#pragma once

#include "platform/FilePaths.h"
#include "platform/VolumeInfo.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace Platform {

// What one scan is made for: a mounted volume or a folder.
struct ScanTarget {
    QUrl url;                            // where the scan starts
    QString name;                        // shown for the target and given to the root node
    std::optional<quint64> volumeUsed{}; // bytes used on the volume; none for a folder

    bool operator==(const ScanTarget&) const = default;

    // The path the scanner receives: the URL's path, not standardized.
    QByteArray path() const { return pathFromFileURL(url); }

    // The target for scanning a whole volume.
    static ScanTarget forVolume(const VolumeInfo& volume) {
        return {volume.url, volume.name, volume.used()};
    }
};

} // namespace Platform
