#include "views/MainWindow.h"

#include "kit/Alert.h"
#include "kit/FocusKeeper.h"
#include "kit/KeyboardReturn.h"
#include "kit/PlainText.h"
#include "model/MainViewModel.h"
#include "model/NeverSuggestStore.h"
#include "platform/AppIdentity.h"
#include "views/MainScreen.h"
#include "views/ReviewingView.h"
#include "views/ScanningView.h"
#include "views/SettingsWindow.h"
#include "views/VolumePickerView.h"

#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QMessageBox>
#include <QStackedWidget>
#include <QTimer>
#include <QWindow>

using Screen = AppState::Screen;

namespace {

constexpr Screen screens[] = {Screen::picker, Screen::scanning, Screen::reviewing, Screen::main};

bool showsModel(Screen screen) {
    return screen == Screen::reviewing || screen == Screen::main;
}

} // namespace

MainWindow::MainWindow(AppState& app, NeverSuggestStore& store)
    : app_(app), store_(store), pages_(new QStackedWidget) {
    setWindowTitle(Platform::appName());
    // One slot per screen; each holds its screen's page while it is shown.
    for ([[maybe_unused]] const Screen screen : screens)
        pages_->addWidget(new QWidget);
    pages_->setMinimumSize(minimumContentSize);
    setCentralWidget(pages_);
    makeMenus();
    resize(initialContentSize.width(),
           initialContentSize.height() + menuBar()->sizeHint().height());

    connect(&app_, &AppState::screenChanged, this, &MainWindow::followScreen);
    connect(&app_, &AppState::mainChanged, this, [this] {
        // A scan that starts from the result drops its model just before it
        // shows its own screen: the window follows once that change is over,
        // so that the result's page gives way to the scanning screen at once
        // (and its focus goes there straight), not to an empty page first.
        if (!app_.main() && showsModel(app_.screen()))
            QTimer::singleShot(0, this, &MainWindow::followScreen);
        else
            followScreen();
    });
    connect(&app_, &AppState::alertChanged, this, &MainWindow::followAlert);
    // Access may have been granted in the system's settings meanwhile.
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive)
                    app_.checkFullDiskAccess();
            });
    // A sheet or alert shadows this window's menus: every window the user
    // turns to carries the Quit command as well.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &MainWindow::offerQuit);
    keepKeyboardFocus(this);
    followScreen();
    followAlert();
}

MainWindow::~MainWindow() = default;

void MainWindow::makeMenus() {
    auto action = [this](const QString& text, const QKeySequence& keys, auto slot) {
        auto* made = new QAction(text, this);
        made->setShortcut(keys);
        // The keys work from every window of the application, the settings window included.
        made->setShortcutContext(Qt::ApplicationShortcut);
        connect(made, &QAction::triggered, this, slot);
        return made;
    };
    // The keys are spelled out: the platform's standard sequence for
    // preferences is empty here.
    settings_ = action(tr("Settings…"), QKeySequence(Qt::CTRL | Qt::Key_Comma),
                       [this] { openSettingsWindow(-1); });
    settings_->setMenuRole(QAction::PreferencesRole);
    quit_ = action(tr("Quit %1").arg(Platform::appName()), QKeySequence(Qt::CTRL | Qt::Key_Q),
                   [this] { quit(); });
    quit_->setMenuRole(QAction::QuitRole);
    chooseFolder_ = action(tr("Choose Folder…"), QKeySequence(Qt::CTRL | Qt::Key_O),
                           [this] { app_.chooseFolder(); });
    rescan_ = action(tr("Rescan"), QKeySequence(Qt::CTRL | Qt::Key_R), [this] { app_.rescan(); });
    backToDisks_ = action(tr("Back to Disks"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L),
                          [this] { app_.backToDisks(); });

    QMenu* appMenu = menuBar()->addMenu(Platform::appName());
    appMenu->addAction(settings_);
    appMenu->addSeparator();
    appMenu->addAction(quit_);
    QMenu* scanMenu = menuBar()->addMenu(tr("Scan"));
    scanMenu->addAction(chooseFolder_);
    scanMenu->addAction(rescan_);
    scanMenu->addAction(backToDisks_);
}

void MainWindow::offerQuit(QWindow* focused) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = widget->windowType();
        if (widget != this && widget->windowHandle() == focused &&
            (type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet) &&
            !widget->actions().contains(quit_))
            widget->addAction(quit_);
    }
}

void MainWindow::quit() {
    // Open sheets, panels and alerts end as their Cancel does (an AI request
    // shown in one is ended with it), then the application quits.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
            dialog->reject();
    }
    QCoreApplication::quit();
}

QWidget* MainWindow::page() const {
    return pages_->currentWidget();
}

QWidget* MainWindow::makeMainPage(const std::shared_ptr<MainViewModel>& model) {
    return new MainScreen(app_, model, [this](int tab) { openSettingsWindow(tab); });
}

void MainWindow::followScreen() {
    const Screen screen = app_.screen();
    rescan_->setEnabled(screen == Screen::main);

    const std::shared_ptr<MainViewModel>& model = app_.main();
    const bool sameModel = !showsModel(screen) || shownModel_.lock() == model;
    if (shownScreen_ == screen && sameModel)
        return; // a rewrite of the same screen keeps its page as it is

    QWidget* page = nullptr;
    switch (screen) {
    case Screen::picker:
        page = new VolumePickerView(app_);
        break;
    case Screen::scanning:
        page = new ScanningView(app_);
        break;
    case Screen::reviewing:
        // Without a model (never produced by the state) the screen stays empty.
        page = model ? static_cast<QWidget*>(new ReviewingView(app_, model)) : new QWidget;
        break;
    case Screen::main:
        page = model ? makeMainPage(model) : new QWidget;
        break;
    }
    // Its slot holds an empty page, or the page of the same screen for
    // another model, which stays shown until the new one takes over.
    QWidget* slot = pages_->widget(int(screen));
    pages_->insertWidget(int(screen), page);
    // A new screen starts with the focus on its default button, else on its
    // first control, moved there once from the screen that goes.
    switchToPage(pages_, page);
    pages_->removeWidget(slot);
    dropPage(slot);
    // The page left behind goes; the others are already empty.
    if (shownScreen_ && *shownScreen_ != screen)
        replacePage(*shownScreen_, new QWidget);
    shownScreen_ = screen;
    shownModel_ = showsModel(screen) ? model : nullptr;
}

void MainWindow::replacePage(Screen screen, QWidget* page) {
    const int index = int(screen);
    QWidget* old = pages_->widget(index);
    pages_->insertWidget(index, page);
    pages_->removeWidget(old);
    dropPage(old);
}

void MainWindow::dropPage(QWidget* page) {
    // It may be running one of its own buttons' handlers right now.
    page->hide();
    page->deleteLater();
}

void MainWindow::followAlert() {
    const std::optional<AppAlert>& alert = app_.alert();
    if (alertBox_ && (!alert || alert->id != shownAlert_)) {
        QMessageBox* old = alertBox_;
        alertBox_ = nullptr;
        old->disconnect(this);
        old->close();
        old->deleteLater();
    }
    if (!alert || alertBox_)
        return;

    // The message may quote a name or path: its controls show.
    QMessageBox* box =
        makeAlert(this, QMessageBox::Warning, alert->title, eachLine(alert->message));
    const QUuid id = alert->id;
    connect(box, &QMessageBox::finished, this, [this, box, id] {
        if (alertBox_ == box)
            alertBox_ = nullptr;
        box->deleteLater();
        if (app_.alert() && app_.alert()->id == id)
            app_.setAlert(std::nullopt);
    });
    alertBox_ = box;
    shownAlert_ = id;
    box->open();
}

SettingsWindow* MainWindow::settingsWindow() {
    if (!settingsWindow_) {
        settingsWindow_ = std::make_unique<SettingsWindow>(store_, settingsFolderChooser_);
        returnKeyboardOnClose(settingsWindow_.get(), this);
    }
    return settingsWindow_.get();
}

void MainWindow::setSettingsFolderChooser(NeverSuggestSettings::FolderChooser chooser) {
    settingsFolderChooser_ = std::move(chooser);
    settingsWindow_.reset();
}

void MainWindow::openSettingsWindow(int tab) {
    settingsWindow()->open(tab, this);
}
