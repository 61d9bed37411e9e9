#pragma once

#include "state/FolderPanel.h"

#include <QList>
#include <QUrl>

class QCheckBox;
class QFileDialog;
class QWidget;

// The folder panel of "Choose Folder…": a folder dialog of the toolkit's own
// (the desktop's native one cannot hold a checkbox) with the request's prompt
// on its accept button, its message as the title and its checkbox below.
// Returns none when the user cancels.
std::optional<FolderChoice> runFolderPanel(const FolderPanelRequest& request, QWidget* parent);

// The folder panel for the application state, opening over the given window.
FolderPanel folderPanelOver(QWidget* window);

// Sets a dialog up as the folder panel and adds the request's checkbox to it.
QCheckBox* setUpFolderPanel(QFileDialog& dialog, const FolderPanelRequest& request);

// Asks for one or more folders to keep out of the AI review; empty when the
// user cancels.
QList<QUrl> chooseNeverSuggestFolders(QWidget* parent);

// Sets a dialog up to choose several folders at once.
void setUpMultiFolderDialog(QFileDialog& dialog);
