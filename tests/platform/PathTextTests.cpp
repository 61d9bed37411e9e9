#include "platform/PathText.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

using Platform::parentOf;
using Platform::pathBelow;

// The folder of a path as the reveal, the Trash and the volume code all need
// it: trailing slashes and relative names included, bytes kept as they are.
TEST(PathText, TheParentOfAPath) {
    const struct {
        QByteArray path;
        QByteArray parent;
    } cases[] = {
        {"/a/b", "/a"},   {"/a", "/"},     {"/", "/"},
        {"//", "/"},      {"/a/b/", "/a"}, {"/a/b//", "/a"},
        {"/a//b", "/a/"}, {"a/b", "a"},    {"a", "."},
        {"a/", "."},      {"", "."},       {"/srv/\xFF\xFE/name\n", "/srv/\xFF\xFE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(parentOf(c.path), c.parent);
    }
}

// Whether a path lies at or below a folder, and what lies below it, compared
// component by component as the paths are written.
TEST(PathText, APathBelowAFolder) {
    const struct {
        QByteArray path;
        QByteArray folder;
        std::optional<QByteArray> below;
    } cases[] = {
        {"/a/b/c", "/a", "b/c"},
        {"/a", "/a", ""},
        {"/a/", "/a", ""},
        {"/ab", "/a", std::nullopt},
        {"/a", "/a/b", std::nullopt},
        {"/a/b", "/", "a/b"},
        {"/", "/", ""},
        // Only absolute paths lie below the root.
        {"a/b", "/", std::nullopt},
        {"a/b", "a", "b"},
        // A folder written with a trailing slash holds only itself.
        {"/a/b", "/a/", std::nullopt},
        {"/a/", "/a/", ""},
        {"/m\xFF/x", "/m\xFF", "x"},
        {"/m\xFF", "/m", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString() + " in " + c.folder.toStdString());
        EXPECT_EQ(pathBelow(c.path, c.folder), c.below);
        EXPECT_EQ(Platform::isAtOrBelow(c.path, c.folder), c.below.has_value());
        EXPECT_EQ(Platform::strictlyBelow(c.path, c.folder), c.below && !c.below->isEmpty());
    }
}

// A path with its links, "." and ".." resolved, or none when it cannot be.
TEST(PathText, TheRealPathOfAPath) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray top = QFile::encodeName(QDir(dir.path()).canonicalPath());
    const QByteArray odd = top + "/\xFF\xFE";
    ASSERT_EQ(::mkdir(odd.constData(), 0700), 0);
    // Removed by hand: the temporary folder's own removal reads names as text.
    const struct Removal {
        QByteArray folder;
        ~Removal() { ::rmdir(folder.constData()); }
    } removal{odd};
    ASSERT_EQ(::symlink("\xFF\xFE", (top + "/link").constData()), 0);
    ASSERT_EQ(::symlink("missing", (top + "/dangling").constData()), 0);

    const struct {
        QByteArray path;
        std::optional<QByteArray> real;
    } cases[] = {
        {top + "/link", odd},
        {top + "/link/", odd},
        {top + "/./link/../link", odd},
        {top + "/dangling", std::nullopt},
        {top + "/missing/..", std::nullopt},
        {"", std::nullopt},
        {"/", "/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(Platform::realPath(c.path), c.real);
    }
    // A relative path is resolved from the working folder.
    EXPECT_EQ(Platform::realPath("."), QFile::encodeName(QDir::current().canonicalPath()));
}
