/*
 * Runs the scan flow and the volume bookkeeping on the main thread. startScan advances scanID and
 * starts a ScanJob whose jthread runs the scan function. Each progress report and the final
 * outcome is posted back tagged with that id, and applied only while the id still equals scanID. A
 * finished tree becomes a MainViewModel that is both shown and remembered among the recent scans.
 * Mount changes reload the volume list, forget recent scans under an unmounted volume, and discard
 * the shown target when it lay on that volume.
 */
#include "state/AppState.h"

#include "core/ScanError.h"
#include "core/UnicodeCompare.h"
#include "model/ClaudeCLI.h"
#include "model/MainThreadHandOff.h"
#include "model/MainViewModel.h"
#include "platform/FullDiskAccess.h"
#include "platform/MountWatcher.h"

#include <QPointer>

#include <algorithm>
#include <new>

using DiskCore::ScanProgress;
using Platform::ScanTarget;

namespace {

// Runs the scan on the calling (worker) thread and turns whatever it throws into
// the text the alert shows; a cancellation gives neither tree nor text.
template <typename Outcome>
Outcome runScanFunction(const ScanFunction& scan, const std::string& path,
                        const DiskCore::ScanOptions& options,
                        const std::function<void(const ScanProgress&)>& report,
                        std::stop_token stop) {
    // Left default-constructed on cancellation, so scanEnded sees neither a tree nor a failure and
    // shows nothing.
    Outcome outcome;
    try {
        outcome.tree = scan(path, options, report, std::move(stop));
        // A null tree without an exception still counts as a failure. Otherwise scanEnded would do
        // nothing and the window would stay on the scanning screen.
        if (!outcome.tree)
            outcome.failure = QStringLiteral("The scan ended without a result.");
    } catch (const DiskCore::ScanCancelled&) {
    } catch (const DiskCore::ScanError& error) {
        outcome.failure = QString::fromStdString(error.errorDescription());
    } catch (const std::bad_alloc&) {
        // Caught before std::exception so that running out of memory gets its own text rather than
        // what() of the allocation error.
        outcome.failure = QStringLiteral("There is not enough memory to finish the scan.");
    } catch (const std::exception& error) {
        outcome.failure = QString::fromUtf8(error.what());
    } catch (...) {
        // Nothing may escape the worker: an exception leaving a jthread's function calls
        // std::terminate.
        outcome.failure = QStringLiteral("The scan failed for an unknown reason.");
    }
    return outcome;
}

} // namespace

// Delegates with empty Services, which the other constructor fills with the platform defaults.
AppState::AppState(QObject* parent) : AppState(Services{}, parent) {}

QString AppState::aiUnavailableHelp() {
    return ClaudeCLI::requiresNewerMacOSHelp();
}

AppState::AppState(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {
    // Each empty service is replaced here, so the rest of the class calls them without checking
    // for an empty function.
    if (!services_.scan)
        services_.scan = scanWithScanner;
    if (!services_.volumes)
        services_.volumes = Platform::VolumeInfo::mounted;
    if (!services_.fullDiskAccess)
        services_.fullDiskAccess = Platform::FullDiskAccess::isGranted;
    if (!services_.aiRequiresNewerSystem)
        services_.aiRequiresNewerSystem = ClaudeCLI::requiresNewerMacOS;

    // The alerts of every result shown are the window's, also those that
    // arrive after the result was left (a reveal that fails late).
    connect(this, &AppState::mainChanged, this, [this] {
        // Fires on every write of main_, also a rewrite of the same model. A null main_ leaves the
        // previous model's sink in place, which is how an alert from a left result still reaches
        // the window.
        if (main_)
            main_->setAlertSink(
                [self = QPointer<AppState>(this)](const QString& title, const QString& message) {
                    // A model held elsewhere can outlive the state; the QPointer turns the sink
                    // into a no-op once the state is gone.
                    if (self)
                        self->setAlert(AppAlert::make(title, message));
                });
    });

    volumes_ = services_.volumes();
    hasFullDiskAccess_ = services_.fullDiskAccess();
    if (services_.watchMounts)
        observe(*new Platform::MountWatcher(this));
}

AppState::~AppState() {
    // Joining every worker here, before QObject's destructor drops the events
    // they posted, means no worker ever posts to a state that is gone.
    for (auto& [id, job] : jobs_)
        job.thread.request_stop();
    jobs_.clear();
}

// The scan flow.

void AppState::startScan(const ScanTarget& target, bool ai) {
    const ScanTarget t = target; // target may be our own field, which changes below
    // Only a stop request: the old job stays in jobs_ until its worker posts its outcome, which
    // the new id below makes stale.
    if (scanTask_)
        stopScan(*scanTask_);
    // For example, with scan 4 running, a new start makes 5, and an outcome of 4 arriving later is
    // joined but never shown.
    const std::int64_t id = ++scanID_;
    setTarget(t);
    setProgress({});
    setMain(nullptr);
    setScreen(Screen::scanning);
    runScan(id, t, ai);
    scanTask_ = id;
}

void AppState::runScan(std::int64_t id, const ScanTarget& target, bool ai) {
    DiskCore::ScanOptions options;
    options.hiddenSpaceName = "Hidden & System";
    options.rootDisplayName = target.name.toStdString();
    options.volumeUsedBytes = target.volumeUsed;
    const std::string path = target.path().toStdString();

    // The destructor joins the worker, so the state outlives the worker; the
    // guard keeps a report or outcome still in the queue from a state that is gone.
    const QPointer<AppState> self(this);
    // The progress value is captured by copy because the main thread applies it after the
    // reporting call has returned.
    std::function<void(const ScanProgress&)> report = [self, id](const ScanProgress& progress) {
        handToMainThread(self,
                         [id, progress](AppState& state) { state.applyProgress(id, progress); });
    };

    // Ids only grow, through startScan and cancelScan, so operator[] always creates a fresh job
    // here and never overwrites one.
    ScanJob& job = jobs_[id];
    job.target = target;
    job.ai = ai;
    // The worker gets copies of everything it needs and touches no member of the state. Its only
    // way back is handToMainThread through the QPointer.
    job.thread = std::jthread([scan = services_.scan, path, options, report = std::move(report),
                               self, id](std::stop_token stop) {
        const auto outcome =
            runScanFunction<ScanOutcome>(scan, path, options, report, std::move(stop));
        handToMainThread(self, [id, outcome](AppState& state) { state.scanEnded(id, outcome); });
    });
}

// An id whose job has already ended is ignored.
void AppState::stopScan(std::int64_t id) {
    if (const auto it = jobs_.find(id); it != jobs_.end())
        it->second.thread.request_stop();
}

// Compared with scanID rather than scanTask_, so the increment in cancelScan also silences reports
// from a stopped scan.
void AppState::applyProgress(std::int64_t id, const ScanProgress& progress) {
    if (scanID_ == id)
        setProgress(progress);
}

void AppState::scanEnded(std::int64_t id, const ScanOutcome& outcome) {
    const auto it = jobs_.find(id);
    if (it == jobs_.end())
        return;
    // Copied out before the erase below destroys the job.
    const ScanTarget target = it->second.target;
    const bool ai = it->second.ai;
    // Read before the erase: a stopped scan that still returned a full tree is dropped, because it
    // was replaced or cancelled.
    const bool stopped = it->second.thread.get_stop_token().stop_requested();
    jobs_.erase(it); // the worker has posted its outcome and is returning; this joins it

    // A failure is passed on even when the scan was stopped; the id check in scanDidFail drops it
    // if the scan is no longer current.
    if (outcome.tree) {
        if (!stopped)
            scanDidFinish(id, target, ai, outcome.tree);
    } else if (outcome.failure) {
        scanDidFail(id, *outcome.failure);
    }
}

void AppState::scanDidFinish(std::int64_t id, const ScanTarget& target, bool ai,
                             std::shared_ptr<DiskCore::FileTree> tree) {
    // A stale id: a newer scan was started or this one was cancelled.
    if (scanID_ != id)
        return;
    const auto model = MainViewModel::make(std::move(tree), target);
    // Stored under the standardized path of the target, replacing any earlier scan of the same
    // path.
    remember(model);
    setMain(model);
    // A review starts the triage and opens the safe-to-delete tab on the reviewing screen;
    // otherwise the plain result is shown.
    if (ai) {
        model->startTriage();
        model->setSidebarTab(SidebarTab::safeToDelete);
        setScreen(Screen::reviewing);
    } else {
        setScreen(Screen::main);
    }
}

void AppState::scanDidFail(std::int64_t id, const QString& message) {
    if (scanID_ != id)
        return;
    setAlert(AppAlert::make(QStringLiteral("Couldn’t Scan"), message));
    setScreen(Screen::picker);
}

void AppState::cancelScan() {
    // Reset so that a later startScan does not stop this job again; the job itself stays in jobs_
    // until its worker posts.
    if (scanTask_) {
        stopScan(*scanTask_);
        scanTask_.reset();
    }
    // Advanced even with no scan running, so any report or outcome still queued becomes stale.
    ++scanID_;
    setScreen(Screen::picker);
}

void AppState::open(const std::shared_ptr<MainViewModel>& model) {
    if (!model)
        return;
    const auto shown = model; // the caller's reference may be one of our own fields
    // Stops any running scan before the given model is shown.
    cancelScan();
    setTarget(shown->target());
    setMain(shown);
    setScreen(Screen::main);
}

void AppState::rescan() {
    if (!target_)
        return;
    if (main_ && main_->deletionProgress())
        return; // a move to the Trash runs in the open result
    // The new scan asks for a review again when the open result's triage is not idle.
    const bool ai = main_ && !main_->triage().isIdle();
    if (main_)
        main_->stopTriage();
    startScan(*target_, ai);
}

void AppState::openResults() {
    if (!main_)
        return;
    main_->stopTriage();
    main_->setSidebarTab(SidebarTab::contents);
    setScreen(Screen::main);
}

void AppState::backToDisks() {
    cancelScan();
    setMain(nullptr);
    // The start screen gets fresh values for the volumes and for Full Disk Access.
    setVolumes(services_.volumes());
    setHasFullDiskAccess(services_.fullDiskAccess());
}

FolderPanelRequest AppState::folderPanelRequest() const {
    // The checkbox is on and enabled only when AI is available; a tooltip appears only when it is
    // not.
    const bool unavailable = aiUnavailable();
    return {QStringLiteral("Scan"),
            QStringLiteral("Choose a folder to analyze"),
            QStringLiteral("Find junk with AI (marks folders that are safe to delete)"),
            !unavailable,
            !unavailable,
            unavailable ? aiUnavailableHelp() : QString()};
}

void AppState::chooseFolder() {
    if (!services_.folderPanel)
        return;
    const FolderPanelRequest request = folderPanelRequest();
    const std::optional<FolderChoice> choice = services_.folderPanel(request);
    // A cancelled panel or a URL that is not a local file does nothing.
    if (!choice || !choice->url.isLocalFile())
        return;
    // No volumeUsed marks a folder target; recentFolders relies on this to leave volume scans out.
    const ScanTarget target{choice->url, Platform::folderDisplayName(choice->url), std::nullopt};
    // A disabled checkbox cannot ask for the review, whatever the panel answers.
    startScan(target, choice->ai && request.checkboxEnabled);
}

// Recent scans.

void AppState::remember(const std::shared_ptr<MainViewModel>& model) {
    if (!model)
        return;
    const QString key = standardizedPath(model->target().url);
    // Changes are made on a copy so that recentChanged fires once, with the final map.
    RecentScans recent = recent_;
    recent[key] = model;
    // Remembering a key again moves it to the newest end of the order.
    std::erase(rememberedOrder_, key);
    rememberedOrder_.push_back(key);

    // Evict the earliest scan; of equal times, the one remembered first.
    while (recent.size() > maxRecent) {
        // Example: keys a, b, c, d scanned at 5, 3, 3, 7. The strict < keeps b over c, so b is
        // evicted.
        auto oldest = rememberedOrder_.begin();
        for (auto it = rememberedOrder_.begin(); it != rememberedOrder_.end(); ++it) {
            if (recent.at(*it)->scannedAt() < recent.at(*oldest)->scannedAt())
                oldest = it;
        }
        recent.erase(*oldest);
        rememberedOrder_.erase(oldest);
    }
    setRecent(std::move(recent));
}

std::vector<std::shared_ptr<MainViewModel>> AppState::recentFolders() const {
    std::vector<std::shared_ptr<MainViewModel>> folders;
    // Walks from the newest remembered back, so the stable sort keeps the later-remembered scan
    // first among equal times.
    for (auto it = rememberedOrder_.rbegin(); it != rememberedOrder_.rend(); ++it) {
        const auto& model = recent_.at(*it);
        if (!model->target().volumeUsed)
            folders.push_back(model);
    }
    // Latest first; of equal times, the one remembered last.
    std::stable_sort(folders.begin(), folders.end(),
                     [](const auto& a, const auto& b) { return a->scannedAt() > b->scannedAt(); });
    return folders;
}

void AppState::forgetRecentInside(const QString& volumePath) {
    RecentScans recent = recent_;
    // std::erase_if on a map returns how many entries it removed.
    const auto removed = std::erase_if(
        recent, [&volumePath](const auto& entry) { return isInside(entry.first, volumePath); });
    // Nothing removed: no signal is sent.
    if (removed == 0)
        return;
    // The order keeps only the keys still in the map.
    std::erase_if(rememberedOrder_,
                  [&recent](const QString& key) { return !recent.contains(key); });
    setRecent(std::move(recent));
}

// Volumes.

void AppState::observe(Platform::MountWatcher& watcher) {
    // A mount report carries no URL, so it only reloads the list.
    connect(&watcher, &Platform::MountWatcher::mounted, this,
            [this] { volumesDidChange(std::nullopt); });
    connect(&watcher, &Platform::MountWatcher::unmounted, this,
            [this](const QUrl& url) { volumesDidChange(url); });
}

void AppState::volumesDidChange(const std::optional<QUrl>& unmounted) {
    setVolumes(services_.volumes());
    if (!unmounted || unmounted->isEmpty())
        return;
    const QString volumePath = standardizedPath(*unmounted);
    // Every path lies inside "/"; an empty path would match everything too.
    if (volumePath.isEmpty() || volumePath == QStringLiteral("/"))
        return;
    forgetRecentInside(volumePath);
    // The recent list is already pruned; with no target, or on the picker, nothing more is shown.
    if (!target_ || screen_ == Screen::picker)
        return;
    if (!isInside(standardizedPath(target_->url), volumePath))
        return;
    const QString name = target_->name;
    // cancelScan advances scanID, so a scan still running on the gone volume can no longer report
    // back.
    cancelScan();
    setMain(nullptr);
    setAlert(AppAlert::make(
        QStringLiteral("Disk Disconnected"),
        QStringLiteral("“%1” is no longer available. The scan results were discarded.").arg(name)));
}

// Paths.

bool AppState::isInside(const QString& path, const QString& volumePath) {
    const std::string p = path.toStdString();
    const std::string v = volumePath.toStdString();
    // canonicallyEqual covers the volume's own path, and isPathInside covers the paths below it.
    return DiskCore::canonicallyEqual(p, v) || DiskCore::isPathInside(p, v);
}
