/*
 * Builds a file URL string by copying unreserved path bytes as they are and percent-encoding every
 * other byte as two uppercase hex digits, then adding a slash for a folder.
 */
#include "core/FileURL.h"

#include <cstdint>

namespace DiskCore {

std::string FileURL::absoluteString() const {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out = "file://";
    out.reserve(out.size() + path.size() + 1);
    for (const char ch : path) {
        // Unsigned, so a byte such as 0xC3 indexes hex as 12 and 3, giving "%C3".
        const auto c = static_cast<std::uint8_t>(ch);
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '/' || c == '-' || c == '.' || c == '_' ||
                           c == '~';
        if (plain) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 0xF]);
        }
    }
    // A folder path that already ends in "/" gets no second slash.
    if (isDirectory && (out.empty() || out.back() != '/'))
        out.push_back('/');
    return out;
}

} // namespace DiskCore
