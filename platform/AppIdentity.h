#pragma once

#include <QString>

namespace Platform {

// The application's display name: the display name, else the application name,
// else the process name. Computed once, on first use, from any thread.
const QString& appName();

// The application's identifier (reversed organisation domain + "." + name), or
// "app" when it has none. Computed once, on first use.
const QString& bundleID();

} // namespace Platform
