#pragma once

#include <string>
#include <string_view>

namespace DiskCore {

// Paths and names are compared case-sensitively with canonically equivalent
// Unicode sequences treated as equal: a precomposed "é" equals "e" followed by
// U+0301. Every comparison works on the canonical composed form (NFC) of its
// operands; ill-formed UTF-8 is repaired (U+FFFD) before it is normalised.

// Text in its canonical form. Plain ASCII and text that is already normalised
// is only viewed, never copied; the viewed text must outlive this object.
class CanonicalText {
public:
    explicit CanonicalText(std::string_view text);
    CanonicalText(const CanonicalText&) = delete;
    CanonicalText& operator=(const CanonicalText&) = delete;

    std::string_view view() const { return owned_ ? std::string_view(storage_) : view_; }

private:
    std::string storage_;
    std::string_view view_;
    bool owned_ = false;
};

// The canonical form as a string of its own.
std::string canonicalForm(std::string_view text);

bool canonicallyEqual(std::string_view a, std::string_view b);

// Order by Unicode scalar values after canonical normalisation: negative when a
// comes first, 0 when equivalent, positive when b comes first.
int compareCanonically(std::string_view a, std::string_view b);

// True when `path` begins with `folder` followed by "/" (the "/" is always
// expected after `folder`, so "/usr" holds "/usr/bin" but not "/usrdata").
bool isPathInside(std::string_view path, std::string_view folder);

} // namespace DiskCore
