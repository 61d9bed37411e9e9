#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// Paths as raw file-system bytes, and the texts that show them and the
// system's errors to the user.
namespace Platform {

// The system's own text for an error number, in the user's language.
QString errorText(int error);
// A path in raw bytes as the user reads it.
QString shown(const QByteArray& path);

QByteArray joined(const QByteArray& folder, const QByteArray& name);
// The folder that holds the path, trailing slashes aside: "/" for the root
// and for a name right below it, "." for a relative name alone.
QByteArray parentOf(const QByteArray& path);
// The path below folder, empty for the folder itself; none when path is not at
// or below it. Paths are compared as they are written, component by
// component: "/" holds every absolute path, "/a" holds "/a/b" but not "/ab".
std::optional<QByteArray> pathBelow(QByteArrayView path, QByteArrayView folder);
bool isAtOrBelow(QByteArrayView path, QByteArrayView folder);
bool strictlyBelow(QByteArrayView path, QByteArrayView folder);
// An absolute path without empty or "." components and without a trailing
// slash; ".." is left to the file system.
QByteArray absoluteClean(const QByteArray& path);
// The path of an open file as the system knows it now, links resolved; empty
// when the system cannot tell.
QByteArray pathOf(int fd);
// The absolute path with every link, "." and ".." resolved, as realpath()
// gives it; none when that fails (a part is missing or unreadable).
std::optional<QByteArray> realPath(const QByteArray& path);

// The effective user's ID in decimal, as the names of the Trash folders hold it.
QByteArray userID();

} // namespace Platform
