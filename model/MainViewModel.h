#pragma once

#include "core/ChartSlice.h"
#include "core/Collector.h"
#include "core/FileTree.h"
#include "core/ProtectionPolicy.h"
#include "core/SafeMarks.h"
#include "model/AdvisorState.h"
#include "model/ClaudeCLI.h"
#include "model/DeletionReport.h"
#include "model/FolderAdvice.h"
#include "model/PublishedProperty.h"
#include "model/Triage.h"
#include "model/TriageRunner.h"
#include "model/TriageStatus.h"
#include "platform/FileManager.h"
#include "platform/ScanTarget.h"
#include "platform/Trash.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <set>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class HighlightState;
class NeverSuggestStore;

// The sidebar's two lists.
enum class SidebarTab { contents, safeToDelete };

// How far a run of moves to the Trash has come.
struct DeletionProgress {
    std::int64_t done = 0;
    std::int64_t total = 0;
    bool operator==(const DeletionProgress&) const = default;
};

// The model of one finished scan, read and driven by every view of the main
// window: focus and selection, the chart slice and the sorted contents of the
// focus, colours and hatching, the collector with its moves to the Trash and
// their report, the one-line notice, the "Ask AI" sheet and the AI review.
//
// Main thread only. Each published property has a change signal that fires on
// every write, also when the value is unchanged, except where a write is made
// only on a change (select, the hovered node, emptying the hatching).
//
// Models are shared objects (make()): a running deletion keeps its model alive
// until it has finished, whoever else lets go of it. Release a model on the
// main thread. Releasing a model ends its AI requests without waiting for
// them: their `claude` processes are terminated in the background, where
// Platform::ThreadReaper joins their threads, and nothing of theirs reaches
// the model any more.
class MainViewModel : public QObject, public std::enable_shared_from_this<MainViewModel> {
    Q_OBJECT

    struct Passkey {};

public:
    static constexpr std::int64_t chartRings = 4;
    static constexpr std::chrono::milliseconds defaultNoticeDuration{4000};

    static std::shared_ptr<MainViewModel> make(std::shared_ptr<DiskCore::FileTree> tree,
                                               Platform::ScanTarget target);
    MainViewModel(Passkey, std::shared_ptr<DiskCore::FileTree> tree, Platform::ScanTarget target);
    ~MainViewModel() override;

    // The deletions that run in this process, in any model, shown or not. The
    // application lets them finish before it ends. Main thread only.
    static int runningDeletions();

    // Fixed for the life of the model.
    DiskCore::FileTree& tree() const { return *tree_; }
    const std::shared_ptr<DiskCore::FileTree>& sharedTree() const { return tree_; }
    const Platform::ScanTarget& target() const { return target_; }
    const QDateTime& scannedAt() const { return scannedAt_; }
    HighlightState& highlight() const { return *highlight_; }
    const DiskCore::ProtectionPolicy& policy() const { return policy_; }
    NeverSuggestStore& neverSuggest() const { return *neverSuggest_; }

    // Published state.
    DiskCore::NodeIndex focus() const { return focus_; }
    std::optional<DiskCore::NodeIndex> selection() const { return selection_; }
    const DiskCore::ChartSlice& slice() const { return slice_; }
    std::int64_t revision() const { return revision_; }
    const std::vector<DiskCore::NodeIndex>& children() const { return children_; }
    const DiskCore::Collector& collector() const { return collector_; }
    bool showDeleteConfirmation() const { return showDeleteConfirmation_; }
    std::optional<DeletionProgress> deletionProgress() const { return deletionProgress_; }
    const std::optional<DeletionReport>& deletionReport() const { return deletionReport_; }
    const std::optional<QString>& notice() const { return notice_; }
    const DiskCore::SafeSet& safeSet() const { return safeSet_; }
    SidebarTab sidebarTab() const { return sidebarTab_; }
    const std::set<std::int64_t>& hatchedKeys() const { return hatchedKeys_; }
    const std::optional<AdvisorState>& advisor() const { return advisor_; }
    const TriageStatus& triage() const { return triage_; }
    // The colour index of a first-ring node of the slice; none for any other node.
    std::optional<std::int64_t> colorIndex(DiskCore::NodeIndex node) const;

    // Plain writes by the views (each notifies).
    void setSelection(std::optional<DiskCore::NodeIndex> node) {
        publish(*this, selection_, node, &MainViewModel::selectionChanged);
    }
    void setSidebarTab(SidebarTab tab) {
        publish(*this, sidebarTab_, tab, &MainViewModel::sidebarTabChanged);
    }
    void setShowDeleteConfirmation(bool show) {
        publish(*this, showDeleteConfirmation_, show,
                &MainViewModel::showDeleteConfirmationChanged);
    }
    void setDeletionReport(std::optional<DeletionReport> report) {
        publish(*this, deletionReport_, std::move(report), &MainViewModel::deletionReportChanged);
    }
    void removeFromCollector(DiskCore::NodeIndex node);
    // Replaces the accepted AI marks and re-hatches the chart.
    void setSafeSet(DiskCore::SafeSet marks);

    // Navigation and refresh.
    void refresh();
    void zoomIn(DiskCore::NodeIndex node);
    void zoomOut();
    void navigate(DiskCore::NodeIndex node);
    void select(std::optional<DiskCore::NodeIndex> node);
    void updateHatchedKeys();
    void applyExclusions(const QStringList& paths);

    // Collecting, notices and moves to the Trash.
    void collect(DiskCore::NodeIndex node);
    void collectAll(const std::vector<DiskCore::NodeIndex>& nodes);
    std::optional<DiskCore::NodeIndex> collectedAncestor(DiskCore::NodeIndex node) const;
    void showNotice(const QString& text);
    void requestDeletion();
    void confirmDeletion();
    void revealInFinder(DiskCore::NodeIndex node);
    void dontSuggestAgain(DiskCore::NodeIndex node);

    // How long the notices shown from now on stay; only tests change it.
    void setNoticeDuration(std::chrono::milliseconds duration) { noticeDuration_ = duration; }

    // "Ask AI: What Is This?": shows the answer for a live node with a path,
    // from the answers kept so far unless refresh is true.
    void askAI(DiskCore::NodeIndex node, bool refresh);
    // Closes the sheet and abandons a running request.
    void dismissAdvisor();
    // "Find Junk with AI": starts a new review of the largest folders,
    // replacing a running one and dropping the marks found so far.
    void startTriage();
    // Stops a running review; the marks found so far stay.
    void stopTriage();
    // Offers one batch's answer to the marks and re-hatches the chart.
    void applyTriageAnswer(const std::vector<TriageItem>& items,
                           const std::unordered_set<DiskCore::NodeIndex>& allowed);

    // How the AI requests run `claude`; only tests change it.
    void setClaudeOptions(ClaudeCLI::Options options) { claudeOptions_ = std::move(options); }
    // How items are shown in the file manager; only tests change it.
    using Revealer =
        std::function<void(const QList<QByteArray>& paths, Platform::FileManager::RevealDone done)>;
    void setRevealer(Revealer revealer) { revealer_ = std::move(revealer); }
    // Where the model's alerts go: the application's alert, whatever screen
    // shows. A "Show in File Manager" that could show nothing tells why there,
    // with a title and a message; a reveal keeps the one set when it started,
    // so that a late failure still arrives after the model is gone.
    using AlertSink = std::function<void(const QString& title, const QString& message)>;
    void setAlertSink(AlertSink sink) { alertSink_ = std::move(sink); }

signals:
    void focusChanged();
    void selectionChanged();
    void sliceChanged();
    void revisionChanged();
    void childrenChanged();
    void collectorChanged();
    void showDeleteConfirmationChanged();
    void deletionProgressChanged();
    void deletionReportChanged();
    void noticeChanged();
    void safeSetChanged();
    void sidebarTabChanged();
    void hatchedKeysChanged();
    void advisorChanged();
    void triageChanged();

private:
    // One run of moves to the Trash. While it runs it holds its model, so the
    // model lives until the report is published even if every view let go of it.
    struct Deletion {
        struct Item {
            DiskCore::NodeIndex node;
            DiskCore::FileURL url;
            std::uint64_t size;
            Platform::Trash::Item place; // where the scan found it, and what it was
        };

        std::vector<Item> items;
        std::size_t next = 0;
        DeletionReport report;
        std::vector<DiskCore::NodeIndex> removed; // trashed or already missing, in move order
        std::vector<DiskCore::NodeIndex> failed;
        std::shared_ptr<MainViewModel> hold;
        std::thread worker; // the one move in flight
    };

    // One "Ask AI" request. Its thread ends its `claude` run when stopped; the
    // request stays listed until its outcome is back on the main thread.
    struct AdviceRequest {
        std::uint64_t id;
        DiskCore::NodeIndex node;
        std::jthread thread;
    };

    // The review that runs or ran last; dropping it stops its runner.
    struct Review {
        std::unique_ptr<TriageRunner> runner;
        std::int64_t total = 0;
        std::int64_t done = 0;
        std::int64_t failed = 0;
        std::uint64_t id = 0;
    };

    void setFocus(DiskCore::NodeIndex node) {
        publish(*this, focus_, node, &MainViewModel::focusChanged);
    }
    void setDeletionProgress(std::optional<DeletionProgress> progress) {
        publish(*this, deletionProgress_, progress, &MainViewModel::deletionProgressChanged);
    }
    void setNotice(std::optional<QString> text) {
        publish(*this, notice_, std::move(text), &MainViewModel::noticeChanged);
    }
    void setHatchedKeys(std::set<std::int64_t> keys) {
        publish(*this, hatchedKeys_, std::move(keys), &MainViewModel::hatchedKeysChanged);
    }
    void setCollector(DiskCore::Collector collector) {
        publish(*this, collector_, std::move(collector), &MainViewModel::collectorChanged);
    }
    void assignSafeSet(DiskCore::SafeSet marks) {
        publish(*this, safeSet_, std::move(marks), &MainViewModel::safeSetChanged);
    }
    // Node indices from outside (drops, menus of an older slice) may not fit this tree.
    bool isNode(DiskCore::NodeIndex node) const;
    bool deletionRuns() const { return deletionProgress_.has_value(); }
    void setAdvisor(std::optional<AdvisorState> state) {
        publish(*this, advisor_, std::move(state), &MainViewModel::advisorChanged);
    }
    void setTriage(TriageStatus status) {
        publish(*this, triage_, std::move(status), &MainViewModel::triageChanged);
    }
    DiskCore::SuggestionExclusions exclusions() const;
    void cancelAdvice();
    void adviceArrived(std::uint64_t id, ClaudeResult<FolderAdvice> result);
    void triageEvent(const TriageEvent& event);
    void triageEnded(const TriageEnd& end);
    void startNextMove();
    void recordMove(const Platform::Trash::Outcome& outcome);
    void finishDeletion();

    // Fixed.
    std::shared_ptr<DiskCore::FileTree> tree_;
    Platform::ScanTarget target_;
    QDateTime scannedAt_;
    HighlightState* highlight_;
    DiskCore::ProtectionPolicy policy_;
    NeverSuggestStore* neverSuggest_;

    // Published.
    DiskCore::NodeIndex focus_ = DiskCore::FileTree::root;
    std::optional<DiskCore::NodeIndex> selection_;
    DiskCore::ChartSlice slice_;
    std::int64_t revision_ = 0;
    std::vector<DiskCore::NodeIndex> children_;
    DiskCore::Collector collector_;
    bool showDeleteConfirmation_ = false;
    std::optional<DeletionProgress> deletionProgress_;
    std::optional<DeletionReport> deletionReport_;
    std::optional<QString> notice_;
    DiskCore::SafeSet safeSet_;
    SidebarTab sidebarTab_ = SidebarTab::contents;
    std::set<std::int64_t> hatchedKeys_;
    std::optional<AdvisorState> advisor_;
    TriageStatus triage_;

    // Plain.
    std::unordered_map<DiskCore::NodeIndex, std::int64_t> colorIndexByNode_;
    QTimer noticeTimer_;
    std::chrono::milliseconds noticeDuration_ = defaultNoticeDuration;
    std::unique_ptr<Deletion> deletion_;
    ClaudeCLI::Options claudeOptions_;
    Revealer revealer_ = [](const QList<QByteArray>& paths,
                            Platform::FileManager::RevealDone done) {
        Platform::FileManager::reveal(paths, std::move(done));
    };
    AlertSink alertSink_;
    std::unordered_map<DiskCore::NodeIndex, FolderAdvice> adviceCache_;
    std::list<AdviceRequest> adviceRequests_;
    std::optional<std::uint64_t> adviceTask_; // the request the sheet waits for
    std::uint64_t lastAdviceID_ = 0;
    std::optional<Review> review_;
    std::uint64_t lastReviewID_ = 0;
};
