#pragma once

#include <QString>

#include <functional>
#include <string>

namespace Testing {

// Removes a folder and everything in it, by descriptor so that neither depth
// nor the bytes of a name matter (Qt's own removal skips names that are not
// valid UTF-8). Opens folders that may not be listed or entered, clears the
// attributes that keep a file (immutable, append-only) where this process may,
// and detaches a mount it meets. Below the path it is given it follows no
// link: it acts on each entry through a handle on what it looked at, so that
// an entry swapped meanwhile for a link (by another user who may write a
// folder of the tree) changes nothing outside. False when something stays.
bool removeTree(const std::string& path);

// For the tests of removeTree alone: called once an entry has been looked at
// and before anything is done to it, where another user could swap it. An
// empty hook ends it; it is set while no other removal runs.
void setEntryLookedAtHook(std::function<void(int dir, const char* name)> hook);

// A fresh folder of this user's alone under the temporary directory, removed
// with everything in it (see removeTree) when it goes, also what a test left
// locked or named in bytes that are not UTF-8.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    bool isValid() const { return !path_.isEmpty(); }
    QString path() const { return path_; }
    QString filePath(const QString& name) const { return path_ + QLatin1Char('/') + name; }

private:
    QString path_;
};

} // namespace Testing
