/*
 * Treats paths as raw file-system bytes. It joins and splits them, tests by text whether one lies
 * below a folder, makes them absolute, and asks the system for resolved paths. It also turns paths
 * and error numbers into text for the user. pathBelow, isAtOrBelow and strictlyBelow all rest on
 * belowStart, which gives the offset in the path where the part below the folder begins.
 */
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
    // joined("/", "a") gives "/a" rather than "//a"; an empty folder gives "/name".
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

QByteArray parentOf(const QByteArray& path) {
    QByteArray trimmed = path;
    // Stopping at size 1 keeps a lone "/", so "///" trims to "/" and its parent is "/".
    while (trimmed.size() > 1 && trimmed.endsWith('/'))
        trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf('/');
    if (slash < 0)
        return QByteArray(".");
    // "/a" has its slash at 0 and gives "/"; "a/b" gives "a".
    return slash == 0 ? QByteArray("/") : trimmed.left(slash);
}

namespace {

// Where what lies below folder starts in path; none when path is not at or
// below it.
std::optional<qsizetype> belowStart(QByteArrayView path, QByteArrayView folder) {
    // The full size makes pathBelow slice off everything, giving an empty path for the folder
    // itself.
    if (path == folder)
        return path.size();
    // Folder "/" with path "/x" gives start 1, so pathBelow yields "x".
    if (folder == "/")
        return path.startsWith('/') ? std::optional<qsizetype>(1) : std::nullopt;
    // The '/' right after the prefix is what keeps "/ab" out of "/a".
    if (path.size() > folder.size() && path.startsWith(folder) && path[folder.size()] == '/')
        return folder.size() + 1;
    return std::nullopt;
}

} // namespace

std::optional<QByteArray> pathBelow(QByteArrayView path, QByteArrayView folder) {
    const std::optional<qsizetype> start = belowStart(path, folder);
    return start ? std::optional(path.sliced(*start).toByteArray()) : std::nullopt;
}

bool isAtOrBelow(QByteArrayView path, QByteArrayView folder) {
    return belowStart(path, folder).has_value();
}

bool strictlyBelow(QByteArrayView path, QByteArrayView folder) {
    const std::optional<qsizetype> start = belowStart(path, folder);
    // A start equal to the path's size means the path is the folder itself, which does not count.
    return start && *start < path.size();
}

QByteArray absoluteClean(const QByteArray& path) {
    QByteArray full = path;
    if (!full.startsWith('/')) {
        char* cwd = getcwd(nullptr, 0);
        // When getcwd fails, a relative path is taken from the root.
        full = QByteArray(cwd ? cwd : "/") + '/' + path;
        std::free(cwd);
    }
    QByteArray out;
    // Doubled slashes give empty parts, and these are dropped like "."; ".." stays as written.
    for (const QByteArray& part : full.split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        out += '/' + part;
    }
    // A path whose parts were all dropped, such as "/./", comes out as "/".
    return out.isEmpty() ? QByteArray("/") : out;
}

QByteArray pathOf(int fd) {
    char buffer[PATH_MAX];
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
    const ssize_t n = readlink(link.constData(), buffer, sizeof buffer);
    // A length equal to the buffer may be cut short, and a target without a leading '/' is not a
    // file path, as with a pipe or socket.
    if (n > 0 && n < static_cast<ssize_t>(sizeof buffer) && buffer[0] == '/')
        return QByteArray(buffer, n);
    return {};
}

std::optional<QByteArray> realPath(const QByteArray& path) {
    // With a null buffer realpath allocates the result, which is copied and then released with
    // std::free.
    char* resolved = ::realpath(path.constData(), nullptr);
    if (!resolved)
        return std::nullopt;
    QByteArray out(resolved);
    std::free(resolved);
    return out;
}

QByteArray userID() {
    // Widened to unsigned so that QByteArray::number prints the ID as unsigned decimal.
    return QByteArray::number(static_cast<qulonglong>(geteuid()));
}

} // namespace Platform
