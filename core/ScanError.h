#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace DiskCore {

// Why a scan could not start. The path is always the one the caller passed.
class ScanError : public std::exception {
public:
    enum class Kind { cannotOpen, notADirectory };

    static ScanError cannotOpen(std::string path, std::int32_t code);
    static ScanError notADirectory(std::string path);

    Kind kind() const { return kind_; }
    const std::string& path() const { return path_; }
    // The system error number; 0 for notADirectory.
    std::int32_t code() const { return code_; }
    // The text the application shows in its alert.
    const std::string& errorDescription() const { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

private:
    ScanError(Kind kind, std::string path, std::int32_t code);

    Kind kind_;
    std::string path_;
    std::int32_t code_;
    std::string description_;
};

// A scan that ended because it was asked to stop. Never shown to the user.
class ScanCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "The scan was cancelled."; }
};

} // namespace DiskCore
