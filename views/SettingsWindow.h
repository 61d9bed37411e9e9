#pragma once

#include "views/NeverSuggestSettings.h"

#include <QTabWidget>
#include <QWidget>

#include <optional>

class NeverSuggestStore;

// The tabs of the settings window; the one shown last is kept in the user's
// defaults under "settingsTab" by its name.
enum class SettingsTab { neverSuggest };

QString settingsTabName(SettingsTab tab);
// The tab a stored name selects; the default tab for a name that names none.
SettingsTab settingsTabNamed(const QString& name);
SettingsTab storedSettingsTab();
void storeSettingsTab(SettingsTab tab);

// The settings window's content: its tabs, showing the stored tab and storing
// the tab the user picks.
class SettingsView : public QTabWidget {
    Q_OBJECT

public:
    SettingsView(NeverSuggestStore& store, NeverSuggestSettings::FolderChooser chooseFolders,
                 QWidget* parent = nullptr);

    NeverSuggestSettings* neverSuggest() const { return neverSuggest_; }
    // Shows the stored tab.
    void showStoredTab();

protected:
    void changeEvent(QEvent* event) override;

private:
    void setTabIcons();

    NeverSuggestSettings* neverSuggest_;
};

// The settings window: a window of its own (not a child of the main window, so
// closing the main window alone does not end the application while it is
// open).
class SettingsWindow : public QWidget {
    Q_OBJECT

public:
    explicit SettingsWindow(NeverSuggestStore& store,
                            NeverSuggestSettings::FolderChooser chooseFolders = {});

    SettingsView* view() const { return view_; }

    // Brings the window forward on a tab: a tab index of SettingsTab is stored
    // first; a negative one keeps the tab shown last. The first time it opens
    // it is centred over the given window; later it stays where it was moved.
    // A window that was closed opens with the focus on the tab's first control.
    void open(int tab, const QWidget* over = nullptr);

private:
    void followTab();
    void centreOver(const QWidget* window);

    SettingsView* view_;
    bool placed_ = false;
};
