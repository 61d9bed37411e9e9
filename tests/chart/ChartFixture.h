#pragma once

// Charts over real models for the chart's widget tests: a scanned temporary
// folder with awkward names, or a hand-built tree whose sizes are exact; a
// view with a clock the test turns; events with explicit timestamps.

#include "chart/ChartGeometry.h"
#include "chart/SunburstChart.h"
#include "chart/SunburstView.h"
#include "core/Scanner.h"
#include "tests/model/ModelFixture.h"
#include "tests/support/TemporaryFolder.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace ChartFixture {

// The awkward names every window must show as plain text.
inline const std::vector<std::string>& awkwardNames() {
    static const std::vector<std::string> names{"bad\xff\xfe"
                                                "bytes",
                                                "line\nfeed",
                                                "\xE2\x80\x8F"
                                                "rtl\xE2\x80\xAE"
                                                "gnp.exe",
                                                "<b>x</b>",
                                                "%2",
                                                std::string(255, 'n')};
    return names;
}

// A folder on disk: photos, projects four levels deep, music, and a folder of
// awkwardly named files (a name cannot hold "/", so "<b>x</b>" becomes "<b>x<_b>").
class ScannedFolder {
public:
    ScannedFolder() {
        const std::string root = dir_.path().toStdString();
        // Each file with its size in blocks of 4 KiB.
        const std::pair<const char*, int> files[] = {{"Photos/2023/beach.jpg", 48},
                                                     {"Photos/2023/city.jpg", 30},
                                                     {"Photos/2024/snow.jpg", 36},
                                                     {"Photos/cover.png", 12},
                                                     {"Projects/app/build/objects/main.o", 40},
                                                     {"Projects/app/build/objects/util.o", 18},
                                                     {"Projects/app/build/app", 22},
                                                     {"Projects/app/src/main.cpp", 6},
                                                     {"Projects/site/assets/hero.png", 20},
                                                     {"Projects/site/index.html", 4},
                                                     {"Music/Album/01.flac", 34},
                                                     {"Music/Album/02.flac", 30},
                                                     {"Music/Single.mp3", 9},
                                                     {"notes.txt", 3}};
        for (const auto& [path, blocks] : files)
            write(root + "/" + path, blocks);
        for (const std::string& name : awkwardNames()) {
            std::string safe = name;
            for (char& c : safe)
                c = c == '/' ? '_' : c;
            write(root + "/Odd names/" + safe, 5);
        }
        QDir().mkpath(QString::fromStdString(root + "/Empty"));
    }
    std::string path() const { return dir_.path().toStdString(); }

    std::shared_ptr<DiskCore::FileTree> scan() const {
        DiskCore::ScanOptions options;
        options.rootDisplayName = "Scan";
        options.hiddenSpaceName = "Hidden & System";
        DiskCore::Scanner scanner(options);
        std::shared_ptr<DiskCore::FileTree> first = scanner.scan(path());
        // Some space the scan cannot see, for the hidden-space segment.
        options.volumeUsedBytes = first->totalSize() + first->totalSize() / 8;
        return DiskCore::Scanner(options).scan(path());
    }

private:
    // A file of n blocks of 4 KiB, its folders made as needed.
    static void write(const std::string& path, int blocks) {
        QDir().mkpath(QString::fromStdString(path.substr(0, path.rfind('/'))));
        std::ofstream(path, std::ios::binary) << std::string(std::size_t(blocks) * 4096, 'x');
    }
    Testing::TemporaryFolder dir_; // removes the names that are not UTF-8 too
};

// The node at a path below the tree's root ("Photos/2023"); the root for "".
inline DiskCore::NodeIndex nodeAt(const DiskCore::FileTree& tree, const std::string& path) {
    DiskCore::NodeIndex node = DiskCore::FileTree::root;
    std::size_t from = 0;
    while (from < path.size()) {
        const std::size_t slash = std::min(path.find('/', from), path.size());
        const std::string part = path.substr(from, slash - from);
        bool found = false;
        for (const DiskCore::NodeIndex child : tree.children(node)) {
            if (tree.name(child) == part) {
                node = child;
                found = true;
                break;
            }
        }
        if (!found) {
            ADD_FAILURE() << "no node at " << path;
            return -1;
        }
        from = slash + 1;
    }
    return node;
}

// The widget point in the middle of a segment of the view's slice.
inline QPointF middleOf(const SunburstView& view, std::int64_t index) {
    const DiskCore::ChartSegment& segment = view.slice()->segments[std::size_t(index)];
    const ChartGeometry geometry = view.chartGeometry();
    const DiskCore::SunburstLayout layout = geometry.layout(view.slice()->maxDepth);
    const double depth = double(segment.depth);
    const double radius = (layout.innerRadius(depth) + layout.outerRadius(depth)) / 2;
    return geometry.pointAt(radius, (segment.start + segment.end) / 2);
}

// The index of the slice's segment for a node (not a remainder).
inline std::int64_t segmentOf(const SunburstView& view, DiskCore::NodeIndex node) {
    const auto& segments = view.slice()->segments;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (!segments[i].isOther && segments[i].node == node)
            return std::int64_t(i);
    }
    ADD_FAILURE() << "no segment for node " << node;
    return -1;
}

inline void mouse(QWidget& widget, QEvent::Type type, QPointF point, quint64 timestamp,
                  Qt::MouseButton button = Qt::LeftButton) {
    const Qt::MouseButtons buttons =
        type == QEvent::MouseButtonRelease || type == QEvent::MouseMove ? Qt::NoButton : button;
    QMouseEvent event(type, point, widget.mapToGlobal(point), button, buttons, Qt::NoModifier);
    event.setTimestamp(timestamp);
    QApplication::sendEvent(&widget, &event);
}

// A press and a release at a point, at a given time (milliseconds).
inline void click(QWidget& widget, QPointF point, quint64 timestamp) {
    mouse(widget, QEvent::MouseButtonPress, point, timestamp);
    mouse(widget, QEvent::MouseButtonRelease, point, timestamp + 40);
}

// The pointer moving to a point with the button held.
inline void dragTo(QWidget& widget, QPointF point, quint64 timestamp) {
    QMouseEvent event(QEvent::MouseMove, point, widget.mapToGlobal(point), Qt::NoButton,
                      Qt::LeftButton, Qt::NoModifier);
    event.setTimestamp(timestamp);
    QApplication::sendEvent(&widget, &event);
}

inline void hover(QWidget& widget, QPointF point) {
    mouse(widget, QEvent::MouseMove, point, 0, Qt::NoButton);
}

inline void key(QWidget& widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(&widget, &event);
}

// Shows a widget in the active window, as hover needs.
inline bool showActive(QWidget& widget) {
    widget.show();
    widget.activateWindow();
    return QTest::qWaitForWindowActive(&widget);
}

// Paint events a widget receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget& widget) { widget.installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

// The view drawn into an image at a device pixel ratio.
inline QImage render(QWidget& widget, qreal ratio) {
    QImage image(widget.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    widget.render(&image);
    return image;
}

} // namespace ChartFixture

// Models with private defaults and an English locale, a chart view whose
// clock is `now` (seconds), bound to the model by the adapter.
class ChartTest : public ModelTest {
protected:
    void host(std::shared_ptr<MainViewModel> shown, QSize size = {400, 400}) {
        model = std::move(shown);
        view = std::make_unique<SunburstView>([this] { return now; });
        view->resize(size);
        chart = std::make_unique<SunburstChart>(view.get(), model);
    }

    double now = 100;
    std::shared_ptr<MainViewModel> model;
    std::unique_ptr<SunburstView> view;
    std::unique_ptr<SunburstChart> chart;
};
