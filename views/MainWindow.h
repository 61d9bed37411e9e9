#pragma once

#include "state/AppState.h"
#include "views/NeverSuggestSettings.h"

#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QUuid>

#include <memory>

class MainViewModel;
class NeverSuggestStore;
class QAction;
class QStackedWidget;
class QWindow;
class SettingsWindow;

// The application's one main window. Its page follows the application
// state's screen: the start screen, the scanning screen, the reviewing screen
// and the scan result. It carries the menus (the application's own menu with
// Settings and Quit, and "Scan"), shows the state's alerts, checks Full Disk
// Access again whenever the application becomes active, and opens the
// settings window.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    static constexpr QSize minimumContentSize{900, 620};
    static constexpr QSize initialContentSize{1180, 780};

    explicit MainWindow(AppState& app, NeverSuggestStore& store);
    ~MainWindow() override;

    AppState& app() const { return app_; }
    QStackedWidget* pages() const { return pages_; }
    // The page shown now.
    QWidget* page() const;

    QAction* settingsAction() const { return settings_; }
    QAction* quitAction() const { return quit_; }
    QAction* chooseFolderAction() const { return chooseFolder_; }
    QAction* rescanAction() const { return rescan_; }
    QAction* backToDisksAction() const { return backToDisks_; }

    // The alert shown for the state's alert, if one is shown.
    QMessageBox* alertBox() const { return alertBox_; }

    // Opens the settings window on a tab (a SettingsTab index), or on the tab
    // shown last for a negative one. Other views call it to manage settings.
    void openSettingsWindow(int tab);
    // The settings window; made on first use.
    SettingsWindow* settingsWindow();
    // How the settings window asks for folders; only tests change it.
    void setSettingsFolderChooser(NeverSuggestSettings::FolderChooser chooser);

private:
    // The page of the result screen for a model.
    QWidget* makeMainPage(const std::shared_ptr<MainViewModel>& model);
    void makeMenus();
    // Quits as the Quit command does: the open sheets and panels are
    // cancelled first.
    void quit();
    void offerQuit(QWindow* focused);
    void followScreen();
    void followAlert();
    // Puts a page that is not shown in the slot of a screen; the old one goes.
    void replacePage(AppState::Screen screen, QWidget* page);
    void dropPage(QWidget* page);

    AppState& app_;
    NeverSuggestStore& store_;
    QStackedWidget* pages_;
    QAction* settings_ = nullptr;
    QAction* quit_ = nullptr;
    QAction* chooseFolder_ = nullptr;
    QAction* rescan_ = nullptr;
    QAction* backToDisks_ = nullptr;

    // What the current page was made for: a screen and, for the reviewing and
    // result screens, the model.
    std::optional<AppState::Screen> shownScreen_;
    std::weak_ptr<MainViewModel> shownModel_;

    QPointer<QMessageBox> alertBox_;
    QUuid shownAlert_;

    NeverSuggestSettings::FolderChooser settingsFolderChooser_;
    std::unique_ptr<SettingsWindow> settingsWindow_;
};
