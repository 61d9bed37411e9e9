// Return on a focused button presses that button, in sheets, alerts and on the
// screens that have a default button; Return elsewhere presses the default.
#include "kit/Alert.h"
#include "kit/SymbolButton.h"
#include "kit/WrappingLabel.h"
#include "tests/views/HeldRequestsFixture.h"
#include "views/AdvisorSheet.h"
#include "views/CollectorBar.h"
#include "views/MainScreen.h"
#include "views/ReviewingView.h"
#include "views/ScanButtons.h"
#include "views/ScanningView.h"
#include "views/SettingsWindow.h"
#include "views/VolumePickerView.h"
#include "views/VolumeRows.h"

#include <QPushButton>

using Screen = AppState::Screen;

namespace {

using ReturnKeyTest = HeldRequestsTest;

// Moves the keyboard focus to a widget as the user would and presses Return there.
void pressReturnOn(QWidget* widget) {
    // This helper can fail an assertion. A fatal failure inside it returns only from the helper,
    // so HasFatalFailure is checked before any key is sent.
    moveFocusAsTheUserDoes(widget);
    if (!::testing::Test::HasFatalFailure())
        QTest::keyClick(widget, Qt::Key_Return);
}

} // namespace

// Each case brings the window to one screen, optionally presses Return on a widget, then waits for
// its done check.
TEST_F(ReturnKeyTest, AFocusedButtonTakesReturnAndElsewhereReturnPressesTheDefault) {
    // show returns the widget to press Return on, or nullptr when the case has already sent its
    // key or could not reach its widget.
    struct Case {
        const char* name;
        // Brings the window there; answers the widget to press Return on.
        std::function<QWidget*()> show;
        // Whether what Return should do happened.
        std::function<bool()> done;
    };
    bool defaultPressed = false;
    bool askedForFolders = false;
    // Whether the scan started by the key has ended on a screen.
    std::size_t scansBefore = 0;
    // False until a scan has been called after scansBefore. That scan is then finished with a tree
    // and must end on the given screen. scansBefore is recorded when the case is shown, so earlier
    // scans are not counted.
    const auto scanEndsOn = [&](Screen screen) {
        if (scans.callCount() == scansBefore)
            return false;
        scans.finish(scansBefore, treeEnding(scans.call(scansBefore).path));
        return waitForScansToEnd() && state->screen() == screen;
    };
    const Case cases[] = {
        {"the advisor sheet's focused “Ask Again” asks again",
         [&]() -> QWidget* {
             // After the answer shows, hold is written so the new request blocks and the phase
             // stays loading while it is checked.
             AdvisorSheet* sheet = answeredSheet();
             hold();
             return sheet ? sheet->askAgainButton() : nullptr;
         },
         [&] {
             const auto& advisor = state->main()->advisor();
             return advisor && advisor->phase.isLoading() &&
                    window->findChild<AdvisorSheet*>()->isVisible();
         }},
        {"the advisor sheet's answer, focused, leaves Return to “Close”",
         [&]() -> QWidget* {
             // Focus on the answer text, which is not a button, so Return falls to the sheet's
             // default, which dismisses the advisor.
             AdvisorSheet* sheet = answeredSheet();
             return sheet ? sheet->phaseContent()->findChild<WrappingLabel*>() : nullptr;
         },
         [&] { return !state->main()->advisor().has_value(); }},
        {"the report's focused “OK” closes it",
         [&]() -> QWidget* {
             const auto model = result(false);
             DeletionReport report;
             report.trashed = 1;
             model->setDeletionReport(report);
             QMessageBox* box = pageAs<MainScreen>()->report();
             EXPECT_NE(box, nullptr);
             return box ? box->button(QMessageBox::Ok) : nullptr;
         },
         [&] { return !state->main()->deletionReport().has_value(); }},
        {"the alert's focused “OK” closes it",
         [&]() -> QWidget* {
             state->setAlert(AppAlert::make("Couldn’t Scan", "“x” is not a folder."));
             QMessageBox* box = window->alertBox();
             EXPECT_NE(box, nullptr);
             return box ? box->button(QMessageBox::Ok) : nullptr;
         },
         [&] { return !state->alert().has_value(); }},
        {"the reviewing screen's focused “Skip AI” skips rather than opening at once",
         [&]() -> QWidget* {
             // hold comes before the scan with review, so the review blocks and the reviewing
             // screen stays up for Skip AI.
             hold();
             result(true);
             auto* view = pageAs<ReviewingView>();
             return view ? view->skipButton() : nullptr;
         },
         [&] {
             return state->screen() == Screen::main &&
                    state->main()->sidebarTab() == SidebarTab::contents;
         }},
        {"the start screen's focused “Scan” scans without the review “Scan + AI” would ask for",
         [&]() -> QWidget* {
             scansBefore = scans.callCount();
             auto* view = pageAs<VolumePickerView>();
             if (!view)
                 return nullptr;
             // The default here is Scan + AI. Return on the focused Scan must still press Scan,
             // showing that a button with keyboard focus beats the default.
             ScanButtons* root = view->volumeRows().at(0)->buttons();
             EXPECT_EQ(root->defaultButton(), root->scanAIButton());
             return root->scanButton();
         },
         // Without the review, the result shows at once.
         [&] { return scanEndsOn(Screen::main); }},
        {"a button that got the focus without the keyboard leaves Return to the default",
         [&]() -> QWidget* {
             auto* view = pageAs<VolumePickerView>();
             if (!view)
                 return nullptr;
             QPushButton* byDefault = view->volumeRows().at(0)->buttons()->defaultButton();
             EXPECT_NE(byDefault, nullptr);
             if (!byDefault)
                 return nullptr;
             defaultPressed = false;
             QObject::connect(byDefault, &QPushButton::clicked, [&] { defaultPressed = true; });
             volumeReads = 0;
             // OtherFocusReason gives the focus without the keyboard. The key is sent straight to
             // the button, and nullptr is returned so the loop sends no second Return. The default
             // must be pressed and volumeReads must stay 0.
             view->refreshButton()->setFocus(Qt::OtherFocusReason);
             EXPECT_TRUE(view->refreshButton()->hasFocus());
             // Straight to the focus, which the window does not show.
             QTest::keyClick(view->refreshButton(), Qt::Key_Return);
             return nullptr;
         },
         [&] { return defaultPressed && volumeReads == 0; }},
        {"the main screen's focused “Delete…” asks to confirm",
         [&]() -> QWidget* {
             const auto model = result(false);
             model->collect(model->tree().children(DiskCore::FileTree::root).front());
             auto* screen = pageAs<MainScreen>();
             return screen ? screen->collectorBar()->deleteButton() : nullptr;
         },
         [&] { return state->main()->showDeleteConfirmation(); }},
        {"the settings window's focused “+” asks for folders",
         [&]() -> QWidget* {
             // The folder chooser is replaced with one that only records the call and chooses
             // nothing.
             window->setSettingsFolderChooser([&](QWidget*) {
                 askedForFolders = true;
                 return QList<QUrl>();
             });
             window->openSettingsWindow(-1);
             return window->settingsWindow()->view()->neverSuggest()->addButton();
         },
         [&] { return askedForFolders; }},
        {"the scanning screen's focused “Cancel” cancels",
         [&]() -> QWidget* {
             // A scan of the slow folder that is still going when Cancel is pressed.
             state->startScan(folder("/data/slow"), false);
             auto* view = pageAs<ScanningView>();
             return view ? view->cancelButton() : nullptr;
         },
         [&] { return state->screen() == Screen::picker; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts in a new window. Afterwards hold is released, any advisor dismissed,
        // the window closed and the state sent back to the disks, so the next case starts from the
        // picker.
        openWindow();
        if (QWidget* target = c.show())
            pressReturnOn(target);
        EXPECT_TRUE(waitFor(c.done));
        release();
        if (const auto& model = state->main())
            model->dismissAdvisor();
        closeWindow();
        state->backToDisks();
    }
}
