#pragma once

// A temporary home holding a stand-in `claude` (a small /bin/sh script) for
// tests of the bridge: HOME, TMPDIR, XDG_RUNTIME_DIR (a private folder) and
// PATH point into a temporary folder while it lives (PATH then goes on with
// the system's own folders), so the fixed places, the work folder and the
// search path are inside it, and the login-shell lookup is a stand-in too. The
// real tool is never run.

#include "model/ClaudeCLI.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <fstream>
#include <string>

#include <sys/stat.h>

class ClaudeStandIn {
public:
    // Records the arguments (each followed by a NUL byte), the standard input
    // and the current folder of a call into the home folder.
    static constexpr const char* record =
        "printf '%s\\0' \"$@\" > \"$HOME/args\"; pwd > \"$HOME/cwd\"; cat > \"$HOME/input\"; ";

    ClaudeStandIn() {
        QDir().mkpath(home_);
        QDir().mkpath(root_.filePath(QStringLiteral("tmp")));
        QDir().mkpath(runtimePath());
        ::chmod(QFile::encodeName(runtimePath()).constData(), 0700);
        // The login shell knows no `claude` unless a test says otherwise.
        setShell("exit 1");
    }
    ClaudeStandIn(const ClaudeStandIn&) = delete;
    ClaudeStandIn& operator=(const ClaudeStandIn&) = delete;

    // True when a real `claude` sits at a fixed place outside the home or in a
    // system folder of the stand-in's PATH; tests that expect none must then
    // skip rather than risk running it.
    static bool realToolAtSystemPlaces() {
        for (const char* place : {"/opt/homebrew/bin/claude", "/usr/local/bin/claude",
                                  "/usr/bin/claude", "/bin/claude"})
            if (QFile::exists(QString::fromLatin1(place)))
                return true;
        return false;
    }

    const QString& home() const { return home_; }
    QString runtimePath() const { return root_.filePath(QStringLiteral("run")); }
    QString homePath(const QString& relative) const { return home_ + QLatin1Char('/') + relative; }

    // Writes an executable script (or, with executable false, a plain file).
    void write(const QString& path, const std::string& body, bool executable = true) const {
        QDir().mkpath(QFileInfo(path).path());
        std::ofstream(QFile::encodeName(path).toStdString(), std::ios::binary | std::ios::trunc)
            << "#!/bin/sh\n"
            << body << "\n";
        ::chmod(QFile::encodeName(path).constData(), executable ? 0755 : 0644);
    }
    // Installs the stand-in tool at ~/.local/bin/claude.
    void install(const std::string& body) const {
        write(homePath(QStringLiteral(".local/bin/claude")), body);
    }
    // Installs a tool that records its call and answers the given output.
    void answer(const QByteArray& output, const std::string& then = "exit 0") const {
        writeData(QStringLiteral("answer"), output);
        install(std::string(record) + "cat \"$HOME/answer\"; " + then);
    }
    void setShell(const std::string& body) const { write(shellPath(), body); }
    QString shellPath() const { return root_.filePath(QStringLiteral("shell")); }

    void writeData(const QString& relative, const QByteArray& data) const {
        QFile file(homePath(relative));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(data);
    }
    QByteArray read(const QString& relative) const {
        QFile file(homePath(relative));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Options that use the stand-in shell.
    // Only a case that is about a time-out shortens one: the others must not
    // depend on how fast a loaded machine starts the stand-ins.
    ClaudeCLI::Options options(std::chrono::milliseconds timeout = Testing::waitLimit) const {
        ClaudeCLI::Options options;
        options.timeout = timeout;
        options.terminationGrace = std::chrono::milliseconds(300);
        options.lookupTimeout = Testing::waitLimit;
        options.loginShell = shellPath();
        return options;
    }

    // A tool that ignores SIGTERM, as does everything it starts.
    static std::string ignoringTermination(const std::string& body) {
        return "trap '' TERM\n" + body;
    }
    // Options under which such a tool ends only by itself: SIGKILL would come
    // only after the wait limit.
    ClaudeCLI::Options optionsWithoutKill() const {
        ClaudeCLI::Options patient = options();
        patient.terminationGrace = Testing::waitLimit;
        return patient;
    }

    // Makes a shell line that records the shell's pid in the file whole
    // (written aside, then renamed), so a test that sees the file can read it.
    static std::string recordPid(const std::string& file) {
        return "echo $$ > \"$HOME/" + file + ".new\"; mv \"$HOME/" + file + ".new\" \"$HOME/" +
               file + "\"";
    }
    // True when the process whose pid the stand-in recorded in the file no
    // longer runs (gone or a zombie).
    bool recordedProcessGone(const QString& relative) const {
        const pid_t pid = read(relative).trimmed().toInt();
        return pid > 0 && !Testing::processIsRunning(pid);
    }
    // recordedProcessGone, allowing a process just killed or about to end its
    // time to go.
    bool recordedProcessEnds(const QString& relative) const {
        const pid_t pid = read(relative).trimmed().toInt();
        return pid > 0 && Testing::processEnds(pid);
    }
    bool exists(const QString& relative) const { return QFile::exists(homePath(relative)); }

    // The two folders of the PATH the stand-in sets, searched in this order
    // before the system's own folders; neither exists until a test makes it.
    QString pathFolder(int n) const { return root_.filePath(QStringLiteral("path%1").arg(n)); }

private:
    std::string rootFile(const char* name) const {
        return QFile::encodeName(root_.filePath(QString::fromLatin1(name))).toStdString();
    }

    QTemporaryDir root_;
    QString home_ = root_.filePath(QStringLiteral("home"));
    ScopedEnvironment homeVariable_{"HOME", QFile::encodeName(home_).toStdString()};
    ScopedEnvironment tmpVariable_{"TMPDIR", rootFile("tmp")};
    ScopedEnvironment runtimeVariable_{"XDG_RUNTIME_DIR", rootFile("run")};
    ScopedEnvironment pathVariable_{"PATH",
                                    rootFile("path1") + ':' + rootFile("path2") + ":/usr/bin:/bin"};
};
