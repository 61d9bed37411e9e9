/*
 * Compares and transforms text by its Unicode NFC form, using ICU's normaliser. ASCII text and
 * text that is already valid NFC are used as they are. Other text is repaired to valid UTF-8 and
 * then normalised into storage owned by CanonicalText. Every public comparison builds a
 * CanonicalText for each operand and compares their views byte by byte.
 */
#include "core/UnicodeCompare.h"

#include "core/Utf8.h"

#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>

#include <stdexcept>

namespace DiskCore {

namespace {

bool isAscii(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

// ICU owns the normaliser it returns, so it is never deleted here. A failure to load the data
// throws std::runtime_error.
const icu::Normalizer2& composedForm() {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status) || normalizer == nullptr)
        throw std::runtime_error("Unicode normalisation data is not available");
    return *normalizer;
}

// Valid UTF-8 that normalisation leaves as it is.
bool isCanonical(std::string_view text) {
    // ASCII is always in NFC, so ICU is not consulted.
    if (isAscii(text))
        return true;
    // Ill-formed text counts as not canonical, so the constructor sends it through repair and
    // normalisation.
    if (!isValidUtf8(text))
        return false;
    UErrorCode status = U_ZERO_ERROR;
    const bool normalised = composedForm().isNormalizedUTF8(
        icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())), status);
    // An ICU error also counts as not canonical, which routes the text through normalised.
    return U_SUCCESS(status) && normalised;
}

std::string normalised(std::string_view text) {
    // Repairs the text first, so ill-formed bytes reach ICU, and the result, as U+FFFD.
    const std::string valid = repairUtf8(text);
    std::string out;
    out.reserve(valid.size());
    icu::StringByteSink<std::string> sink(&out);
    UErrorCode status = U_ZERO_ERROR;
    composedForm().normalizeUTF8(
        0, icu::StringPiece(valid.data(), static_cast<std::int32_t>(valid.size())), sink, nullptr,
        status);
    // When normalisation fails, the repaired but unnormalised text is used.
    if (U_FAILURE(status))
        return valid;
    return out;
}

} // namespace

// view_ always holds the caller's text; storage_ is filled and used only when that text is not
// canonical.
CanonicalText::CanonicalText(std::string_view text) : view_(text) {
    if (!isCanonical(text)) {
        storage_ = normalised(text);
        owned_ = true;
    }
}

std::string canonicalForm(std::string_view text) {
    // Copying into a new string makes the result independent of the lifetime of `text`.
    return std::string(CanonicalText(text).view());
}

bool canonicallyEqual(std::string_view a, std::string_view b) {
    // Identical bytes are equal without any normalisation.
    if (a == b)
        return true;
    // Two ASCII strings are each their own NFC, so strings with different bytes are never
    // equivalent.
    if (isAscii(a) && isAscii(b))
        return false;
    return CanonicalText(a).view() == CanonicalText(b).view();
}

int compareCanonically(std::string_view a, std::string_view b) {
    // UTF-8 byte order is Unicode scalar value order, and std::string_view
    // compares its characters as unsigned bytes.
    const int c = CanonicalText(a).view().compare(CanonicalText(b).view());
    // Maps compare's result, which may be any magnitude, to -1, 0 or 1.
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool isPathInside(std::string_view path, std::string_view folder) {
    // "/" never combines with its neighbours, so the canonical form of
    // folder + "/" + rest is the canonical folder, "/", then the canonical rest.
    const CanonicalText p(path);
    const CanonicalText f(folder);
    const std::string_view pv = p.view();
    const std::string_view fv = f.view();
    // The size test excludes a path equal to the folder and keeps pv[fv.size()] in range.
    return pv.size() > fv.size() && pv.starts_with(fv) && pv[fv.size()] == '/';
}

} // namespace DiskCore
