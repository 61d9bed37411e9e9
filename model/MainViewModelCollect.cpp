// Collecting, notices, "Don't Suggest Again" and the moves to the Trash.
#include "model/MainViewModel.h"

#include "core/Utf8.h"
#include "model/Formatting.h"
#include "model/MainThreadHandOff.h"
#include "model/NeverSuggestStore.h"
#include "platform/FileManager.h"
#include "platform/Trash.h"

using DiskCore::Collector;
using DiskCore::NodeIndex;

namespace {

QString quotedName(const DiskCore::FileTree& tree, NodeIndex node) {
    return QStringLiteral("“") + QString::fromStdString(tree.name(node)) + QStringLiteral("”");
}

// Main thread only, as the deletions.
int deletionsRunning = 0;

// The node as the move to the Trash takes it: the scanned folder with its
// identity, the names from there down to the node, and its kind.
Platform::Trash::Item trashItem(const DiskCore::FileTree& tree, NodeIndex node) {
    Platform::Trash::Item item{
        QByteArray::fromStdString(tree.rootPath()), {}, tree.kind(node), tree.rootIdentity()};
    const std::vector<NodeIndex> chain = tree.ancestry(node);
    for (std::size_t k = 1; k < chain.size(); ++k) {
        const std::string_view name = tree.nameBytes(chain[k]);
        item.names.append(QByteArray(name.data(), static_cast<qsizetype>(name.size())));
    }
    return item;
}

} // namespace

void MainViewModel::collect(NodeIndex node) {
    if (deletionRuns() || !isNode(node))
        return;
    Collector changed = collector_;
    const Collector::AddResult result = changed.add(node, *tree_, policy_);
    setCollector(std::move(changed));
    switch (result.kind) {
    case Collector::AddResult::Kind::rejected:
        showNotice(quotedName(*tree_, node) + QStringLiteral(" can’t be deleted: ") +
                   QString::fromStdString(result.reason));
        break;
    case Collector::AddResult::Kind::alreadyIncluded:
        showNotice(quotedName(*tree_, node) +
                   QStringLiteral(" is already in the Collector (itself or via a parent folder)"));
        break;
    case Collector::AddResult::Kind::added:
        if (result.replaced > 0) {
            showNotice(QStringLiteral("Replaced ") + itemCountPhrase(result.replaced) +
                       QStringLiteral(" inside it with the parent folder"));
        }
        break;
    }
}

void MainViewModel::collectAll(const std::vector<NodeIndex>& nodes) {
    if (deletionRuns())
        return;
    std::int64_t added = 0;
    std::int64_t skipped = 0;
    std::uint64_t bytes = 0;
    // Each node by the rules of collect, in order; the Collector changes once
    // for the whole list, and its readers hear of it once.
    Collector changed = collector_;
    for (const NodeIndex node : nodes) {
        if (isNode(node) &&
            changed.add(node, *tree_, policy_).kind == Collector::AddResult::Kind::added) {
            ++added;
            bytes += tree_->size(node);
        } else {
            ++skipped;
        }
    }
    setCollector(std::move(changed));
    QString text = QStringLiteral("Added ") + itemCountPhrase(added) + QStringLiteral(" (") +
                   formattedByteCount(bytes) + QStringLiteral(") to the Collector");
    if (skipped > 0) {
        text += QStringLiteral("; ") + QString::number(skipped) +
                QStringLiteral(" already there or not allowed");
    }
    showNotice(text);
}

std::optional<NodeIndex> MainViewModel::collectedAncestor(NodeIndex node) const {
    if (!isNode(node))
        return std::nullopt;
    for (const NodeIndex item : collector_.items()) {
        if (item != node && tree_->isAncestor(item, node))
            return item;
    }
    return std::nullopt;
}

void MainViewModel::removeFromCollector(NodeIndex node) {
    Collector changed = collector_;
    changed.remove(node);
    setCollector(std::move(changed));
}

void MainViewModel::showNotice(const QString& text) {
    setNotice(text);
    // Restarting the timer drops the older notice's clearing: every notice
    // gets its own full time.
    noticeTimer_.start(noticeDuration_);
}

void MainViewModel::dontSuggestAgain(NodeIndex node) {
    if (!isNode(node) || node == DiskCore::FileTree::root || !tree_->isDirectory(node))
        return;
    const std::optional<std::string> path = tree_->path(node);
    if (!path)
        return;
    neverSuggest_->add(QString::fromStdString(*path));
    showNotice(QStringLiteral("Won’t suggest ") + quotedName(*tree_, node) +
               QStringLiteral(" again. Manage the list in Settings (Ctrl+,)."));
}

void MainViewModel::revealInFinder(NodeIndex node) {
    if (!isNode(node))
        return;
    const std::optional<DiskCore::FileURL> url = tree_->url(node);
    if (!url)
        return;
    // The outcome comes later, through the event loop, perhaps long after the
    // model is gone: it goes to the alerts as they are now, not to the model.
    revealer_({QByteArray::fromStdString(url->path)},
              [sink = alertSink_](const Platform::FileManager::RevealOutcome& outcome) {
                  if (sink && outcome.route == Platform::FileManager::RevealRoute::none)
                      sink(Platform::FileManager::failureTitle(), outcome.problem);
              });
}

void MainViewModel::requestDeletion() {
    if (collector_.isEmpty() || deletionRuns())
        return;
    setShowDeleteConfirmation(true);
}

int MainViewModel::runningDeletions() {
    return deletionsRunning;
}

void MainViewModel::confirmDeletion() {
    setShowDeleteConfirmation(false);
    // A second run over the first would lose its moves; the sheet cannot
    // normally be confirmed twice, but a stray call must not start one.
    if (deletionRuns())
        return;
    auto run = std::make_unique<Deletion>();
    for (const NodeIndex node : collector_.items()) {
        if (std::optional<DiskCore::FileURL> url = tree_->url(node))
            run->items.push_back(
                {node, std::move(*url), tree_->size(node), trashItem(*tree_, node)});
    }
    if (run->items.empty())
        return;
    run->hold = shared_from_this();
    deletion_ = std::move(run);
    ++deletionsRunning;
    setDeletionProgress(DeletionProgress{0, static_cast<std::int64_t>(deletion_->items.size())});
    startNextMove();
}

void MainViewModel::startNextMove() {
    Platform::Trash::Item item = deletion_->items[deletion_->next].place;
    deletion_->worker = std::thread([item = std::move(item), model = weak_from_this()] {
        // The run holds the model, so the outcome always finds it; the model
        // is released there if this was the last hold.
        handToMainThread(model, [outcome = Platform::Trash::move(item)](MainViewModel& self) {
            self.recordMove(outcome);
        });
    });
}

void MainViewModel::recordMove(const Platform::Trash::Outcome& outcome) {
    Deletion& run = *deletion_;
    run.worker.join();
    const Deletion::Item& item = run.items[run.next];
    switch (outcome.kind) {
    case Platform::Trash::Outcome::Kind::trashed:
        ++run.report.trashed;
        run.report.freed += item.size;
        run.removed.push_back(item.node);
        break;
    case Platform::Trash::Outcome::Kind::alreadyMissing:
        ++run.report.alreadyMissing;
        run.removed.push_back(item.node);
        break;
    case Platform::Trash::Outcome::Kind::failed:
        run.report.failures.push_back(
            {QString::fromStdString(DiskCore::repairUtf8(item.url.path)), outcome.message});
        run.failed.push_back(item.node);
        break;
    }
    ++run.next;
    setDeletionProgress(DeletionProgress{static_cast<std::int64_t>(run.next),
                                         static_cast<std::int64_t>(run.items.size())});
    if (run.next < run.items.size())
        startNextMove();
    else
        finishDeletion();
}

void MainViewModel::finishDeletion() {
    // Keeps the hold until the end of this function.
    const std::unique_ptr<Deletion> run = std::move(deletion_);
    --deletionsRunning;

    // Failed items inside an AI-marked folder join the never-suggest list. The
    // store's change reaches applyExclusions at once, so a second failure in
    // the same folder finds no covering mark any more.
    for (const NodeIndex node : run->failed) {
        if (!safeSet_.covering(node, *tree_))
            continue;
        if (const std::optional<std::string> path = tree_->path(node)) {
            neverSuggest_->add(QString::fromStdString(*path));
            ++run->report.autoExcluded;
        }
    }

    tree_->remove(run->removed);
    // The moved items and those inside them leave the Collector in one change.
    Collector remaining = collector_;
    for (const NodeIndex node : run->removed)
        remaining.remove(node);
    remaining.prune(*tree_);
    setCollector(std::move(remaining));
    DiskCore::SafeSet marks = safeSet_;
    marks.prune(*tree_);
    assignSafeSet(std::move(marks));

    if (!tree_->isAlive(focus_)) {
        const std::vector<NodeIndex> chain = tree_->ancestry(focus_);
        NodeIndex survivor = DiskCore::FileTree::root;
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            if (tree_->isAlive(*it)) {
                survivor = *it;
                break;
            }
        }
        setFocus(survivor);
    }
    if (selection_ && (!isNode(*selection_) || !tree_->isAlive(*selection_)))
        setSelection(std::nullopt);

    refresh();
    setDeletionProgress(std::nullopt);
    run->report.id = QUuid::createUuid();
    setDeletionReport(std::move(run->report));
}
