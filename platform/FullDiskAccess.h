#pragma once

#include <QStringList>

namespace Platform {

// Whether the application may read every folder of the user. Where the system
// guards some folders behind a per-application permission, the probe tries to
// list one that only a permitted application may list. Linux has no such gate:
// its list of guarded folders is empty and access is always granted.
namespace FullDiskAccess {

// The guarded folders of this system, in the order they are tried; empty on Linux.
QStringList candidates();

// The probe over a list of guarded folders: the first one that exists decides,
// true when its contents can be listed (also when it is empty), false on any
// error; the others are not tried. False when none of them exists.
bool probe(const QStringList& candidates);

// Whether the application has the permission: true when the system guards no folder.
bool isGranted();

// Opens the system's settings where the permission is granted; nothing to open on Linux.
void openSettings();

} // namespace FullDiskAccess
} // namespace Platform
