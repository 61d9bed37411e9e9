/*
 * Builds a string from the system's text for an error number.
 */
#include "core/SystemMessage.h"

#include <cstring>

namespace DiskCore {

std::string systemMessage(int error) {
    char buffer[256];
    return ::strerror_r(error, buffer, sizeof buffer);
}

} // namespace DiskCore
