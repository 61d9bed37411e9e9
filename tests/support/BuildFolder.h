#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QString>

namespace Testing {

// A file of the build folder, given relative to the test program's own folder
// (CMake passes such paths in): a copy of the build folder elsewhere, which
// another user owns, then runs its own files.
inline QString inBuildFolder(const char* relative) {
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                           QString::fromUtf8(relative));
}

} // namespace Testing
