#pragma once

#include <string>

namespace DiskCore {

// A file URL built from a complete path in its file-system representation.
struct FileURL {
    std::string path; // raw path bytes, not percent-encoded
    bool isDirectory = false;

    // "file://" followed by the percent-encoded path, with a trailing "/" for a folder.
    std::string absoluteString() const;
    bool operator==(const FileURL&) const = default;
};

} // namespace DiskCore
