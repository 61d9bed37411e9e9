/*
 * Validates and repairs UTF-8 by walking it one sequence at a time. sequenceAt checks each
 * sequence against the ranges of well-formed bytes and reports either the length of a valid
 * sequence or the length of the ill-formed bytes to skip. isValidUtf8 stops at the first failure.
 * repairUtf8 copies valid sequences and puts one U+FFFD in place of each ill-formed subpart.
 */
#include "core/Utf8.h"

#include <cstdint>

namespace DiskCore {
namespace {

// Length of the well-formed sequence at bytes[i], or the length of the maximal
// ill-formed subpart (at least 1) negated.
int sequenceAt(std::string_view bytes, std::size_t i) {
    const auto at = [&](std::size_t k) { return static_cast<std::uint8_t>(bytes[k]); };
    const std::uint8_t b0 = at(i);
    if (b0 < 0x80)
        return 1;
    int need;
    std::uint8_t lo = 0x80, hi = 0xBF;
    // Lead bytes C0 and C1 would only start overlong forms, so they fall through to -1.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        // The narrowed ranges for the second byte exclude overlong forms (E0, F0), surrogates (ED)
        // and code points above U+10FFFF (F4).
        if (b0 == 0xE0)
            lo = 0xA0;
        else if (b0 == 0xED)
            hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        if (b0 == 0xF0)
            lo = 0x90;
        else if (b0 == 0xF4)
            hi = 0x8F;
    } else {
        // A stray continuation byte or a byte from F5 up is an ill-formed subpart of one byte.
        return -1;
    }
    for (int k = 1; k <= need; ++k) {
        // Truncated at the end, the lead byte and its valid continuations form one subpart.
        // Example: "\xE2\x82" at the end gives -2 and one U+FFFD.
        if (i + k >= bytes.size())
            return -k;
        const std::uint8_t b = at(i + k);
        const std::uint8_t l = k == 1 ? lo : 0x80;
        const std::uint8_t h = k == 1 ? hi : 0xBF;
        // The offending byte is not counted, so it starts the next sequence to be examined.
        if (b < l || b > h)
            return -k;
    }
    return need + 1;
}

} // namespace

bool isValidUtf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const int n = sequenceAt(bytes, i);
        if (n < 0)
            return false;
        i += static_cast<std::size_t>(n);
    }
    return true;
}

std::string repairUtf8(std::string_view bytes) {
    std::size_t i = 0;
    // Skips a leading ASCII run; if nothing follows it, or what follows is valid, the input is
    // returned as an unchanged copy.
    while (i < bytes.size() && static_cast<std::uint8_t>(bytes[i]) < 0x80)
        ++i;
    if (i == bytes.size() || isValidUtf8(bytes.substr(i)))
        return std::string(bytes);

    std::string out;
    // Each replacement is three bytes and may stand for a single byte, so the output can grow
    // beyond the input's size.
    out.reserve(bytes.size() + 8);
    out.append(bytes.substr(0, i));
    while (i < bytes.size()) {
        const int n = sequenceAt(bytes, i);
        if (n > 0) {
            out.append(bytes.substr(i, static_cast<std::size_t>(n)));
            i += static_cast<std::size_t>(n);
        } else {
            out.append("\xEF\xBF\xBD");
            i += static_cast<std::size_t>(-n);
        }
    }
    return out;
}

} // namespace DiskCore
