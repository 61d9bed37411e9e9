/*
 * Tests FullDiskAccess::probe on lists of candidate paths made in a temporary folder. Only the
 * first candidate that exists decides: a folder that can be listed grants access, while one that
 * cannot be listed, or a file, refuses it. A list with no existing path refuses too. Under root
 * the probes run in a forked child that has dropped to an unprivileged uid and gid, and it sends
 * one byte per list back through a pipe. On Linux the candidate list is empty and access counts as
 * granted.
 */
#include "platform/FullDiskAccess.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Platform;

namespace {

constexpr uid_t nobody = 65534;

// Runs the probe on each list of candidates, as an unprivileged user where the
// tests run as root (root may list any folder). Answers one result per list.
std::vector<bool> probeAsUser(const std::vector<QStringList>& lists) {
    // Without root the probes run in this process.
    if (::geteuid() != 0) {
        std::vector<bool> results;
        for (const QStringList& list : lists)
            results.push_back(FullDiskAccess::probe(list));
        return results;
    }
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        // The group is dropped before the user, since once the uid is unprivileged setresgid would
        // be refused; the exit codes 2 and 3 just end the child early.
        if (::setresgid(nobody, nobody, nobody) != 0 || ::setresuid(nobody, nobody, nobody) != 0)
            ::_exit(2);
        for (const QStringList& list : lists) {
            const char answer = FullDiskAccess::probe(list) ? '1' : '0';
            if (::write(fds[1], &answer, 1) != 1)
                ::_exit(3);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    // The parent closes its own write end first, so read sees end of file once the child exits; a
    // child that failed early sends fewer bytes than there are lists.
    std::vector<bool> results;
    char answer;
    while (::read(fds[0], &answer, 1) == 1)
        results.push_back(answer == '1');
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return results;
}

} // namespace

TEST(FullDiskAccess, TheFirstExistingCandidateDecides) {
    // The guarded folder, which its owner may not list, goes with the rest.
    const Testing::TemporaryFolder dir;
    ASSERT_TRUE(dir.isValid());
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    const QString open = dir.filePath(QStringLiteral("open"));
    const QString empty = dir.filePath(QStringLiteral("empty"));
    const QString guarded = dir.filePath(QStringLiteral("guarded"));
    const QString file = dir.filePath(QStringLiteral("file"));
    const QString missing = dir.filePath(QStringLiteral("missing"));
    const QString insideGuarded = guarded + QStringLiteral("/inner");
    for (const QString& folder : {open, empty, guarded, insideGuarded})
        ASSERT_TRUE(QDir().mkpath(folder));
    QFile(open + QStringLiteral("/item")).open(QIODevice::WriteOnly);
    QFile(file).open(QIODevice::WriteOnly);
    ::chmod(QFile::encodeName(open).constData(), 0755);
    ::chmod(QFile::encodeName(empty).constData(), 0755);
    ::chmod(QFile::encodeName(guarded).constData(), 0311); // may be passed through, not listed

    // "guarded" is set to 0311, so others may pass through to "inner" but not list it; that is why
    // the inner folder still grants access.
    const struct {
        const char* what;
        QStringList candidates;
        bool granted;
    } cases[] = {
        {"a listable folder", {open}, true},
        {"an empty folder", {empty}, true},
        {"a folder that may not be listed", {guarded}, false},
        {"the first missing, the second decides", {missing, open}, true},
        {"the first missing, the second refuses", {missing, guarded}, false},
        {"a refusal is not retried on the others", {guarded, open}, false},
        {"a file is not a folder", {file, open}, false},
        {"a folder inside one that may not be listed", {insideGuarded}, true},
        {"no candidate exists", {missing}, false},
        {"no candidates", {}, false},
    };
    std::vector<QStringList> lists;
    for (const auto& c : cases)
        lists.push_back(c.candidates);
    const std::vector<bool> results = probeAsUser(lists);
    // A short result list means the child exited before it answered every list.
    ASSERT_EQ(results.size(), lists.size()) << "the unprivileged probe did not run";
    for (size_t i = 0; i < lists.size(); ++i)
        EXPECT_EQ(results[i], cases[i].granted) << cases[i].what;
}

// Linux has no guarded folder, so access always counts as granted and opening the settings does
// nothing.
TEST(FullDiskAccess, LinuxGuardsNoFolder) {
    EXPECT_TRUE(FullDiskAccess::candidates().isEmpty());
    EXPECT_TRUE(FullDiskAccess::isGranted());
    FullDiskAccess::openSettings(); // nothing to open, and nothing happens
}
