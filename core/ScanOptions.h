#pragma once

#include <cstdint>
#include <optional>
#include <sched.h>
#include <string>
#include <thread>

namespace DiskCore {

// The processors this process may run on (its affinity mask), at least 1.
inline std::int64_t activeProcessorCount() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0)
            return n;
    }
    const unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? n : 1;
}

// The settings of one scan.
struct ScanOptions {
    // Descend into folders on devices outside the scanned one.
    bool crossMountPoints = false;
    // Most folder listings running at once; values below 1 mean 1.
    std::int64_t maxConcurrency = 2 * activeProcessorCount();
    // Used bytes of the scanned volume; when set, the hidden-space node is added.
    std::optional<std::uint64_t> volumeUsedBytes;
    std::string hiddenSpaceName = "Hidden space";
    // Name of the root node; when none, the last component of the canonical path.
    std::optional<std::string> rootDisplayName;
    // Least time in seconds between two progress reports during the scan.
    double progressInterval = 0.1;
};

// One progress report of a running scan.
struct ScanProgress {
    // Entries other than folders appended so far (links, special files and
    // further hard links included).
    std::int64_t files = 0;
    // Folder listings merged so far, the root's included.
    std::int64_t directories = 0;
    // Sum of the sizes given to those entries, modulo 2^64.
    std::uint64_t bytes = 0;
    // The folder whose listing was just merged; empty in the final report.
    std::string currentPath;
    // Seconds since the scan started.
    double elapsed = 0;
};

} // namespace DiskCore
