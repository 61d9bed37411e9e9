#include "platform/Trash.h"

#include "core/DirListing.h"
#include "core/FileURL.h"
#include "platform/Fd.h"
#include "platform/MountPlace.h"
#include "platform/TrashFolders.h"

#include <algorithm>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform::Trash {
namespace {

constexpr QByteArrayView infoSuffix = ".trashinfo";
constexpr int maxNameAttempts = 10000;

Outcome failure(QString message) {
    return {Outcome::Kind::failed, std::move(message), {}};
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

// Every Trash folder this user's items on the file system with the given top
// may be in, whether it exists yet or not: the home Trash (resolved, as item
// folders are) and the two kinds at the top.
std::array<QByteArray, 3> knownTrashRoots(const QByteArray& homeRoot, const QByteArray& topdir) {
    return {resolvedAsFarAsItExists(homeRoot), joined(topdir, ".Trash/" + userID()),
            joined(topdir, ".Trash-" + userID())};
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
// still fits the file system's limit. A UTF-8 sequence is never cut apart,
// unless the name has no character boundary to cut at: then it is cut at the
// limit, as a shortened name is never empty.
QByteArray candidateName(const QByteArray& name, int attempt) {
    const QByteArray suffix = attempt == 1 ? QByteArray() : '.' + QByteArray::number(attempt);
    const qsizetype limit = NAME_MAX - infoSuffix.size() - suffix.size();
    qsizetype room = limit;
    if (name.size() > room) {
        while (room > 0 && (static_cast<unsigned char>(name[room]) & 0xC0) == 0x80)
            --room;
        if (room == 0)
            room = limit;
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

// Whether a failed rename into the Trash is the Trash's fault: its files
// folder cannot be written by this user.
bool trashRefusedRename(const OpenTrash& trash, int error) {
    if (error != EACCES && error != EPERM)
        return false;
    return faccessat(trash.files.get(), ".", W_OK | X_OK, AT_EACCESS) != 0;
}

// Moves the entry name of the open folder, whose full path is item, into the Trash.
Outcome moveInto(const OpenTrash& trash, int folder, const QByteArray& name,
                 const QByteArray& item) {
    const QByteArray recorded =
        trash.topdir.isEmpty() ? item : item.mid(trash.topdir == "/" ? 1 : trash.topdir.size() + 1);
    const QByteArray info = "[Trash Info]\nPath=" + percentEncoded(recorded) +
                            "\nDeletionDate=" + localTimestamp() + '\n';
    const int files = trash.files.get();
    const int infos = trash.info.get();

    for (int attempt = 1; attempt <= maxNameAttempts; ++attempt) {
        const QByteArray candidate = candidateName(name, attempt);
        struct stat st {};
        if (fstatat(files, candidate.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            continue;
        if (errno != ENOENT)
            return failure(cannotWrite(trash.path, errno));
        const QByteArray infoName = candidate + infoSuffix.toByteArray();
        const int fd = openat(infos, infoName.constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return failure(cannotWrite(trash.path, errno));
        }
        const bool written = writeAll(fd, info);
        const int writeError = errno;
        if (close(fd) != 0 || !written) {
            const int error = written ? errno : writeError;
            unlinkat(infos, infoName.constData(), 0);
            return failure(cannotWrite(trash.path, error));
        }
        const int error = renameNoReplace(folder, name, files, candidate);
        if (error == 0)
            return {Outcome::Kind::trashed, {}, joined(joined(trash.path, "files"), candidate)};
        unlinkat(infos, infoName.constData(), 0);
        if (error == EEXIST)
            continue;
        if (error == ENOENT && fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 &&
            errno == ENOENT)
            return {Outcome::Kind::alreadyMissing, {}, {}};
        if (trashRefusedRename(trash, error))
            return failure(cannotWrite(trash.path, error));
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

// Refuses an item that lies in a Trash, or holds one, that the user's items
// on this volume may go to; none when the item may move.
std::optional<Outcome> trashOverlap(const QByteArray& itemPath, const QByteArray& name,
                                    const QByteArray& homeRoot, const QByteArray& topdir) {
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
    return std::nullopt;
}

bool isAtOrBelow(const QByteArray& path, const QByteArray& folder) {
    return folder == "/" || path == folder || path.startsWith(folder + '/');
}

} // namespace

Outcome move(const Item& item, PathWalk walk) {
    QByteArray given = item.root;
    for (const QByteArray& name : item.names)
        given = joined(given, name);
    if (item.root.isEmpty() || item.names.isEmpty() || item.kind == DiskCore::NodeKind::synthetic ||
        !std::all_of(item.names.begin(), item.names.end(), isPlainName))
        return failure(QStringLiteral("“%1” can’t be moved to the Trash.").arg(shown(given)));

    // The scanned folder is reached by its path, links and all, as the scan
    // reached it; it must be the very folder the scan saw. Below it nothing is
    // followed.
    const Fd root(open(item.root.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!root.valid())
        return errno == ENOENT ? alreadyMissing() : failure(errorText(errno));
    if (item.rootIdentity) {
        struct stat st {};
        if (fstat(root.get(), &st) != 0)
            return failure(errorText(errno));
        if (DiskCore::FileIdentity{st.st_dev, st.st_ino} != *item.rootIdentity) {
            return failure(QStringLiteral("The scanned folder “%1” was replaced after the scan.")
                               .arg(shown(item.root)));
        }
    }
    const QByteArrayList folderNames = item.names.first(item.names.size() - 1);
    const int opened = openFolderBeneath(root.get(), folderNames, walk);
    if (opened < 0)
        return unreachable(-opened);
    const Fd folder(opened);

    const QByteArray& name = item.names.last();
    const std::optional<EntryFacts> facts = entryFacts(folder.get(), name.constData());
    if (!facts)
        return errno == ENOENT ? alreadyMissing() : failure(errorText(errno));
    if (const DiskCore::NodeKind now = DiskCore::nodeKindFromMode(facts->mode); now != item.kind) {
        return failure(QStringLiteral("It’s now a %1, no longer the %2 that was scanned.")
                           .arg(kindName(now), kindName(item.kind)));
    }
    const std::optional<EntryFacts> folderFacts = entryFacts(folder.get());
    if (!folderFacts)
        return failure(errorText(errno));

    // The folder's resolved path finds the Trash on the right file system and
    // is recorded so that the item can be put back where it was.
    QByteArray folderPath = pathOf(root.get());
    if (folderPath.isEmpty())
        folderPath = realPath(item.root).value_or(absoluteClean(item.root));
    for (const QByteArray& part : folderNames)
        folderPath = joined(folderPath, part);
    const QByteArray itemPath = joined(folderPath, name);
    // A mount cannot be renamed away; an item that is the top of one (a bind
    // mount of a file too) is refused before anything is made. A folder on
    // another device than its parent is the top of a volume too, as a btrfs
    // subvolume is, whatever the kernel says of mounts.
    if (facts->mountRoot.value_or(false) ||
        (S_ISDIR(facts->mode) && folderFacts->place.device != facts->place.device)) {
        return failure(QStringLiteral("“%1” is the top of a mounted volume and can’t be moved "
                                      "to the Trash.")
                           .arg(shown(itemPath)));
    }

    // Not the top of a mount, the item lies on the mount of its folder, whose
    // top holds its Trash.
    const int topOpened = openTopOfMount(folder.get());
    if (topOpened < 0)
        return failure(errorText(-topOpened));
    const Fd top(topOpened);
    const QByteArray topdir = pathOf(top.get());
    if (topdir.isEmpty() || !isAtOrBelow(itemPath, topdir)) {
        return failure(
            QStringLiteral("The volume that holds “%1” can’t be found.").arg(shown(itemPath)));
    }

    const QByteArray homeRoot = homeTrashPath();
    // Checked before any Trash folder is created: a refused item changes nothing.
    if (std::optional<Outcome> refused = trashOverlap(itemPath, name, homeRoot, topdir))
        return *refused;

    // The home Trash takes only items of its own mount; a bind mount of the
    // home volume elsewhere has a Trash at its own top, as any other volume.
    const MountPlace& place = folderFacts->place;
    const std::optional<MountPlace> homePlace = homeTrashPlace(homeRoot);
    const TrashChoice choice = homePlace && homePlace->sameMount(place)
                                   ? openHomeTrash(homeRoot, place)
                                   : openTopdirTrash(top.get(), topdir);
    if (!choice.trash)
        return failure(choice.problem);
    return moveInto(*choice.trash, folder.get(), name, itemPath);
}

Outcome move(const QByteArray& path) {
    if (path.isEmpty())
        return failure(QStringLiteral("No item was given to move to the Trash."));
    const QByteArray absolute = absoluteClean(path);
    const QByteArray name = absolute.mid(absolute.lastIndexOf('/') + 1);
    if (name.isEmpty() || name == "..")
        return failure(QStringLiteral("“%1” can’t be moved to the Trash.").arg(shown(absolute)));
    struct stat st {};
    if (lstat(absolute.constData(), &st) != 0)
        return errno == ENOENT ? alreadyMissing() : failure(errorText(errno));
    // The item's folder as it is now: the move must reach that same folder.
    const QByteArray folder = parentOf(absolute);
    struct stat folderStat {};
    if (stat(folder.constData(), &folderStat) != 0)
        return errno == ENOENT ? alreadyMissing() : failure(errorText(errno));
    return move(Item{folder,
                     {name},
                     DiskCore::nodeKindFromMode(st.st_mode),
                     DiskCore::FileIdentity{folderStat.st_dev, folderStat.st_ino}});
}

} // namespace Platform::Trash
