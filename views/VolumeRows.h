#pragma once

#include "platform/VolumeInfo.h"
#include "views/ScanButtons.h"

#include <QFrame>

#include <functional>
#include <memory>

class ElidedLabel;
class LastScanLabel;
class MainViewModel;
class QLabel;
class UsageBar;

// The rounded card every start-screen row sits on: the control background
// with a thin separator-coloured outline.
class RowCard : public QFrame {
    Q_OBJECT

public:
    explicit RowCard(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// One mounted volume: its icon, name, usage bar and figures, the last scan of
// it when one is remembered, and its scan buttons.
class VolumeRow : public RowCard {
    Q_OBJECT

public:
    struct Setup {
        Platform::VolumeInfo volume;
        std::shared_ptr<MainViewModel> recent; // the remembered scan of the volume, or none
        bool aiUnavailable = false;
        ScanButtons::Action scan;
        ScanButtons::Action scanAI;
        ScanButtons::Open open;
    };

    explicit VolumeRow(Setup setup, QWidget* parent = nullptr);

    const Platform::VolumeInfo& volume() const { return volume_; }
    ElidedLabel* nameLabel() const { return name_; }
    QLabel* externalTag() const { return external_; } // none for an internal volume
    UsageBar* usageBar() const { return bar_; }
    QLabel* usedLabel() const { return used_; }
    QLabel* availableLabel() const { return available_; }
    QLabel* purgeableLabel() const { return purgeable_; } // none without purgeable space
    LastScanLabel* lastScan() const { return lastScan_; } // none without a remembered scan
    ScanButtons* buttons() const { return buttons_; }

private:
    Platform::VolumeInfo volume_;
    ElidedLabel* name_;
    QLabel* external_ = nullptr;
    UsageBar* bar_;
    QLabel* used_;
    QLabel* available_;
    QLabel* purgeable_ = nullptr;
    LastScanLabel* lastScan_ = nullptr;
    ScanButtons* buttons_;
};

// One remembered folder scan: its icon, name and full path, when it was
// scanned, and "Rescan" and "Open".
class RecentFolderRow : public RowCard {
    Q_OBJECT

public:
    RecentFolderRow(std::shared_ptr<MainViewModel> vm, std::function<void()> open,
                    std::function<void()> rescan, QWidget* parent = nullptr);

    const std::shared_ptr<MainViewModel>& model() const { return vm_; }
    ElidedLabel* nameLabel() const { return name_; }
    ElidedLabel* pathLabel() const { return path_; }
    LastScanLabel* lastScan() const { return lastScan_; }
    ScanButtons* buttons() const { return buttons_; }

private:
    std::shared_ptr<MainViewModel> vm_;
    ElidedLabel* name_;
    ElidedLabel* path_;
    LastScanLabel* lastScan_;
    ScanButtons* buttons_;
};
