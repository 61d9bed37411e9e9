#include "platform/PathText.h"

#include "core/SystemMessage.h"

#include <QFile>

#include <climits>
#include <cstdlib>
#include <unistd.h>

namespace Platform {

QString errorText(int error) {
    return QString::fromLocal8Bit(DiskCore::systemMessage(error));
}

QString shown(const QByteArray& path) {
    return QFile::decodeName(path);
}

QByteArray joined(const QByteArray& folder, const QByteArray& name) {
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

QByteArray parentOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

QByteArray absoluteClean(const QByteArray& path) {
    QByteArray full = path;
    if (!full.startsWith('/')) {
        char* cwd = getcwd(nullptr, 0);
        full = QByteArray(cwd ? cwd : "/") + '/' + path;
        std::free(cwd);
    }
    QByteArray out;
    for (const QByteArray& part : full.split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        out += '/' + part;
    }
    return out.isEmpty() ? QByteArray("/") : out;
}

QByteArray pathOf(int fd) {
    char buffer[PATH_MAX];
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
    const ssize_t n = readlink(link.constData(), buffer, sizeof buffer);
    if (n > 0 && n < static_cast<ssize_t>(sizeof buffer) && buffer[0] == '/')
        return QByteArray(buffer, n);
    return {};
}

QByteArray userID() {
    return QByteArray::number(static_cast<qulonglong>(geteuid()));
}

} // namespace Platform
