#include "kit/Alert.h"
#include "kit/UiColors.h"
#include "tests/views/WindowFixture.h"
#include "views/FolderDialogs.h"
#include "views/FullDiskAccessBanner.h"
#include "views/ReviewingView.h"
#include "views/ScanningView.h"
#include "views/SettingsWindow.h"
#include "views/VolumePickerView.h"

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

using Screen = AppState::Screen;

namespace {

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

    press(Qt::Key_R, Qt::ControlModifier); // disabled on the start screen
    EXPECT_FALSE(window->rescanAction()->isEnabled());
    EXPECT_EQ(state->screen(), Screen::picker);
    EXPECT_EQ(window->page(), start);

    state->startScan(folderAt(path), false);
    EXPECT_NE(pageAs<ScanningView>(), nullptr);
    EXPECT_FALSE(window->rescanAction()->isEnabled());
    ASSERT_TRUE(waitFor([&] { return state->screen() == Screen::main; }));
    const auto first = state->main();
    QWidget* result = window->page();
    EXPECT_EQ(window->pages()->currentIndex(), int(Screen::main));
    EXPECT_TRUE(window->rescanAction()->isEnabled());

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
    state->setScreen(Screen::main); // a rewrite of the same screen
    EXPECT_EQ(window->page(), page);

    const auto b = scanToResult(folder("/data/b"));
    state->open(a);
    EXPECT_EQ(state->main(), a);
    EXPECT_NE(window->page(), page);
}

TEST_F(WindowTest, WithoutAModelTheResultAndReviewingScreensShowNothing) {
    openWindow();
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
    press(Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(state->screen(), Screen::picker);
    EXPECT_TRUE(scans.call(0).stop.stop_requested());

    state->startScan(folder("/data/second"), false);
    ASSERT_TRUE(scans.waitForCalls(2));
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
    state->setAlert(AppAlert::make("Couldn’t Scan", "“<b>x</b> %2 \u202Eevil” is\nnot a folder."));
    QMessageBox* box = window->alertBox();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(box->text(), "Couldn’t Scan");
    // The name shows as written, its direction control as a mark; the line break stays.
    EXPECT_EQ(alertMessage(box), "“<b>x</b> %2 ‹RLO›evil” is\nnot a folder.");
    EXPECT_EQ(box->buttons().size(), 1);

    // A newer alert takes the place of the one shown.
    state->setAlert(AppAlert::make("Disk Disconnected", "Gone."));
    ASSERT_NE(window->alertBox(), nullptr);
    EXPECT_NE(window->alertBox(), box);
    EXPECT_EQ(window->alertBox()->text(), "Disk Disconnected");
    EXPECT_TRUE(state->alert().has_value());

    window->alertBox()->button(QMessageBox::Ok)->click();
    EXPECT_FALSE(state->alert().has_value());
    EXPECT_EQ(window->alertBox(), nullptr);
}

TEST_F(WindowTest, AFailedRealScanShowsCouldntScanOnTheStartScreen) {
    useRealScanner();
    FolderFixture folders;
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
    EXPECT_EQ(settings->parent(), nullptr);
    EXPECT_TRUE(settings->isWindow());

    activate(settings);
    panelAnswer.reset();
    press(Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(panelRequests.size(), 1u);
}

TEST_F(WindowTest, TheFolderPanelAsksWithItsCheckboxAndScansTheChosenFolder) {
    useRealScanner();
    FolderFixture folders;
    const QByteArray path = folders.make("chosen");
    openWindow();
    state->setFolderPanel(folderPanelOver(window.get()));

    bool asked = false;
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
        dialog.setDirectory(chosen.path());
        auto* nameField = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        EXPECT_NE(nameField, nullptr);
        if (nameField)
            nameField->setText(chosen.fileName());
        EXPECT_EQ(dialog.selectedFiles(), QStringList{chosen.filePath()});
        static_cast<QDialog&>(dialog).accept();
    });
    window->chooseFolderAction()->trigger();
    EXPECT_TRUE(asked);
    // The checkbox asked for the review; a folder this small gives it nothing
    // to review, so it has already finished.
    ASSERT_TRUE(waitFor([&] { return state->screen() != Screen::scanning; }));
    EXPECT_EQ(state->screen(), Screen::reviewing);
    ASSERT_NE(state->main(), nullptr);
    EXPECT_EQ(state->main()->target().name, "chosen");
    EXPECT_NE(pageAs<ReviewingView>(), nullptr);
}

TEST_F(WindowTest, ACancelledFolderPanelChangesNothing) {
    openWindow();
    state->setFolderPanel(folderPanelOver(window.get()));
    answerNextDialog<QFileDialog>([](QFileDialog& dialog) { dialog.reject(); });
    window->chooseFolderAction()->trigger();
    EXPECT_EQ(state->screen(), Screen::picker);
    EXPECT_EQ(scans.callCount(), 0u);
}

TEST_F(WindowTest, ItsTextsFollowTheApplicationIntoTheDarkAppearance) {
    openWindow();
    QLabel* subtitle = nullptr;
    for (QLabel* label : window->page()->findChildren<QLabel*>()) {
        if (label->text().startsWith("Choose a disk or folder."))
            subtitle = label;
    }
    ASSERT_NE(subtitle, nullptr);
    const QColor light = subtitle->palette().color(QPalette::WindowText);
    useAppearance(true);
    const QColor dark = subtitle->palette().color(QPalette::WindowText);
    useAppearance(false);
    EXPECT_EQ(light, uiColor(UiColor::secondaryLabel, lightPalette()));
    EXPECT_EQ(dark, uiColor(UiColor::secondaryLabel, darkPalette()));
    EXPECT_EQ(subtitle->palette().color(QPalette::WindowText), light);
}

TEST_F(WindowTest, ItsTextsFollowTheApplicationFont) {
    openWindow();
    auto* title = window->page()->findChild<QLabel*>();
    ASSERT_NE(title, nullptr);
    const QFont original = QApplication::font();
    const double before = title->font().pointSizeF();
    QFont larger = original;
    larger.setPointSizeF(original.pointSizeF() * 1.5);
    QApplication::setFont(larger);
    const double after = title->font().pointSizeF();
    QApplication::setFont(original);
    EXPECT_NEAR(after, before * 1.5, 0.01);
    EXPECT_NEAR(title->font().pointSizeF(), before, 0.01);
}
