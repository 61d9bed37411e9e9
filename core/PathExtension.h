#pragma once

#include <string>
#include <string_view>

namespace DiskCore {

// The extension of a file name: the bytes after its last ".". A name without
// a ".", one whose only "." is its first byte (".bashrc") and one that ends
// in "." have none, so the result is empty for them.
std::string_view pathExtension(std::string_view name);

// UTF-8 text lowercased by the root locale's full case mapping. Invalid
// UTF-8 is repaired first (each ill-formed sequence becomes U+FFFD).
std::string lowercased(std::string_view text);

// pathExtension() of the name, repaired and lowercased: "JPG" for "A.JPG" gives "jpg".
std::string lowercasedPathExtension(std::string_view name);

} // namespace DiskCore
