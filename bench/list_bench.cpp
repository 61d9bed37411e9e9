// Times the contents list on large folders built in memory: opening a folder
// (from the change of focus through the list's first paint), painting one
// screen of rows, and scrolling down a page. Not a test; run it by hand:
//
//     build/bench/list_bench
//
// Folders: one of 1,000,000 files, and the root of a tree shaped like the
// large scan fixture. The list is drawn on the offscreen platform, the way the
// widget tests draw it.

#include "bench/BenchArguments.h"
#include "bench/BenchTrees.h"
#include "kit/Symbols.h"
#include "model/MainViewModel.h"
#include "views/ContentsDelegate.h"
#include "views/ContentsList.h"
#include "views/ContentsModel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QScrollBar>

#include <cstdio>
#include <cstdlib>

using namespace DiskCore;
using namespace BenchTrees;

namespace {

// A home folder holding the folder of many files and one more file.
std::shared_ptr<FileTree> withMillionChildFolder(std::int32_t files) {
    auto tree = std::make_shared<FileTree>("/home");
    Random random(3);
    tree->reserve(std::size_t(files) + 3, std::size_t(files) * 12);
    tree->appendNode("home", -1, NodeKind::directory, 0, {});
    tree->appendNode("flat", 0, NodeKind::directory, 0, {});
    tree->appendNode("other.bin", 0, NodeKind::file, 1 << 20, {});
    tree->setChildRun(0, 1, 2);
    for (std::int32_t i = 0; i < files; ++i)
        tree->appendNode(fileName(random, std::uint64_t(i)), 1, NodeKind::file,
                         i % 50'000 == 0 ? std::uint64_t{1} << 42 : fileSize(random), {});
    tree->setChildRun(1, 3, files);
    tree->computeTotals();
    return tree;
}

// The list's own painting, counting the rows it paints, so that a change can
// be timed to the first paint that shows rows.
class CountingDelegate : public ContentsDelegate {
public:
    using ContentsDelegate::ContentsDelegate;
    mutable int rows = 0;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        ++rows;
        ContentsDelegate::paint(painter, option, index);
    }
};

struct Times {
    std::vector<double> open, refresh, screen, scroll, find;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Opens `folder` from `away` in a list on screen, several times, each time with
// the tree's cache of sorted children emptied, as on the first visit.
Times measure(const std::shared_ptr<FileTree>& tree, NodeIndex folder, NodeIndex away, int runs) {
    auto vm = MainViewModel::make(
        tree, Platform::ScanTarget{QUrl::fromLocalFile("/home"), QStringLiteral("home"), {}});
    ContentsList list(vm);
    list.resize(360, 760);
    list.show();
    QApplication::processEvents();
    QAbstractItemView* view = list.view();
    auto* delegate = new CountingDelegate(*vm, view);
    view->setItemDelegate(delegate);

    Times times;
    for (int run = 0; run < runs; ++run) {
        vm->navigate(away);
        QApplication::processEvents();
        tree->computeTotals(); // empties the cache of sorted children
        double refresh = 0;
        const int before = delegate->rows;
        times.open.push_back(millisecondsOf([&] {
            refresh = millisecondsOf([&] { vm->navigate(folder); });
            // Until rows have been painted.
            while (delegate->rows == before)
                QApplication::processEvents();
        }));
        times.refresh.push_back(refresh);
        for (int i = 0; i < 5; ++i)
            times.screen.push_back(millisecondsOf([&] { view->viewport()->repaint(); }));
        QScrollBar* bar = view->verticalScrollBar();
        for (int i = 0; i < 5; ++i) {
            times.scroll.push_back(millisecondsOf([&] {
                bar->setValue(bar->value() + bar->pageStep());
                view->viewport()->repaint();
            }));
        }
        // The row of a child, as going back up finds the folder just left
        // (here the last row, the farthest from the first).
        const NodeIndex last = vm->children().back();
        for (int i = 0; i < 5; ++i) {
            times.find.push_back(millisecondsOf([&] {
                if (list.rows()->rowOf(last) != int(vm->children().size()) - 1)
                    std::abort();
            }));
        }
    }
    const int rows = view->viewport()->height() / std::max(1, view->sizeHintForRow(0));
    std::printf("    %zu children, %d rows on screen\n", vm->children().size(), rows);
    return times;
}

void row(const char* what, const std::vector<double>& values) {
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    std::printf("%-52s best %8.2f ms   median %8.2f ms\n", what, sorted.front(), median(values));
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication app(argc, argv);
    if (const auto line = parseBenchNumbers(argc, argv, {"list_bench", ""}, 0, 0, 0);
        !line.arguments)
        return line.status;
    installIconTheme();

    std::shared_ptr<FileTree> flat;
    std::printf("building a folder of 1,000,000 files: %.0f ms\n",
                millisecondsOf([&] { flat = withMillionChildFolder(1'000'000); }));
    const Times million = measure(flat, 1, FileTree::root, 7);
    row("million-child folder: open (reset through first paint)", million.open);
    row("    of which the change of focus (model and reset)", million.refresh);
    row("million-child folder: paint one screen of rows", million.screen);
    row("million-child folder: scroll a page", million.scroll);
    std::printf("%-52s best %8.2f µs   median %8.2f µs\n",
                "million-child folder: find the row of a child",
                *std::min_element(million.find.begin(), million.find.end()) * 1000,
                median(million.find) * 1000);
    flat.reset();

    LargeTree large;
    std::printf("building the large tree: %.0f ms\n", millisecondsOf([&] { large = largeTree(); }));
    std::shared_ptr<FileTree> tree(std::move(large.tree));
    const NodeIndex child = tree->sortedChildren(FileTree::root).front();
    const Times root = measure(tree, FileTree::root, child, 7);
    row("large tree root: open (reset through first paint)", root.open);
    row("    of which the change of focus (model and reset)", root.refresh);
    row("large tree root: paint one screen of rows", root.screen);
    row("large tree root: scroll a page", root.scroll);

    std::printf("million-child folder: open %.1f ms, screen of rows %.2f ms\n",
                median(million.open), median(million.screen));
    return 0;
}
