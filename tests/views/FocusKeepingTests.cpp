// Where the keyboard focus goes on every screen and sheet when the control
// that has it hides or is disabled, and when the window becomes active again:
// never to a hidden control, back to the one the user left.
#include "kit/SymbolButton.h"
#include "kit/TabOrder.h"
#include "tests/views/HeldRequestsFixture.h"
#include "tests/views/WidgetNames.h"
#include "views/MainScreen.h"
#include "views/NeverSuggestSettings.h"
#include "views/ReviewingView.h"
#include "views/ScanningView.h"
#include "views/SettingsWindow.h"
#include "views/TopBar.h"
#include "views/VolumePickerView.h"

#include <QPushButton>

#include <functional>

using Screen = AppState::Screen;
using Kind = TriageStatus::Kind;

namespace {

// Fixture for the focus cases: it adds a second top-level window that the main window can lose
// activation to and then regain.
class FocusKeepingTest : public HeldRequestsTest {
protected:
    // The other window is shown before any case runs, so activating it can take activation away
    // from the app's window.
    void SetUp() override {
        HeldRequestsTest::SetUp();
        elsewhere.setWindowTitle(QStringLiteral("Another window"));
        elsewhere.resize(200, 100);
        elsewhere.show();
    }
    // A case may leave the settings window open, so it is destroyed before the base fixture tears
    // down.
    void TearDown() override {
        settings.reset();
        HeldRequestsTest::TearDown();
    }

    // The reviewing screen, its requests held.
    ReviewingView* reviewing() {
        // Requests are held before the screen is built, so the review it starts stays running
        // until release().
        hold();
        result(true);
        auto* view = pageAs<ReviewingView>();
        EXPECT_NE(view, nullptr);
        return view;
    }
    Kind triage() const { return state->main()->triage().kind; }
    // The reviewing screen once its review failed.
    ReviewingView* failedReview() {
        ReviewingView* view = reviewing();
        // Letting the held request go ends the review, and the wait expects it to end as failed.
        release();
        EXPECT_TRUE(waitFor([&] { return triage() == Kind::failed; }));
        return view;
    }

    // Turns to the other window and back; `meanwhile` runs while away.
    void awayAndBack(QWidget* back, const std::function<void()>& meanwhile = {}) {
        // The `meanwhile` step runs while the other window is active, so its change reaches a
        // window that is not active.
        activate(&elsewhere);
        if (meanwhile)
            meanwhile();
        activate(back);
    }

    // A plain widget whose only role is to take activation; it never holds the focus of the app's
    // window.
    QWidget elsewhere;
    // Set only by the settings case; each case resets it during its cleanup.
    std::unique_ptr<SettingsWindow> settings;
};

} // namespace

TEST_F(FocusKeepingTest, TheFocusLeavesAControlThatHidesAndComesBackWithItsWindow) {
    struct Case {
        const char* name;
        // Shows the screen; answers the control the user moves the focus to
        // (none: the focus is left where the screen put it).
        std::function<QWidget*()> show;
        // Hides or disables that control, or leaves the window and comes back.
        std::function<void()> change;
        // The control that then has the focus (none: no control).
        std::function<QWidget*()> expected;
    };
    // Filled in by a case's `show` step, so that its `expected` step can return the same widget
    // after the change.
    QWidget* chosen = nullptr;
    // A control of the reviewing screen or of the sheet; one that is gone
    // fails the case (the other window never has the window's focus).
    const auto review = [&](QPushButton* (ReviewingView::*control)() const) -> QWidget* {
        // Returning the other window on failure makes the focus comparison fail, whereas null
        // would mean that no control is expected and could pass.
        if (auto* view = pageAs<ReviewingView>())
            return (view->*control)();
        ADD_FAILURE() << "the reviewing screen is gone";
        return &elsewhere;
    };
    const auto sheet = [&](QPushButton* (AdvisorSheet::*control)() const) -> QWidget* {
        if (auto* shown = window->findChild<AdvisorSheet*>())
            return (shown->*control)();
        ADD_FAILURE() << "the sheet is gone";
        return &elsewhere;
    };
    const Case cases[] = {
        {"reviewing: “Try Again” pressed hides it; the default button takes the focus",
         [&]() -> QWidget* { return failedReview()->tryAgainButton(); },
         [&] {
             hold();
             // Return on the focused "Try Again" presses it, which starts the review again and
             // hides the button.
             QTest::keyClick(review(&ReviewingView::tryAgainButton), Qt::Key_Return);
             EXPECT_TRUE(waitFor([&] { return triage() == Kind::running; }));
         },
         [&]() -> QWidget* { return review(&ReviewingView::openNowButton); }},
        {"reviewing: the review fails again; “Open Results” takes it and Return presses it",
         [&]() -> QWidget* { return failedReview()->tryAgainButton(); },
         [&] {
             hold();
             QTest::keyClick(review(&ReviewingView::tryAgainButton), Qt::Key_Return);
             EXPECT_TRUE(waitFor([&] { return triage() == Kind::running; }));
             release();
             EXPECT_TRUE(waitFor([&] { return triage() == Kind::failed; }));
             // "Open Results Now" hid with the focus: the default button has it.
             ASSERT_EQ(QApplication::focusWidget(), review(&ReviewingView::openResultsButton));
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
             // The results open; the review is not tried again.
             EXPECT_TRUE(waitFor([&] { return state->screen() == Screen::main; }));
             EXPECT_EQ(triage(), Kind::failed);
         },
         // The new screen's first control.
         [&]() -> QWidget* {
             // After the results open, the expected focus is the page's first tab stop that is
             // both shown and enabled.
             return firstTabStop(window->page(), [](QWidget* stop) {
                 return stop->isVisible() && stop->isEnabled();
             });
         }},
        {"reviewing: another window and back; the focus returns to “Skip AI”",
         [&]() -> QWidget* { return reviewing()->skipButton(); },
         [&] { awayAndBack(window.get()); },
         [&]() -> QWidget* { return review(&ReviewingView::skipButton); }},
        {"reviewing: another window and back with no control focused; Space does nothing",
         [&]() -> QWidget* {
             // The screen is shown and its focus cleared, so the window comes back with no control
             // to restore.
             reviewing();
             if (QWidget* focused = QApplication::focusWidget())
                 focused->clearFocus();
             return nullptr;
         },
         [&] {
             awayAndBack(window.get());
             QApplication::processEvents();
             QWidget* focused = QApplication::focusWidget();
             // With nothing focused, the key goes to the window itself; the review must keep
             // running, so Space presses no hidden or default button.
             QTest::keyClick(focused ? focused : window.get(), Qt::Key_Space);
             QApplication::processEvents();
             EXPECT_EQ(triage(), Kind::running) << "the review stopped";
         },
         [] { return nullptr; }},
        {"reviewing: “Skip AI” hides while the window is away; back on “Open Results”",
         [&]() -> QWidget* { return reviewing()->skipButton(); },
         [&] {
             // The review fails while the window is inactive, which hides "Skip AI" before the
             // window regains activation.
             awayAndBack(window.get(), [&] {
                 release();
                 EXPECT_TRUE(waitFor([&] { return triage() == Kind::failed; }));
             });
         },
         [&]() -> QWidget* { return review(&ReviewingView::openResultsButton); }},
        {"main screen: “Up” disabled at the top; a control after it takes the focus",
         [&]() -> QWidget* {
             // Moving into the first child of the root enables "Up"; the zoomOut in the change
             // step returns to the top and disables it.
             const auto model = result(false);
             model->navigate(model->tree().children(DiskCore::FileTree::root).front());
             return chosen = pageAs<MainScreen>()->topBar()->upButton();
         },
         [&] { state->main()->zoomOut(); },
         [&]() -> QWidget* {
             // The first control after "Up" in reading order that shows.
             const QList<QWidget*> stops = tabStopsInReadingOrder(window.get());
             // If `chosen` is missing from the stops, indexOf gives -1 and the scan starts at 0,
             // returning the first usable stop of the whole window.
             for (qsizetype i = stops.indexOf(chosen) + 1; i < stops.size(); ++i) {
                 if (stops[i]->isVisible() && stops[i]->isEnabled())
                     return stops[i];
             }
             return nullptr;
         }},
        {"advisor sheet: “Ask Again” pressed hides it; “Cancel” takes the focus",
         [&]() -> QWidget* { return answeredSheet()->askAgainButton(); },
         [&] {
             hold();
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
             // The sheet's phase turning to loading shows that the request was sent, and that is
             // what hides "Ask Again".
             EXPECT_TRUE(waitFor([&] { return state->main()->advisor()->phase.isLoading(); }));
         },
         [&]() -> QWidget* { return sheet(&AdvisorSheet::closeButton); }},
        {"advisor sheet: another window and back",
         [&]() -> QWidget* { return answeredSheet()->revealButton(); },
         [&] { awayAndBack(sheet(&AdvisorSheet::revealButton)->window()); },
         [&]() -> QWidget* { return sheet(&AdvisorSheet::revealButton); }},
        {"start screen: another window and back",
         [&]() -> QWidget* { return chosen = pageAs<VolumePickerView>()->refreshButton(); },
         [&] { awayAndBack(window.get()); }, [&] { return chosen; }},
        {"scanning screen: another window and back",
         [&]() -> QWidget* {
             // This folder keeps the scan on the scanning screen while the window goes away and
             // comes back.
             state->startScan(folder("/data/slow"), false);
             return chosen = pageAs<ScanningView>()->cancelButton();
         },
         [&] { awayAndBack(window.get()); }, [&] { return chosen; }},
        {"deletion confirmation: another window and back",
         [&]() -> QWidget* {
             const auto model = result(false);
             model->collect(model->tree().children(DiskCore::FileTree::root).front());
             model->setShowDeleteConfirmation(true);
             QApplication::processEvents();
             DeleteConfirmation* sheet = pageAs<MainScreen>()->confirmation();
             return chosen = sheet ? sheet->cancelButton() : nullptr;
         },
         [&] { awayAndBack(chosen->window()); }, [&] { return chosen; }},
        {"settings window: another window and back",
         [&]() -> QWidget* {
             // The settings window is a separate top level, so the case activates it rather than
             // the main window.
             settings = std::make_unique<SettingsWindow>(NeverSuggestStore::shared());
             settings->show();
             return chosen = settings->view()->neverSuggest()->addButton();
         },
         [&] { awayAndBack(settings.get()); }, [&] { return chosen; }},
    };
    // Each case opens a fresh window and ends with cleanup, so the focus state of one case does
    // not carry into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openWindow();
        QWidget* control = c.show();
        if (control)
            moveFocusAsTheUserDoes(control);
        c.change();
        QWidget* expected = c.expected();
        // A null expectation is checked against the main window, where it means that no widget
        // holds that window's focus.
        QWidget* shown = expected ? expected->window() : window.get();
        EXPECT_TRUE(waitFor([&] { return shown->focusWidget() == expected; }))
            << "the focus is on " << describeWidget(shown->focusWidget()) << ", not on "
            << describeWidget(expected);
        // The control that takes the focus must also be usable, not merely the one that Qt chose.
        if (expected) {
            EXPECT_TRUE(expected->isVisible());
            EXPECT_TRUE(expected->isEnabled());
        }
        // Cleanup goes in order: the settings window closes, held requests are released, the
        // advisor is dismissed, the window closes, and the state returns to the disks.
        settings.reset();
        release();
        if (const auto& model = state->main())
            model->dismissAdvisor();
        closeWindow();
        state->backToDisks();
    }
}
