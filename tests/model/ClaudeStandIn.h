#pragma once

// A temporary home holding a stand-in `claude` (a small /bin/sh script) for
// tests of the bridge: HOME, TMPDIR and PATH point into a temporary folder
// while it lives (PATH then goes on with the system's own folders), so the
// fixed places, the work folder and the search path are inside it, and the
// login-shell lookup is a stand-in too. The real tool is never run.

#include "model/ClaudeCLI.h"
#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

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

    // Options that keep every wait short and use the stand-in shell.
    ClaudeCLI::Options options(std::chrono::milliseconds timeout = std::chrono::seconds(20)) const {
        ClaudeCLI::Options options;
        options.timeout = timeout;
        options.terminationGrace = std::chrono::milliseconds(300);
        options.lookupTimeout = std::chrono::seconds(2);
        options.loginShell = shellPath();
        return options;
    }

    // True when the process whose pid the stand-in wrote to the file no
    // longer runs (gone or a zombie).
    bool recordedProcessGone(const QString& relative) const {
        const pid_t pid = read(relative).trimmed().toInt();
        if (pid <= 0)
            return false;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return true;
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        return close < 0 || close + 2 >= line.size() || line[close + 2] == 'Z';
    }
    // recordedProcessGone, allowing a process just killed or about to end its
    // time to go (generously: a loaded machine may be slow to run it).
    bool recordedProcessEnds(const QString& relative) const {
        for (int i = 0; i < 500; ++i) {
            if (recordedProcessGone(relative))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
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
    ScopedEnvironment pathVariable_{"PATH",
                                    rootFile("path1") + ':' + rootFile("path2") + ":/usr/bin:/bin"};
};
