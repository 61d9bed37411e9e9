#pragma once

#include "tests/model/ClaudeStandIn.h"
#include "tests/views/WindowFixture.h"
#include "views/AdvisorSheet.h"

#include <memory>
#include <string>
#include <vector>

// The real window whose AI requests go to a stand-in `claude` that waits while
// $HOME/hold exists, then answers $HOME/answer: an explanation for "Ask AI",
// which the review cannot read (its requests fail).
class HeldRequestsTest : public WindowTest {
protected:
    void SetUp() override {
        if (ClaudeStandIn::realToolAtSystemPlaces())
            GTEST_SKIP() << "a real claude is installed where the requests would find it";
        WindowTest::SetUp();
        tool.install(R"(cat > /dev/null
while [ -e "$HOME/hold" ]; do sleep 0.02; done
cat "$HOME/answer")");
        tool.writeData(
            "answer",
            R"({"is_error":false,"structured_output":{"what":"Build output","owner":"The )"
            R"(compiler","verdict":"safe","consequences":"It is rebuilt","recreated":"Yes",)"
            R"("advice":"Clean it","confidence":"high"}})");
    }
    void TearDown() override {
        if (!state)
            return; // skipped
        release();
        if (const auto& model = state->main())
            model->dismissAdvisor();
        for (const auto& [key, model] : state->recent())
            EXPECT_TRUE(waitFor([m = model] { return !m->triage().isRunning(); }));
        WindowTest::TearDown();
    }

    void hold() { tool.writeData("hold", {}); }
    void release() { QFile::remove(tool.homePath("hold")); }

    // The result of a scan of three folders the review looks at.
    std::shared_ptr<MainViewModel> result(bool ai) {
        return scanToResult(folder("/data/scan"), ai, [](const std::string& path) {
            return ScanStandIn::Ending{{}, [path] {
                                           using namespace TestTree;
                                           constexpr std::uint64_t MiB = 1 << 20;
                                           std::vector<Entry> entries;
                                           for (int i = 0; i < 3; ++i)
                                               entries.push_back(dir("cache" + std::to_string(i),
                                                                     {file("blob", 60 * MiB)}));
                                           return std::shared_ptr<DiskCore::FileTree>(
                                               build(std::move(entries), path).tree);
                                       }};
        });
    }

    // The advisor sheet over the result, with its answer shown.
    AdvisorSheet* answeredSheet() {
        const auto model = result(false);
        model->askAI(model->tree().children(DiskCore::FileTree::root).front(), false);
        EXPECT_TRUE(waitFor([&] {
            return model->advisor() &&
                   model->advisor()->phase.kind == AdvisorState::Phase::Kind::done;
        }));
        auto* sheet = window->findChild<AdvisorSheet*>();
        EXPECT_NE(sheet, nullptr);
        return sheet;
    }

    ClaudeStandIn tool;
};
