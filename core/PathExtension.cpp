#include "core/PathExtension.h"

#include "core/Utf8.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>

namespace DiskCore {

std::string_view pathExtension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size())
        return {};
    return name.substr(dot + 1);
}

std::string lowercased(std::string_view text) {
    const bool ascii = std::all_of(text.begin(), text.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
        std::string result(text);
        for (char& c : result) {
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        }
        return result;
    }
    const std::string repaired = repairUtf8(text);
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(repaired);
    unicode.toLower(icu::Locale::getRoot());
    std::string result;
    unicode.toUTF8String(result);
    return result;
}

std::string lowercasedPathExtension(std::string_view name) {
    // "." is never part of a multi-byte sequence, so splitting the raw bytes
    // before repairing gives the same extension as splitting the repaired name.
    return lowercased(pathExtension(name));
}

} // namespace DiskCore
