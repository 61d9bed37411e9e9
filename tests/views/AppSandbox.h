#pragma once

// Running the real executable the way a user starts it, but in a home of its
// own: it reads and writes none of the user's settings, caches or Trash, and
// reaches no display or bus of the caller's session.

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>

#include <initializer_list>

namespace AppSandbox {

// The first of the tools that is not on PATH, or an empty string.
inline QString missingTool(std::initializer_list<const char*> tools) {
    for (const char* tool : tools) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            return QString::fromLatin1(tool);
    }
    return {};
}

// The caller's environment with HOME and the XDG folders inside `home` (the
// folders are created, private to the user) and no display or session bus;
// empty when a folder cannot be made.
inline QProcessEnvironment environment(const QString& home) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM")); // the real window, on the X server
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("XAUTHORITY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    environment.insert(QStringLiteral("HOME"), home);
    // In the sanitizer build: the X keyboard library hands strndup names that
    // end at the length given, not at a NUL, which the strict string checks
    // take for an overflow.
    if (environment.contains(QStringLiteral("ASAN_OPTIONS"))) {
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           environment.value(QStringLiteral("ASAN_OPTIONS")) +
                               QStringLiteral(":strict_string_checks=0"));
    }
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                 "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString folder = QDir(home).filePath(QString::fromLatin1(variable).toLower());
        if (!QDir().mkpath(folder))
            return {};
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment.insert(QString::fromLatin1(variable), folder);
    }
    return environment;
}

// Why the real window cannot be driven through its accessibility tree here
// (the tools or the accessibility bus are missing), or an empty string.
inline QString missingForAccessibility(std::initializer_list<const char*> tools) {
    const QString missing = missingTool(tools);
    if (!missing.isEmpty())
        return missing + QStringLiteral(" is not installed (scripts/install-deps)");
    if (!QFile::exists(QStringLiteral("/usr/share/dbus-1/services/org.a11y.Bus.service")))
        return QStringLiteral("the accessibility bus (at-spi2-core) is not installed");
    return {};
}

// The sandbox's environment for the real window with its accessibility bridge
// on, as a screen reader's session has it; empty when a folder cannot be made.
inline QProcessEnvironment accessibleEnvironment(const QString& home) {
    QProcessEnvironment accessible = environment(home);
    if (accessible.isEmpty())
        return accessible;
    accessible.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    accessible.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    // In the sanitizer build: Qt's accessibility bridge keeps a copy of each
    // key press until the accessibility registry answers, and the answer to
    // the Ctrl+Q that quits never comes, so that copy is left at exit now and
    // then. The window test runs the same executable to its end without the
    // bridge and still looks for leaks.
    if (accessible.contains(QStringLiteral("ASAN_OPTIONS"))) {
        accessible.insert(QStringLiteral("ASAN_OPTIONS"),
                          accessible.value(QStringLiteral("ASAN_OPTIONS")) +
                              QStringLiteral(":detect_leaks=0"));
    }
    return accessible;
}

} // namespace AppSandbox
