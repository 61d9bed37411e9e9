#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace DiskCore {

// The files a scan has met through more than one hard link, as pairs of
// device and inode.
//
// Open addressing in one flat array: an insert is a hash and, mostly, one
// probe, where a node-based set allocates a node and chases pointers.
class InodeSet {
public:
    // False when the pair was already there.
    bool insert(std::int32_t device, std::uint64_t inode) {
        if (2 * (count_ + 1) > slots_.size())
            grow();
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash(device, inode) & mask;; i = (i + 1) & mask) {
            Slot& slot = slots_[i];
            if (!slot.used) {
                slot = {inode, device, true};
                ++count_;
                return true;
            }
            if (slot.inode == inode && slot.device == device)
                return false;
        }
    }

    std::size_t size() const { return count_; }

private:
    struct Slot {
        std::uint64_t inode = 0;
        std::int32_t device = 0;
        bool used = false;
    };

    static std::size_t hash(std::int32_t device, std::uint64_t inode) {
        const std::uint64_t mixed =
            (inode ^ (std::uint64_t(std::uint32_t(device)) << 40)) * 0x9E3779B97F4A7C15ull;
        return static_cast<std::size_t>(mixed ^ (mixed >> 29));
    }

    void grow() {
        std::vector<Slot> old(slots_.empty() ? 64 : 2 * slots_.size());
        old.swap(slots_);
        count_ = 0;
        for (const Slot& slot : old) {
            if (slot.used)
                insert(slot.device, slot.inode);
        }
    }

    std::vector<Slot> slots_;
    std::size_t count_ = 0;
};

} // namespace DiskCore
