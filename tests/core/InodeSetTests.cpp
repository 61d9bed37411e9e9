#include "core/InodeSet.h"

#include <gtest/gtest.h>

using namespace DiskCore;

TEST(InodeSet, KnowsEachPairOnceThroughGrowth) {
    InodeSet set;
    // The same inode numbers on three devices (one of them negative), enough to grow many times.
    for (const std::int32_t device : {1, 2, -7}) {
        for (std::uint64_t inode = 0; inode < 5000; ++inode)
            ASSERT_TRUE(set.insert(device, inode)) << device << " " << inode;
    }
    EXPECT_EQ(set.size(), 15000u);
    for (const std::int32_t device : {1, 2, -7}) {
        for (std::uint64_t inode = 0; inode < 5000; ++inode)
            ASSERT_FALSE(set.insert(device, inode)) << device << " " << inode;
    }
    EXPECT_TRUE(set.insert(3, 0));
    EXPECT_TRUE(set.insert(1, ~std::uint64_t{0}));
    EXPECT_EQ(set.size(), 15002u);
}
