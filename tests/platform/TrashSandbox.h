#pragma once

#include "platform/Trash.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <QByteArray>
#include <QList>
#include <QProcessEnvironment>
#include <QStringList>

#include <functional>
#include <optional>

// A private home for Trash tests: HOME and XDG_DATA_HOME point into a
// temporary folder for as long as the sandbox lives, so the user's own Trash
// is never touched. The data folder is not created in advance.
class TrashSandbox {
public:
    TrashSandbox();
    TrashSandbox(const TrashSandbox&) = delete;
    TrashSandbox& operator=(const TrashSandbox&) = delete;

    QByteArray base() const { return base_; }
    QByteArray home() const { return base_ + "/home"; }
    QByteArray dataHome() const { return base_ + "/data"; }
    QByteArray homeTrash() const { return dataHome() + "/Trash"; }
    QByteArray work() const { return base_ + "/work"; } // a folder for the items, created

    // The environment trash-cli and gio need to find this sandbox's Trash.
    QProcessEnvironment toolEnvironment() const;

private:
    Testing::TemporaryFolder dir_;
    QByteArray base_;
    ScopedEnvironment homeVariable_;
    ScopedEnvironment dataHomeVariable_;
};

// A tmpfs mounted for one test (root folder mode 755); unmounted when it goes.
// available() is false, with the reason in problem(), where mounting is not allowed.
class ScratchVolume {
public:
    explicit ScratchVolume(const QByteArray& mountPoint);
    ~ScratchVolume();
    ScratchVolume(const ScratchVolume&) = delete;
    ScratchVolume& operator=(const ScratchVolume&) = delete;

    bool available() const { return mounted_; }
    QString problem() const { return problem_; }
    QByteArray root() const { return root_; }

private:
    QByteArray root_;
    bool mounted_ = false;
    QString problem_;
};

// A bind mount of source on target (an existing folder for a folder, an
// existing file for a file) for one test; undone when it goes, also when the
// test fails. available() is false, with the reason in problem(), where
// mounting is not allowed.
class BindMount {
public:
    BindMount(const QByteArray& source, const QByteArray& target);
    ~BindMount();
    BindMount(const BindMount&) = delete;
    BindMount& operator=(const BindMount&) = delete;

    bool available() const { return mounted_; }
    QString problem() const { return problem_; }

private:
    QByteArray target_;
    bool mounted_ = false;
    QString problem_;
};

// How many file descriptors this process has open.
int openDescriptorCount();

// The device and inode of a folder, as a scan takes them.
std::optional<DiskCore::FileIdentity> identityOf(const QByteArray& folder);

struct TrashInfoFile {
    QByteArray header, pathLine, dateLine;
    int lineCount = 0;
};

bool writeFile(const QByteArray& path, const QByteArray& content);
QByteArray readFile(const QByteArray& path);
bool pathExists(const QByteArray& path); // lstat: links count, dangling or not
unsigned modeOf(const QByteArray& path); // permission bits, lstat
QList<QByteArray> folderEntries(const QByteArray& folder);
QByteArray baseName(const QByteArray& path);
TrashInfoFile readTrashInfo(const QByteArray& path);
// The info file that belongs to an item in a Trash's files folder.
QByteArray infoFileOf(const QByteArray& trashedPath);
QString systemText(int error);

struct ToolRun {
    bool started = false;
    int exitCode = -1;
    QByteArray out, err;
};
// Runs a program to its end (killing it after the time-out) with input on its standard input.
ToolRun runTool(const QString& program, const QStringList& arguments, const QByteArray& input,
                const QProcessEnvironment& environment, int timeoutMs = 60000);

// Runs action as a user without privileges: as nobody (65534) in a forked
// child when the tests run as root, else right here. None when privileges
// could not be dropped.
std::optional<Platform::Trash::Outcome>
asUnprivilegedUser(const std::function<Platform::Trash::Outcome()>& action);
// Hands a folder to the user asUnprivilegedUser runs as (a no-op without root).
void giveToUnprivilegedUser(const QByteArray& path);
bool runningAsRoot();
