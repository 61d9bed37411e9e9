// Times the chart pane's frames offscreen at 1180 × 780 points and a device
// pixel ratio of 2. Not a test; run it by hand:
//
//     build/bench/chart_paint_bench
//
// For a tree shaped like the large scan fixture (built in memory, see
// BenchTrees.h) and for a folder of 1,000,000 files it measures a still repaint
// (drawn from the outline cache), a repaint after a hover change, every frame
// of zoom-in and zoom-out morphs, and the hit test. The last line pools every
// frame of every case: `worst frame: median X ms, p99 Y ms`.

#include "bench/BenchArguments.h"
#include "bench/BenchTrees.h"
#include "chart/SunburstView.h"
#include "kit/Symbols.h"
#include "model/MainViewModel.h"
#include "views/ChartPane.h"

#include <QApplication>
#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

using DiskCore::FileTree;
using DiskCore::NodeIndex;
using Clock = std::chrono::steady_clock;

namespace {

constexpr qreal ratio = 2;
constexpr double frameTime = 1.0 / 60;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double percentile(std::vector<double> values, double share) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(share * double(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

std::vector<double> allFrames;

void report(const std::string& what, const std::vector<double>& frames) {
    std::printf("%-52s median %7.3f ms   p99 %7.3f ms   max %7.3f ms   (%zu frames)\n",
                what.c_str(), percentile(frames, 0.5), percentile(frames, 0.99),
                percentile(frames, 1.0), frames.size());
    allFrames.insert(allFrames.end(), frames.begin(), frames.end());
}

class Bench {
public:
    Bench(std::shared_ptr<FileTree> tree, const char* name)
        : name_(name),
          model_(MainViewModel::make(
              std::move(tree), Platform::ScanTarget{QUrl::fromLocalFile(QStringLiteral("/bench")),
                                                    QString::fromUtf8(name),
                                                    {}})),
          pane_(model_), image_(QSize(1180, 780) * ratio, QImage::Format_ARGB32_Premultiplied) {
        image_.setDevicePixelRatio(ratio);
        pane_.resize(1180, 780);
        view().animation().setClock([this] { return now_; });
        std::printf("%s: %zu segments in the first slice\n", name_,
                    model_->slice().segments.size());
    }

    SunburstView& view() { return *pane_.chartView(); }

    double frame() {
        const auto start = Clock::now();
        pane_.render(&image_);
        return millisecondsSince(start);
    }

    void still(int frames) {
        frame(); // builds the outlines
        std::vector<double> times;
        for (int i = 0; i < frames; ++i)
            times.push_back(frame());
        report(std::string(name_) + ": still repaint", times);
    }

    void hover(int frames) {
        const auto& segments = model_->slice().segments;
        std::vector<double> times;
        for (int i = 0; i < frames; ++i) {
            const auto index = static_cast<std::int64_t>(std::size_t(i) % segments.size());
            const auto start = Clock::now();
            view().setHover(SunburstView::Hit::segment(index));
            pane_.render(&image_);
            times.push_back(millisecondsSince(start));
        }
        view().setHover(SunburstView::Hit::none());
        report(std::string(name_) + ": repaint after a hover change", times);
    }

    // Every frame of a morph, the clock moved on by one display frame each
    // time; then the first still frame, which draws the picture of the rings.
    std::vector<double> morph(const std::function<void()>& change) {
        std::vector<double> times;
        change();
        while (view().animation().isRunning()) {
            times.push_back(frame());
            now_ += frameTime;
            view().animation().tick();
        }
        settled_.push_back(frame());
        return times;
    }

    void morphs(int rounds) {
        // Into the largest folders of the first ring and out again.
        model_->navigate(FileTree::root);
        std::vector<NodeIndex> folders;
        for (const auto& segment : model_->slice().segments) {
            if (segment.depth == 1 && !segment.isOther && model_->tree().isDirectory(segment.node))
                folders.push_back(segment.node);
        }
        std::vector<double> in;
        std::vector<double> out;
        for (int round = 0; round < rounds; ++round) {
            for (const NodeIndex folder : folders) {
                const auto zoomIn = morph([&] { model_->zoomIn(folder); });
                in.insert(in.end(), zoomIn.begin(), zoomIn.end());
                const auto zoomOut = morph([&] { model_->zoomOut(); });
                out.insert(out.end(), zoomOut.begin(), zoomOut.end());
            }
        }
        if (folders.empty()) {
            std::printf("%s: no folder in the first ring, no morph\n", name_);
            return;
        }
        report(std::string(name_) + ": morph frames, zoom in", in);
        report(std::string(name_) + ": morph frames, zoom out", out);
        report(std::string(name_) + ": first still frame after a morph", settled_);
    }

    // Starts the still and hover cases at a folder.
    void focus(NodeIndex node) {
        model_->navigate(node);
        now_ += 1; // past the morph that the change starts
        view().animation().tick();
    }

    void hitTest(int calls) {
        std::mt19937 random(7);
        std::uniform_real_distribution<double> x(0, 1180);
        std::uniform_real_distribution<double> y(0, 780);
        std::vector<QPointF> points;
        for (int i = 0; i < 4096; ++i)
            points.emplace_back(x(random), y(random));
        std::vector<double> batches;
        std::int64_t found = 0;
        constexpr int batch = 1000;
        for (int done = 0; done < calls; done += batch) {
            const auto start = Clock::now();
            for (int i = 0; i < batch; ++i)
                found += view().hitTest(points[std::size_t(done + i) % points.size()]).index;
            batches.push_back(millisecondsSince(start) * 1000 / batch);
        }
        std::printf("%-52s median %7.3f µs   p99 %7.3f µs   per call (%d calls, %lld)\n",
                    (std::string(name_) + ": hit test").c_str(), percentile(batches, 0.5),
                    percentile(batches, 0.99), calls, static_cast<long long>(found % 7));
    }

private:
    const char* name_;
    std::shared_ptr<MainViewModel> model_;
    ChartPane pane_;
    QImage image_;
    double now_ = 0;
    std::vector<double> settled_;
};

// A root holding a folder of 1,000,000 files (twenty of 4 TiB, the rest
// heavy-tailed as in the other trees) and a small folder beside it.
std::shared_ptr<FileTree> wideTree() {
    constexpr std::int32_t files = 1'000'000;
    auto tree = std::make_shared<FileTree>("/wide");
    BenchTrees::Random random(3);
    tree->reserve(files + 16, std::size_t(files) * 12);
    tree->appendNode("wide", -1, DiskCore::NodeKind::directory, 0, {});
    tree->appendNode("many", 0, DiskCore::NodeKind::directory, 0, {});
    tree->appendNode("rest", 0, DiskCore::NodeKind::directory, 0, {});
    tree->setChildRun(0, 1, 2);
    for (std::int32_t i = 0; i < files; ++i)
        tree->appendNode(
            BenchTrees::fileName(random, std::uint64_t(i)), 1, DiskCore::NodeKind::file,
            i % 50'000 == 0 ? std::uint64_t{1} << 42 : BenchTrees::fileSize(random), {});
    tree->setChildRun(1, 3, files);
    for (int i = 0; i < 8; ++i)
        tree->appendNode("r" + std::to_string(i), 2, DiskCore::NodeKind::file,
                         std::uint64_t{1} << 43, {});
    tree->setChildRun(2, 3 + files, 8);
    tree->computeTotals();
    return tree;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication app(argc, argv);
    installIconTheme();
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    const auto line = parseBenchNumbers(argc, argv, {"chart_paint_bench", "[ROUNDS]"}, 1, 1000, 1);
    if (!line.arguments)
        return line.status;
    const int rounds = line.arguments->empty() ? 3 : static_cast<int>(line.arguments->front());
    std::printf("frames of the chart pane at 1180 × 780, device pixel ratio %.0f\n", ratio);
    {
        BenchTrees::LargeTree large = BenchTrees::largeTree();
        std::printf("large tree: %lld nodes\n", static_cast<long long>(large.tree->count()));
        Bench bench(std::shared_ptr<FileTree>(std::move(large.tree)), "large tree");
        bench.still(300);
        bench.hover(300);
        bench.morphs(rounds);
        bench.hitTest(1'000'000);
    }
    {
        Bench bench(wideTree(), "1,000,000 children");
        bench.focus(1);
        bench.still(300);
        bench.hover(300);
        bench.morphs(rounds);
        bench.hitTest(1'000'000);
    }
    std::printf("worst frame: median %.3f ms, p99 %.3f ms\n", percentile(allFrames, 0.5),
                percentile(allFrames, 0.99));
    return 0;
}
