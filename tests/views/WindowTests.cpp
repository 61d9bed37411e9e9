#include "kit/Alert.h"
#include "kit/UiColors.h"
#include "tests/core/ScanFixture.h"
#include "tests/model/ClaudeStandIn.h"
#include "tests/views/WindowFixture.h"
#include "views/AdvisorSheet.h"
#include "views/ContentsList.h"
#include "views/FolderDialogs.h"
#include "views/FullDiskAccessBanner.h"
#include "views/ReviewingView.h"
#include "views/ScanningView.h"
#include "views/SettingsWindow.h"
#include "views/VolumePickerView.h"

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

#include <functional>

using Screen = AppState::Screen;

namespace {

// Turns each action into "text shortcut", e.g. "Rescan Ctrl+R", so a menu's order, wording and
// keys compare as one list. Separators are skipped, so the grouping of a menu does not affect the
// comparison.
QStringList menuTexts(QMenu* menu) {
    QStringList texts;
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator())
            texts << action->text() + " " + action->shortcut().toString();
    }
    return texts;
}

} // namespace

TEST_F(WindowTest, TheWindowOpensOnTheStartScreenWithItsMenus) {
    openWindow();
    EXPECT_EQ(window->windowTitle(), "Marrowin");
    EXPECT_NE(pageAs<VolumePickerView>(), nullptr);
    // The central widget opens at 1180×780, while the page stack may shrink only to 900×620; the
    // binary test checks that same minimum on a real display.
    EXPECT_EQ(window->centralWidget()->size(), QSize(1180, 780));
    EXPECT_EQ(window->pages()->minimumSize(), QSize(900, 620));
    EXPECT_TRUE(QApplication::quitOnLastWindowClosed());

    const QList<QAction*> menus = window->menuBar()->actions();
    ASSERT_EQ(menus.size(), 2);
    EXPECT_EQ(menus[0]->text(), "Marrowin");
    EXPECT_EQ(menuTexts(menus[0]->menu()),
              QStringList({"Settings… Ctrl+,", "Quit Marrowin Ctrl+Q"}));
    EXPECT_EQ(menus[1]->text(), "Scan");
    EXPECT_EQ(menuTexts(menus[1]->menu()), QStringList({"Choose Folder… Ctrl+O", "Rescan Ctrl+R",
                                                        "Back to Disks Ctrl+Shift+L"}));
    // Each command must be an application-wide shortcut, so that its key still works while another
    // top-level window, such as the settings window or an alert, is active.
    for (QAction* action :
         {window->settingsAction(), window->quitAction(), window->chooseFolderAction(),
          window->rescanAction(), window->backToDisksAction()})
        EXPECT_EQ(action->shortcutContext(), Qt::ApplicationShortcut)
            << action->text().toStdString();
}

TEST_F(WindowTest, PagesFollowTheScreensOfARealScanAndRescanWorksOnlyOnTheResult) {
    useRealScanner();
    FolderFixture folders;
    const QByteArray path = folders.make("scanned");
    openWindow();
    QWidget* start = window->page();

    // On the start screen the rescan action is disabled, so Ctrl+R must leave both the screen and
    // the page object as they were.
    press(Qt::Key_R, Qt::ControlModifier); // disabled on the start screen
    EXPECT_FALSE(window->rescanAction()->isEnabled());
    EXPECT_EQ(state->screen(), Screen::picker);
    EXPECT_EQ(window->page(), start);

    // The scanning page appears as soon as startScan returns; the real scan then ends on its own,
    // which is why the test waits for Screen::main.
    state->startScan(folderAt(path), false);
    EXPECT_NE(pageAs<ScanningView>(), nullptr);
    EXPECT_FALSE(window->rescanAction()->isEnabled());
    ASSERT_TRUE(waitFor([&] { return state->screen() == Screen::main; }));
    const auto first = state->main();
    QWidget* result = window->page();
    // The test expects the stack's current index to equal the Screen value, so pages sit in the
    // stack in the enum's order.
    EXPECT_EQ(window->pages()->currentIndex(), int(Screen::main));
    EXPECT_TRUE(window->rescanAction()->isEnabled());

    // Ctrl+R on the result starts a fresh real scan; its new model yields a new page object, and
    // the last check relies on that.
    press(Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(state->screen(), Screen::scanning);
    ASSERT_TRUE(waitFor([&] { return state->screen() == Screen::main; }));
    EXPECT_NE(state->main(), first);
    EXPECT_NE(window->page(), result); // a new model, a new page
}

TEST_F(WindowTest, TheResultPageIsRebuiltOnlyForAnotherModel) {
    openWindow();
    const auto a = scanToResult(folder("/data/a"));
    QWidget* page = window->page();
    // Setting the screen that is already shown must keep the page object. Only opening a different
    // model rebuilds the page: b is the latest result, so opening a again swaps the model.
    state->setScreen(Screen::main); // a rewrite of the same screen
    EXPECT_EQ(window->page(), page);

    const auto b = scanToResult(folder("/data/b"));
    state->open(a);
    EXPECT_EQ(state->main(), a);
    EXPECT_NE(window->page(), page);
}

TEST_F(WindowTest, WithoutAModelTheResultAndReviewingScreensShowNothing) {
    openWindow();
    // No scan has run, so these two screens are selected in the stack but their pages hold no
    // child widgets.
    for (const Screen screen : {Screen::main, Screen::reviewing}) {
        state->setScreen(screen);
        ASSERT_EQ(window->pages()->currentIndex(), int(screen));
        EXPECT_TRUE(window->page()->children().isEmpty());
    }
}

TEST_F(WindowTest, BackToDisksCancelsAScanAndChooseFolderReplacesIt) {
    openWindow();
    state->startScan(folder("/data/first"), false);
    ASSERT_TRUE(scans.waitForCalls(1));
    // Ctrl+Shift+L during a scan returns to the picker and requests a stop on that scan's stop
    // token.
    press(Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(state->screen(), Screen::picker);
    EXPECT_TRUE(scans.call(0).stop.stop_requested());

    state->startScan(folder("/data/second"), false);
    ASSERT_TRUE(scans.waitForCalls(2));
    // The panel answer is set before Ctrl+O, so the folder request finds /data/chosen without AI.
    // The running second scan is then stopped, and a third call goes to the chosen folder.
    panelAnswer = FolderChoice{QUrl::fromLocalFile("/data/chosen"), false};
    press(Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(panelRequests.size(), 1u);
    ASSERT_TRUE(scans.waitForCalls(3));
    EXPECT_TRUE(scans.call(1).stop.stop_requested());
    EXPECT_EQ(scans.call(2).path, "/data/chosen");
    EXPECT_EQ(state->screen(), Screen::scanning);
}

TEST_F(WindowTest, AnAlertShowsPlainlyAndDismissingItClearsTheState) {
    openWindow();
    // The message mixes markup, a "%2" placeholder, a direction override and a line break, and
    // each must reach the box as literal text.
    state->setAlert(AppAlert::make("Couldn’t Scan", "“<b>x</b> %2 \u202Eevil” is\nnot a folder."));
    QMessageBox* box = window->alertBox();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(box->text(), "Couldn’t Scan");
    // The name shows as written, its direction control as a mark; the line break stays.
    EXPECT_EQ(alertMessage(box), "“<b>x</b> %2 ‹RLO›evil” is\nnot a folder.");
    // The box has a single button, so dismissing it is the only choice.
    EXPECT_EQ(box->buttons().size(), 1);

    // A newer alert takes the place of the one shown.
    state->setAlert(AppAlert::make("Disk Disconnected", "Gone."));
    ASSERT_NE(window->alertBox(), nullptr);
    EXPECT_NE(window->alertBox(), box);
    EXPECT_EQ(window->alertBox()->text(), "Disk Disconnected");
    // Replacing the box leaves the state's alert set; only clicking Ok clears both the state's
    // alert and window->alertBox().
    EXPECT_TRUE(state->alert().has_value());

    window->alertBox()->button(QMessageBox::Ok)->click();
    EXPECT_FALSE(state->alert().has_value());
    EXPECT_EQ(window->alertBox(), nullptr);
}

// "Show in File Manager" when no file manager answers and the folder does not
// open either: the window tells why, from a menu as from the advisor sheet.
TEST_F(WindowTest, AShowInFileManagerThatShowsNothingTellsWhyInAnAlert) {
    using Platform::FileManager::RevealRoute;
    ClaudeStandIn claude; // no tool anywhere: the sheet opens on its failure
    openWindow();
    const auto model = scanToResult(folder("/data/a"));
    ASSERT_NE(model, nullptr);
    model->setClaudeOptions(claude.options());
    const DiskCore::NodeIndex sub = ScanFixture::findNode(model->tree(), "sub");
    // The failure text that the window must show word for word, whichever way the reveal was
    // started.
    const QString why = "No file manager answered, and the enclosing folder couldn’t be opened "
                        "either.\n\n• The file manager service: no session bus is running\n"
                        "• xdg-open couldn’t open “/data/a”: no program to open folders was "
                        "found (code 3).";
    QList<QByteArray> asked;
    int answered = 0;
    RevealRoute route = RevealRoute::none;
    // The revealer records the paths it is asked for and answers through a zero-delay timer, so
    // the alert must come from the later completion and not from the call itself. The route is
    // copied when each reveal is made, so changing route later affects only later reveals.
    model->setRevealer([&](const QList<QByteArray>& paths, Platform::FileManager::RevealDone done) {
        asked += paths;
        // The outcome arrives later, through the event loop.
        QTimer::singleShot(0, [&answered, done, route, why] {
            done({route, route == RevealRoute::none ? why : QString()});
            ++answered;
        });
    });
    // Triggers the "Show in File Manager" entry of the menu that the contents list builds for sub.
    const auto menuAction = [&] {
        for (QAction* action : window->findChild<ContentsList*>()->menuFor(sub)->actions()) {
            if (action->text() == "Show in File Manager")
                action->trigger();
        }
    };
    const struct {
        const char* from;
        std::function<void()> reveal;
    } entries[] = {
        {"the contents list's menu", menuAction},
        {"the advisor sheet",
         [&] {
             // With no claude tool anywhere, the request fails; the sheet's reveal button is used
             // only once the advisor reaches the failed phase.
             model->askAI(sub, false);
             AdvisorSheet* sheet = nullptr;
             ASSERT_TRUE(waitFor([&] {
                 sheet = window->findChild<AdvisorSheet*>();
                 return sheet && sheet->isVisible() && model->advisor() &&
                        model->advisor()->phase.kind == AdvisorState::Phase::Kind::failed;
             }));
             ASSERT_TRUE(sheet->revealButton()->isVisible());
             sheet->revealButton()->click();
         }},
    };
    for (const auto& entry : entries) {
        SCOPED_TRACE(entry.from);
        asked.clear();
        entry.reveal();
        ASSERT_TRUE(waitFor([&] { return window->alertBox() != nullptr; }));
        // A single path is asked for: sub's full path under the scanned folder.
        EXPECT_EQ(asked, QList<QByteArray>{"/data/a/sub"});
        QMessageBox* box = window->alertBox();
        EXPECT_TRUE(box->isVisible());
        EXPECT_EQ(box->text(), "Couldn’t Show in File Manager");
        // Assistive tools name it by its title, as every alert.
        EXPECT_EQ(QAccessible::queryAccessibleInterface(box)->text(QAccessible::Name),
                  "Couldn’t Show in File Manager");
        EXPECT_EQ(alertMessage(box), why);
        // The screenshot is saved only on the first pass, from the contents list's menu.
        if (&entry == &entries[0])
            saveScreens(*box, "reveal-failed-alert");
        // Clicking Ok clears the alert, so the next entry starts without one.
        box->button(QMessageBox::Ok)->click();
        EXPECT_FALSE(state->alert().has_value());
    }
    // The sheet is closed before the quiet case, so only the contents list's menu remains to
    // reveal from.
    model->dismissAdvisor();

    // A folder that opened instead says nothing.
    route = RevealRoute::parentFolders;
    const int before = answered;
    menuAction();
    ASSERT_TRUE(waitFor([&] { return answered > before; }));
    EXPECT_FALSE(state->alert().has_value());
    EXPECT_EQ(window->alertBox(), nullptr);
}

// A reveal may fail seconds later (a busy machine's xdg-open): the failure
// still shows after the user went back to the disks or rescanned meanwhile,
// and after the result it came from is gone.
TEST_F(WindowTest, ALateRevealFailureShowsWhateverTheScreenBecameMeanwhile) {
    using Platform::FileManager::RevealRoute;
    openWindow();
    const QString why = "No file manager answered, and the enclosing folder couldn’t be opened "
                        "either.\n\n• The file manager service: no session bus is running\n"
                        "• xdg-open couldn’t open “/data/a”: the program that opens folders "
                        "failed (code 4).";
    const struct {
        const char* leaving;
        std::function<void()> leave;
    } cases[] = {
        {"Back to Disks", [&] { state->backToDisks(); }},
        {"Rescan",
         [&] {
             const std::size_t index = scans.callCount();
             state->rescan();
             ASSERT_TRUE(scans.waitForCalls(index + 1));
             scans.finish(index, treeEnding(scans.call(index).path));
             ASSERT_TRUE(waitForScansToEnd());
             ASSERT_EQ(state->screen(), Screen::main);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.leaving);
        // Holds the completion so that the failure can be delivered only after the screen has
        // changed.
        Platform::FileManager::RevealDone answer;
        std::weak_ptr<MainViewModel> revealedFrom;
        {
            const auto model = scanToResult(folder("/data/a"));
            ASSERT_NE(model, nullptr);
            model->setRevealer(
                [&answer](const QList<QByteArray>&, Platform::FileManager::RevealDone done) {
                    answer = std::move(done);
                });
            model->revealInFinder(ScanFixture::findNode(model->tree(), "sub"));
            revealedFrom = model;
        }
        // The revealer must already have been called by revealInFinder, or no completion exists to
        // deliver later.
        ASSERT_TRUE(answer);
        c.leave();
        // The result is remembered until a new scan of its folder replaces it.
        if (state->main()) {
            EXPECT_TRUE(waitFor([&] { return revealedFrom.expired(); }));
        }
        EXPECT_FALSE(state->alert().has_value());

        // The late failure must still raise the alert over whatever screen is now shown.
        answer({RevealRoute::none, why});
        ASSERT_TRUE(waitFor([&] { return window->alertBox() != nullptr; }));
        QMessageBox* box = window->alertBox();
        EXPECT_TRUE(box->isVisible());
        EXPECT_EQ(box->text(), "Couldn’t Show in File Manager");
        EXPECT_EQ(alertMessage(box), why);
        box->button(QMessageBox::Ok)->click();
        EXPECT_FALSE(state->alert().has_value());
    }
}

TEST_F(WindowTest, AFailedRealScanShowsCouldntScanOnTheStartScreen) {
    useRealScanner();
    FolderFixture folders;
    // The target is the fixture's data file, not a folder, so the real scan fails. The state
    // returns to the picker with a "Couldn’t Scan" alert.
    const QByteArray file = folders.make("x") + "/data.bin";
    openWindow();
    scanFolder(file);
    EXPECT_EQ(state->screen(), Screen::picker);
    EXPECT_NE(pageAs<VolumePickerView>(), nullptr);
    ASSERT_NE(window->alertBox(), nullptr);
    EXPECT_EQ(window->alertBox()->text(), "Couldn’t Scan");
}

TEST_F(WindowTest, BecomingActiveChecksFullDiskAccessAgain) {
    openWindow();
    const int probes = accessProbes;
    // Access is denied before the signals. Becoming inactive must not probe; becoming active must
    // probe exactly once and show the banner on the picker.
    fullDiskAccess = false;
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_EQ(accessProbes, probes);
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(accessProbes, probes + 1);
    EXPECT_FALSE(state->hasFullDiskAccess());
    EXPECT_TRUE(pageAs<VolumePickerView>()->banner()->isVisibleTo(window.get()));
}

TEST_F(WindowTest, SettingsOpenInAWindowOfTheirOwnWhoseKeysReachTheMenus) {
    openWindow();
    press(Qt::Key_Comma, Qt::ControlModifier);
    SettingsWindow* settings = window->settingsWindow();
    ASSERT_TRUE(settings->isVisible());
    // With no parent, the settings window is a separate top-level window and not part of the main
    // window.
    EXPECT_EQ(settings->parent(), nullptr);
    EXPECT_TRUE(settings->isWindow());

    activate(settings);
    // The count of panel requests is what shows that Ctrl+O, pressed while the settings window is
    // active, still reached the main window's action.
    panelAnswer.reset();
    press(Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(panelRequests.size(), 1u);
}

TEST_F(WindowTest, TheSettingsWindowClosesWithEscapeAndCtrlW) {
    openWindow();
    for (const QKeySequence& keys :
         {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        SCOPED_TRACE(keys.toString().toStdString());
        // The main window is activated each round, because the last round closed the settings
        // window and press() targets the active window.
        activate(window.get());
        press(Qt::Key_Comma, Qt::ControlModifier);
        SettingsWindow* settings = window->settingsWindow();
        ASSERT_TRUE(settings->isVisible());
        activate(settings);
        press(keys[0].key(), keys[0].keyboardModifiers());
        EXPECT_FALSE(settings->isVisible());
        EXPECT_TRUE(window->isVisible());
    }
}

// Ctrl+Q quits from every window, sheets and alerts included, ending what
// they show as their Cancel does.
TEST_F(WindowTest, CtrlQQuitsFromEveryWindowAndEndsTheRequestShown) {
    if (ClaudeStandIn::realToolAtSystemPlaces())
        GTEST_SKIP() << "a real claude is installed where the request would find it";
    ClaudeStandIn tool;
    // Records its pid and never answers while "hold" exists.
    tool.install("cat > /dev/null; " + ClaudeStandIn::recordPid("pid") +
                 "\nwhile [ -e \"$HOME/hold\" ]; do sleep 0.02; done");
    tool.writeData("hold", {});
    const auto result = [&] {
        const auto model = scanToResult(folder("/data/scan"));
        EXPECT_NE(model, nullptr);
        return model;
    };
    const struct {
        const char* name;
        // Opens the window (answers it); then whether it ended as it should.
        std::function<QWidget*()> open;
        std::function<bool()> ended;
    } cases[] = {
        {"the main window", [&]() -> QWidget* { return window.get(); }, [] { return true; }},
        {"the settings window",
         [&]() -> QWidget* {
             window->openSettingsWindow(-1);
             return window->settingsWindow();
         },
         [] { return true; }},
        {"an alert",
         [&]() -> QWidget* {
             state->setAlert(AppAlert::make("Couldn’t Scan", "Gone."));
             return window->alertBox();
         },
         [&] { return !state->alert(); }},
        {"the deletion confirmation",
         [&]() -> QWidget* {
             // Collecting the first child of the root and asking to confirm deletion makes the
             // window show a confirmation dialog; processEvents lets the dialog appear before it
             // is looked up.
             const auto model = result();
             model->collect(model->tree().children(DiskCore::FileTree::root).front());
             model->setShowDeleteConfirmation(true);
             QApplication::processEvents();
             return window->findChild<QDialog*>();
         },
         [&] { return !state->main()->showDeleteConfirmation(); }},
        {"the advisor sheet while its request runs",
         [&]() -> QWidget* {
             // An old pid file is removed first, so the wait below sees only the tool that this
             // request starts.
             QFile::remove(tool.homePath("pid"));
             const auto model = result();
             model->askAI(model->tree().children(DiskCore::FileTree::root).front(), false);
             EXPECT_TRUE(waitFor([&] { return tool.exists("pid"); }));
             return window->findChild<QDialog*>();
         },
         [&] { return !state->main()->advisor() && tool.recordedProcessEnds("pid"); }},
    };
    // The window is reopened for each case, because every case ends by closing it and returning
    // the state to the disks.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openWindow();
        QWidget* shown = c.open();
        ASSERT_NE(shown, nullptr);
        activate(shown);
        // The key is pressed inside the application's loop, which the Quit
        // command ends; a deadline ends it otherwise.
        QTimer deadline;
        deadline.setSingleShot(true);
        // Exiting with 1 makes exec return a nonzero status and fail the expectation instead of
        // hanging.
        QObject::connect(&deadline, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        deadline.start(Testing::waitLimit);
        // The key press is queued with the shown window as context, so it runs inside exec, where
        // the Quit command can end the loop.
        QTimer::singleShot(0, shown, [] { press(Qt::Key_Q, Qt::ControlModifier); });
        EXPECT_EQ(QCoreApplication::exec(), 0) << "Ctrl+Q did not quit";
        EXPECT_TRUE(c.ended());
        // Closing the window and returning to the disks resets everything that the next case's
        // open step relies on.
        closeWindow();
        state->backToDisks();
    }
}

TEST_F(WindowTest, TheFolderPanelAsksWithItsCheckboxAndScansTheChosenFolder) {
    useRealScanner();
    FolderFixture folders;
    const QByteArray path = folders.make("chosen");
    openWindow();
    // With this panel, choosing a folder opens a real QFileDialog over the window, which
    // answerNextDialog answers.
    state->setFolderPanel(folderPanelOver(window.get()));

    bool asked = false;
    // The answer is set up before the trigger, because the dialog runs its own loop inside the
    // trigger and only the timer can reach it.
    answerNextDialog<QFileDialog>([&](QFileDialog& dialog) {
        asked = true;
        EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_EQ(dialog.fileMode(), QFileDialog::Directory);
        EXPECT_TRUE(dialog.testOption(QFileDialog::ShowDirsOnly));
        EXPECT_EQ(dialog.windowTitle(), "Choose a folder to analyze");
        EXPECT_EQ(dialog.labelText(QFileDialog::Accept), "Scan");
        auto* box = dialog.findChild<QCheckBox*>();
        EXPECT_NE(box, nullptr);
        if (box) {
            EXPECT_EQ(box->text(), "Find junk with AI (marks folders that are safe to delete)");
            EXPECT_TRUE(box->isChecked());
            EXPECT_TRUE(box->isEnabled());
        }
        // Typed into the name field, as a user would: selectFile leaves that
        // field alone while it has the keyboard focus, which the dialog gets
        // only once its window is active.
        const QFileInfo chosen(QFile::decodeName(path));
        // The dialog is pointed at the parent folder so that the bare folder name in the name
        // field selects the fixture folder.
        dialog.setDirectory(chosen.path());
        auto* nameField = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        EXPECT_NE(nameField, nullptr);
        if (nameField)
            nameField->setText(chosen.fileName());
        EXPECT_EQ(dialog.selectedFiles(), QStringList{chosen.filePath()});
        static_cast<QDialog&>(dialog).accept();
    });
    window->chooseFolderAction()->trigger();
    // asked is checked right after the trigger, so the panel is expected to have run and closed
    // within it.
    EXPECT_TRUE(asked);
    // The checkbox asked for the review; a folder this small gives it nothing
    // to review, so it has already finished.
    ASSERT_TRUE(waitFor([&] { return state->screen() != Screen::scanning; }));
    EXPECT_EQ(state->screen(), Screen::reviewing);
    ASSERT_NE(state->main(), nullptr);
    // The target is named by the last part of the chosen path.
    EXPECT_EQ(state->main()->target().name, "chosen");
    EXPECT_NE(pageAs<ReviewingView>(), nullptr);
}

TEST_F(WindowTest, ACancelledFolderPanelChangesNothing) {
    openWindow();
    state->setFolderPanel(folderPanelOver(window.get()));
    // Rejecting the panel must start no scan and leave the start screen as it is.
    answerNextDialog<QFileDialog>([](QFileDialog& dialog) { dialog.reject(); });
    window->chooseFolderAction()->trigger();
    EXPECT_EQ(state->screen(), Screen::picker);
    EXPECT_EQ(scans.callCount(), 0u);
}

TEST_F(WindowTest, ItsTextsFollowTheApplicationIntoTheDarkAppearance) {
    openWindow();
    QLabel* subtitle = nullptr;
    // The subtitle is found by the start of its text, since the start page holds several labels.
    for (QLabel* label : window->page()->findChildren<QLabel*>()) {
        if (label->text().startsWith("Choose a disk or folder."))
            subtitle = label;
    }
    ASSERT_NE(subtitle, nullptr);
    const QColor light = subtitle->palette().color(QPalette::WindowText);
    // The colour is read under each appearance, and the light appearance is restored before the
    // checks, so a failing check cannot leave the dark palette to later tests.
    useAppearance(true);
    const QColor dark = subtitle->palette().color(QPalette::WindowText);
    useAppearance(false);
    EXPECT_EQ(light, uiColor(UiColor::secondaryLabel, lightPalette()));
    EXPECT_EQ(dark, uiColor(UiColor::secondaryLabel, darkPalette()));
    EXPECT_EQ(subtitle->palette().color(QPalette::WindowText), light);
}

TEST_F(WindowTest, ItsTextsFollowTheApplicationFont) {
    openWindow();
    // The first label on the start page is taken as its title.
    auto* title = window->page()->findChild<QLabel*>();
    ASSERT_NE(title, nullptr);
    const QFont original = QApplication::font();
    const double before = title->font().pointSizeF();
    QFont larger = original;
    // A 1.5× font: at 12 pt the title must become 18 pt. The original font is restored before the
    // checks, so a failure does not leak the larger font into later tests.
    larger.setPointSizeF(original.pointSizeF() * 1.5);
    QApplication::setFont(larger);
    const double after = title->font().pointSizeF();
    QApplication::setFont(original);
    EXPECT_NEAR(after, before * 1.5, 0.01);
    EXPECT_NEAR(title->font().pointSizeF(), before, 0.01);
}
