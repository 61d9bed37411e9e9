// Pictures of the chart pane and the advisor sheet, light and dark, for
// people to look at (build/screens/chart-*.png, advisor-*.png).
#include "chart/SunburstView.h"
#include "tests/chart/ChartFixture.h"
#include "tests/support/ScreenShots.h"
#include "views/AdvisorSheet.h"
#include "views/ChartPane.h"

using namespace ChartFixture;

namespace {

class ChartPaneScreens : public ModelTest {
protected:
    std::shared_ptr<MainViewModel> scanned() {
        // Scans the fixture's folder and makes a model whose scan target is that folder's path,
        // labelled "Scan".
        auto model = MainViewModel::make(
            folder.scan(),
            Platform::ScanTarget{
                QUrl::fromLocalFile(QString::fromStdString(folder.path())), "Scan", {}});
        return model;
    }

    // A pane of the main screen's usual size over a model.
    static ChartPane* pane(const std::shared_ptr<MainViewModel>& model) {
        // Each call makes a fresh 640 by 600 pane, so every picture starts from the model's state
        // at the time it is made.
        auto* shown = new ChartPane(model);
        shown->resize(640, 600);
        return shown;
    }

    ScannedFolder folder;
};

TEST_F(ChartPaneScreens, ChartPane) {
    const auto model = scanned();
    // saveScreens is given a builder rather than a widget, so a pane can be made for each picture
    // it saves.
    saveScreens([&] { return pane(model); }, "chart-root");
    // The root slice must not be empty, or the first picture would show no chart.
    EXPECT_FALSE(model->slice().isEmpty());

    model->navigate(nodeAt(model->tree(), "Projects/app"));
    saveScreens([&] { return pane(model); }, "chart-deep");

    model->navigate(DiskCore::FileTree::root);
    // Marking the build folder and Music as safe makes them the hatched segments in
    // "chart-hatched".
    model->setSafeSet(marksOn(
        *model, {nodeAt(model->tree(), "Projects/app/build"), nodeAt(model->tree(), "Music")}));
    saveScreens([&] { return pane(model); }, "chart-hatched");

    saveScreens(
        [&] {
            ChartPane* shown = pane(model);
            // The pane is shown active before the pointer is moved to the middle of the
            // Photos/2023 segment, so the hover picture shows that segment under the pointer.
            EXPECT_TRUE(showActive(*shown));
            SunburstView& view = *shown->chartView();
            hover(view, middleOf(view, segmentOf(view, nodeAt(model->tree(), "Photos/2023"))));
            return shown;
        },
        "chart-hover");

    saveScreens(
        [&] {
            model->navigate(DiskCore::FileTree::root);
            ChartPane* shown = pane(model);
            // The clock is frozen at 0 before zooming, so the morph starts at that time; moving
            // the clock afterwards draws a frame part way through.
            shown->chartView()->animation().setClock([] { return 0.0; });
            model->zoomIn(nodeAt(model->tree(), "Photos"));
            // A little under half way through the morph.
            shown->chartView()->animation().setClock([] { return 0.11; });
            return shown;
        },
        "chart-morph");

    // Navigates to the Empty folder for the picture of a chart with nothing to draw.
    model->navigate(nodeAt(model->tree(), "Empty"));
    saveScreens([&] { return pane(model); }, "chart-empty");
}

TEST_F(ChartPaneScreens, AdvisorSheet) {
    const auto model = scanned();
    const DiskCore::NodeIndex node = nodeAt(model->tree(), "Projects/app/build");
    const auto sheet = [&](AdvisorState::Phase phase) {
        // The outer lambda returns a builder that keeps the model by reference and the node and
        // phase by value, so each call makes a new sheet.
        return [&model, node, phase]() -> QWidget* {
            return new AdvisorSheet(model, AdvisorState{node, phase});
        };
    };
    saveScreens(sheet(AdvisorState::Phase::loading()), "advisor-loading");
    const FolderAdvice advice{
        QStringLiteral("Intermediate files of the compiler for the “app” project: object files "
                       "and the linked program."),
        QStringLiteral("The project’s build system (make, CMake or similar)."),
        FolderAdvice::Verdict::safe,
        QStringLiteral("Nothing is lost; the next build takes longer while it is made again."),
        QStringLiteral("Yes, the next time the project is built."),
        QStringLiteral("Run the project’s clean target instead, or delete the folder when the "
                       "project is finished."),
        FolderAdvice::Confidence::high};
    const std::pair<FolderAdvice::Verdict, const char*> verdicts[] = {
        {FolderAdvice::Verdict::safe, "advisor-safe"},
        {FolderAdvice::Verdict::caution, "advisor-caution"},
        {FolderAdvice::Verdict::dangerous, "advisor-dangerous"},
        {FolderAdvice::Verdict::unknown, "advisor-unknown"}};
    for (const auto& [verdict, name] : verdicts) {
        FolderAdvice shown = advice;
        shown.verdict = verdict;
        // The unknown verdict is drawn with low confidence and every other verdict with high, as
        // the sheet would show them.
        shown.confidence = verdict == FolderAdvice::Verdict::unknown
                               ? FolderAdvice::Confidence::low
                               : FolderAdvice::Confidence::high;
        saveScreens(sheet(AdvisorState::Phase::done(shown)), name);
    }
    // The failure text includes a command in backquotes and a slash command, shown as the sheet's
    // failed phase.
    saveScreens(sheet(AdvisorState::Phase::failed(QStringLiteral(
                    "Claude Code isn’t signed in. Run `claude` in a terminal and use /login, then "
                    "try again."))),
                "advisor-failed");
}

} // namespace
