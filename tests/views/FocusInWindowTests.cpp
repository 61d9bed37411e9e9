// Where the keyboard focus goes in the window as shipped when the control
// that has it leaves, when a new screen starts and while the window is
// inactive: always to a control the user can see, moved once.
#include "kit/KeyButtons.h"
#include "kit/SymbolButton.h"
#include "kit/TabOrder.h"
#include "model/Triage.h"
#include "tests/model/ClaudeStandIn.h"
#include "tests/support/TreeBuilder.h"
#include "tests/views/FocusMoves.h"
#include "tests/views/WidgetNames.h"
#include "tests/views/WindowFixture.h"
#include "views/CollectorBar.h"
#include "views/CollectorChip.h"
#include "views/MainScreen.h"
#include "views/ReviewingView.h"
#include "views/SafeRow.h"
#include "views/SafeToDeleteList.h"
#include "views/Sidebar.h"

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <functional>
#include <string>
#include <unordered_set>

using DiskCore::NodeIndex;
using Screen = AppState::Screen;
using Kind = TriageStatus::Kind;

namespace {

// As a 64-bit value the sizes built from it do not overflow, for example 140 * MiB for the first
// of 80 folders.
constexpr std::uint64_t MiB = 1 << 20;

// Whether the user can see the control and act on it: shown, enabled and
// wholly inside the visible part of every list around it and of its window.
::testing::AssertionResult inSight(const QWidget* control) {
    // Null means no widget in the application has the focus.
    if (!control)
        return ::testing::AssertionFailure() << "no control has the focus";
    if (!control->isVisible() || !control->isEnabled())
        return ::testing::AssertionFailure() << describeWidget(control) << " is hidden or disabled";
    // Pending layouts are applied first, so the geometries compared below are the ones the user is
    // about to see, not those from before the last change.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Every scroll area on the way up to the window counts, not only the nearest, and the control
    // must lie wholly inside each one's viewport, in that viewport's coordinates.
    for (QWidget* part = control->parentWidget(); part; part = part->parentWidget()) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(part)) {
            const QRect place(control->mapTo(area->viewport(), QPoint(0, 0)), control->size());
            if (!area->viewport()->rect().contains(place))
                return ::testing::AssertionFailure()
                       << describeWidget(control) << " lies out of view";
        }
    }
    // Beyond the scroll areas, the window itself must hold the whole control.
    const QRect inWindow(control->mapTo(control->window(), QPoint(0, 0)), control->size());
    if (!control->window()->rect().contains(inWindow))
        return ::testing::AssertionFailure()
               << describeWidget(control) << " lies outside its window";
    return ::testing::AssertionSuccess();
}

// Review requests answer once $HOME/go exists, marking the first folder of
// their batch; with $HOME/fail they fail.
const std::string reviewTool = R"(input=$(cat)
id=$(printf '%s\n' "$input" | sed -n 's/^\[\([0-9]*\)\] .*/\1/p' | head -n 1)
while [ ! -e "$HOME/go" ] && [ ! -e "$HOME/fail" ]; do sleep 0.02; done
[ -e "$HOME/fail" ] && exit 1
printf '{"is_error":false,"structured_output":{"items":[{"id":%s,"category":"cache","reason":"r","confidence":"high"}]}}' "$id")";

// Each test has a second window, elsewhere, shown beside the main one so a case can take
// activation away from the main window and give it back.
class FocusInWindowTest : public WindowTest {
protected:
    void SetUp() override {
        if (ClaudeStandIn::realToolAtSystemPlaces())
            GTEST_SKIP() << "a real claude is installed where the review would find it";
        WindowTest::SetUp();
        tool.install(reviewTool);
        elsewhere.setWindowTitle(QStringLiteral("Another window"));
        elsewhere.resize(200, 100);
        elsewhere.show();
    }
    void TearDown() override {
        if (!state)
            return; // skipped
        // Writing go releases any request still waiting in the script, and each recent model's
        // triage is waited out, so none is still running when the base fixture tears the window
        // down.
        tool.writeData("go", {});
        for (const auto& [key, model] : state->recent())
            EXPECT_TRUE(waitFor([m = model] { return !m->triage().isRunning(); }));
        // The never-suggest list is shared by every test; emptying it keeps one test's choices
        // from hiding rows in the next.
        NeverSuggestStore::shared().save({});
        WindowTest::TearDown();
    }

    // A scan of `count` folders of 60 MiB or more, the first the largest.
    std::shared_ptr<MainViewModel> scanned(int count, bool ai) {
        // With count 3 the folders are cache0, cache1 and cache2, each with one blob of 63, 62 and
        // 61 MiB.
        return scanToResult(folder("/data/scan"), ai, [count](const std::string& path) {
            return ScanStandIn::Ending{{}, [path, count] {
                                           using namespace TestTree;
                                           std::vector<Entry> entries;
                                           for (int i = 0; i < count; ++i)
                                               entries.push_back(
                                                   dir("cache" + std::to_string(i),
                                                       {file("blob", (60 + count - i) * MiB)}));
                                           return std::shared_ptr<DiskCore::FileTree>(
                                               build(std::move(entries), path).tree);
                                       }};
        });
    }
    // The i-th child of the scanned tree's root; i must be below the count scanned.
    NodeIndex folderAt(int i) const {
        return state->main()->tree().children(DiskCore::FileTree::root)[std::size_t(i)];
    }
    MainScreen* screen() const {
        auto* shown = pageAs<MainScreen>();
        // EXPECT rather than ASSERT, since gtest's ASSERT cannot be used in a function that
        // returns a value.
        EXPECT_NE(shown, nullptr) << "the result screen is not shown";
        return shown;
    }
    SafeToDeleteList* safe() const { return screen()->sidebar()->safeList(); }
    std::vector<CollectorChip*> chips() const { return screen()->collectorBar()->chips(); }
    const std::vector<SafeRow*>& rows() const { return safe()->rows(); }

    // The result screen of `count` folders, the first `marked` of them marked
    // safe to delete and shown in the list, the first `collected` collected.
    void result(int count, int marked, int collected = 0) {
        // The scan runs without AI; the triage answer is then given directly, with each item's
        // folder also among the allowed ones.
        const auto model = scanned(count, false);
        std::vector<TriageItem> items;
        std::unordered_set<NodeIndex> allowed;
        for (int i = 0; i < marked; ++i) {
            items.push_back({folderAt(i), "cache", "Rebuilt when needed", "high"});
            allowed.insert(folderAt(i));
        }
        model->applyTriageAnswer(items, allowed);
        for (int i = 0; i < collected; ++i)
            model->collect(folderAt(i));
        model->setSidebarTab(SidebarTab::safeToDelete);
        // Lets the views rebuild from the model before the chips and rows are counted.
        QApplication::processEvents();
        EXPECT_EQ(int(chips().size()), collected);
        EXPECT_EQ(int(rows().size()), marked);
    }
    // The safe list scrolled to its end.
    void scrollListDown() {
        auto* area = safe()->findChild<QScrollArea*>();
        ASSERT_NE(area, nullptr);
        // The layout must be done for the scroll bar's maximum to be known; a maximum of 0
        // afterwards means the list fits without scrolling and the case would test nothing.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        ASSERT_GT(area->verticalScrollBar()->maximum(), 0) << "the list is short";
    }
    // The main screen's first control that can take the focus.
    QWidget* firstControl() const {
        // Hidden or disabled stops are passed over, as the focus cannot land on them.
        return firstTabStop(window->page(),
                            [](QWidget* stop) { return stop->isVisible() && stop->isEnabled(); });
    }
    // The control a new screen starts with: its default button, else its first control.
    QWidget* startingControl() const {
        // A new screen starts on its default button when it has one.
        QWidget* button = defaultButtonIn(window->page());
        return button ? button : firstControl();
    }
    QAbstractButton* manageButton() const {
        // Found by its label, so a change of that text makes this return null.
        for (auto* button : safe()->findChildren<QAbstractButton*>()) {
            if (button->text() == "Manage…")
                return button;
        }
        return nullptr;
    }

    ClaudeStandIn tool;
    QWidget elsewhere;
};

} // namespace

// Each case builds a screen, puts the focus where a user might, does one thing, then checks where
// the focus ends, that it is in sight, and how many times it moved.
TEST_F(FocusInWindowTest, TheFocusGoesOnceToAControlInSight) {
    struct Case {
        const char* name;
        // Shows the screen; answers the control the user moves the focus to
        // (none: the focus stays where the screen put it).
        std::function<QWidget*()> arrange;
        std::function<void()> act;
        std::function<QWidget*()> expected;
        // How often the focus moves: once for every change (a scan passes
        // through the scanning screen); 0: not counted, the window was away.
        int moves = 1;
    };
    QWidget* chosen = nullptr;
    // Numbers the saved screenshots, one per case: 01, 02 and so on.
    int shown = 0;
    // A result whose list has rows, the focus on one of them.
    const auto onARow = [&]() -> QWidget* {
        // Four folders, three of them marked: rows 0 to 2, and the focus on the middle one.
        result(4, 3);
        return rows()[1]->neverButton();
    };
    const Case cases[] = {
        {"Space on a chip's remove button: the next chip's",
         [&]() -> QWidget* {
             // Five folders, three collected: chips 0 to 2. After chip 1 leaves, chips()[1] is the
             // chip that was third.
             result(5, 0, 3);
             return chips()[1]->removeButton();
         },
         [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space); },
         [&]() -> QWidget* { return chips()[1]->removeButton(); }},
        {"Space on the last chip's remove button: the chip before's",
         [&]() -> QWidget* {
             // The last of three chips leaves, so the focus has no next chip and goes back to
             // chips()[1].
             result(5, 0, 3);
             return chips()[2]->removeButton();
         },
         [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space); },
         [&]() -> QWidget* { return chips()[1]->removeButton(); }},
        {"a tick box whose row leaves: the next row's",
         [&]() -> QWidget* {
             // Six folders, five marked. Once folder 1 is never suggested its row goes, and
             // rows()[1] is then the row that was third.
             result(6, 5);
             return rows()[1]->tick();
         },
         [&] { state->main()->dontSuggestAgain(folderAt(1)); },
         [&]() -> QWidget* { return rows()[1]->tick(); }},
        {"a tick box whose row leaves, the next row collected: the row before's",
         [&]() -> QWidget* {
             result(6, 5);
             // Folder 2, whose row follows the focused one, is collected first; the focus is then
             // expected to go back to row 0 rather than forward.
             state->main()->collect(folderAt(2));
             return rows()[1]->tick();
         },
         [&] { state->main()->dontSuggestAgain(folderAt(1)); },
         [&]() -> QWidget* { return rows()[0]->tick(); }},
        {"Space on the last row's “Don’t suggest again”: the row before's",
         [&]() -> QWidget* {
             // Three rows; index 2 is the last, so no row follows it.
             result(4, 3);
             return rows()[2]->neverButton();
         },
         [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space); },
         [&]() -> QWidget* { return rows()[1]->neverButton(); }},
        {"a chip leaves while the window is inactive: the next chip's, there on return",
         [&]() -> QWidget* {
             result(5, 0, 3);
             return chips()[0]->removeButton();
         },
         [&] {
             // While elsewhere is active, the main window's own focus widget has already moved to
             // the next chip; chips()[0] is read after the removal, so it names that next chip.
             activate(&elsewhere);
             state->main()->removeFromCollector(folderAt(0));
             EXPECT_EQ(window->focusWidget(), chips()[0]->removeButton())
                 << describeWidget(window->focusWidget());
             activate(window.get());
         },
         [&]() -> QWidget* { return chips()[0]->removeButton(); }, 0},
        {"“Add All to Collector” with the list scrolled down: the next control, in sight",
         [&]() -> QWidget* {
             // Eighty marked folders make the list long enough to scroll.
             result(80, 80);
             scrollListDown();
             return safe()->addAllButton();
         },
         [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space); },
         [&]() -> QWidget* { return manageButton(); }},
        {"“Don’t suggest again” at the bottom of the list: in sight above the notice",
         [&]() -> QWidget* {
             result(80, 80);
             scrollListDown();
             // The row before last; once it leaves, rows()[78] names the row that was last, now at
             // the bottom above the notice.
             return rows()[78]->neverButton();
         },
         [&] {
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
             // The collector bar opens with an animation; the check waits until it stops and the
             // notice has text, so the geometry compared for sight is final.
             auto* opening = screen()->collectorBar()->findChild<QPropertyAnimation*>();
             ASSERT_NE(opening, nullptr);
             EXPECT_TRUE(waitFor([&] {
                 return !screen()->collectorBar()->noticeText().isEmpty() &&
                        opening->state() == QAbstractAnimation::Stopped;
             }));
         },
         [&]() -> QWidget* { return rows()[78]->neverButton(); }},
        {"a failed review: “Open Results”, the default button",
         [&]() -> QWidget* {
             // No go or fail file exists, so the triage waits and the reviewing screen stays; no
             // control is chosen, so the focus stays where the screen put it.
             scanned(3, true);
             return nullptr;
         },
         [&] {
             tool.writeData("fail", {});
             EXPECT_TRUE(waitFor([&] { return state->main()->triage().kind == Kind::failed; }));
         },
         [&]() -> QWidget* { return pageAs<ReviewingView>()->openResultsButton(); }},
        {"the review ends: the result screen's first control",
         [&]() -> QWidget* {
             scanned(3, true);
             // The focus starts on "Skip AI", but the triage ends by itself once go is written.
             return pageAs<ReviewingView>()->skipButton();
         },
         [&] {
             tool.writeData("go", {});
             EXPECT_TRUE(waitFor([&] { return state->screen() == Screen::main; }));
         },
         [&]() -> QWidget* { return firstControl(); }},
        {"Return on the reviewing screen: the result screen's first control",
         [&]() -> QWidget* {
             scanned(3, true);
             return nullptr;
         },
         [&] {
             // Sent to the window, not to a control, so the key goes through whatever the
             // reviewing screen does with Return.
             QTest::keyClick(window.get(), Qt::Key_Return);
             EXPECT_TRUE(waitFor([&] { return state->screen() == Screen::main; }));
         },
         [&]() -> QWidget* { return firstControl(); }},
        {"Space on “Skip AI”: the result screen's first control",
         [&]() -> QWidget* {
             scanned(3, true);
             return pageAs<ReviewingView>()->skipButton();
         },
         [&] {
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
             EXPECT_TRUE(waitFor([&] { return state->screen() == Screen::main; }));
         },
         [&]() -> QWidget* { return firstControl(); }},
        {"Back to Disks from a row of the list: the start screen's first control", onARow,
         [&] { window->backToDisksAction()->trigger(); },
         [&]() -> QWidget* { return startingControl(); }},
        {"Rescan from a row of the list: the scanning screen's, straight from the row", onARow,
         [&] {
             // The call count is taken first, so the wait is for the rescan's own call and not an
             // earlier one.
             const std::size_t calls = scans.callCount();
             window->rescanAction()->trigger();
             EXPECT_TRUE(scans.waitForCalls(calls + 1));
             EXPECT_EQ(state->screen(), Screen::scanning);
         },
         [&]() -> QWidget* { return startingControl(); }},
        {"Choose Folder… from the result: the scanning screen's, straight from the row", onARow,
         [&] {
             const std::size_t calls = scans.callCount();
             // What the folder panel answers when the action opens it.
             panelAnswer = FolderChoice{QUrl::fromLocalFile("/data/chosen"), false};
             window->chooseFolderAction()->trigger();
             EXPECT_TRUE(scans.waitForCalls(calls + 1));
             EXPECT_EQ(state->screen(), Screen::scanning);
         },
         [&]() -> QWidget* { return startingControl(); }},
        {"a plain scan: the result screen's first control",
         [&]() -> QWidget* { return chosen = nullptr; }, [&] { scanned(3, false); },
         [&]() -> QWidget* { return firstControl(); }, 2},
        {"Space on the only row's “Don’t suggest again”: “Manage…” below the list",
         [&]() -> QWidget* {
             // Three folders, one marked: its row is the only one, so once it leaves, the focus
             // goes below the list.
             result(3, 1);
             return rows()[0]->neverButton();
         },
         [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space); },
         [&]() -> QWidget* { return manageButton(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without go or fail a triage started by the case waits, which the reviewing cases depend
        // on.
        QFile::remove(tool.homePath("go"));
        QFile::remove(tool.homePath("fail"));
        openWindow();
        // The listener is set up before the arrangement but reset after it, so only the moves
        // caused by the act are counted.
        FocusMoves listener(window.get());
        if (QWidget* control = c.arrange()) {
            // As reached with Tab, which may take hundreds of presses here.
            control->setFocus(Qt::TabFocusReason);
            // Sets what Qt sets after keyboard navigation, so the focus is drawn as a keyboard
            // user sees it in the saved screens.
            window->setAttribute(Qt::WA_KeyboardFocusChange);
            ASSERT_EQ(QApplication::focusWidget(), control);
        }
        // Lets the arrangement's focus events arrive before the counter is reset.
        QApplication::processEvents();
        listener.reset();
        c.act();
        QWidget* expected = c.expected();
        // ASSERT, as the waits below would otherwise compare the focus with null.
        ASSERT_NE(expected, nullptr);
        EXPECT_TRUE(waitFor([&] { return QApplication::focusWidget() == expected; }))
            << describeWidget(QApplication::focusWidget()) << " has the focus, not "
            << describeWidget(expected);
        // Waited for, as layouts and scrolling may still settle after the focus has moved.
        EXPECT_TRUE(waitFor([&] { return bool(inSight(expected)); }))
            << inSight(expected).message();
        if (c.moves > 0) {
            EXPECT_TRUE(listener.movedInSight(c.moves));
        }
        // Screens are named focus-after-01, focus-after-02 and so on, two digits padded with 0.
        saveScreens(*window,
                    QStringLiteral("focus-after-%1").arg(++shown, 2, 10, QLatin1Char('0')));
        // Releases a triage still waiting, so the window can close and the next case starts with
        // none running.
        tool.writeData("go", {});
        closeWindow();
        // Back to the start screen and an empty never-suggest list, so each case starts from the
        // same state.
        state->backToDisks();
        NeverSuggestStore::shared().save({});
    }
}
