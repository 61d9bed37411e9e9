#pragma once

#include <cstdint>
#include <string>

namespace DiskCore {

// One row of per-extension statistics below a node.
struct ExtensionStat {
    std::string name; // "." + lowercased extension, or "(no extension)"
    std::uint64_t size = 0;
    std::int64_t count = 0;
    bool operator==(const ExtensionStat&) const = default;
};

} // namespace DiskCore
