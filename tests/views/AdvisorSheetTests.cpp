// The "Ask AI" sheet over a model whose requests go to a stand-in `claude`.
#include "kit/ElidedLabel.h"
#include "tests/model/ClaudeStandIn.h"
#include "tests/model/ModelFixture.h"
#include "views/AdvisorSheet.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <functional>

using namespace TestTree;
using namespace std::chrono_literals;
using DiskCore::NodeIndex;

namespace {

// Waits while $HOME/hold exists, then answers $HOME/answer.
const std::string tool = "cat > /dev/null; " + ClaudeStandIn::recordPid("pid") + R"(
while [ -e "$HOME/hold" ]; do sleep 0.02; done
cat "$HOME/answer")";

QByteArray adviceAnswer(const char* verdict) {
    // Builds the tool's JSON reply with is_error false. Only the verdict varies, and every other
    // field is fixed text that the tests look for among the labels.
    return QByteArray(R"({"is_error":false,"structured_output":{"what":"Build output","owner":)"
                      R"("The compiler","verdict":")") +
           verdict +
           R"(","consequences":"It is rebuilt","recreated":"Yes","advice":"Clean it",)"
           R"("confidence":"medium"}})";
}

class AdvisorSheetTest : public ModelTest {
protected:
    AdvisorSheetTest() {
        // Installs the script before the model is made, and setClaudeOptions points the model's
        // requests at it, so askAI runs that script.
        stand.install(tool);
        // The tree under /data/project has three cases: a plain build folder, a file whose name
        // looks like markup and holds "%2", and a system-protected etc folder.
        auto t = build({dir("build", {file("o", 500)}), file("<b>x%2", 100),
                        dir("etc", {file("p", 10)}, DiskCore::NodeFlags::systemProtected)},
                       "/data/project");
        folder = t["build"];
        odd = t["<b>x%2"];
        guarded = t["etc"];
        model = modelOf(t);
        model->setClaudeOptions(stand.options());
        window.resize(800, 700);
        // The window is shown so that the presenter's sheet has a visible parent to be
        // window-modal over. The presenter is parented to the window, so it is deleted with it.
        window.show();
        presenter = new AdvisorSheetPresenter(model, &window);
    }

    // hold creates $HOME/hold, which keeps the script waiting, and release removes it. Calling
    // hold before askAI keeps the loading phase in place long enough to be observed.
    void answer(const char* verdict) { stand.writeData("answer", adviceAnswer(verdict)); }
    void hold() { stand.writeData("hold", {}); }
    void release() { QFile::remove(stand.homePath("hold")); }
    AdvisorSheet* sheet() const { return presenter->sheet(); }
    // False while no sheet is shown, so waitFor can poll it before the sheet exists.
    bool phaseIs(AdvisorState::Phase::Kind kind) const {
        return sheet() && sheet()->shownState().phase.kind == kind;
    }
    // The texts of the sheet's visible buttons, in order.
    QStringList buttons() const {
        QStringList shown;
        for (QPushButton* button : {sheet()->askAgainButton(), sheet()->revealButton(),
                                    sheet()->collectButton(), sheet()->closeButton()}) {
            // isVisibleTo asks whether the sheet itself shows the button, apart from whether the
            // sheet is on screen.
            if (button->isVisibleTo(sheet()))
                shown.append(button->text());
        }
        return shown;
    }
    QStringList labels() const {
        QStringList texts;
        // Only the phase content's labels are collected, not the header.
        for (const QLabel* label : sheet()->phaseContent()->findChildren<QLabel*>())
            texts.append(label->text());
        return texts;
    }

    ClaudeStandIn stand;
    NodeIndex folder = 0, odd = 0, guarded = 0;
    std::shared_ptr<MainViewModel> model;
    QWidget window;
    AdvisorSheetPresenter* presenter = nullptr;
};

TEST_F(AdvisorSheetTest, LoadingThenTheAnswerThenAddToCollector) {
    // The hold file is made before the request, so the sheet is seen in its loading phase, showing
    // only Show in File Manager and Cancel.
    hold();
    answer("safe");
    model->askAI(folder, false);
    ASSERT_NE(sheet(), nullptr);
    EXPECT_TRUE(sheet()->isVisible());
    EXPECT_EQ(sheet()->size(), QSize(560, 560));
    EXPECT_EQ(sheet()->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(phaseIs(AdvisorState::Phase::Kind::loading));
    EXPECT_EQ(buttons(), QStringList({"Show in File Manager", "Cancel"}));
    EXPECT_TRUE(labels().contains(QStringLiteral("Claude is looking at what’s inside…")));

    release();
    // Removing the hold lets the script print the answer; waitFor polls until the sheet reaches
    // the done phase.
    ASSERT_TRUE(waitFor([&] { return phaseIs(AdvisorState::Phase::Kind::done); }));
    EXPECT_EQ(buttons(),
              QStringList({"Ask Again", "Show in File Manager", "Add to Collector", "Close"}));
    // Close is the default button, so Return on the finished sheet closes it and presses nothing
    // that acts.
    EXPECT_TRUE(sheet()->closeButton()->isDefault());
    const QStringList texts = labels();
    for (const char* text : {"Safe to delete", "Confidence: medium", "What it is", "Build output",
                             "Created by", "If you delete it", "It is rebuilt",
                             "Will it come back?", "Better way to free space", "Clean it"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(text))) << text;

    // A QPointer is used because the click may delete the sheet; the test accepts either a deleted
    // or a hidden sheet.
    QPointer<AdvisorSheet> shown = sheet();
    sheet()->collectButton()->click();
    EXPECT_TRUE(model->collector().contains(folder));
    EXPECT_FALSE(model->advisor().has_value());
    EXPECT_TRUE(shown.isNull() || !shown->isVisible());
}

// The answer takes no keyboard focus: the sheet opens on a button, and Page
// Down and Page Up scroll a long answer from there.
TEST_F(AdvisorSheetTest, TheKeyboardStartsOnAButtonAndPagesThroughALongAnswer) {
    QByteArray longAnswer = adviceAnswer("safe");
    QByteArray many;
    // 300 copies replace "Build output" in the answer, so the text is far taller than the sheet
    // and its scroll area gets a maximum above zero.
    for (int i = 0; i < 300; ++i)
        many += "Build output of the compiler. ";
    longAnswer.replace("Build output", many);
    stand.writeData("answer", longAnswer);
    model->askAI(folder, false);
    ASSERT_TRUE(waitFor([&] { return phaseIs(AdvisorState::Phase::Kind::done); }));
    // The sheet is activated and the test waits for it, so focusWidget reports the focus inside
    // the sheet.
    sheet()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet()));
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->window(), sheet());
    EXPECT_NE(qobject_cast<QPushButton*>(focused), nullptr) << focused->metaObject()->className();
    auto* bar = sheet()->findChild<QScrollArea*>()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    // Page Down sent to the focused button scrolls by one page step, capped at the maximum, and
    // Page Up returns to the top.
    QTest::keyClick(focused, Qt::Key_PageDown);
    EXPECT_EQ(bar->value(), std::min(bar->maximum(), bar->pageStep()));
    QTest::keyClick(focused, Qt::Key_PageUp);
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(AdvisorSheetTest, FailureThenAskAgain) {
    // The tool's own words, quoting a name whose direction control must show.
    stand.writeData("answer", "{\"is_error\":true,\"result\":\"The model is busy: \u202Eevil\"}");
    model->askAI(folder, false);
    ASSERT_TRUE(waitFor([&] { return phaseIs(AdvisorState::Phase::Kind::failed); }));
    EXPECT_TRUE(labels().contains(QStringLiteral("Couldn’t get an answer")));
    EXPECT_TRUE(labels().contains(QStringLiteral("The model is busy: ‹RLO›evil")))
        << labels().join('|').toStdString();
    EXPECT_EQ(buttons(), QStringList({"Ask Again", "Show in File Manager", "Close"}));

    // Asking again reuses the same sheet and takes it back to loading; hold keeps it there until
    // release.
    hold();
    answer("caution");
    AdvisorSheet* first = sheet();
    sheet()->askAgainButton()->click();
    EXPECT_EQ(sheet(), first);
    EXPECT_TRUE(phaseIs(AdvisorState::Phase::Kind::loading));
    release();
    ASSERT_TRUE(waitFor([&] { return phaseIs(AdvisorState::Phase::Kind::done); }));
    EXPECT_TRUE(labels().contains(QStringLiteral("Delete with caution")));
    // The consequences are boxed for every verdict but "safe".
    EXPECT_NE(sheet()->phaseContent()->findChild<QWidget*>(QStringLiteral("consequencesBox")),
              nullptr);
}

TEST_F(AdvisorSheetTest, EscapeWhileLoadingCancelsTheRequest) {
    hold();
    answer("safe");
    model->askAI(folder, false);
    // Escape is pressed only once the script has recorded its pid, so a running process exists to
    // be ended.
    ASSERT_TRUE(waitFor([&] { return stand.exists("pid"); }));
    QPointer<AdvisorSheet> shown = sheet();
    QTest::keyClick(shown, Qt::Key_Escape);
    EXPECT_FALSE(model->advisor().has_value());
    EXPECT_TRUE(shown.isNull() || !shown->isVisible());
    EXPECT_TRUE(stand.recordedProcessEnds("pid"));
    // Its late answer is never shown.
    release();
    QCoreApplication::processEvents();
    EXPECT_FALSE(model->advisor().has_value());
}

// Return, with the focus left where the sheet put it, presses "Cancel" while
// the request runs and "Close" once it has ended: never a button that acts.
TEST_F(AdvisorSheetTest, ReturnWithTheFocusUntouchedOnlyClosesTheSheet) {
    using Kind = AdvisorState::Phase::Kind;
    // Activates the sheet and waits until it is active, so the focus checks see the sheet's own
    // focus.
    const auto activated = [&] {
        sheet()->activateWindow();
        return QTest::qWaitForWindowActive(sheet());
    };
    const struct {
        const char* name;
        // Opens the sheet and brings it to the state Return is pressed in.
        std::function<bool()> open;
    } cases[] = {
        {"while the request runs",
         [&] {
             hold();
             model->askAI(folder, false);
             return waitFor([&] { return stand.exists("pid"); }) && activated();
         }},
        {"once the answer arrived",
         [&] {
             hold();
             model->askAI(folder, false);
             if (!activated())
                 return false;
             release();
             return waitFor([&] { return phaseIs(Kind::done); });
         }},
        {"on a cached answer",
         [&] {
             // The first request finishes and the sheet is dismissed. The second request is done
             // at once with no wait, which is how the cached answer is told apart.
             model->askAI(folder, false);
             if (!waitFor([&] { return phaseIs(Kind::done); }))
                 return false;
             model->dismissAdvisor();
             if (!waitFor([&] { return !sheet(); }))
                 return false;
             model->askAI(folder, false);
             return phaseIs(Kind::done) && activated();
         }},
        {"once the request failed",
         [&] {
             stand.writeData("answer", R"({"is_error":true,"result":"The model is busy"})");
             hold();
             model->askAI(folder, true);
             if (!activated())
                 return false;
             release();
             return waitFor([&] { return phaseIs(Kind::failed); });
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the last case's pid file, so the loading check only sees this case's process.
        // The answer is reset because the failure case overwrites it.
        QFile::remove(stand.homePath("pid"));
        answer("safe");
        ASSERT_TRUE(c.open());
        // Clicks on the three buttons that act are recorded. The close button is left out, since
        // pressing it is the expected result.
        QStringList pressed;
        for (QPushButton* button :
             {sheet()->askAgainButton(), sheet()->revealButton(), sheet()->collectButton()})
            QObject::connect(button, &QPushButton::clicked, sheet(),
                             [&pressed, button] { pressed << button->text(); });
        // Read before Return is pressed, because pressing it closes the sheet.
        const bool loading = phaseIs(Kind::loading);
        EXPECT_EQ(QApplication::focusWidget(), sheet()->closeButton());
        QWidget* focused = QApplication::focusWidget();
        // Falls back to the sheet when nothing has focus, so the key still arrives; the check
        // above already reports the wrong focus.
        QTest::keyClick(focused ? focused : sheet(), Qt::Key_Return);
        EXPECT_TRUE(waitFor([&] { return !sheet(); })) << "the sheet stayed open";
        EXPECT_EQ(pressed, QStringList());
        EXPECT_FALSE(model->advisor().has_value()) << "a new request runs";
        EXPECT_TRUE(model->collector().isEmpty());
        if (loading) {
            EXPECT_TRUE(stand.recordedProcessEnds("pid")) << "the request was not ended";
        }
        // Releases the script and dismisses the advisor, so the next case starts with no sheet and
        // no hold file.
        release();
        model->dismissAdvisor();
        ASSERT_TRUE(waitFor([&] { return !sheet(); }));
    }
}

TEST_F(AdvisorSheetTest, AddToCollectorOnlyWhereItIsAllowed) {
    // The offer depends on both verdict and node: dangerous is refused, the protected folder is
    // refused even when safe, and only the unprotected file with an unknown verdict is offered.
    const std::pair<const char*, NodeIndex> cases[] = {
        {"dangerous", folder}, {"safe", guarded}, {"unknown", odd}};
    for (const auto& [verdict, node] : cases) {
        answer(verdict);
        model->askAI(node, true);
        ASSERT_TRUE(waitFor([&] { return phaseIs(AdvisorState::Phase::Kind::done); })) << verdict;
        const bool offered = sheet()->collectButton()->isVisibleTo(sheet());
        EXPECT_EQ(offered, node == odd) << verdict;
        if (node == odd) {
            // Once the node is collected the offer goes.
            model->collect(odd);
            EXPECT_FALSE(sheet()->collectButton()->isVisibleTo(sheet()));
        }
        model->dismissAdvisor();
        ASSERT_TRUE(waitFor([&] { return !sheet(); }));
    }
}

TEST_F(AdvisorSheetTest, NamesArePlainText) {
    answer("safe");
    model->askAI(odd, false);
    ASSERT_TRUE(waitFor([&] { return phaseIs(AdvisorState::Phase::Kind::done); }));
    const QList<QLabel*> all = sheet()->findChildren<QLabel*>();
    for (const QLabel* label : all)
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
    EXPECT_EQ(sheet()->presentedState().node, odd);
}

TEST_F(AdvisorSheetTest, TheHeaderPathIsOneLineTheMouseCanSelect) {
    answer("safe");
    model->askAI(odd, false);
    ASSERT_TRUE(waitFor([&] { return phaseIs(AdvisorState::Phase::Kind::done); }));
    ElidedLabel* path = sheet()->pathLabel();
    const QString written = "/data/project/<b>x%2";
    EXPECT_EQ(path->text(), written);
    // shownText equals text, so the short path is not elided, and a height of one font line keeps
    // it to a single line.
    EXPECT_EQ(path->shownText(), written);
    EXPECT_TRUE(path->isSelectable());
    EXPECT_EQ(path->focusPolicy(), Qt::ClickFocus);
    EXPECT_EQ(path->height(), path->fontMetrics().height());
    EXPECT_EQ(path->cursor().shape(), Qt::IBeamCursor);

    // A drag across it selects the whole path, as written.
    const int middle = path->height() / 2;
    // Presses at the left edge, then sends a move event built by hand to the last pixel with the
    // left button held, then releases there.
    QTest::mousePress(path, Qt::LeftButton, {}, QPoint(0, middle));
    QMouseEvent move(QEvent::MouseMove, QPointF(path->width() - 1, middle),
                     path->mapToGlobal(QPointF(path->width() - 1, middle)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(path, &move);
    QTest::mouseRelease(path, Qt::LeftButton, {}, QPoint(path->width() - 1, middle));
    EXPECT_EQ(path->selection().selectedText(), written);
    // Selecting leaves the sheet open.
    EXPECT_TRUE(sheet()->isVisible());
}

} // namespace
