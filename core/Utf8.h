#pragma once

#include <string>
#include <string_view>

namespace DiskCore {

// Decodes bytes as UTF-8, replacing each invalid sequence (a maximal ill-formed
// subpart) with U+FFFD. Valid input comes back unchanged.
std::string repairUtf8(std::string_view bytes);

// True when the bytes are well-formed UTF-8.
bool isValidUtf8(std::string_view bytes);

} // namespace DiskCore
