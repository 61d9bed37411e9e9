#pragma once

#include <QByteArray>
#include <QString>

// Paths as raw file-system bytes, and the texts that show them and the
// system's errors to the user.
namespace Platform {

// The system's own text for an error number, in the user's language.
QString errorText(int error);
// A path in raw bytes as the user reads it.
QString shown(const QByteArray& path);

QByteArray joined(const QByteArray& folder, const QByteArray& name);
QByteArray parentOf(const QByteArray& path);
// An absolute path without empty or "." components and without a trailing
// slash; ".." is left to the file system.
QByteArray absoluteClean(const QByteArray& path);
// The path of an open file as the system knows it now, links resolved; empty
// when the system cannot tell.
QByteArray pathOf(int fd);

// The effective user's ID in decimal, as the names of the Trash folders hold it.
QByteArray userID();

} // namespace Platform
