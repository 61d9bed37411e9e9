#include "platform/Trash.h"

#include "core/DirListing.h"
#include "core/FileURL.h"
#include "platform/Fd.h"
#include "platform/MountPlace.h"
#include "platform/PathText.h"
#include "platform/TrashChecks.h"
#include "platform/TrashFolders.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform::Trash {
namespace {

constexpr QByteArrayView infoSuffix = ".trashinfo";
constexpr int maxNameAttempts = 10000;

// The outcome of a step that refuses the move, or none when the move goes on.
using Refusal = std::optional<Outcome>;

Outcome failure(QString message) {
    return {Outcome::Kind::failed, std::move(message), {}};
}

Outcome alreadyMissing() {
    return {Outcome::Kind::alreadyMissing, {}, {}};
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

// Writes all of data; false with errno set when that fails.
bool writeAll(int fd, const QByteArray& data) {
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n =
            write(fd, data.constData() + done, static_cast<size_t>(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0) {
            errno = EIO; // nothing written, and the system said no more
            return false;
        }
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

// The item as reached for its move: its folder open by handle, and what the
// item and its folder are now.
struct Reached {
    Fd folder;
    QByteArray name;
    EntryFacts facts, folderFacts;
    QByteArray path; // the item's path, links resolved
};

// The top folder of the mount that holds the item, and its path.
struct Volume {
    Fd top;
    QByteArray topdir;
};

// Takes back the info file written for a move that did not happen: none, or
// what the user must know when it stays.
QString takeBack(const OpenTrash& trash, const QByteArray& infoName) {
    if (unlinkat(trash.info.get(), infoName.constData(), 0) == 0)
        return {};
    return QStringLiteral("Its record “%1” stays in the Trash: %2")
        .arg(shown(joined(joined(trash.path, "info"), infoName)), errorText(errno));
}

// A failure with its reason, and what stays behind when something does.
Outcome failure(const QString& reason, const QString& stays) {
    if (stays.isEmpty())
        return failure(reason);
    return failure(reason + (reason.endsWith('.') ? QStringLiteral(" ") : QStringLiteral(". ")) +
                   stays);
}

// Moves the item into the open Trash. lastCheck runs right before the
// rename; a reason it gives stops the move.
Outcome moveInto(const OpenTrash& trash, const Reached& item,
                 const std::function<std::optional<QString>()>& lastCheck) {
    const QByteArray recorded =
        trash.topdir.isEmpty() ? item.path
                               : item.path.mid(trash.topdir == "/" ? 1 : trash.topdir.size() + 1);
    const QByteArray info = "[Trash Info]\nPath=" + percentEncoded(recorded) +
                            "\nDeletionDate=" + localTimestamp() + '\n';
    const int files = trash.files.get();
    const int folder = item.folder.get();
    const QByteArray& name = item.name;

    for (int attempt = 1; attempt <= maxNameAttempts; ++attempt) {
        const QByteArray candidate = candidateName(name, attempt);
        struct stat st {};
        if (fstatat(files, candidate.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            continue;
        if (errno != ENOENT)
            return failure(cannotWrite(trash.path, errno));
        const QByteArray infoName = candidate + infoSuffix.toByteArray();
        const int fd = openat(trash.info.get(), infoName.constData(),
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
            return failure(cannotWrite(trash.path, error), takeBack(trash, infoName));
        }
        if (std::optional<QString> refused = lastCheck())
            return failure(*refused, takeBack(trash, infoName));
        const int error = renameNoReplace(folder, name, files, candidate);
        if (error == 0)
            return {Outcome::Kind::trashed, {}, joined(joined(trash.path, "files"), candidate)};
        const QString stays = takeBack(trash, infoName);
        if (stays.isEmpty()) {
            if (error == EEXIST)
                continue;
            if (error == ENOENT &&
                fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT)
                return alreadyMissing();
        }
        return failure(trashRefusedRename(trash, error) ? cannotWrite(trash.path, error)
                                                        : errorText(error),
                       stays);
    }
    return failure(QStringLiteral("The Trash has no free name left for “%1”.").arg(shown(name)));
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

// Reaches the item's folder below the scanned folder without following a
// link, and checks that the item is still what the scan saw.
Refusal reach(const Item& item, PathWalk walk, Reached& out) {
    QByteArray given = item.root;
    for (const QByteArray& name : item.names)
        given = joined(given, name);
    if (item.root.isEmpty() || item.names.isEmpty() || item.kind == DiskCore::NodeKind::synthetic ||
        !std::all_of(item.names.begin(), item.names.end(), isPlainName))
        return failure(QStringLiteral("“%1” can’t be moved to the Trash.").arg(shown(given)));

    // The scanned folder is reached by its path, links and all, as the scan
    // reached it; it must be the very folder the scan saw. Below it nothing is
    // followed.
    const Fd root(open(item.root.constData(), followedFolderFlags));
    if (!root.valid())
        return errno == ENOENT ? alreadyMissing() : failure(errorText(errno));
    if (item.rootIdentity) {
        const std::optional<EntryFacts> rootFacts = entryFacts(root.get());
        if (!rootFacts)
            return failure(errorText(errno));
        if (rootFacts->identity != *item.rootIdentity) {
            return failure(QStringLiteral("The scanned folder “%1” was replaced after the scan.")
                               .arg(shown(item.root)));
        }
    }
    const QByteArrayList folderNames = item.names.first(item.names.size() - 1);
    const int opened = openFolderBeneath(root.get(), folderNames, walk);
    if (opened < 0)
        return unreachable(-opened);
    out.folder.reset(opened);

    out.name = item.names.last();
    const std::optional<EntryFacts> facts = entryFacts(out.folder.get(), out.name.constData());
    if (!facts)
        return errno == ENOENT ? alreadyMissing() : failure(errorText(errno));
    if (const DiskCore::NodeKind now = DiskCore::nodeKindFromMode(facts->mode); now != item.kind) {
        return failure(QStringLiteral("It’s now a %1, no longer the %2 that was scanned.")
                           .arg(kindName(now), kindName(item.kind)));
    }
    const std::optional<EntryFacts> folderFacts = entryFacts(out.folder.get());
    if (!folderFacts)
        return failure(errorText(errno));
    out.facts = *facts;
    out.folderFacts = *folderFacts;

    // The folder's resolved path finds the Trash on the right file system and
    // is recorded so that the item can be put back where it was.
    QByteArray folderPath = pathOf(root.get());
    if (folderPath.isEmpty())
        folderPath = realPath(item.root).value_or(absoluteClean(item.root));
    for (const QByteArray& part : folderNames)
        folderPath = joined(folderPath, part);
    out.path = joined(folderPath, out.name);
    return std::nullopt;
}

// Finds the top of the mount that holds the item, refusing an item that is
// itself the top of one.
Refusal findVolume(const Reached& item, Volume& out) {
    // A mount cannot be renamed away; an item that is the top of one (a bind
    // mount of a file too) is refused before anything is made. A folder on
    // another device than its parent is the top of a volume too, as a btrfs
    // subvolume is, whatever the kernel says of mounts.
    if (item.facts.mountRoot.value_or(false) ||
        (S_ISDIR(item.facts.mode) && item.folderFacts.place.device != item.facts.place.device)) {
        return failure(QStringLiteral("“%1” is the top of a mounted volume and can’t be moved "
                                      "to the Trash.")
                           .arg(shown(item.path)));
    }
    // Not the top of a mount, the item lies on the mount of its folder, whose
    // top holds its Trash.
    const int top = openTopOfMount(item.folder.get());
    if (top < 0)
        return failure(errorText(-top));
    out.top.reset(top);
    out.topdir = pathOf(top);
    if (out.topdir.isEmpty() || !isAtOrBelow(item.path, out.topdir)) {
        return failure(
            QStringLiteral("The volume that holds “%1” can’t be found.").arg(shown(item.path)));
    }
    return std::nullopt;
}

// The reasons to refuse the item that are checked before any Trash folder is
// made, so that a refused item changes nothing.
Refusal checkBeforeTrash(const Reached& item, const Volume& volume) {
    if (std::optional<QString> refused =
            trashOverlap(item.facts, item.folder.get(), volume.top.get(), item.path, item.name))
        return failure(*refused);
    if (std::optional<QString> refused = mountedInside(item.facts, item.path))
        return failure(*refused);
    if (const int error =
            renameDenied(item.folder.get(), item.folderFacts, item.name.constData(), item.facts))
        return failure(errorText(error));
    return std::nullopt;
}

// The home Trash takes only items of its own mount; a bind mount of the home
// volume elsewhere has a Trash at its own top, as any other volume.
TrashChoice chooseTrash(const Reached& item, const Volume& volume) {
    const QByteArray home = homeTrashPath();
    const std::optional<MountPlace> homePlace = homeTrashPlace(home);
    const MountPlace& place = item.folderFacts.place;
    return homePlace && homePlace->sameMount(place)
               ? openHomeTrash(home, place)
               : openTopdirTrash(volume.top.get(), volume.topdir);
}

} // namespace

Outcome move(const Item& item, PathWalk walk) {
    Reached reached;
    if (Refusal refused = reach(item, walk, reached))
        return *refused;
    Volume volume;
    if (Refusal refused = findVolume(reached, volume))
        return *refused;
    if (Refusal refused = checkBeforeTrash(reached, volume))
        return *refused;
    const TrashChoice choice = chooseTrash(reached, volume);
    if (!choice.trash)
        return failure(choice.problem);
    // A volume mounted inside the folder since the first look still stops it.
    return moveInto(*choice.trash, reached,
                    [&reached] { return mountedInside(reached.facts, reached.path); });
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
