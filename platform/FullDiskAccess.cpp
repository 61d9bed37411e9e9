/*
 * Decides whether guarded folders are readable: the first candidate path that stat finds decides,
 * by whether it opens and reads to the end. With no candidates here, isGranted answers true
 * without probing.
 */
#include "platform/FullDiskAccess.h"

#include <QFile>

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>

namespace Platform::FullDiskAccess {
namespace {

bool exists(const QByteArray& path) {
    struct stat st {};
    return ::stat(path.constData(), &st) == 0;
}

// Reads every entry, so that an error part-way through counts as a failure too.
bool canList(const QByteArray& path) {
    DIR* dir = ::opendir(path.constData());
    if (!dir)
        return false;
    // readdir returns null both at the end and on error; clearing errno first is what tells the
    // two apart.
    errno = 0;
    while (::readdir(dir)) {
    }
    const bool ok = errno == 0;
    ::closedir(dir);
    return ok;
}

} // namespace

QStringList candidates() {
    return {};
}

bool probe(const QStringList& candidates) {
    for (const QString& candidate : candidates) {
        const QByteArray path = QFile::encodeName(candidate);
        if (exists(path))
            return canList(path);
    }
    return false;
}

bool isGranted() {
    const QStringList guarded = candidates();
    return guarded.isEmpty() || probe(guarded);
}

void openSettings() {}

} // namespace Platform::FullDiskAccess
