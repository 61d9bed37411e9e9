/*
 * Tests that Testing::removeTree deletes a folder tree without reaching anything outside it. The
 * fixture makes, in a fresh temporary folder, a file and a folder outside the tree with known
 * modes and content, plus an empty tree folder. Each test fills the tree with links, locked
 * folders, a swapped folder or a mount, removes it, and checks through expectOutsideKept that what
 * lies outside is unchanged. The hook given to setEntryLookedAtHook lets a test act after
 * removeTree has looked at an entry; TearDown clears it.
 */
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <ios>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The whole file as one string; empty when it cannot be opened, so a removed file fails the
// content check.
std::string contentOf(const std::string& path) {
    std::ostringstream content;
    content << std::ifstream(path).rdbuf();
    return content.str();
}

// lstat reads the path itself, never what a link points to; the mask keeps permission and special
// bits, and 0 stands for a missing path.
mode_t modeOf(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// A tree to remove beside files outside it that links in the tree point to.
class RemoveTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scratch.isValid());
        // Modes are set explicitly (0600 here, 0755 below) so that a removal which reached these
        // entries through a link and changed their modes shows in expectOutsideKept.
        std::ofstream(at("outside")) << "kept";
        ::chmod(at("outside").c_str(), 0600);
        ::mkdir(at("outside-folder").c_str(), 0755);
        std::ofstream(at("outside-folder/file")) << "kept";
        ::mkdir(tree.c_str(), 0755);
    }
    // Clears the hook so that none outlives the test, even when the test failed before clearing
    // it.
    void TearDown() override { Testing::setEntryLookedAtHook({}); }

    std::string at(const std::string& name) const {
        return QFile::encodeName(scratch.filePath(QString::fromStdString(name))).toStdString();
    }
    void expectOutsideKept() const {
        EXPECT_EQ(modeOf(at("outside")), 0600u) << std::oct << modeOf(at("outside"));
        EXPECT_EQ(contentOf(at("outside")), "kept");
        EXPECT_EQ(modeOf(at("outside-folder")), 0755u) << std::oct << modeOf(at("outside-folder"));
        EXPECT_EQ(contentOf(at("outside-folder/file")), "kept");
    }

    Testing::TemporaryFolder scratch;
    // Declared after scratch, so members initialise in that order and at() already finds the
    // folder valid.
    const std::string tree = at("tree");
};

TEST_F(RemoveTreeTest, RemovesLinksAsTheyAreAndWhatIsLocked) {
    ASSERT_EQ(::symlink(at("outside").c_str(), (tree + "/to-file").c_str()), 0);
    ASSERT_EQ(::symlink(at("outside-folder").c_str(), (tree + "/to-folder").c_str()), 0);
    ASSERT_EQ(::symlink("missing", (tree + "/dangling").c_str()), 0);
    ASSERT_EQ(::mkfifo((tree + "/pipe").c_str(), 0600), 0);
    ::mkdir((tree + "/locked").c_str(), 0700);
    ::mkdir((tree + "/locked/inner").c_str(), 0700);
    // The file is written before the folders are locked. Inner is locked before its parent,
    // because once the parent has mode 0 no path through it reaches inner.
    std::ofstream(tree + "/locked/inner/file") << "x";
    ::chmod((tree + "/locked/inner").c_str(), 0);
    ::chmod((tree + "/locked").c_str(), 0);

    // removeTree must get through folders of mode 0 and remove each link, including the dangling
    // one, as an entry in its own right; the outside checks show that no link was followed.
    EXPECT_TRUE(Testing::removeTree(tree));
    EXPECT_NE(::access(tree.c_str(), F_OK), 0);
    expectOutsideKept();
}

// Another user who may write a folder of the tree swaps a folder for a link
// after it was looked at: what the link points to is left as it was, and the
// link goes.
TEST_F(RemoveTreeTest, AFolderSwappedForALinkAfterItWasLookedAtIsNotFollowed) {
    // One pass swaps the folder for a link to a file, the other for a link to a folder. The first
    // pass's mkdir of tree fails harmlessly, because SetUp already made it.
    for (const std::string target : {"outside", "outside-folder"}) {
        SCOPED_TRACE(target);
        ::mkdir(tree.c_str(), 0755);
        ::mkdir((tree + "/swapped").c_str(), 0755);
        std::ofstream(tree + "/swapped/file") << "x";
        bool swapped = false;
        // Runs only once, for the entry "swapped". It moves the real folder out of the tree to
        // "moved" and puts a link to the target under the same name in the folder open as dir.
        Testing::setEntryLookedAtHook([&](int dir, const char* name) {
            if (swapped || std::strcmp(name, "swapped") != 0)
                return;
            swapped = ::renameat(dir, name, AT_FDCWD, at("moved").c_str()) == 0 &&
                      ::symlinkat(at(target).c_str(), dir, name) == 0;
        });
        EXPECT_TRUE(Testing::removeTree(tree));
        Testing::setEntryLookedAtHook({});
        // Proves the hook did fire, so the outside checks below really tested a swap.
        EXPECT_TRUE(swapped);
        expectOutsideKept();
        // Clears what this pass left so that the next pass starts from the same scratch folder.
        Testing::removeTree(at("moved"));
        Testing::removeTree(tree);
    }
}

// A mount in the tree may show what lies elsewhere: it is detached, and what
// it holds stays.
TEST_F(RemoveTreeTest, AMountInTheTreeIsDetachedNotEmptied) {
    const std::string mountPoint = tree + "/mount";
    ::mkdir(mountPoint.c_str(), 0755);
    // Mounting needs root, so elsewhere the test is skipped rather than failed.
    if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "mounting a file system needs root: " << std::strerror(errno);
    std::ofstream(mountPoint + "/file") << "kept";
    // Opened before the removal, this descriptor still reaches the tmpfs after it is detached from
    // its path, so faccessat can show the file survived.
    const int mounted = ::open(mountPoint.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(mounted, 0);

    EXPECT_TRUE(Testing::removeTree(tree));
    EXPECT_EQ(::faccessat(mounted, "file", F_OK, 0), 0);
    ::close(mounted);
}

} // namespace
