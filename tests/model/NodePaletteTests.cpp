/*
 * Checks NodePalette::color, which maps a node's optional index, its kind and the dark appearance
 * to an RGBA colour. In the table, the index picks the first component, directories differ from
 * every other kind in the second, and appearance sets the third. A missing index or a synthetic
 * node gives a grey that depends on appearance alone.
 */
#include "model/NodePalette.h"

#include <gtest/gtest.h>

#include <limits>

using DiskCore::NodeKind;

// -12 colours like 0 and -1 like 11, so negative indexes wrap the same way as positive ones, and
// the minimum int64 still gives a colour.
TEST(NodePalette, ColoursByIndexKindAndAppearance) {
    const struct {
        std::optional<std::int64_t> index;
        NodeKind kind;
        bool dark;
        NodeColor color;
    } cases[] = {
        {0, NodeKind::directory, false, {0.58, 0.72, 0.80, 1}},
        {0, NodeKind::file, false, {0.58, 0.504, 0.80, 1}},
        {13, NodeKind::directory, true, {0.07, 0.72, 0.66, 1}},
        {-1, NodeKind::symlink, false, {0.88, 0.504, 0.80, 1}},
        {-12, NodeKind::other, true, {0.58, 0.504, 0.66, 1}},
        {11, NodeKind::directory, false, {0.88, 0.72, 0.80, 1}},
        {std::numeric_limits<std::int64_t>::min(), NodeKind::file, false, {0.13, 0.504, 0.80, 1}},
        {std::nullopt, NodeKind::directory, false, {0, 0, 0.72, 1}},
        {std::nullopt, NodeKind::file, true, {0, 0, 0.42, 1}},
        {3, NodeKind::synthetic, false, {0, 0, 0.72, 1}},
        {3, NodeKind::synthetic, true, {0, 0, 0.42, 1}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NodePalette::color(c.index, c.kind, c.dark), c.color)
            << c.index.value_or(-999) << " kind " << int(c.kind) << " dark " << c.dark;
    }
}
