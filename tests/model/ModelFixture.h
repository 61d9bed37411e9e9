#pragma once

#include "model/HighlightState.h"
#include "model/MainViewModel.h"
#include "model/NeverSuggestStore.h"
#include "tests/model/QtPrinters.h"
#include "tests/model/TemporaryDefaults.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/SignalRecorder.h"
#include "tests/support/TreeBuilder.h"
#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

using Testing::waitFor;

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

    TemporaryDefaults defaults;
    ScopedEnvironment home{"HOME", "/home/tester"};
    ScopedEnglishLocale english;
};

// The names of the model's change signals in the order they fire.
class SignalLog : public SignalRecorder {
public:
    explicit SignalLog(MainViewModel& model) {
        watchChanges(model, &MainViewModel::focusChanged, &MainViewModel::selectionChanged,
                     &MainViewModel::sliceChanged, &MainViewModel::revisionChanged,
                     &MainViewModel::childrenChanged, &MainViewModel::collectorChanged,
                     &MainViewModel::showDeleteConfirmationChanged,
                     &MainViewModel::deletionProgressChanged, &MainViewModel::deletionReportChanged,
                     &MainViewModel::noticeChanged, &MainViewModel::safeSetChanged,
                     &MainViewModel::sidebarTabChanged, &MainViewModel::hatchedKeysChanged);
        watchChanges(model.highlight(), &HighlightState::hoveredChanged);
    }
};
