// Whatever stands where the tool's work folder belongs but is not a private
// folder of this user is never entered, and every request says what is there:
// the bridge, "Ask AI" and the review alike.
#include "tests/model/ClaudeStandIn.h"
#include "tests/model/ModelFixture.h"

#include <QDir>
#include <QFile>

#include <array>
#include <functional>
#include <string_view>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace TestTree;
using DiskCore::NodeIndex;

namespace {

// The uid that entries are handed to in the root-only test, and the owner expected on them
// afterwards.
constexpr uid_t otherUser = 65534;

// The name the messages give the other user.
QString otherUserName() {
    // getpwuid_r fills `entry` from this buffer; if the lookup fails or finds no entry, the text
    // falls back to "user ID" followed by the number.
    std::array<char, 4096> buffer;
    passwd entry;
    passwd* found = nullptr;
    if (::getpwuid_r(otherUser, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return QStringLiteral("user ID %1").arg(otherUser);
}

// Opening for writing creates an empty file, so a false result means the file could not be
// created.
bool makeFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

// The explicit chmod sets exactly `mode`, whatever the umask would have left of the mkdir
// permissions; either step failing makes the whole setup fail.
bool makeFolder(const QString& path, mode_t mode) {
    return QDir().mkdir(path) && ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// lchown changes the entry itself, so in the link case the link is handed over and its target is
// not; it needs root.
bool giveToOtherUser(const QString& path) {
    return ::lchown(QFile::encodeName(path).constData(), otherUser, otherUser) == 0;
}

QString notAFolder(const QString& folder, const QString& what) {
    return QStringLiteral("Couldn’t start Claude Code: its work folder “%1” is a %2, not a folder. "
                          "Remove the %2, then try again.")
        .arg(folder, what);
}

// Makes something where the tool's work folder belongs, in a temporary
// directory that stands for one every user shares (no XDG_RUNTIME_DIR), then
// asks through the bridge, "Ask AI" and the review.
class WorkFolderTest : public ModelTest {
protected:
    using Make = std::function<bool(const QString& folder, const QString& elsewhere)>;

    // Each request must fail with the text that `shown` gives for the folder,
    // the tool must never run, and what was there must stay as it was.
    void expectNamed(const Make& make, const std::function<QString(const QString&)>& shown,
                     uid_t owner, bool isFolder) {
        // Everything below shares one folder and one expected text, so all three requests are
        // measured against the same entry.
        ClaudeStandIn tool;
        // With XDG_RUNTIME_DIR empty the work folder has to lie under the shared temporary path,
        // which the next assertion checks.
        const ScopedEnvironment noRuntime("XDG_RUNTIME_DIR", "");
        // The check at the end expects no "args" record from this script, so any run of the tool
        // would show there.
        tool.install(std::string(ClaudeStandIn::record) + "echo '{}'");
        const QString folder = ClaudeCLI::workFolder();
        ASSERT_TRUE(folder.startsWith(QDir::tempPath() + QLatin1Char('/')));
        ASSERT_TRUE(make(folder, tool.homePath(QStringLiteral("elsewhere"))));
        const QString text = shown(folder);

        const auto result =
            ClaudeCLI::run({}, {}, {}, QStringLiteral("sonnet"), {}, tool.options());
        ASSERT_TRUE(std::holds_alternative<ClaudeFailure>(result));
        EXPECT_EQ(std::get<ClaudeFailure>(result), ClaudeFailure(ClaudeWorkFolderError{text}));

        // Two folders large enough for the review.
        auto t =
            build({dir("cache", {file("blob", 60 << 20)}), dir("build", {file("o", 60 << 20)})},
                  "/data/scan");
        const NodeIndex cache = t["cache"];
        const auto model = modelOf(t);
        model->setClaudeOptions(tool.options());
        // The request runs asynchronously, so the test polls until the advisor leaves its loading
        // phase before reading the outcome.
        model->askAI(cache, false);
        ASSERT_TRUE(waitFor([&] { return !model->advisor()->phase.isLoading(); }));
        EXPECT_EQ(model->advisor()->phase.kind, AdvisorState::Phase::Kind::failed);
        EXPECT_EQ(model->advisor()->phase.message, text);

        // The review must be seen running first, so its failure has to arrive later rather than
        // from a refusal at the start.
        model->startTriage();
        ASSERT_TRUE(model->triage().isRunning());
        ASSERT_TRUE(waitFor([&] { return !model->triage().isRunning(); }));
        EXPECT_EQ(model->triage().kind, TriageStatus::Kind::failed);
        EXPECT_EQ(model->triage().message, text);

        EXPECT_FALSE(tool.exists(QStringLiteral("args")));
        // lstat looks at the entry itself, so a link to a folder reports a link (S_ISDIR false)
        // and the link's own owner.
        struct stat info;
        ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &info), 0);
        EXPECT_EQ(info.st_uid, owner);
        EXPECT_EQ(S_ISDIR(info.st_mode), isFolder);
    }
};

} // namespace

// isFolder defaults to false; only the open-folder case sets it, and every entry must stay owned
// by the test's own user.
TEST_F(WorkFolderTest, AFileALinkOrAnOpenFolderOfTheUsersOwnIsNamed) {
    const struct {
        const char* name;
        Make make;
        std::function<QString(const QString& folder)> shown;
        bool isFolder = false;
    } cases[] = {
        {"a file", [](const QString& folder, const QString&) { return makeFile(folder); },
         [](const QString& folder) { return notAFolder(folder, QStringLiteral("file")); }},
        {"a link to a folder",
         [](const QString& folder, const QString& elsewhere) {
             // The target folder is made first so that the link does not dangle; the check still
             // has to refuse it for being a link.
             return QDir().mkpath(elsewhere) && QFile::link(elsewhere, folder);
         },
         [](const QString& folder) { return notAFolder(folder, QStringLiteral("link")); }},
        {"a folder that others may enter",
         [](const QString& folder, const QString&) { return makeFolder(folder, 0755); },
         [](const QString& folder) {
             return QStringLiteral("Couldn’t start Claude Code: its work folder “%1” is open to "
                                   "other users. Remove it or make it private, then try again.")
                 .arg(folder);
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectNamed(c.make, c.shown, ::geteuid(), c.isFolder);
    }
}

// Handing an entry to another uid takes root, so other users skip this test.
TEST_F(WorkFolderTest, AnotherUsersFolderFileOrLinkIsNamedWithItsOwner) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "making an entry that another user owns needs root";
    const struct {
        const char* name;
        Make make;
        const char* what;
    } cases[] = {
        {"a folder", [](const QString& folder, const QString&) { return makeFolder(folder, 0700); },
         "folder"},
        {"a file", [](const QString& folder, const QString&) { return makeFile(folder); }, "file"},
        {"a link to a folder",
         [](const QString& folder, const QString& elsewhere) {
             return QDir().mkpath(elsewhere) && QFile::link(elsewhere, folder);
         },
         "link"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case's maker runs first and then ownership is given away; if either step fails, the
        // setup assertion fails.
        const auto made = [&](const QString& folder, const QString& elsewhere) {
            return c.make(folder, elsewhere) && giveToOtherUser(folder);
        };
        // The expected text names the kind of entry and the owner's name, looked up the same way
        // the messages do.
        const auto shown = [&](const QString& folder) {
            return QStringLiteral("Couldn’t start Claude Code: its work folder “%1” is taken by a "
                                  "%2 of another user (%3). Only they or an administrator can "
                                  "remove it.")
                .arg(folder, QString::fromLatin1(c.what), otherUserName());
        };
        // Only the folder case leaves a directory behind, and every case must still belong to the
        // other user afterwards.
        expectNamed(made, shown, otherUser, std::string_view(c.what) == "folder");
    }
}
