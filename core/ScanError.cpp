/*
 * Builds the alert text once at construction, so what() hands back a pointer that lasts as long as
 * the error. cannotOpen adds the system message for its code; notADirectory stores code 0.
 */
#include "core/ScanError.h"

#include "core/SystemMessage.h"

#include <utility>

namespace DiskCore {

ScanError::ScanError(Kind kind, std::string path, std::int32_t code)
    : kind_(kind), path_(std::move(path)), code_(code) {
    if (kind_ == Kind::cannotOpen)
        description_ = "Couldn’t open “" + path_ + "”: " + systemMessage(code_);
    else
        description_ = "“" + path_ + "” is not a folder";
}

ScanError ScanError::cannotOpen(std::string path, std::int32_t code) {
    return ScanError(Kind::cannotOpen, std::move(path), code);
}

ScanError ScanError::notADirectory(std::string path) {
    return ScanError(Kind::notADirectory, std::move(path), 0);
}

} // namespace DiskCore
