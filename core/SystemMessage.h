#pragma once

#include <string>

namespace DiskCore {

// The system's own text for an error number (strerror, in the user's
// language and the locale's encoding); safe to call from any thread.
std::string systemMessage(int error);

} // namespace DiskCore
