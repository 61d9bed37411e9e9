#include "platform/TrashFolders.h"

#include "platform/PathText.h"

#include <QByteArrayList>

#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>

#ifndef SYS_fchmodat2
#define SYS_fchmodat2 452 // one number on every architecture
#endif

namespace Platform::Trash {
namespace {

constexpr mode_t privateMode = 0700;

// Why a folder of a Trash can't be used: the system's error, or plain words
// that tell what the folder is, said after its name.
struct Problem {
    int error = 0;
    QString words;

    explicit operator bool() const { return error != 0 || !words.isEmpty(); }
    // The problem as the end of a sentence about the folder named subject.
    QString text(const QString& subject) const {
        return words.isEmpty() ? errorText(error) : subject + ' ' + words;
    }
};

Problem saying(const char* words) {
    return {0, QString::fromUtf8(words)};
}

// Sets the mode of the file an O_PATH handle is open on (fchmod refuses such
// a handle): with fchmodat2 where the kernel has it (6.6 on), else through
// the handle's entry in /proc, which leads to that very file.
int setModeByHandle(int fd, mode_t mode) {
    if (syscall(SYS_fchmodat2, fd, "", mode, AT_EMPTY_PATH) == 0)
        return 0;
    // An older kernel answers ENOSYS; a seccomp filter may answer EPERM.
    if (errno != ENOSYS && errno != EINVAL && errno != EPERM && errno != EOPNOTSUPP)
        return errno;
    const QByteArray entry = "/proc/self/fd/" + QByteArray::number(fd);
    return chmod(entry.constData(), mode) == 0 ? 0 : errno;
}

// Checks a folder just opened for a Trash on its handle: owned by the user
// and on the mount expected; then makes it private. followed tells that it
// was reached through a link.
Problem checkAndMakePrivate(const Fd& folder, const MountPlace& expected, bool followed) {
    const std::optional<EntryFacts> facts = entryFacts(folder.get());
    if (!facts)
        return {errno, {}};
    if (facts->owner != geteuid()) {
        return saying(followed ? "is a link to a folder that belongs to another user"
                               : "belongs to another user");
    }
    if (!facts->place.sameMount(expected))
        return saying(followed ? "is a link to a folder on another volume"
                               : "is on another volume");
    if ((facts->mode & 07777) != privateMode) {
        if (const int error = setModeByHandle(folder.get(), privateMode))
            return {0, QStringLiteral("can’t be made private: %1").arg(errorText(error))};
    }
    return {};
}

// What the entry name of the open folder parent is, when it could not be
// opened as a real folder with the given error.
Problem notARealFolder(int parent, const char* name, int error) {
    struct stat st {};
    if ((error == ENOTDIR || error == ELOOP) &&
        fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
        return saying("is a link");
    return {error == ELOOP ? ENOTDIR : error, {}};
}

// Opens the folder name inside the open folder parent, creating it private
// when missing; it must be a real folder (not a link to one) of the user's on
// the mount expected, and is made private.
Problem openOwnFolder(int parent, const char* name, const MountPlace& expected, Fd& out) {
    if (mkdirat(parent, name, privateMode) != 0 && errno != EEXIST)
        return {errno, {}};
    Fd folder(openat(parent, name, realFolderFlags));
    if (!folder.valid())
        return notARealFolder(parent, name, errno);
    if (Problem problem = checkAndMakePrivate(folder, expected, false))
        return problem;
    out = std::move(folder);
    return {};
}

// Opens (and creates when missing) the files and info folders of an open
// Trash folder. On a problem, also names the folder that has it.
std::pair<Problem, const char*> openLayout(int trash, const MountPlace& expected, OpenTrash& out) {
    for (const auto& [name, fd] : {std::pair{"files", &out.files}, std::pair{"info", &out.info}}) {
        if (Problem problem = openOwnFolder(trash, name, expected, *fd))
            return {std::move(problem), name};
    }
    return {};
}

// Follows the link name, in the open data folder, to the home Trash it leads
// to. Only the user can have set a link in a folder that is the user's alone.
Problem followTrashLink(int data, const char* name, const MountPlace& expected, Fd& out) {
    const std::optional<EntryFacts> dataFacts = entryFacts(data);
    if (!dataFacts)
        return {errno, {}};
    if (dataFacts->owner != geteuid())
        return saying("is a link in a folder that belongs to another user");
    if (dataFacts->mode & (S_IWGRP | S_IWOTH))
        return saying("is a link in a folder that others can write to");
    Fd target(openat(data, name, followedFolderFlags));
    if (!target.valid()) {
        if (errno == ENOENT)
            return saying("is a link to a folder that doesn’t exist");
        if (errno == ENOTDIR)
            return saying("is a link to something that isn’t a folder");
        return {errno, {}};
    }
    if (Problem problem = checkAndMakePrivate(target, expected, true))
        return problem;
    out = std::move(target);
    return {};
}

QString trashProblem(const QByteArray& path, const char* what, const QString& reason) {
    return QStringLiteral("The Trash folder “%1” can’t be %2: %3")
        .arg(shown(path), QLatin1String(what), reason);
}

// The nearest existing folder of a path, and that folder's path.
struct NearestFolder {
    Fd fd;
    QByteArray path;
};

NearestFolder nearestFolder(const QByteArray& path) {
    for (QByteArray nearest = path;; nearest = parentOf(nearest)) {
        Fd fd(open(nearest.constData(), followedFolderFlags));
        // Up to the root, or to the working folder for a relative path.
        if (fd.valid() || parentOf(nearest) == nearest)
            return {std::move(fd), nearest};
    }
}

bool onMount(const Fd& folder, const MountPlace& expected) {
    const std::optional<EntryFacts> facts = entryFacts(folder.get());
    return facts && facts->place.sameMount(expected);
}

} // namespace

QString cannotWrite(const QByteArray& trashPath, int error) {
    return trashProblem(trashPath, "written", errorText(error));
}

QByteArray homeTrashPath() {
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

Fd openNearestFolder(const QByteArray& path) {
    return nearestFolder(path).fd;
}

std::optional<MountPlace> homeTrashPlace(const QByteArray& path) {
    const Fd data = openNearestFolder(parentOf(path));
    const std::optional<EntryFacts> facts = data.valid() ? entryFacts(data.get()) : std::nullopt;
    return facts ? std::optional(facts->place) : std::nullopt;
}

TrashChoice openHomeTrash(const QByteArray& path, const MountPlace& expected) {
    const auto refused = [&path](const char* what, const QString& reason) {
        return TrashChoice{std::nullopt, trashProblem(path, what, reason)};
    };
    const QString onAnotherVolume = QStringLiteral("its data folder is on another volume");

    // The data folder, reached as homeTrashPlace reached it; what is missing
    // of it is created only inside a folder on the mount expected.
    const QByteArray dataHome = parentOf(path);
    NearestFolder nearest = nearestFolder(dataHome);
    if (!nearest.fd.valid())
        return refused("used", errorText(errno));
    Fd data = std::move(nearest.fd);
    const QByteArray missing = dataHome.mid(nearest.path == "/" ? 1 : nearest.path.size());
    for (const QByteArray& part : missing.split('/')) {
        if (part.isEmpty())
            continue;
        if (!onMount(data, expected))
            return refused("created", onAnotherVolume);
        if (mkdirat(data.get(), part.constData(), privateMode) != 0 && errno != EEXIST)
            return refused("created", errorText(errno));
        Fd next(openat(data.get(), part.constData(), followedFolderFlags));
        if (!next.valid())
            return refused("used", errorText(errno));
        data = std::move(next);
    }
    if (!onMount(data, expected))
        return refused("used", onAnotherVolume);

    const QByteArray name = path.mid(path.lastIndexOf('/') + 1);
    if (mkdirat(data.get(), name.constData(), privateMode) != 0 && errno != EEXIST)
        return refused("created", errorText(errno));
    Fd trash;
    struct stat st {};
    const bool link =
        fstatat(data.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
    Problem problem;
    if (link) {
        problem = followTrashLink(data.get(), name.constData(), expected, trash);
    } else {
        Fd folder(openat(data.get(), name.constData(), realFolderFlags));
        problem = folder.valid() ? checkAndMakePrivate(folder, expected, false)
                                 : notARealFolder(data.get(), name.constData(), errno);
        if (!problem)
            trash = std::move(folder);
    }
    if (problem)
        return refused(problem.error == ENOENT ? "created" : "used", problem.text("it"));

    OpenTrash out;
    out.path = pathOf(trash.get());
    if (out.path.isEmpty())
        out.path = path;
    if (auto [layoutProblem, which] = openLayout(trash.get(), expected, out); layoutProblem) {
        return {std::nullopt,
                trashProblem(
                    out.path, "used",
                    layoutProblem.text(QStringLiteral("“%1” in it").arg(QLatin1String(which))))};
    }
    return {std::move(out), {}};
}

TrashChoice openTopdirTrash(int top, const QByteArray& topPath) {
    const auto refused = [&topPath](const QString& reason) {
        return TrashChoice{std::nullopt, QStringLiteral("No Trash can be used on the volume at "
                                                        "“%1”: %2")
                                             .arg(shown(topPath), reason)};
    };
    const std::optional<EntryFacts> topFacts = entryFacts(top);
    if (!topFacts)
        return refused(errorText(errno));
    const MountPlace& volume = topFacts->place;
    const QByteArray uid = userID();

    // A .Trash folder that the administrator set up: a real folder with the
    // sticky bit, holding one private folder per user.
    if (const Fd shared(openat(top, ".Trash", realFolderFlags)); shared.valid()) {
        const std::optional<EntryFacts> facts = entryFacts(shared.get());
        OpenTrash out;
        Fd own;
        if (facts && S_ISDIR(facts->mode) && (facts->mode & S_ISVTX) &&
            facts->place.sameMount(volume) &&
            !openOwnFolder(shared.get(), uid.constData(), volume, own) &&
            !openLayout(own.get(), volume, out).first) {
            out.path = joined(topPath, ".Trash/" + uid);
            out.topdir = topPath;
            return {std::move(out), {}};
        }
    }

    const QByteArray name = ".Trash-" + uid;
    OpenTrash out;
    Fd own;
    if (Problem problem = openOwnFolder(top, name.constData(), volume, own))
        return refused(problem.text(QStringLiteral("“%1”").arg(shown(name))));
    if (auto [problem, which] = openLayout(own.get(), volume, out); problem)
        return refused(
            problem.text(QStringLiteral("“%1/%2”").arg(shown(name), QLatin1String(which))));
    out.path = joined(topPath, name);
    out.topdir = topPath;
    return {std::move(out), {}};
}

} // namespace Platform::Trash
