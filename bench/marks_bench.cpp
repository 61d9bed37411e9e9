// Times the safe-to-delete list and the collector bar of the main screen with
// many folders marked by the AI review. Not a test; run it by hand:
//
//     build/bench/marks_bench [MARKS...]      (default: 150 300 600)
//
// For each number of marks it builds the main screen on the offscreen
// platform, shows the safe-to-delete list and prints the median time of each
// action, from the call to the end of the work it leaves in the event loop
// (layouts, repaints, deferred deletions): "Add All to Collector"; removing one
// chip and collecting one row while every mark is collected; "Don't suggest
// again" on one row; a review answer with 50 new marks (its marks, then the
// review's progress); one Tab press through the list; every mark going at
// once (as when a new review starts), also with the keyboard focus on the first
// row, with the number of times the focus moved. It also prints how much the
// process grew (resident set) during "Add All".

#include "bench/BenchArguments.h"
#include "bench/BenchTrees.h"
#include "kit/SymbolButton.h"
#include "kit/Symbols.h"
#include "model/MainViewModel.h"
#include "model/NeverSuggestStore.h"
#include "state/AppState.h"
#include "views/CollectorBar.h"
#include "views/CollectorChip.h"
#include "views/MainScreen.h"
#include "views/SafeRow.h"
#include "views/SafeToDeleteList.h"
#include "views/Sidebar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace DiskCore;
using namespace BenchTrees;

namespace {

constexpr std::size_t answerSize = 50;
constexpr std::uint64_t MiB = 1 << 20;

// A scanned folder holding `count` folders of 51 MiB or more, each with one
// file, and 50 more of the same kind for a review answer.
struct Fixture {
    std::shared_ptr<FileTree> tree;
    std::vector<NodeIndex> marked;
    std::vector<NodeIndex> spare;
};

Fixture makeFixture(std::size_t count) {
    Fixture fixture;
    const std::size_t folders = count + answerSize;
    fixture.tree = std::make_shared<FileTree>("/data/bench");
    FileTree& tree = *fixture.tree;
    Random random(count);
    tree.reserve(2 * folders + 1, 64 * folders);
    tree.appendNode("bench", -1, NodeKind::directory, 0, {});
    for (std::size_t i = 0; i < folders; ++i) {
        // Some names are long enough to be shortened in the rows and chips.
        std::string name = "cache-" + std::to_string(i);
        if (i % 7 == 3)
            name += std::string(255 - name.size(), 'L');
        tree.appendNode(name, FileTree::root, NodeKind::directory, 0, {});
    }
    tree.setChildRun(FileTree::root, 1, std::int32_t(folders));
    for (std::size_t i = 0; i < folders; ++i) {
        const auto folder = NodeIndex(i + 1);
        const std::uint64_t size = 51 * MiB + random.below(4096) * 4096 * 64;
        tree.appendNode("blob", folder, NodeKind::file, size, {});
        tree.setChildRun(folder, NodeIndex(folders + 1 + i), 1);
    }
    tree.computeTotals();
    // The answer's folders lie among the marked ones by size.
    for (std::size_t i = 0; i < folders; ++i)
        (i % (folders / answerSize) == 0 && fixture.spare.size() < answerSize ? fixture.spare
                                                                              : fixture.marked)
            .push_back(NodeIndex(i + 1));
    return fixture;
}

// Each mark has a reason of its own, as the review's answers do.
SafeMark markOf(NodeIndex node) {
    return {node, node % 3 == 0 ? "build" : "cache",
            "Folder " + std::to_string(node) +
                " is rebuilt by the tool that made it the next time it is needed; nothing in it "
                "is the only copy of anything.",
            node % 5 == 0 ? "medium" : "high"};
}

SafeSet marksOn(const FileTree& tree, const ProtectionPolicy& policy,
                const std::vector<NodeIndex>& nodes) {
    const std::unordered_set<NodeIndex> allowed(nodes.begin(), nodes.end());
    SafeSet marks;
    for (const NodeIndex node : nodes)
        marks.insert(markOf(node), allowed, tree, policy, {});
    return marks;
}

// Everything the event loop has to do after a change: layouts, repaints and
// the widgets left for deletion.
void settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
}

// The wall time of an action and the processor time of the main thread,
// which does all of it; on a busy machine the second is the steadier figure.
struct Sample {
    double wall = 0;
    double processor = 0;
};

double threadMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

Sample timed(const std::function<void()>& action) {
    const double start = threadMilliseconds();
    const double wall = millisecondsOf([&] {
        action();
        settle();
    });
    return {wall, threadMilliseconds() - start};
}

// The process's resident memory, and the heap memory in use (which also
// counts what is allocated again from memory freed earlier).
struct Memory {
    double resident = 0;
    double heap = 0;
};

Memory memoryMB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return {double(resident) * double(sysconf(_SC_PAGESIZE)) / 1e6,
            double(mallinfo2().uordblks) / 1e6};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

double median(const std::vector<Sample>& samples, double Sample::*part) {
    std::vector<double> values;
    for (const Sample& sample : samples)
        values.push_back(sample.*part);
    return median(values);
}

// The main screen of the fixture's scan showing the safe-to-delete list with
// every folder but the answer's marked.
class Screen {
public:
    Screen(AppState& app, const Fixture& fixture) {
        vm = MainViewModel::make(
            fixture.tree,
            Platform::ScanTarget{QUrl::fromLocalFile("/data/bench"), QStringLiteral("bench"), {}});
        vm->setSafeSet(marksOn(*fixture.tree, vm->policy(), fixture.marked));
        screen = std::make_unique<MainScreen>(app, vm, [](int) {});
        screen->resize(1180, 780);
        screen->show();
        vm->setSidebarTab(SidebarTab::safeToDelete);
        screen->activateWindow();
        for (int i = 0; i < 100 && !screen->isActiveWindow(); ++i)
            settle();
        settle();
    }
    ~Screen() {
        screen.reset();
        settle();
    }
    SafeToDeleteList& list() const { return *screen->sidebar()->safeList(); }
    std::vector<CollectorChip*> chips() const { return screen->collectorBar()->chips(); }
    SafeRow* rowOf(NodeIndex node) const {
        for (SafeRow* row : list().rows()) {
            if (row->mark().node == node)
                return row;
        }
        return nullptr;
    }

    std::shared_ptr<MainViewModel> vm;
    std::unique_ptr<MainScreen> screen;
};

void pressTab() {
    QWidget* focus = QApplication::focusWidget();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(focus, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(QApplication::focusWidget(), &release);
}

void row(const char* what, const std::vector<Sample>& samples) {
    std::printf("  %-40s median %8.2f ms, main thread %8.2f ms  (%zu runs)\n", what,
                median(samples, &Sample::wall), median(samples, &Sample::processor),
                samples.size());
}

void measure(AppState& app, std::size_t count) {
    std::printf("%zu marks\n", count);
    const Fixture fixture = makeFixture(count);
    NeverSuggestStore::shared().save({});
    std::vector<Sample> build, addAll, removeChip, collectRow, dontSuggest, answer, tab, clear,
        clearFocused;
    std::vector<double> residentGrowth, heapGrowth, focusMoves;

    {
        std::unique_ptr<Screen> screen;
        build.push_back(timed([&] { screen = std::make_unique<Screen>(app, fixture); }));

        // Tab from the first row's box through every row to the list's footer.
        const std::vector<SafeRow*>& rows = screen->list().rows();
        rows.front()->tick()->setFocus(Qt::TabFocusReason);
        settle();
        QWidget* end = screen->list().addAllButton();
        for (int press = 0;
             press < 10000 && QApplication::focusWidget() && QApplication::focusWidget() != end;
             ++press)
            tab.push_back(timed(pressTab));

        const SafeSet before = screen->vm->safeSet();
        std::vector<TriageItem> items;
        for (const NodeIndex node : fixture.spare) {
            const SafeMark mark = markOf(node);
            items.push_back({node, QString::fromStdString(mark.category),
                             QString::fromStdString(mark.reason),
                             QString::fromStdString(mark.confidence)});
        }
        const std::unordered_set<NodeIndex> allowed(fixture.spare.begin(), fixture.spare.end());
        for (int run = 0; run < 5; ++run) {
            answer.push_back(timed([&] {
                screen->vm->applyTriageAnswer(items, allowed);
                // The review's progress changes with every answer.
                emit screen->vm->triageChanged();
            }));
            screen->vm->setSafeSet(before);
            settle();
        }

        for (int run = 0; run < 5; ++run) {
            SafeRow* middle = screen->list().rows()[screen->list().rows().size() / 2];
            dontSuggest.push_back(timed([&] { middle->neverButton()->click(); }));
        }
    }

    for (int run = 0; run < 3; ++run) {
        Screen screen(app, fixture);
        const Memory start = memoryMB();
        addAll.push_back(timed([&] { screen.list().addAllButton()->click(); }));
        const Memory end = memoryMB();
        residentGrowth.push_back(end.resident - start.resident);
        heapGrowth.push_back(end.heap - start.heap);
        for (int step = 0; step < 3; ++step) {
            const std::vector<CollectorChip*> chips = screen.chips();
            CollectorChip* chip = chips[chips.size() / 2];
            const NodeIndex node = chip->node();
            removeChip.push_back(timed([&] { chip->removeButton()->click(); }));
            SafeRow* marked = screen.rowOf(node);
            collectRow.push_back(timed([&] { marked->collectButton()->click(); }));
        }
        clear.push_back(timed([&] { screen.vm->setSafeSet({}); }));
    }
    for (int run = 0; run < 3; ++run) {
        Screen screen(app, fixture);
        screen.list().rows().front()->tick()->setFocus(Qt::TabFocusReason);
        settle();
        int moves = 0;
        const QMetaObject::Connection counting =
            QObject::connect(qApp, &QApplication::focusChanged, [&moves] { ++moves; });
        clearFocused.push_back(timed([&] { screen.vm->setSafeSet({}); }));
        QObject::disconnect(counting);
        focusMoves.push_back(moves);
    }

    row("build the screen and show the list", build);
    row("Add All to Collector", addAll);
    std::printf("  %-40s median %8.1f MB resident, %.1f MB of heap in use\n",
                "  growth of the process", median(residentGrowth), median(heapGrowth));
    row("remove one chip", removeChip);
    row("collect one row", collectRow);
    row("Don't suggest again on one row", dontSuggest);
    row("review answer with 50 new marks", answer);
    row("one Tab press through the list", tab);
    row("every mark going at once", clear);
    row("  the same, the focus on the first row", clearFocused);
    std::printf("  %-40s median %8.0f\n", "  times the focus moved", median(focusMoves));
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication application(argc, argv);
    installIconTheme();
    // The never-suggest list lives in defaults of the benchmark's own.
    QTemporaryDir defaults;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, defaults.path());
    QApplication::setOrganizationName(QStringLiteral("marrowin-bench"));

    const auto line = parseBenchNumbers(argc, argv, {"marks_bench", "[MARKS...]"}, 1, 100000);
    if (!line.arguments)
        return line.status;
    std::vector<std::size_t> counts(line.arguments->begin(), line.arguments->end());
    if (counts.empty())
        counts = {150, 300, 600};

    AppState::Services services;
    services.volumes = [] { return QList<Platform::VolumeInfo>{}; };
    services.fullDiskAccess = [] { return true; };
    services.aiRequiresNewerSystem = [] { return false; };
    services.watchMounts = false;
    AppState app(std::move(services));
    for (const std::size_t count : counts)
        measure(app, count);
    NeverSuggestStore::shared().save({});
    return 0;
}
