#include "views/SettingsWindow.h"

#include "kit/FocusKeeper.h"
#include "kit/Symbols.h"
#include "platform/UserDefaults.h"

#include <QAccessibleWidget>
#include <QEvent>
#include <QScreen>
#include <QShortcut>
#include <QTabBar>
#include <QVBoxLayout>

namespace {

const QString tabKey = QStringLiteral("settingsTab");

// Assistive tools see the settings window as a window: a plain top-level
// widget is exposed as an unnamed part of one.
QAccessibleInterface* accessibleSettingsWindow(const QString& className, QObject* object) {
    if (className == QLatin1String(SettingsWindow::staticMetaObject.className()) && object &&
        object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    return nullptr;
}

} // namespace

QString settingsTabName(SettingsTab tab) {
    switch (tab) {
    case SettingsTab::neverSuggest:
        return QStringLiteral("neverSuggest");
    }
    return QStringLiteral("neverSuggest");
}

SettingsTab settingsTabNamed(const QString& name) {
    for (const SettingsTab tab : {SettingsTab::neverSuggest}) {
        if (settingsTabName(tab) == name)
            return tab;
    }
    return SettingsTab::neverSuggest;
}

SettingsTab storedSettingsTab() {
    return settingsTabNamed(Platform::UserDefaults::string(tabKey).value_or(QString()));
}

void storeSettingsTab(SettingsTab tab) {
    Platform::UserDefaults::setString(tabKey, settingsTabName(tab));
}

SettingsView::SettingsView(NeverSuggestStore& store,
                           NeverSuggestSettings::FolderChooser chooseFolders, QWidget* parent)
    : QTabWidget(parent), neverSuggest_(new NeverSuggestSettings(store, std::move(chooseFolders))) {
    setFixedSize(560, 420);
    setDocumentMode(false);
    addTab(neverSuggest_, tr("Never Suggest"));
    // One tab leaves nothing to switch: the tab bar is no Tab stop, and the
    // window opens on the tab's first control, which shows the focus.
    tabBar()->setFocusPolicy(Qt::NoFocus);
    tabBar()->setAccessibleName(tr("Settings"));
    setTabIcons();
    showStoredTab();
    connect(this, &QTabWidget::currentChanged, this,
            [](int index) { storeSettingsTab(SettingsTab(index)); });
}

void SettingsView::showStoredTab() {
    const QSignalBlocker quiet(this);
    setCurrentIndex(int(storedSettingsTab()));
}

void SettingsView::setTabIcons() {
    setTabIcon(int(SettingsTab::neverSuggest),
               symbolIcon(Symbol::eyeSlash, palette().color(QPalette::WindowText), 16));
}

void SettingsView::changeEvent(QEvent* event) {
    QTabWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        setTabIcons();
}

SettingsWindow::SettingsWindow(NeverSuggestStore& store,
                               NeverSuggestSettings::FolderChooser chooseFolders)
    : QWidget(nullptr), view_(new SettingsView(store, std::move(chooseFolders))) {
    [[maybe_unused]] static const bool exposedAsWindow =
        (QAccessible::installFactory(&accessibleSettingsWindow), true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(view_);
    connect(view_, &QTabWidget::currentChanged, this, &SettingsWindow::followTab);
    followTab();

    // Closed with Escape and Ctrl+W, as the desktop's preference windows are.
    auto* closeKeys = new QShortcut(this);
    closeKeys->setKeys({QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)});
    closeKeys->setContext(Qt::WindowShortcut);
    connect(closeKeys, &QShortcut::activated, this, &QWidget::close);
    keepKeyboardFocus(this);
}

void SettingsWindow::open(int tab, const QWidget* over) {
    if (tab >= 0 && tab < view_->count())
        storeSettingsTab(SettingsTab(tab));
    view_->showStoredTab();
    followTab();
    // It opens on its first control, which shows that it has the focus.
    const bool opening = !isVisible();
    if (opening)
        focusFirstControl(view_->currentWidget());
    if (!placed_ && over) {
        centreOver(over->window());
        placed_ = true;
    }
    show();
    if (opening)
        setAttribute(Qt::WA_KeyboardFocusChange);
    raise();
    activateWindow();
}

void SettingsWindow::centreOver(const QWidget* window) {
    // Its size is fixed; its frame is not known before it first shows.
    adjustSize();
    QRect frame = frameGeometry();
    frame.moveCenter(window->frameGeometry().center());
    // Kept on the screen of that window.
    if (const QScreen* screen = window->screen()) {
        const QRect room = screen->availableGeometry();
        frame.moveLeft(
            std::max(room.left(), std::min(frame.left(), room.right() - frame.width() + 1)));
        frame.moveTop(
            std::max(room.top(), std::min(frame.top(), room.bottom() - frame.height() + 1)));
    }
    move(frame.topLeft());
}

void SettingsWindow::followTab() {
    // Like the desktop's preference windows, the title names the tab shown.
    setWindowTitle(view_->tabText(view_->currentIndex()));
}
