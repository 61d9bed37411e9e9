// Every text of the windows that wraps takes the whole height its lines need
// at the width it gets, with long texts, in the smallest window and beside a
// sidebar at its narrowest; and no line reaches past what shows it.
#include "kit/WrappingLabel.h"
#include "tests/model/ClaudeStandIn.h"
#include "tests/views/WindowFixture.h"
#include "views/AdvisorSheet.h"
#include "views/MainScreen.h"
#include "views/ReviewingView.h"

#include <QAbstractScrollArea>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QSplitter>

using Screen = AppState::Screen;
using namespace TestTree;

namespace {

// One mebibyte, 1 << 20 = 1,048,576 bytes; the cache blobs below are (60 + i) MiB, so 60, 61 and
// 62 MiB.
constexpr std::uint64_t MiB = 1 << 20;

// A word wider than any pane: it can only wrap inside itself.
const QString longWord = "/srv/backups/" + QString(160, u'x') + "/snapshot.tar";

// What went wrong with each wrapping label that shows: shorter than its
// lines, or reaching past the side of something that holds it.
QStringList wrappingFaults(const QWidget* window) {
    QStringList faults;
    // Only labels that wrap and are visible count; a hidden label has no laid-out size worth
    // measuring.
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        if (!label->wordWrap() || !label->isVisible())
            continue;
        // The first 50 characters, in curly quotes, name the label in each message.
        const QString name = "“" + label->text().left(50) + "…”";
        // heightForWidth at the label's current width is the height its wrapped lines need: a
        // label 200 px wide whose text breaks into three 16 px lines needs 48, and it is a fault
        // if the layout gave it 32.
        const int needed = label->heightForWidth(label->width());
        if (label->height() < needed)
            faults << QString("%1 is %2 high, needs %3 at width %4")
                          .arg(name)
                          .arg(label->height())
                          .arg(needed)
                          .arg(label->width());
        // Every ancestor up to, but not including, the top-level window is checked, because a
        // label can fit its parent yet overrun a scroll area's viewport or a pane further up.
        for (const QWidget* holder = label->parentWidget(); holder && !holder->isWindow();
             holder = holder->parentWidget()) {
            // QRect::right() is left + width − 1, so a 100 px label at x 0 in a 100 px holder ends
            // at 99, the holder's own right(), and passes.
            const QRect inHolder(label->mapTo(holder, QPoint(0, 0)), label->size());
            if (inHolder.left() < 0 || inHolder.right() > holder->rect().right()) {
                faults << QString("%1 reaches past the side of a %2")
                              .arg(name, holder->metaObject()->className());
                // One overrun per label is enough; the nearest holder it overruns is the one
                // reported.
                break;
            }
        }
    }
    return faults;
}

// The visible wrapping label whose text starts so.
const QLabel* wrappingLabel(const QWidget* window, const QString& start) {
    // Returns the first match in findChildren order, or nullptr while no such label exists or
    // shows yet, which the waits below rely on.
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        if (label->wordWrap() && label->isVisible() && label->text().startsWith(start))
            return label;
    }
    return nullptr;
}

class WrappingTextTest : public WindowTest {
protected:
    // Skipped when a real tool sits at the system places, since the requests would reach it
    // instead of the script installed here, and its answers could not be set.
    void SetUp() override {
        if (ClaudeStandIn::realToolAtSystemPlaces())
            GTEST_SKIP() << "a real claude is installed where the requests would find it";
        WindowTest::SetUp();
    }
    void TearDown() override {
        if (!state)
            return; // skipped
        // Waits until no triage is running before the base teardown, so no AI run is left going
        // while the window and state are torn down.
        if (const auto& model = state->main()) {
            EXPECT_TRUE(waitFor([&] { return !model->triage().isRunning(); }));
        }
        WindowTest::TearDown();
    }

    // A stand-in `claude` that answers what the test last wrote, or nothing.
    void installTool() {
        // The script discards its input, then prints the file answer from its home if it exists
        // and otherwise exits with status 1; the file stays between cases, so each case that needs
        // a given reply writes it first.
        tool.install(R"(cat > /dev/null
if [ -e "$HOME/answer" ]; then cat "$HOME/answer"; else exit 1; fi)");
    }
    void answer(const QByteArray& json) { tool.writeData("answer", json); }
    // Deleting the installed script leaves no tool where the requests look, which the model
    // reports with its not-installed message.
    void removeTool() { QFile::remove(tool.homePath(".local/bin/claude")); }

    // The window at its smallest, on the result of a scan of folders that
    // the review looks at, one of them protected and with a long name.
    std::shared_ptr<MainViewModel> smallWindowOnAResult(bool ai) {
        if (!window)
            openWindow();
        // The menu bar's height is added to the minimum content height, so the area below the menu
        // bar is at its minimum size.
        window->resize(MainWindow::minimumContentSize.width(),
                       MainWindow::minimumContentSize.height() +
                           window->menuBar()->sizeHint().height());
        // The ai flag decides whether the scan also starts the AI run; the ending builds the tree
        // that the scan's result shows.
        return scanToResult(folder("/data/scan"), ai, [](const std::string& path) {
            return ScanStandIn::Ending{
                {}, [path] {
                    std::vector<Entry> entries;
                    // The names cache0, cache1 and cache2 are what later cases find with
                    // nodeNamed.
                    for (int i = 0; i < 3; ++i)
                        entries.push_back(
                            dir("cache" + std::to_string(i), {file("blob", (60 + i) * MiB)}));
                    // A 200-character name can only wrap inside itself, and the systemProtected
                    // flag makes it the folder whose collecting must raise a notice.
                    entries.push_back(dir(std::string(200, 'n'), {file("blob", MiB)},
                                          DiskCore::NodeFlags::systemProtected));
                    return std::shared_ptr<DiskCore::FileTree>(
                        build(std::move(entries), path).tree);
                }};
        });
    }
    // A result whose review has failed: started with the scan, or else from
    // the sidebar at its narrowest.
    std::shared_ptr<MainViewModel> failedReview(bool withScan) {
        const auto model = smallWindowOnAResult(withScan);
        // Without the scan's own run, the sidebar is narrowed before the run starts and its
        // safe-to-delete tab is shown, so the failure banner appears at the narrowest width.
        if (!withScan) {
            narrowSidebar();
            model->startTriage();
            model->setSidebarTab(SidebarTab::safeToDelete);
        }
        // Both paths wait until the run has failed, whatever message it fails with.
        EXPECT_TRUE(waitFor([&] { return model->triage().kind == TriageStatus::Kind::failed; }));
        return model;
    }
    MainScreen* mainScreen() const { return pageAs<MainScreen>(); }
    // The sidebar at its narrowest beside the chart.
    void narrowSidebar() {
        QSplitter* split = mainScreen()->splitter();
        // Asks for all of the splitter's width for the chart and none for the sidebar, which
        // leaves the sidebar as narrow as the splitter lets it be.
        split->setSizes({split->width(), 0});
    }
    DiskCore::NodeIndex nodeNamed(const std::string& name) const {
        const DiskCore::FileTree& tree = state->main()->tree();
        // A linear search over every node; the first node with the name wins, so names used here
        // must be unique in the built tree.
        for (DiskCore::NodeIndex n = 0; n < tree.count(); ++n) {
            if (tree.name(n) == name)
                return n;
        }
        // An unknown name records a failure but returns node 0, so the case goes on and still
        // reports what else goes wrong.
        ADD_FAILURE() << name;
        return 0;
    }

    ClaudeStandIn tool;
};

} // namespace

TEST_F(WrappingTextTest, EveryWrappingTextTakesItsWholeHeight) {
    installTool();
    // A reply the tool prints when signed out: an error whose result is the tool's own text.
    const QByteArray signedOut =
        R"({"is_error":true,"result":"Invalid API key · Please run /login"})";
    // The model's message is its sign-in text, a blank line, then the tool's own result, as the
    // signed-out case checks.
    const QString signInMessage = "Claude Code isn’t signed in. Run `claude` in a terminal and "
                                  "use /login, then try again.\n\nInvalid API key · Please run "
                                  "/login";
    const QString installMessage = "Claude Code isn’t installed. Install it from "
                                   "https://docs.claude.com/en/docs/claude-code/setup, sign in "
                                   "with your Claude account, then try again.";
    // Cases run in order on one fixture, each leaving whatever the tool's answer file holds for
    // the next.
    struct Case {
        const char* name;
        // Brings the window to what is checked; answers the starts of the
        // texts that must show there, wrapped over more than one line.
        std::function<QStringList()> show;
        const char* picture = nullptr;
    };
    const Case cases[] = {
        {"the start screen without access",
         [&] {
             // Access is turned off before the window opens, so the start screen shows the text it
             // gives without access.
             fullDiskAccess = false;
             state->checkFullDiskAccess();
             openWindow();
             // The same smallest size as smallWindowOnAResult, since this case opens its own
             // window without a scan.
             window->resize(MainWindow::minimumContentSize.width(),
                            MainWindow::minimumContentSize.height() +
                                window->menuBar()->sizeHint().height());
             return QStringList{"Without it, macOS hides", "<b>Scan + AI</b>"};
         }},
        {"the reviewing screen when claude is missing",
         [&] {
             // With the script deleted, the run the scan starts can find no tool and must fail
             // with the not-installed message.
             removeTool();
             EXPECT_EQ(failedReview(true)->triage().message, installMessage);
             EXPECT_EQ(state->screen(), Screen::reviewing);
             return QStringList{installMessage};
         },
         "reviewing-failed-long"},
        {"the reviewing screen when claude is signed out",
         [&] {
             // The previous case deleted the script, so it is installed again before the
             // signed-out reply is written.
             installTool();
             answer(signedOut);
             EXPECT_EQ(failedReview(true)->triage().message, signInMessage);
             return QStringList{signInMessage};
         },
         "reviewing-failed-signin"},
        {"the sidebar's banner of a failed review",
         [&] {
             installTool();
             // The error's text embeds the long word, which the narrow sidebar's banner has to
             // wrap inside itself.
             answer(R"({"is_error":true,"result":"No API key in )" + longWord.toUtf8() +
                    R"(. Please run /login"})");
             failedReview(false);
             return QStringList{"Claude Code isn’t signed in."};
         },
         "safe-list-failed-long"},
        {"the safe-to-delete list's empty state and rows",
         [&] {
             const auto model = smallWindowOnAResult(false);
             narrowSidebar();
             model->setSidebarTab(SidebarTab::safeToDelete);
             // The empty state is checked only here, before any mark exists; the texts returned
             // below are checked after the mark is set.
             EXPECT_TRUE(waitFor([&] {
                 return wrappingLabel(window.get(), "Let Claude find caches") &&
                        wrappingFaults(window.get()).isEmpty();
             })) << wrappingFaults(window.get()).join('\n').toStdString();
             DiskCore::SafeSet marks;
             const DiskCore::NodeIndex n = nodeNamed("cache0");
             // One mark on cache0 whose reason holds the long word, so the row has to wrap it.
             marks.insert({n, "cache",
                           "Kept by a tool that rebuilds it from " + longWord.toStdString() +
                               " when it is missing.",
                           "medium"},
                          {n}, model->tree(), model->policy(), {});
             model->setSafeSet(marks);
             return QStringList{"Kept by a tool", "Folders you never want suggested"};
         }},
        {"the notice over the collector",
         [&] {
             const auto model = smallWindowOnAResult(false);
             // Collecting the protected folder must raise a notice, whose text begins with the
             // quoted 200-character name.
             model->collect(nodeNamed(std::string(200, 'n')));
             EXPECT_TRUE(model->notice().has_value());
             return QStringList{"“nnnn"};
         }},
        {"the deletion confirmation",
         [&] {
             const auto model = smallWindowOnAResult(false);
             // One collected folder, then the request to delete it, brings up the confirmation.
             model->collect(nodeNamed("cache1"));
             model->requestDeletion();
             return QStringList{"About "};
         }},
        {"the report of the moves",
         [&] {
             const auto model = smallWindowOnAResult(false);
             DeletionReport report;
             // One moved item and one failure whose path is the long word.
             report.trashed = 1;
             report.failures = {{longWord, "Operation not permitted"}};
             model->setDeletionReport(report);
             return QStringList{"Moved 1 item"};
         }},
        {"the advisor sheet's failure",
         [&] {
             installTool();
             const auto model = smallWindowOnAResult(false);
             answer(R"({"is_error":true,"result":"Couldn’t read )" + longWord.toUtf8() +
                    R"( while looking at the folder."})");
             // The request for cache2 fails with the error above; waiting until the advisor is no
             // longer loading lets the sheet show the failure.
             model->askAI(nodeNamed("cache2"), false);
             EXPECT_TRUE(
                 waitFor([&] { return model->advisor() && !model->advisor()->phase.isLoading(); }));
             return QStringList{"Couldn’t read /srv"};
         }},
        {"the advisor sheet's answer",
         [&] {
             const auto model = smallWindowOnAResult(false);
             const QByteArray text = "Files made by " + longWord.toUtf8() +
                                     " while it runs, kept so the next start is quicker.";
             // Every field of the answer is the same long text, and a caution verdict puts the
             // consequences in the outlined box rather than a plain section.
             answer(R"({"is_error":false,"structured_output":{"what":")" + text + R"(","owner":")" +
                    text + R"(","verdict":"caution","consequences":")" + text +
                    R"(","recreated":")" + text + R"(","advice":")" + text +
                    R"(","confidence":"low"}})");
             model->askAI(nodeNamed("cache2"), false);
             EXPECT_TRUE(
                 waitFor([&] { return model->advisor() && !model->advisor()->phase.isLoading(); }));
             return QStringList{"Files made by"};
         }},
    };
    for (const Case& c : cases) {
        // Names the case in every failure reported while it runs.
        SCOPED_TRACE(c.name);
        const QStringList texts = c.show();
        // Stops the test if a case left no window, since everything below reads it.
        ASSERT_NE(window, nullptr);
        // Widgets added to a shown window show, and layouts follow, on later
        // turns of the event loop.
        const auto settled = [&] {
            for (const QString& start : texts) {
                if (!wrappingLabel(window.get(), start))
                    return false;
            }
            return wrappingFaults(window.get()).isEmpty();
        };
        // On a timeout, the faults still found are printed with the failure.
        EXPECT_TRUE(waitFor(settled)) << wrappingFaults(window.get()).join('\n').toStdString();
        for (const QString& start : texts) {
            const QLabel* label = wrappingLabel(window.get(), start);
            ASSERT_NE(label, nullptr) << start.toStdString();
            // More than one and a half line spacings means at least two lines: with 16 px spacing
            // the text must need over 24 px, so each case really makes its text wrap.
            EXPECT_GT(label->heightForWidth(label->width()),
                      1.5 * label->fontMetrics().lineSpacing())
                << "wraps over several lines: " << start.toStdString();
        }
        if (c.picture)
            saveScreens(*window, c.picture);
        // Each case then starts without a window; smallWindowOnAResult and the first case open
        // their own.
        closeWindow();
    }
}
