#pragma once

#include "platform/VolumeInfo.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class AppState;
class FullDiskAccessBanner;
class MainViewModel;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class RecentFolderRow;
class ScanButtons;
class VolumeRow;

// The start screen: the mounted volumes with their usage, the recently
// scanned folders, "Choose Folder…" and a note on the AI review. Everything it
// shows comes from the application state and follows its changes.
class VolumePickerView : public QWidget {
    Q_OBJECT

public:
    explicit VolumePickerView(AppState& app, QWidget* parent = nullptr);

    QPushButton* refreshButton() const { return refresh_; }
    QPushButton* chooseFolderButton() const { return chooseFolder_; }
    FullDiskAccessBanner* banner() const { return banner_; }
    QLabel* aiNote() const { return aiNote_; }
    QScrollArea* listArea() const { return scroll_; }
    // The rows as they are shown now, in order.
    const std::vector<VolumeRow*>& volumeRows() const { return volumeRows_; }
    const std::vector<RecentFolderRow*>& recentRows() const { return recentRows_; }
    // "No mounted disks found" and the "Recent Folders" heading; none while not shown.
    QLabel* noVolumesLabel() const { return noVolumes_; }
    QLabel* recentHeading() const { return recentHeading_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    // A row of the list as the keyboard focus knows it: the volume's mount
    // point or the remembered folder it shows, and its buttons.
    struct ListedRow {
        QString key;
        ScanButtons* buttons;
    };
    // What the list shows: the volumes with their last scans, the other
    // recent scans, and whether the AI review is offered.
    struct ListSource {
        QList<Platform::VolumeInfo> volumes;
        std::vector<std::shared_ptr<MainViewModel>> volumeScans;
        std::vector<std::shared_ptr<MainViewModel>> folderScans;
        bool aiUnavailable = false;
        bool operator==(const ListSource&) const = default;
    };

    QWidget* makeHeader();
    QWidget* makeFooter();
    void rebuildList();
    void fillList();
    std::vector<ListedRow> listedRows() const;
    // The control of the new rows that takes over the focus of a row of
    // `old`, the rows until now, if one of them has it.
    QWidget* heirIn(const std::vector<ListedRow>& old) const;
    void followAccess();
    void alignRefreshWithTitle();
    void fitNote();

    AppState& app_;
    QLabel* title_ = nullptr;
    QPushButton* refresh_ = nullptr;
    QVBoxLayout* refreshColumn_ = nullptr;
    QPushButton* chooseFolder_ = nullptr;
    FullDiskAccessBanner* banner_;
    QLabel* aiNote_ = nullptr;
    QWidget* noteSymbol_ = nullptr;
    QScrollArea* scroll_;
    QWidget* list_;
    QVBoxLayout* listLayout_;
    std::optional<ListSource> listed_;
    std::vector<VolumeRow*> volumeRows_;
    std::vector<RecentFolderRow*> recentRows_;
    QLabel* noVolumes_ = nullptr;
    QLabel* recentHeading_ = nullptr;
};
