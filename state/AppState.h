#pragma once

#include "core/ScanOptions.h"
#include "model/PublishedProperty.h"
#include "platform/FilePaths.h"
#include "platform/ScanTarget.h"
#include "platform/VolumeInfo.h"
#include "state/AppAlert.h"
#include "state/FolderPanel.h"
#include "state/ScanFunction.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

class MainViewModel;
namespace Platform {
class MountWatcher;
}

// The one application-wide state: which screen the window shows, the mounted
// volumes, the running scan's progress, the open scan result, the pending alert
// and the three most recent scans. It runs the scan flow from the start of a
// scan to its result, failure or cancellation, and reacts to disks being
// mounted and unmounted.
//
// Main thread only. Each published property has a change signal that fires on
// every write, also when the value is unchanged.
//
// A scan runs on a worker thread; only its progress reports and its outcome
// come back to the main thread, and they are applied only while the scan is
// still the current one (scanID). Destroying the state stops every scan and
// waits for its thread.
class AppState : public QObject {
    Q_OBJECT

public:
    enum class Screen { picker, scanning, reviewing, main };
    Q_ENUM(Screen)

    // Finished scans by the standardized path of their target.
    using RecentScans = std::map<QString, std::shared_ptr<MainViewModel>>;

    static constexpr std::size_t maxRecent = 3;

    // What the state asks of the system; tests put stand-ins in their place.
    struct Services {
        ScanFunction scan;                                    // empty: scanWithScanner
        std::function<QList<Platform::VolumeInfo>()> volumes; // empty: VolumeInfo::mounted
        std::function<bool()> fullDiskAccess;                 // empty: FullDiskAccess::isGranted
        std::function<bool()> aiRequiresNewerSystem; // empty: ClaudeCLI::requiresNewerMacOS
        FolderPanel folderPanel;                     // empty: "Choose Folder…" does nothing
        bool watchMounts = true; // follow the system's mount table with a MountWatcher
    };

    explicit AppState(QObject* parent = nullptr);
    explicit AppState(Services services, QObject* parent = nullptr);
    ~AppState() override;

    // Published state.
    Screen screen() const { return screen_; }
    const QList<Platform::VolumeInfo>& volumes() const { return volumes_; }
    bool hasFullDiskAccess() const { return hasFullDiskAccess_; }
    const DiskCore::ScanProgress& progress() const { return progress_; }
    const std::optional<Platform::ScanTarget>& target() const { return target_; }
    const std::shared_ptr<MainViewModel>& main() const { return main_; }
    const std::optional<AppAlert>& alert() const { return alert_; }
    const RecentScans& recent() const { return recent_; }

    // The generation of the current scan; every start and cancellation adds one.
    std::int64_t scanID() const { return scanID_; }
    // Scans whose worker has not yet handed back its outcome, stale ones included.
    std::size_t runningScans() const { return jobs_.size(); }

    // Plain writes by the views (each notifies).
    void setScreen(Screen screen) { publish(*this, screen_, screen, &AppState::screenChanged); }
    void setVolumes(QList<Platform::VolumeInfo> volumes) {
        publish(*this, volumes_, std::move(volumes), &AppState::volumesChanged);
    }
    void setHasFullDiskAccess(bool granted) {
        publish(*this, hasFullDiskAccess_, granted, &AppState::hasFullDiskAccessChanged);
    }
    void setAlert(std::optional<AppAlert> alert) {
        publish(*this, alert_, std::move(alert), &AppState::alertChanged);
    }

    // Reads the volume list again (the start screen's "Refresh").
    void refreshVolumes() { setVolumes(services_.volumes()); }
    // Probes Full Disk Access again ("Check Again", the application becoming active).
    void checkFullDiskAccess() { setHasFullDiskAccess(services_.fullDiskAccess()); }
    // Whether the AI features are out of reach on this system, so every control
    // that starts them is disabled.
    bool aiUnavailable() const { return services_.aiRequiresNewerSystem(); }
    // The help text of every AI control while the AI features are out of reach.
    static QString aiUnavailableHelp();

    // The scan flow.
    void startScan(const Platform::ScanTarget& target, bool ai);
    void cancelScan();
    void open(const std::shared_ptr<MainViewModel>& model);
    void rescan();
    void openResults();
    void backToDisks();
    void chooseFolder();
    void setFolderPanel(FolderPanel panel) { services_.folderPanel = std::move(panel); }

    // The remembered scans of folders, newest first; volume scans are left out.
    std::vector<std::shared_ptr<MainViewModel>> recentFolders() const;

    // Steps of the flow, public for the views and tests.
    void remember(const std::shared_ptr<MainViewModel>& model);
    // A disk was mounted (none) or the disk mounted at the URL went away.
    void volumesDidChange(const std::optional<QUrl>& unmounted);
    // Follows a watcher's mount and unmount reports.
    void observe(Platform::MountWatcher& watcher);

    // True when path is volumePath or lies below it. Case-sensitive; canonically
    // equivalent Unicode sequences count as equal.
    static bool isInside(const QString& path, const QString& volumePath);
    // The key of a scan in recent(): Platform::standardizedPath of its URL.
    static QString standardizedPath(const QUrl& url) { return Platform::standardizedPath(url); }
    // The request that chooseFolder() hands to the folder panel.
    FolderPanelRequest folderPanelRequest() const;

signals:
    void screenChanged();
    void volumesChanged();
    void hasFullDiskAccessChanged();
    void progressChanged();
    void targetChanged();
    void mainChanged();
    void alertChanged();
    void recentChanged();

private:
    // A scan's result as its worker hands it to the main thread.
    struct ScanOutcome {
        std::shared_ptr<DiskCore::FileTree> tree; // set on success
        std::optional<QString> failure;           // set on a failure that is shown
        // neither: the scan was cancelled
    };

    // One scan's worker thread with what the scan was started for.
    struct ScanJob {
        Platform::ScanTarget target;
        bool ai = false;
        std::jthread thread;
    };

    void setProgress(DiskCore::ScanProgress progress) {
        publish(*this, progress_, std::move(progress), &AppState::progressChanged);
    }
    void setTarget(std::optional<Platform::ScanTarget> target) {
        publish(*this, target_, std::move(target), &AppState::targetChanged);
    }
    void setMain(std::shared_ptr<MainViewModel> model) {
        publish(*this, main_, std::move(model), &AppState::mainChanged);
    }
    void setRecent(RecentScans recent) {
        publish(*this, recent_, std::move(recent), &AppState::recentChanged);
    }

    void runScan(std::int64_t id, const Platform::ScanTarget& target, bool ai);
    void stopScan(std::int64_t id);
    void applyProgress(std::int64_t id, const DiskCore::ScanProgress& progress);
    void scanEnded(std::int64_t id, const ScanOutcome& outcome);
    void scanDidFinish(std::int64_t id, const Platform::ScanTarget& target, bool ai,
                       std::shared_ptr<DiskCore::FileTree> tree);
    void scanDidFail(std::int64_t id, const QString& message);
    void forgetRecentInside(const QString& volumePath);

    Services services_;

    // Published.
    Screen screen_ = Screen::picker;
    QList<Platform::VolumeInfo> volumes_;
    bool hasFullDiskAccess_ = false;
    DiskCore::ScanProgress progress_;
    std::optional<Platform::ScanTarget> target_;
    std::shared_ptr<MainViewModel> main_;
    std::optional<AppAlert> alert_;
    RecentScans recent_;

    // Plain.
    std::optional<std::int64_t> scanTask_; // the job of the most recently started scan
    std::int64_t scanID_ = 0;
    std::map<std::int64_t, ScanJob> jobs_; // by the scanID each started with, until it ends
    std::vector<QString> rememberedOrder_; // keys of recent_, longest remembered first
};
