#include "platform/TrashFolders.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform::Trash {
namespace {

constexpr int folderFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Opens the folder name inside the open folder parent, creating it with mode
// 700 when missing, and makes sure it is a real folder (not a link to one)
// owned by the user. Returns 0 or an error number.
int openOwnFolder(int parent, const char* name, Fd& out) {
    if (mkdirat(parent, name, 0700) != 0 && errno != EEXIST)
        return errno;
    Fd folder(openat(parent, name, folderFlags));
    if (!folder.valid())
        return errno == ELOOP ? ENOTDIR : errno;
    struct stat st {};
    if (fstat(folder.get(), &st) != 0)
        return errno;
    if (!S_ISDIR(st.st_mode))
        return ENOTDIR;
    if (st.st_uid != geteuid())
        return EPERM;
    out = std::move(folder);
    return 0;
}

// Opens (and creates when missing) the files and info folders of an open Trash folder.
int openLayout(int trash, OpenTrash& out) {
    if (const int error = openOwnFolder(trash, "files", out.files))
        return error;
    return openOwnFolder(trash, "info", out.info);
}

QString trashProblem(const QByteArray& path, const char* what, int error) {
    return QStringLiteral("The Trash folder “%1” can’t be %2: %3")
        .arg(shown(path), QLatin1String(what), errorText(error));
}

} // namespace

QByteArray userID() {
    return QByteArray::number(static_cast<qulonglong>(geteuid()));
}

QString errorText(int error) {
    char buffer[256];
    return QString::fromLocal8Bit(strerror_r(error, buffer, sizeof buffer));
}

QString shown(const QByteArray& path) {
    return QFile::decodeName(path);
}

QByteArray parentOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

QByteArray joined(const QByteArray& folder, const QByteArray& name) {
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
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

QString cannotWrite(const QByteArray& trashPath, int error) {
    return trashProblem(trashPath, "written", error);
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

std::optional<MountPlace> homeTrashPlace(const QByteArray& path) {
    for (QByteArray nearest = path;; nearest = parentOf(nearest)) {
        const Fd fd(open(nearest.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (fd.valid()) {
            const std::optional<EntryFacts> facts = entryFacts(fd.get());
            return facts ? std::optional(facts->place) : std::nullopt;
        }
        if (nearest == "/")
            return std::nullopt;
    }
}

TrashChoice openHomeTrash(const QByteArray& path, const MountPlace& expected) {
    // Missing folders on the way to the Trash are created private, as the
    // user's data folder should be.
    const QByteArray dataHome = parentOf(path);
    QByteArray walked;
    for (const QByteArray& part : dataHome.split('/')) {
        if (part.isEmpty())
            continue;
        walked += '/' + part;
        if (mkdir(walked.constData(), 0700) != 0 && errno != EEXIST)
            return {std::nullopt, trashProblem(path, "created", errno)};
    }
    const Fd parent(open(dataHome.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!parent.valid())
        return {std::nullopt, trashProblem(path, "used", errno)};
    const QByteArray name = path.mid(path.lastIndexOf('/') + 1);
    Fd trash;
    if (const int error = openOwnFolder(parent.get(), name.constData(), trash))
        return {std::nullopt, trashProblem(path, error == ENOENT ? "created" : "used", error)};
    const std::optional<EntryFacts> facts = entryFacts(trash.get());
    if (!facts || !facts->place.sameMount(expected))
        return {std::nullopt, trashProblem(path, "used", facts ? EXDEV : errno)};

    OpenTrash out;
    out.path = pathOf(trash.get());
    if (out.path.isEmpty())
        out.path = path;
    if (const int error = openLayout(trash.get(), out))
        return {std::nullopt, trashProblem(out.path, "used", error)};
    return {std::move(out), {}};
}

TrashChoice openTopdirTrash(int top, const QByteArray& topPath) {
    const QByteArray uid = userID();

    // A .Trash folder that the administrator set up: a real folder with the
    // sticky bit, holding one private folder per user.
    if (const Fd shared(openat(top, ".Trash", folderFlags)); shared.valid()) {
        struct stat st {};
        OpenTrash out;
        Fd own;
        if (fstat(shared.get(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) &&
            openOwnFolder(shared.get(), uid.constData(), own) == 0 &&
            openLayout(own.get(), out) == 0) {
            out.path = joined(topPath, ".Trash/" + uid);
            out.topdir = topPath;
            return {std::move(out), {}};
        }
    }

    const QByteArray name = ".Trash-" + uid;
    OpenTrash out;
    Fd own;
    int error = openOwnFolder(top, name.constData(), own);
    if (error == 0)
        error = openLayout(own.get(), out);
    if (error != 0) {
        return {std::nullopt, QStringLiteral("No Trash can be used on the volume at “%1”: %2")
                                  .arg(shown(topPath), errorText(error))};
    }
    out.path = joined(topPath, name);
    out.topdir = topPath;
    return {std::move(out), {}};
}

} // namespace Platform::Trash
