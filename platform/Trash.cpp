#include "platform/Trash.h"

#include "core/DirListing.h"
#include "core/FileURL.h"
#include "platform/Fd.h"

#include <QFile>

#include <algorithm>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform::Trash {
namespace {

constexpr QByteArrayView infoSuffix = ".trashinfo";
constexpr int maxNameAttempts = 10000;

// The system's own text for an error number, in the user's language.
QString errorText(int error) {
    char buffer[256];
    return QString::fromLocal8Bit(strerror_r(error, buffer, sizeof buffer));
}

QString shown(const QByteArray& path) {
    return QFile::decodeName(path);
}

Outcome failure(QString message) {
    return {Outcome::Kind::failed, std::move(message), {}};
}

QByteArray parentOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

QByteArray joined(const QByteArray& folder, const QByteArray& name) {
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

// An absolute path without empty or "." components and without a trailing
// slash; ".." is left to the file system.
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

std::optional<QByteArray> realPath(const QByteArray& path) {
    char* resolved = realpath(path.constData(), nullptr);
    if (!resolved)
        return std::nullopt;
    QByteArray out(resolved);
    std::free(resolved);
    return out;
}

// The path with its existing part resolved; the rest, not there yet, kept as it is.
QByteArray resolvedAsFarAsItExists(const QByteArray& path) {
    if (const auto resolved = realPath(path))
        return *resolved;
    if (path == "/")
        return path;
    const QByteArray name = path.mid(path.lastIndexOf('/') + 1);
    return joined(resolvedAsFarAsItExists(parentOf(path)), name);
}

std::optional<struct stat> statOf(const QByteArray& path, bool followLinks) {
    struct stat st {};
    const int rc = followLinks ? stat(path.constData(), &st) : lstat(path.constData(), &st);
    if (rc != 0)
        return std::nullopt;
    return st;
}

// A Trash folder ready for use: its files/ and info/ folders exist.
struct TrashFolder {
    QByteArray root;
    QByteArray topdir; // empty for the home Trash, whose info files hold absolute paths
};

// Either a usable Trash folder or the reason none can be used.
struct TrashChoice {
    std::optional<TrashFolder> folder;
    QString problem;
};

// Makes sure path is a real folder (not a link to one), creating it with mode
// 700 when missing. Returns 0 or an error number.
int ensureFolder(const QByteArray& path, bool mustBeOwned) {
    if (mkdir(path.constData(), 0700) == 0)
        return 0;
    if (errno != EEXIST)
        return errno;
    const auto st = statOf(path, false);
    if (!st)
        return errno;
    if (!S_ISDIR(st->st_mode))
        return ENOTDIR;
    if (mustBeOwned && st->st_uid != geteuid())
        return EPERM;
    return 0;
}

int ensureTrashLayout(const QByteArray& root, bool mustBeOwned) {
    if (const int error = ensureFolder(root, mustBeOwned))
        return error;
    if (const int error = ensureFolder(joined(root, "files"), false))
        return error;
    return ensureFolder(joined(root, "info"), false);
}

QByteArray homeTrashRoot() {
    QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    if (!dataHome.startsWith('/')) {
        QByteArray home = qgetenv("HOME");
        if (!home.startsWith('/')) {
            passwd entry{};
            passwd* user = nullptr;
            char buffer[4096];
            if (getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &user) == 0 && user &&
                user->pw_dir)
                home = user->pw_dir;
        }
        dataHome = joined(home, ".local/share");
    }
    return joined(absoluteClean(dataHome), "Trash");
}

// The device of path, or of its nearest existing ancestor when it does not exist yet.
std::optional<dev_t> deviceOfNearest(QByteArray path) {
    for (;;) {
        if (const auto st = statOf(path, true))
            return st->st_dev;
        if (path == "/")
            return std::nullopt;
        path = parentOf(path);
    }
}

TrashChoice prepareHomeTrash(const QByteArray& root) {
    // Missing folders on the way to the Trash are created private, as the
    // user's data folder should be.
    QByteArray walked;
    for (const QByteArray& part : root.split('/')) {
        if (part.isEmpty())
            continue;
        walked += '/' + part;
        if (mkdir(walked.constData(), 0700) != 0 && errno != EEXIST) {
            return {std::nullopt, QStringLiteral("The Trash folder “%1” can’t be created: %2")
                                      .arg(shown(root), errorText(errno))};
        }
    }
    if (const auto st = statOf(root, true); !st || !S_ISDIR(st->st_mode)) {
        return {std::nullopt, QStringLiteral("The Trash folder “%1” can’t be used: %2")
                                  .arg(shown(root), errorText(st ? ENOTDIR : errno))};
    }
    if (const int error = ensureTrashLayout(root, false)) {
        return {std::nullopt, QStringLiteral("The Trash folder “%1” can’t be used: %2")
                                  .arg(shown(root), errorText(error))};
    }
    return {TrashFolder{realPath(root).value_or(root), {}}, {}};
}

// The top folder of the file system that holds folder: walks up while the
// device stays the same.
QByteArray topdirOf(QByteArray folder, dev_t device) {
    while (folder != "/") {
        const QByteArray up = parentOf(folder);
        const auto st = statOf(up, true);
        if (!st || st->st_dev != device)
            break;
        folder = up;
    }
    return folder;
}

QByteArray userID() {
    return QByteArray::number(static_cast<qulonglong>(geteuid()));
}

// Every Trash folder this user's items on the file system with the given top
// may be in, whether it exists yet or not: the home Trash (resolved, as item
// folders are) and the two kinds at the top.
std::array<QByteArray, 3> knownTrashRoots(const QByteArray& homeRoot, const QByteArray& topdir) {
    return {resolvedAsFarAsItExists(homeRoot), joined(topdir, ".Trash/" + userID()),
            joined(topdir, ".Trash-" + userID())};
}

TrashChoice prepareTopdirTrash(const QByteArray& topdir) {
    const QByteArray uid = userID();

    // A .Trash folder that the administrator set up: a real folder with the
    // sticky bit, holding one private folder per user.
    const QByteArray shared = joined(topdir, ".Trash");
    if (const auto st = statOf(shared, false);
        st && S_ISDIR(st->st_mode) && (st->st_mode & S_ISVTX)) {
        const QByteArray root = joined(shared, uid);
        if (ensureTrashLayout(root, true) == 0)
            return {TrashFolder{root, topdir}, {}};
    }

    const QByteArray root = joined(topdir, ".Trash-" + uid);
    if (const int error = ensureTrashLayout(root, true)) {
        return {std::nullopt, QStringLiteral("No Trash can be used on the volume at “%1”: %2")
                                  .arg(shown(topdir), errorText(error))};
    }
    return {TrashFolder{root, topdir}, {}};
}

// Path bytes escaped as in URLs; "/" stays as it is.
QByteArray percentEncoded(const QByteArray& path) {
    const std::string url = DiskCore::FileURL{path.toStdString(), false}.absoluteString();
    return QByteArray::fromStdString(url.substr(std::char_traits<char>::length("file://")));
}

QByteArray localTimestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return QByteArray(text, static_cast<qsizetype>(length));
}

// The name the item gets inside the Trash for the given attempt: the original
// name, then "name.2", "name.3", …, shortened so that the info file's name
// still fits the file system's limit (a UTF-8 sequence is never cut apart).
QByteArray candidateName(const QByteArray& name, int attempt) {
    const QByteArray suffix = attempt == 1 ? QByteArray() : '.' + QByteArray::number(attempt);
    qsizetype room = NAME_MAX - infoSuffix.size() - suffix.size();
    if (name.size() > room) {
        while (room > 0 && (static_cast<unsigned char>(name[room]) & 0xC0) == 0x80)
            --room;
    }
    return name.left(room) + suffix;
}

bool writeAll(int fd, const QByteArray& data) {
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n =
            write(fd, data.constData() + done, static_cast<size_t>(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Renames without ever replacing something already in the Trash. File
// systems that cannot promise that get a plain rename: the info file, created
// exclusively first, already reserves the name among the tools that share the Trash.
int renameNoReplace(int fromFolder, const QByteArray& from, int toFolder, const QByteArray& to) {
    if (renameat2(fromFolder, from.constData(), toFolder, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    return renameat(fromFolder, from.constData(), toFolder, to.constData()) == 0 ? 0 : errno;
}

// A folder of the Trash, opened without following a link at its end.
Fd openTrashFolder(const QByteArray& path) {
    return Fd(open(path.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// Moves the entry name of the open folder, whose full path is item, into the Trash.
Outcome moveInto(const TrashFolder& trash, int folder, const QByteArray& name,
                 const QByteArray& item) {
    const QByteArray recorded =
        trash.topdir.isEmpty() ? item : item.mid(trash.topdir == "/" ? 1 : trash.topdir.size() + 1);
    const QByteArray info = "[Trash Info]\nPath=" + percentEncoded(recorded) +
                            "\nDeletionDate=" + localTimestamp() + '\n';
    const QByteArray filesPath = joined(trash.root, "files");
    const Fd files = openTrashFolder(filesPath);
    if (!files.valid())
        return failure(errorText(errno));
    const Fd infos = openTrashFolder(joined(trash.root, "info"));
    if (!infos.valid())
        return failure(errorText(errno));

    for (int attempt = 1; attempt <= maxNameAttempts; ++attempt) {
        const QByteArray candidate = candidateName(name, attempt);
        struct stat st {};
        if (fstatat(files.get(), candidate.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            continue;
        if (errno != ENOENT)
            return failure(errorText(errno));
        const QByteArray infoName = candidate + infoSuffix.toByteArray();
        const int fd = openat(infos.get(), infoName.constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return failure(errorText(errno));
        }
        const bool written = writeAll(fd, info);
        const int writeError = errno;
        if (close(fd) != 0 || !written) {
            const int error = written ? errno : writeError;
            unlinkat(infos.get(), infoName.constData(), 0);
            return failure(errorText(error));
        }
        const int error = renameNoReplace(folder, name, files.get(), candidate);
        if (error == 0)
            return {Outcome::Kind::trashed, {}, joined(filesPath, candidate)};
        unlinkat(infos.get(), infoName.constData(), 0);
        if (error == EEXIST)
            continue;
        if (error == ENOENT && fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 &&
            errno == ENOENT)
            return {Outcome::Kind::alreadyMissing, {}, {}};
        return failure(errorText(error));
    }
    return failure(QStringLiteral("The Trash has no free name left for “%1”.").arg(shown(name)));
}

Outcome alreadyMissing() {
    return {Outcome::Kind::alreadyMissing, {}, {}};
}

// What a failure to reach the item's folder means to the user.
Outcome unreachable(int error) {
    switch (error) {
    case ENOENT:
        return alreadyMissing();
    case ELOOP:
        return failure(
            QStringLiteral("A folder on its path was replaced by a link after the scan."));
    case ENOTDIR:
        return failure(QStringLiteral("A folder on its path is no longer a folder."));
    default:
        return failure(errorText(error));
    }
}

QString kindName(DiskCore::NodeKind kind) {
    switch (kind) {
    case DiskCore::NodeKind::file:
        return QStringLiteral("file");
    case DiskCore::NodeKind::directory:
        return QStringLiteral("folder");
    case DiskCore::NodeKind::symlink:
        return QStringLiteral("link");
    case DiskCore::NodeKind::other:
    case DiskCore::NodeKind::synthetic:
        break;
    }
    return QStringLiteral("special file");
}

// The path of an open folder as the system knows it now, links resolved.
QByteArray pathOf(int folder, const QByteArray& fallback) {
    char buffer[PATH_MAX];
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(folder);
    const ssize_t n = readlink(link.constData(), buffer, sizeof buffer);
    if (n > 0 && n < static_cast<ssize_t>(sizeof buffer) && buffer[0] == '/')
        return QByteArray(buffer, n);
    return realPath(fallback).value_or(absoluteClean(fallback));
}

} // namespace

Outcome move(const Item& item, PathWalk walk) {
    QByteArray given = item.root;
    for (const QByteArray& name : item.names)
        given = joined(given, name);
    if (item.root.isEmpty() || item.names.isEmpty() || item.kind == DiskCore::NodeKind::synthetic ||
        !std::all_of(item.names.begin(), item.names.end(), isPlainName))
        return failure(QStringLiteral("“%1” can’t be moved to the Trash.").arg(shown(given)));

    // The scanned folder is taken as its path names it now; below it nothing is followed.
    const Fd root(open(item.root.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!root.valid())
        return errno == ENOENT ? alreadyMissing() : failure(errorText(errno));
    const QByteArrayList folderNames = item.names.first(item.names.size() - 1);
    const int opened = openFolderBeneath(root.get(), folderNames, walk);
    if (opened < 0)
        return unreachable(-opened);
    const Fd folder(opened);

    const QByteArray& name = item.names.last();
    struct stat itemStat {};
    if (fstatat(folder.get(), name.constData(), &itemStat, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? alreadyMissing() : failure(errorText(errno));
    if (const DiskCore::NodeKind now = DiskCore::nodeKindFromMode(itemStat.st_mode);
        now != item.kind) {
        return failure(QStringLiteral("It’s now a %1, no longer the %2 that was scanned.")
                           .arg(kindName(now), kindName(item.kind)));
    }
    struct stat folderStat {};
    if (fstat(folder.get(), &folderStat) != 0)
        return failure(errorText(errno));

    // The folder's resolved path finds the Trash on the right file system and
    // is recorded so that the item can be put back where it was.
    QByteArray folderPath = pathOf(root.get(), item.root);
    for (const QByteArray& part : folderNames)
        folderPath = joined(folderPath, part);
    const QByteArray itemPath = joined(folderPath, name);
    const dev_t device = itemStat.st_dev;
    if (S_ISDIR(itemStat.st_mode) && folderStat.st_dev != device) {
        return failure(QStringLiteral("“%1” is the top of a mounted volume and can’t be moved "
                                      "to the Trash.")
                           .arg(shown(itemPath)));
    }

    const QByteArray homeRoot = homeTrashRoot();
    const QByteArray topdir = topdirOf(folderPath, device);
    // Checked before any Trash folder is created: a refused item changes nothing.
    for (const QByteArray& trashRoot : knownTrashRoots(homeRoot, topdir)) {
        if (trashRoot == itemPath || trashRoot.startsWith(itemPath + '/')) {
            return failure(QStringLiteral("“%1” holds the Trash itself and can’t be moved to it.")
                               .arg(shown(itemPath)));
        }
        // Moving an item that already lies in a Trash would hide it, or every
        // item recorded there, from the tools that list the Trash.
        if (itemPath.startsWith(trashRoot + '/'))
            return failure(QStringLiteral("“%1” is already in the Trash.").arg(shown(name)));
    }

    const TrashChoice choice = deviceOfNearest(homeRoot) == device ? prepareHomeTrash(homeRoot)
                                                                   : prepareTopdirTrash(topdir);
    if (!choice.folder)
        return failure(choice.problem);
    return moveInto(*choice.folder, folder.get(), name, itemPath);
}

Outcome move(const QByteArray& path) {
    if (path.isEmpty())
        return failure(QStringLiteral("No item was given to move to the Trash."));
    const QByteArray absolute = absoluteClean(path);
    const QByteArray name = absolute.mid(absolute.lastIndexOf('/') + 1);
    if (name.isEmpty() || name == "..")
        return failure(QStringLiteral("“%1” can’t be moved to the Trash.").arg(shown(absolute)));
    const auto st = statOf(absolute, false);
    if (!st)
        return errno == ENOENT ? alreadyMissing() : failure(errorText(errno));
    return move(Item{parentOf(absolute), {name}, DiskCore::nodeKindFromMode(st->st_mode)});
}

} // namespace Platform::Trash
