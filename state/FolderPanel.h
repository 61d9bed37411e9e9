#pragma once

#include "platform/FilePaths.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

// What the folder panel of "Choose Folder…" shows: its button and message and
// the checkbox that asks for the AI review after the scan.
struct FolderPanelRequest {
    QString prompt;
    QString message;
    QString checkboxTitle;
    bool checkboxOn = false;
    bool checkboxEnabled = false;
    QString checkboxToolTip; // empty: no tooltip

    bool operator==(const FolderPanelRequest&) const = default;
};

// The panel's answer: the chosen folder and whether the checkbox was on.
struct FolderChoice {
    QUrl url;
    bool ai = false;
};

// Runs the panel modally; none when the user cancelled.
using FolderPanel = std::function<std::optional<FolderChoice>(const FolderPanelRequest&)>;

// The name shown for a chosen folder (the helper lives with the path helpers).
using Platform::folderDisplayName;
