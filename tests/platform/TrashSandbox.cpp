/*
 * Support for the Trash tests: TrashSandbox makes a temporary base with home and work folders and
 * sets HOME and XDG_DATA_HOME through ScopedEnvironment members, while ScratchVolume and BindMount
 * mount a tmpfs or a bind mount, detach it in their destructors, and keep the errno text when
 * mounting fails so tests can skip. The free helpers read and write files by raw byte paths,
 * inspect modes, folder entries and .trashinfo files, run external tools with time limits, and,
 * under root, run an action as an unprivileged user in a forked child.
 */
#include "TrashSandbox.h"

#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Used as both the user and the group id in chown, setresuid and setresgid.
constexpr uid_t nobody = 65534;

} // namespace

TrashSandbox::TrashSandbox()
    : base_(QFile::encodeName(dir_.path())), homeVariable_("HOME", home().toStdString()),
      dataHomeVariable_("XDG_DATA_HOME", dataHome().toStdString()) {
    // Other users may need to reach the items (see asUnprivilegedUser).
    chmod(base_.constData(), 0755);
    // Only home and work are created; the data folder is left absent so tests can assert that a
    // refused move never made it.
    mkdir(home().constData(), 0755);
    mkdir(work().constData(), 0755);
}

// Tools get the sandbox's HOME and XDG_DATA_HOME, a UTF-8 C locale for predictable output of
// non-ASCII names, and no session bus address, so gio uses the bus of its own dbus-run-session.
QProcessEnvironment TrashSandbox::toolEnvironment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), QFile::decodeName(home()));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), QFile::decodeName(dataHome()));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    return environment;
}

ScratchVolume::ScratchVolume(const QByteArray& mountPoint) : root_(mountPoint) {
    mkdir(root_.constData(), 0755);
    // Mounting needs privilege, so failure only fills problem_ and leaves the choice to skip to
    // the test.
    if (mount("tmpfs", root_.constData(), "tmpfs", 0, "size=4m,mode=0755") == 0)
        mounted_ = true;
    else
        problem_ = QStringLiteral("cannot mount a tmpfs here: ") + systemText(errno);
}

ScratchVolume::~ScratchVolume() {
    // MNT_DETACH unmounts lazily, so the mount goes away at scope end even while something still
    // uses it.
    if (mounted_)
        umount2(root_.constData(), MNT_DETACH);
}

BindMount::BindMount(const QByteArray& source, const QByteArray& target) : target_(target) {
    if (mount(source.constData(), target_.constData(), nullptr, MS_BIND, nullptr) == 0)
        mounted_ = true;
    else
        problem_ = QStringLiteral("cannot bind-mount here: ") + systemText(errno);
}

BindMount::~BindMount() {
    if (mounted_)
        umount2(target_.constData(), MNT_DETACH);
}

// Listing /proc/self/fd holds one descriptor of its own, which appears in every count and so
// cancels out in before-and-after comparisons.
int openDescriptorCount() {
    return static_cast<int>(folderEntries("/proc/self/fd").size());
}

// stat follows links, so the identity is that of the folder a link points to; nullopt if stat
// fails.
std::optional<DiskCore::FileIdentity> identityOf(const QByteArray& folder) {
    struct stat st {};
    if (stat(folder.constData(), &st) != 0)
        return std::nullopt;
    return DiskCore::FileIdentity{st.st_dev, st.st_ino};
}

bool writeFile(const QByteArray& path, const QByteArray& content) {
    // Raw bytes all the way: names need not be valid in any encoding.
    const int fd = open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // A short write counts as failure, and the descriptor is closed in either case.
    const bool written = write(fd, content.constData(), content.size()) == content.size();
    return close(fd) == 0 && written;
}

QByteArray readFile(const QByteArray& path) {
    const int fd = open(path.constData(), O_RDONLY | O_CLOEXEC);
    // A missing file reads as empty, the same as an empty file.
    if (fd < 0)
        return {};
    QByteArray content;
    char buffer[4096];
    ssize_t n;
    // A read error ends the loop and keeps what was read so far.
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        content.append(buffer, n);
    close(fd);
    return content;
}

bool pathExists(const QByteArray& path) {
    struct stat st {};
    // lstat, so a link to nothing still counts as existing.
    return lstat(path.constData(), &st) == 0;
}

unsigned modeOf(const QByteArray& path) {
    struct stat st {};
    // The lstat result is ignored: on failure st stays zeroed and 0 is returned. The 07777 mask
    // keeps the sticky and set-id bits, e.g. 01777 for a shared .Trash.
    lstat(path.constData(), &st);
    return st.st_mode & 07777;
}

QList<QByteArray> folderEntries(const QByteArray& folder) {
    QList<QByteArray> names;
    if (DIR* dir = opendir(folder.constData())) {
        while (const dirent* entry = readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..")
                names.append(name);
        }
        closedir(dir);
    }
    // Sorted so tests can compare against literal lists whatever order readdir gives; a folder
    // that can't be opened gives an empty list.
    std::sort(names.begin(), names.end());
    return names;
}

QByteArray baseName(const QByteArray& path) {
    // Without a slash lastIndexOf gives -1, so the whole path is returned.
    return path.mid(path.lastIndexOf('/') + 1);
}

TrashInfoFile readTrashInfo(const QByteArray& path) {
    const QList<QByteArray> lines = readFile(path).split('\n');
    TrashInfoFile info;
    // A trailing newline leaves an empty last part that is not counted: "a\nb\n" splits into three
    // parts and gives lineCount 2.
    info.lineCount = static_cast<int>(lines.size()) - (lines.last().isEmpty() ? 1 : 0);
    info.header = lines.value(0);
    info.pathLine = lines.value(1);
    info.dateLine = lines.value(2);
    return info;
}

QByteArray infoFileOf(const QByteArray& trashedPath) {
    // Strips two path components, mapping root/files/name to root/info/name.trashinfo.
    const QByteArray files = trashedPath.left(trashedPath.lastIndexOf('/'));
    const QByteArray root = files.left(files.lastIndexOf('/'));
    return root + "/info/" + baseName(trashedPath) + ".trashinfo";
}

QString systemText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

ToolRun runTool(const QString& program, const QStringList& arguments, const QByteArray& input,
                const QProcessEnvironment& environment, int timeoutMs) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    ToolRun run;
    if (!process.waitForStarted(static_cast<int>(Testing::waitLimit.count())))
        return run;
    run.started = true;
    // Closing the write channel lets tools that read standard input, like trash-restore, see its
    // end.
    process.write(input);
    process.closeWriteChannel();
    // On timeout the tool is killed and reaped before its output is collected.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
    }
    // A crash or kill gives -1, unlike any normal exit code.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

bool runningAsRoot() {
    return geteuid() == 0;
}

void giveToUnprivilegedUser(const QByteArray& path) {
    if (runningAsRoot() && chown(path.constData(), nobody, nobody) != 0)
        ADD_FAILURE() << "cannot hand " << path.constData() << " to nobody";
}

std::optional<Platform::Trash::Outcome>
asUnprivilegedUser(const std::function<Platform::Trash::Outcome()>& action) {
    using Platform::Trash::Outcome;
    // Without root the action runs in this process as the current user.
    if (!runningAsRoot())
        return action();

    int channel[2];
    if (pipe2(channel, O_CLOEXEC) != 0)
        return std::nullopt;
    const pid_t child = fork();
    if (child < 0)
        return std::nullopt;
    if (child == 0) {
        close(channel[0]);
        char kind = 'x';
        QByteArray message;
        // Groups and gid are dropped before uid, because after setresuid the process could no
        // longer change them.
        if (setgroups(0, nullptr) == 0 && setresgid(nobody, nobody, nobody) == 0 &&
            setresuid(nobody, nobody, nobody) == 0) {
            const Outcome outcome = action();
            // The report is one digit for the kind followed by the UTF-8 message; "x" marks a
            // failed drop of privileges, and the parent accepts only the digits 0 to 2.
            kind = static_cast<char>('0' + static_cast<int>(outcome.kind));
            message = outcome.message.toUtf8();
        }
        const QByteArray report = kind + message;
        [[maybe_unused]] const ssize_t written =
            write(channel[1], report.constData(), report.size());
        // _exit leaves the child without running the parent's static destructors or test teardown.
        _exit(0);
    }
    // Closing the parent's write end lets read see end of file once the child has exited.
    close(channel[1]);
    QByteArray report;
    char buffer[512];
    ssize_t n;
    while ((n = read(channel[0], buffer, sizeof buffer)) > 0)
        report.append(buffer, n);
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (report.isEmpty() || report[0] < '0' || report[0] > '2')
        return std::nullopt;
    // The third member is left default, so only kind and message come back from the child.
    return Outcome{
        static_cast<Outcome::Kind>(report[0] - '0'), QString::fromUtf8(report.mid(1)), {}};
}
