// Return on a focused button presses that button, in sheets, alerts and on the
// screens that have a default button; Return elsewhere presses the default.
#include "kit/Alert.h"
#include "kit/WrappingLabel.h"
#include "tests/model/ClaudeStandIn.h"
#include "tests/views/WindowFixture.h"
#include "views/AdvisorSheet.h"
#include "views/MainScreen.h"
#include "views/ReviewingView.h"
#include "views/ScanButtons.h"
#include "views/ScanningView.h"
#include "views/VolumePickerView.h"
#include "views/VolumeRows.h"

#include <QPushButton>

using Screen = AppState::Screen;
using namespace TestTree;

namespace {

constexpr std::uint64_t MiB = 1 << 20;

// Waits while $HOME/hold exists, then answers $HOME/answer.
const std::string holdingTool = R"(cat > /dev/null
while [ -e "$HOME/hold" ]; do sleep 0.02; done
cat "$HOME/answer")";

const QByteArray advice =
    R"({"is_error":false,"structured_output":{"what":"Build output","owner":"The compiler",)"
    R"("verdict":"safe","consequences":"It is rebuilt","recreated":"Yes","advice":"Clean it",)"
    R"("confidence":"high"}})";

class ReturnKeyTest : public WindowTest {
protected:
    void SetUp() override {
        if (ClaudeStandIn::realToolAtSystemPlaces())
            GTEST_SKIP() << "a real claude is installed where the requests would find it";
        WindowTest::SetUp();
        tool.install(holdingTool);
        tool.writeData("answer", advice);
    }
    void TearDown() override {
        if (!state)
            return; // skipped
        release();
        if (const auto& model = state->main()) {
            model->dismissAdvisor();
            EXPECT_TRUE(waitFor([&] { return !model->triage().isRunning(); }));
        }
        WindowTest::TearDown();
    }

    void hold() { tool.writeData("hold", {}); }
    void release() { QFile::remove(tool.homePath("hold")); }

    // The result of a scan of three folders the review looks at.
    std::shared_ptr<MainViewModel> result(bool ai) {
        return scanToResult(folder("/data/scan"), ai, [](const std::string& path) {
            return ScanStandIn::Ending{{}, [path] {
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
        const DiskCore::FileTree& tree = model->tree();
        for (DiskCore::NodeIndex n = 0; n < tree.count(); ++n) {
            if (tree.name(n) == "cache0")
                model->askAI(n, false);
        }
        auto* screen = pageAs<MainScreen>();
        EXPECT_TRUE(waitFor([&] {
            return model->advisor() &&
                   model->advisor()->phase.kind == AdvisorState::Phase::Kind::done;
        }));
        auto* sheet = window->findChild<AdvisorSheet*>();
        EXPECT_NE(screen, nullptr);
        EXPECT_NE(sheet, nullptr);
        return sheet;
    }

    ClaudeStandIn tool;
};

// Moves the keyboard focus to a widget as the user would, with Tab (or a
// click, for text that Tab passes by), and presses Return there.
void pressReturnOn(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    // A sheet or alert counts as active with its window; it must have the
    // keyboard itself.
    widget->window()->activateWindow();
    ASSERT_TRUE(waitFor(
        [&] { return QGuiApplication::focusWindow() == widget->window()->windowHandle(); }));
    if (widget->focusPolicy() & Qt::TabFocus) {
        for (int tabs = 0; tabs < 40 && QApplication::focusWidget() != widget; ++tabs) {
            QWidget* focused = QApplication::focusWidget();
            QTest::keyClick(focused ? focused : widget->window(), Qt::Key_Tab);
        }
    } else {
        QTest::mouseClick(widget, Qt::LeftButton);
    }
    ASSERT_EQ(QApplication::focusWidget(), widget);
    QTest::keyClick(widget, Qt::Key_Return);
}

} // namespace

TEST_F(ReturnKeyTest, AFocusedButtonTakesReturnAndElsewhereReturnPressesTheDefault) {
    struct Case {
        const char* name;
        // Brings the window there; answers the widget to press Return on.
        std::function<QWidget*()> show;
        // Whether what Return should do happened.
        std::function<bool()> done;
    };
    bool defaultPressed = false;
    // Whether the scan started by the key has ended on a screen.
    std::size_t scansBefore = 0;
    const auto scanEndsOn = [&](Screen screen) {
        if (scans.callCount() == scansBefore)
            return false;
        scans.finish(scansBefore, treeEnding(scans.call(scansBefore).path));
        return waitForScansToEnd() && state->screen() == screen;
    };
    const Case cases[] = {
        {"the advisor sheet's focused “Ask Again” asks again",
         [&]() -> QWidget* {
             AdvisorSheet* sheet = answeredSheet();
             hold();
             return sheet ? sheet->askAgainButton() : nullptr;
         },
         [&] {
             const auto& advisor = state->main()->advisor();
             return advisor && advisor->phase.isLoading() &&
                    window->findChild<AdvisorSheet*>()->isVisible();
         }},
        {"the advisor sheet's answer, focused, leaves Return to “Close”",
         [&]() -> QWidget* {
             AdvisorSheet* sheet = answeredSheet();
             return sheet ? sheet->phaseContent()->findChild<WrappingLabel*>() : nullptr;
         },
         [&] { return !state->main()->advisor().has_value(); }},
        {"the report's focused “OK” closes it",
         [&]() -> QWidget* {
             const auto model = result(false);
             DeletionReport report;
             report.trashed = 1;
             model->setDeletionReport(report);
             QMessageBox* box = pageAs<MainScreen>()->report();
             EXPECT_NE(box, nullptr);
             return box ? box->button(QMessageBox::Ok) : nullptr;
         },
         [&] { return !state->main()->deletionReport().has_value(); }},
        {"the alert's focused “OK” closes it",
         [&]() -> QWidget* {
             state->setAlert(AppAlert::make("Couldn’t Scan", "“x” is not a folder."));
             QMessageBox* box = window->alertBox();
             EXPECT_NE(box, nullptr);
             return box ? box->button(QMessageBox::Ok) : nullptr;
         },
         [&] { return !state->alert().has_value(); }},
        {"the reviewing screen's focused “Skip AI” skips rather than opening at once",
         [&]() -> QWidget* {
             hold();
             result(true);
             auto* view = pageAs<ReviewingView>();
             return view ? view->skipButton() : nullptr;
         },
         [&] {
             return state->screen() == Screen::main &&
                    state->main()->sidebarTab() == SidebarTab::contents;
         }},
        {"the start screen's focused “Scan” scans without the review “Scan + AI” would ask for",
         [&]() -> QWidget* {
             scansBefore = scans.callCount();
             auto* view = pageAs<VolumePickerView>();
             if (!view)
                 return nullptr;
             ScanButtons* root = view->volumeRows().at(0)->buttons();
             EXPECT_EQ(root->defaultButton(), root->scanAIButton());
             return root->scanButton();
         },
         // Without the review, the result shows at once.
         [&] { return scanEndsOn(Screen::main); }},
        {"a button that got the focus without the keyboard leaves Return to the default",
         [&]() -> QWidget* {
             auto* view = pageAs<VolumePickerView>();
             if (!view)
                 return nullptr;
             QPushButton* byDefault = view->volumeRows().at(0)->buttons()->defaultButton();
             EXPECT_NE(byDefault, nullptr);
             if (!byDefault)
                 return nullptr;
             defaultPressed = false;
             QObject::connect(byDefault, &QPushButton::clicked, [&] { defaultPressed = true; });
             volumeReads = 0;
             view->refreshButton()->setFocus(Qt::OtherFocusReason);
             EXPECT_TRUE(view->refreshButton()->hasFocus());
             // Straight to the focus, which the window does not show.
             QTest::keyClick(view->refreshButton(), Qt::Key_Return);
             return nullptr;
         },
         [&] { return defaultPressed && volumeReads == 0; }},
        {"the scanning screen's focused “Cancel” cancels",
         [&]() -> QWidget* {
             state->startScan(folder("/data/slow"), false);
             auto* view = pageAs<ScanningView>();
             return view ? view->cancelButton() : nullptr;
         },
         [&] { return state->screen() == Screen::picker; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openWindow();
        if (QWidget* target = c.show())
            pressReturnOn(target);
        EXPECT_TRUE(waitFor(c.done));
        release();
        if (const auto& model = state->main())
            model->dismissAdvisor();
        closeWindow();
        state->backToDisks();
    }
}
