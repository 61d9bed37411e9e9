#pragma once

#include <cstdint>
#include <optional>

namespace DiskCore {

// What tells one file apart from every other on the system at one time: its
// device and inode numbers.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    bool operator==(const FileIdentity&) const = default;
};

// A node's index into the file tree's columns. The root is 0; -1 means "no parent".
using NodeIndex = std::int32_t;

enum class NodeKind : std::uint8_t {
    file = 0,
    directory = 1,
    symlink = 2,
    other = 3,
    synthetic = 4,
};

// Builds a kind from its raw value; none for values outside the known cases.
constexpr std::optional<NodeKind> nodeKindFromRaw(std::uint8_t raw) {
    if (raw > static_cast<std::uint8_t>(NodeKind::synthetic))
        return std::nullopt;
    return static_cast<NodeKind>(raw);
}

// A set of per-node flags over a 16-bit raw value.
struct NodeFlags {
    std::uint16_t rawValue = 0;

    constexpr NodeFlags() = default;
    constexpr explicit NodeFlags(std::uint16_t raw) : rawValue(raw) {}

    static const NodeFlags hidden;
    static const NodeFlags noAccess;
    static const NodeFlags mountPoint;
    static const NodeFlags hardlinkDuplicate;
    static const NodeFlags removed;
    static const NodeFlags systemProtected;
    static const NodeFlags skipped;
    static const NodeFlags partial;
    static const NodeFlags noUnlink;

    constexpr bool contains(NodeFlags other) const {
        return (rawValue & other.rawValue) == other.rawValue;
    }
    constexpr bool intersects(NodeFlags other) const { return (rawValue & other.rawValue) != 0; }
    constexpr bool isEmpty() const { return rawValue == 0; }
    constexpr void insert(NodeFlags other) { rawValue |= other.rawValue; }
    constexpr void remove(NodeFlags other) {
        rawValue = static_cast<std::uint16_t>(rawValue & ~other.rawValue);
    }
    constexpr NodeFlags operator|(NodeFlags other) const {
        return NodeFlags(static_cast<std::uint16_t>(rawValue | other.rawValue));
    }
    constexpr NodeFlags operator&(NodeFlags other) const {
        return NodeFlags(static_cast<std::uint16_t>(rawValue & other.rawValue));
    }
    constexpr bool operator==(const NodeFlags&) const = default;
};

inline constexpr NodeFlags NodeFlags::hidden{0x1};
inline constexpr NodeFlags NodeFlags::noAccess{0x2};
inline constexpr NodeFlags NodeFlags::mountPoint{0x4};
inline constexpr NodeFlags NodeFlags::hardlinkDuplicate{0x8};
inline constexpr NodeFlags NodeFlags::removed{0x10};
inline constexpr NodeFlags NodeFlags::systemProtected{0x20};
inline constexpr NodeFlags NodeFlags::skipped{0x40};
inline constexpr NodeFlags NodeFlags::partial{0x80};
inline constexpr NodeFlags NodeFlags::noUnlink{0x100};

} // namespace DiskCore
