#pragma once

#include "model/HighlightState.h"
#include "model/MainViewModel.h"
#include "model/NeverSuggestStore.h"
#include "tests/model/QtPrinters.h"
#include "tests/model/TemporaryDefaults.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TreeBuilder.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

// Models over hand-built trees, with private defaults, a fixed home folder and
// US English texts. The shared never-suggest list starts empty in every test.
class ModelTest : public ::testing::Test {
protected:
    void SetUp() override { NeverSuggestStore::shared().save({}); }

    static std::shared_ptr<MainViewModel> modelOf(TestTree::BuiltTree& built) {
        const QString root = QString::fromStdString(built.tree->rootPath());
        return MainViewModel::make(std::shared_ptr<DiskCore::FileTree>(std::move(built.tree)),
                                   Platform::ScanTarget{QUrl::fromLocalFile(root), "scan", {}});
    }

    // The AI marks on the given folders, as the review would have accepted them.
    static DiskCore::SafeSet marksOn(const MainViewModel& model,
                                     const std::vector<DiskCore::NodeIndex>& nodes) {
        DiskCore::SafeSet marks;
        for (const DiskCore::NodeIndex node : nodes) {
            const auto result = marks.insert({node, "cache", "rebuilt on demand", "high"}, {node},
                                             model.tree(), model.policy(), {});
            EXPECT_EQ(result.kind, DiskCore::SafeSet::InsertResult::Kind::added) << node;
        }
        return marks;
    }

    // Runs the event loop until the condition holds or the time is up.
    static bool waitFor(const std::function<bool()>& condition, int timeoutMs = 10000) {
        QElapsedTimer timer;
        timer.start();
        while (!condition()) {
            if (timer.elapsed() > timeoutMs)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return true;
    }

    TemporaryDefaults defaults;
    ScopedEnvironment home{"HOME", "/home/tester"};
    ScopedEnglishLocale english;
};

// The names of the model's change signals in the order they fire.
class SignalLog {
public:
    explicit SignalLog(MainViewModel& model);
    std::vector<std::string> names;
    void clear() { names.clear(); }

private:
    QObject context_; // ends the connections with the log
};

inline SignalLog::SignalLog(MainViewModel& model) {
    using Signal = void (MainViewModel::*)();
    const std::pair<Signal, const char*> watched[] = {
        {&MainViewModel::focusChanged, "focus"},
        {&MainViewModel::selectionChanged, "selection"},
        {&MainViewModel::sliceChanged, "slice"},
        {&MainViewModel::revisionChanged, "revision"},
        {&MainViewModel::childrenChanged, "children"},
        {&MainViewModel::collectorChanged, "collector"},
        {&MainViewModel::showDeleteConfirmationChanged, "showDeleteConfirmation"},
        {&MainViewModel::deletionProgressChanged, "deletionProgress"},
        {&MainViewModel::deletionReportChanged, "deletionReport"},
        {&MainViewModel::noticeChanged, "notice"},
        {&MainViewModel::safeSetChanged, "safeSet"},
        {&MainViewModel::sidebarTabChanged, "sidebarTab"},
        {&MainViewModel::hatchedKeysChanged, "hatchedKeys"},
    };
    for (const auto& [signal, name] : watched)
        QObject::connect(&model, signal, &context_, [this, name] { names.emplace_back(name); });
    QObject::connect(&model.highlight(), &HighlightState::hoveredChanged, &context_,
                     [this] { names.emplace_back("hovered"); });
}
