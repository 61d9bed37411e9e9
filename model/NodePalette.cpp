/*
 * Maps a node's colour index, kind and appearance to an HSB colour, using the shared hue table.
 */
#include "model/NodePalette.h"

namespace NodePalette {

NodeColor color(std::optional<std::int64_t> index, DiskCore::NodeKind kind, bool dark) {
    // A node with no index, or a synthetic node, gets a plain grey: darker in dark mode.
    if (!index || kind == DiskCore::NodeKind::synthetic)
        return NodeColor{0, 0, dark ? 0.42 : 0.72, 1};
    // A negative index wraps forward: -1 % 12 is -1, plus 12 gives slot 11, which is hue 0.88.
    std::int64_t slot = *index % static_cast<std::int64_t>(hues.size());
    if (slot < 0)
        slot += static_cast<std::int64_t>(hues.size());
    // Files get 0.504, which is 70% of the folders' 0.72, so a file reads paler than a folder with
    // the same hue.
    const double saturation = kind == DiskCore::NodeKind::directory ? 0.72 : 0.504;
    return NodeColor{hues[static_cast<std::size_t>(slot)], saturation, dark ? 0.66 : 0.80, 1};
}

} // namespace NodePalette
