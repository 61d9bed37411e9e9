// Geometry, hit test, colours, the outline cache and the overlays' texts and
// places; every picture drawn at device pixel ratios 1 and 2.
#include "chart/ChartOverlays.h"
#include "chart/SectorPolygons.h"
#include "chart/SunburstRenderer.h"
#include "kit/PlainText.h"
#include "kit/UiColors.h"
#include "model/Formatting.h"
#include "model/NodePalette.h"
#include "tests/chart/ChartFixture.h"

#include <QFontMetricsF>
#include <QPolygonF>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <numbers>

using namespace ChartFixture;
using namespace TestTree;
using DiskCore::NodeIndex;
using DiskCore::NodeKind;
using Hit = DiskCore::SunburstLayout::Hit;

namespace {

// How far two colours are apart in their largest channel (0 to 255).
int distance(QColor a, QColor b) {
    // Example: (10, 20, 30) against (12, 25, 29) gives 5. The tests allow up to 3 for antialiasing
    // and rounding.
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                     std::abs(a.blue() - b.blue())});
}

QColor pixel(const QImage& image, QPointF point) {
    const qreal ratio = image.devicePixelRatio();
    // A logical point is scaled by the image's ratio and truncated; (10.6, 4.2) at ratio 2 reads
    // device pixel (21, 8).
    return image.pixelColor(QPoint(int(point.x() * ratio), int(point.y() * ratio)));
}

// The tree is A (a1 300, a2 100, A3 holding x 100, so 500), B 200, c 200 and a synthetic 100,
// giving 1000 bytes, so A is exactly half.
class ChartDrawing : public ChartTest {
protected:
    void SetUp() override {
        ChartTest::SetUp();
        auto t =
            build({dir("A", {file("a1", 300), file("a2", 100), dir("A3", {file("x", 100)})}),
                   dir("B", {file("b1", 200)}), file("c", 200), synthetic("Hidden & System", 100)});
        A = t["A"];
        B = t["B"];
        c = t["c"];
        hidden = t["Hidden & System"];
        host(modelOf(t));
    }
    NodeIndex A = 0, B = 0, c = 0, hidden = 0;
};

TEST_F(ChartDrawing, RadiusKeepsItsMarginAndFloor) {
    // Both small sizes give 40, the floor, however lopsided the widget.
    EXPECT_EQ(ChartGeometry{QSizeF(300, 200)}.radius(), 82);
    EXPECT_EQ(ChartGeometry{QSizeF(100, 100)}.radius(), 40);
    EXPECT_EQ(ChartGeometry{QSizeF(20, 900)}.radius(), 40);
    const ChartGeometry geometry{QSizeF(400, 400)};
    // Offsets are taken from the centre (200, 200) with y pointing up, so (250, 150) is 50 right
    // and 50 up. toWidget flips back: the top is 400 − 20 − 40 = 340.
    EXPECT_EQ(geometry.offset(QPointF(250, 150)), QPointF(50, 50)); // up and right
    EXPECT_EQ(geometry.toWidget(QRectF(10, 20, 30, 40)), QRectF(10, 340, 30, 40));
}

TEST_F(ChartDrawing, WhatIsDrawnIsWhatIsHit) {
    // For each size and ratio, the middle of every segment must hit that segment and show its base
    // colour, so drawing and hit testing share one geometry.
    for (const QSize size : {QSize(400, 400), QSize(300, 200), QSize(640, 480)}) {
        view->resize(size);
        for (const qreal ratio : {1.0, 2.0}) {
            const QImage image = render(*view, ratio);
            const auto& segments = view->slice()->segments;
            for (std::size_t i = 0; i < segments.size(); ++i) {
                const QPointF point = middleOf(*view, std::int64_t(i));
                EXPECT_EQ(view->hitTest(point), Hit::segment(std::int64_t(i)));
                const QColor expected =
                    SunburstRenderer::baseColor(view->animation().displayed()[i], false);
                EXPECT_LE(distance(pixel(image, point), expected), 3)
                    << "segment " << i << " at " << size.width() << "×" << size.height() << " ×"
                    << ratio;
            }
            const ChartGeometry geometry = view->chartGeometry();
            // The centre is a hit of its own, painted in the control background.
            EXPECT_EQ(view->hitTest(geometry.center()), Hit::center());
            EXPECT_LE(
                distance(pixel(image, geometry.center()), uiColor(UiColor::controlBackground)), 3);

            // Beyond the outer ring, and in ring 2 beside a file (which has no
            // children): nothing, and the window's colour.
            const DiskCore::SunburstLayout layout = geometry.layout(4);
            // This point lies 3 points beyond ring 4's outer edge, at angle 1.0.
            const QPointF outside = geometry.pointAt(layout.outerRadius(4) + 3, 1.0);
            const auto& file = segments[std::size_t(segmentOf(*view, c))];
            // Mid-radius of ring 2 at the middle angle of file c; nothing lies there because a
            // file has no ring below it.
            const QPointF gap = geometry.pointAt(
                (layout.innerRadius(2) + layout.outerRadius(2)) / 2, (file.start + file.end) / 2);
            for (const QPointF point : {outside, gap}) {
                EXPECT_EQ(view->hitTest(point), Hit::none());
                EXPECT_LE(distance(pixel(image, point), uiColor(UiColor::windowBackground)), 3);
            }
        }
    }
}

TEST_F(ChartDrawing, SectorShapes) {
    const QPointF centre(100, 100);
    SectorPolygons polygons(2);
    // Copies the range's count of points from the shared buffer into a polygon for containment
    // tests.
    const auto polygon = [&](const SectorPolygons::Range& range) {
        const QPointF* points = polygons.data(range);
        return QPolygonF(QList<QPointF>(points, points + range.count));
    };
    // A whole ring keeps its hole; a slice reaching the centre is a pie slice.
    const QPolygonF ring = polygon(polygons.addOutline(centre, 20, 40, 0, 2 * std::numbers::pi));
    EXPECT_TRUE(ring.containsPoint(QPointF(130, 100), Qt::WindingFill));
    EXPECT_TRUE(ring.containsPoint(QPointF(100, 70), Qt::WindingFill));
    EXPECT_FALSE(ring.containsPoint(centre, Qt::WindingFill));
    // An inner radius of 0.4 gives a pie slice; from 0 to π/2 it covers the screen's upper right,
    // so angles grow counterclockwise on screen.
    const QPolygonF pie = polygon(polygons.addOutline(centre, 0.4, 40, 0, std::numbers::pi / 2));
    EXPECT_TRUE(pie.containsPoint(QPointF(110, 90), Qt::WindingFill)); // up and right
    EXPECT_FALSE(pie.containsPoint(QPointF(90, 90), Qt::WindingFill));
    EXPECT_FALSE(pie.containsPoint(QPointF(110, 110), Qt::WindingFill));
    // Every corner of an arc lies on its circle; the sides stray a tenth of a
    // device pixel at the most.
    const SectorPolygons::Range quarter = polygons.addOutline(centre, 20, 40, 0, 1.5);
    const QPointF* corners = polygons.data(quarter);
    EXPECT_NEAR(QLineF(centre, corners[0]).length(), 40, 1e-9);
    const QPointF middle = (corners[0] + corners[1]) / 2;
    EXPECT_LE(40 - QLineF(centre, middle).length(), 0.05 + 1e-9);
    // Inside the separating line: a thin wedge narrows to a point before the
    // inner circle, a thinner one is gone.
    const SectorPolygons::Range wedge = polygons.addInset(centre, 20, 40, 0, 0.03, 0.5);
    ASSERT_FALSE(wedge.isEmpty());
    EXPECT_GT(QLineF(centre, polygons.data(wedge)[wedge.count - 1]).length(), 20.5);
    EXPECT_TRUE(polygons.addInset(centre, 20, 40, 0, 0.02, 0.5).isEmpty());
}

TEST_F(ChartDrawing, SegmentColours) {
    struct Case {
        NodeKind kind;
        bool isOther;
        std::int64_t colorIndex;
        double depth;
        bool dark;
        double hue, saturation, brightness;
    };
    const double blue = NodePalette::hues[0];
    const double last = NodePalette::hues[11];
    // Rows are kind, remainder flag, colour index, depth, dark, then expected hue, saturation and
    // value. Index 12 wraps to hue 0 like index 0, and −1 takes the last hue, 11. A file at depth
    // 3 is less saturated than a folder (0.35 against 0.50). Deeper rings fade and brighten, and
    // synthetic and remainder segments are grey.
    const Case cases[] = {
        {NodeKind::directory, false, 0, 3, true, blue, 0.50, 0.80},
        {NodeKind::file, false, 0, 3, true, blue, 0.35, 0.80},
        {NodeKind::directory, false, 12, 5, true, blue, 0.28, 0.94},
        {NodeKind::directory, false, 12, 5, false, blue, 0.28, 0.98},
        {NodeKind::directory, false, -1, 1, false, last, 0.72, 0.80},
        {NodeKind::directory, false, 0, 12, true, blue, 0.22, 0.95},
        {NodeKind::synthetic, false, 4, 1, true, 0, 0, 0.42},
        {NodeKind::other, true, 4, 2, false, 0, 0, 0.72},
    };
    for (const Case& test : cases) {
        DisplaySegment segment;
        segment.kind = test.kind;
        segment.isOther = test.isOther;
        segment.colorIndex = test.colorIndex;
        segment.depth = test.depth;
        const QColor color = SunburstRenderer::baseColor(segment, test.dark);
        // Exact equality is possible because both sides come from QColor::fromHsvF with the same
        // floats.
        EXPECT_EQ(color,
                  QColor::fromHsvF(float(test.hue), float(test.saturation), float(test.brightness)))
            << int(test.kind) << " depth " << test.depth;
    }
    const QColor base = QColor::fromHsvF(0.5f, 0.5f, 0.5f);
    // Hover lightens a colour in the dark appearance and darkens it in the light one.
    EXPECT_GT(SunburstRenderer::hoverColor(base, true).valueF(), base.valueF());
    EXPECT_LT(SunburstRenderer::hoverColor(base, false).valueF(), base.valueF());
}

TEST_F(ChartDrawing, OutlinesAreKeptUntilTheGeometryChanges) {
    render(*view, 1);
    const std::int64_t builds = view->renderer().pathBuilds();
    // Hover tints over the picture of the rings; what the picture shows redraws it.
    const std::int64_t layers = view->renderer().layerBuilds();
    model->highlight().setHovered(B);
    render(*view, 1);
    // Hover tints over the cached layer, so the layer count stays.
    EXPECT_EQ(view->renderer().layerBuilds(), layers);
    model->select(c);
    model->setSafeSet(marksOn(*model, {A}));
    // A selection and a safe set changed together rebuild the layer once at the next render; paths
    // survive, even at ratio 2.
    render(*view, 2);
    EXPECT_EQ(view->renderer().layerBuilds(), layers + 1);
    EXPECT_EQ(view->renderer().pathBuilds(), builds);
    view->resize(500, 420);
    render(*view, 1);
    // A resize changes the geometry, so the outlines are built once more.
    EXPECT_EQ(view->renderer().pathBuilds(), builds + 1);

    // Every frame of a morph builds its own; the first still frame again.
    model->zoomIn(A);
    render(*view, 1);
    render(*view, 1);
    // During the morph every render builds its own outlines: two renders add 2, for builds + 3 in
    // all.
    EXPECT_EQ(view->renderer().pathBuilds(), builds + 3);
    // Moving the clock one second and ticking ends the morph; the first still frame builds once
    // and the second reuses it, for builds + 4.
    now += 1;
    view->animation().tick();
    render(*view, 1);
    render(*view, 1);
    EXPECT_EQ(view->renderer().pathBuilds(), builds + 4);
}

TEST_F(ChartDrawing, CentreLabelNamesTheHoveredSegmentElseTheFocus) {
    const auto& slice = model->slice();
    // With nothing hovered, the label names the focus, the root, with the total size and no way
    // up.
    const CentreLabel focus = centreLabel(model->tree(), slice, std::nullopt, true);
    EXPECT_EQ(focus.title, QStringLiteral("root"));
    EXPECT_EQ(focus.size, formattedByteCount(model->tree().totalSize()));
    EXPECT_FALSE(focus.showsUp); // nothing above the root

    const CentreLabel hovered = centreLabel(model->tree(), slice, segmentOf(*view, B), false);
    EXPECT_EQ(hovered.title, QStringLiteral("B"));
    EXPECT_EQ(hovered.size, QStringLiteral("200 bytes"));
    // Index 999 lies outside the slice, so the label falls back to the focus.
    EXPECT_EQ(centreLabel(model->tree(), slice, 999, false).title, QStringLiteral("root"));

    model->zoomIn(A);
    EXPECT_TRUE(centreLabel(model->tree(), model->slice(), std::nullopt, true).showsUp);
}

TEST_F(ChartDrawing, TooltipLines) {
    const auto& slice = model->slice();
    // 500 of 1000 bytes gives 50.0%. "4 items" counts a1, a2, A3 and x, so the count reaches below
    // A's three children.
    const ChartTooltip folder = chartTooltip(model->tree(), slice, segmentOf(*view, A), {});
    EXPECT_EQ(folder.title, QStringLiteral("A"));
    EXPECT_EQ(folder.lines, QStringList({QStringLiteral("500 bytes · 50.0%"),
                                         QStringLiteral("Folder, 4 items")}));

    const ChartTooltip system = chartTooltip(model->tree(), slice, segmentOf(*view, hidden), {});
    EXPECT_EQ(system.lines.last(), QStringLiteral("System Space"));

    // The fields are node, category, reason and confidence; the tooltip's last line shows the
    // reason after the check mark.
    const DiskCore::SafeMark mark{B, "cache", "rebuilt on demand", "high"};
    const ChartTooltip marked = chartTooltip(model->tree(), slice, segmentOf(*view, B), mark);
    EXPECT_EQ(marked.lines.last(), QStringLiteral("✓ Safe to delete (AI): rebuilt on demand"));
}

// A name cannot disguise itself in the centre or the tooltip: its direction
// controls show as marks.
TEST_F(ChartDrawing, CentreAndTooltipShowANamesDirectionControls) {
    // The literal is split so the hex escape stops at its three bytes; otherwise the following "e"
    // would be read as another hex digit.
    auto t = build({dir("\xe2\x80\xae"
                        "evil.txt",
                        {file("x", 300)}),
                    file("y", 100)});
    auto disguised = modelOf(t);
    host(disguised);
    const NodeIndex evil = t["\xe2\x80\xae"
                             "evil.txt"];
    const auto& slice = disguised->slice();
    const CentreLabel centre = centreLabel(disguised->tree(), slice, segmentOf(*view, evil), false);
    EXPECT_EQ(centre.title, QStringLiteral("‹RLO›evil.txt"));
    const ChartTooltip tooltip = chartTooltip(disguised->tree(), slice, segmentOf(*view, evil), {});
    EXPECT_EQ(tooltip.title, QStringLiteral("‹RLO›evil.txt"));
    // Once zoomed in, the name is the focus itself, and the centre still shows the mark.
    disguised->zoomIn(evil);
    EXPECT_EQ(centreLabel(disguised->tree(), disguised->slice(), std::nullopt, false).title,
              QStringLiteral("‹RLO›evil.txt"));
}

// A long name is shortened in the centre between what a reader sees as
// characters: never inside a direction control's mark, a pair of surrogates or
// a letter with its accent, and a right-to-left name keeps its isolation.
TEST_F(ChartDrawing, CentreLabelShortensBetweenWholeMarks) {
    const QString rlo = QStringLiteral("\u202E");
    const QString lrm = QStringLiteral("\u200E");
    // These names mix the override control, a left-to-right mark, isolates, a surrogate pair with
    // a combining accent and Hebrew, at every place a cut might fall.
    const QStringList names{
        rlo + QString(80, u'a'),
        QString(40, u'b') + rlo + QString(40, u'c'),
        QString(80, u'd') + rlo,
        QStringLiteral("x") + (rlo + lrm + QStringLiteral("\u2069y")).repeated(20),
        QStringLiteral("\U0001F600e\u0301").repeated(30) + QStringLiteral("\u2066z"),
        QStringLiteral("\u05E9\u05DC\u05D5\u05DD") + rlo + QStringLiteral("\u05D0").repeated(60),
    };
    // Every mark left whole: no "‹" or "›" remains once the whole marks are taken out.
    const QRegularExpression wholeMark(
        QStringLiteral("‹(ALM|LRM|RLM|LRE|RLE|PDF|LRO|RLO|LRI|RLI|FSI|PDI)›"));
    for (const QString& name : names) {
        const QString title = oneLine(name);
        // The side grows in steps of 3 from 300 to 900, 201 sizes, so the cut lands at many
        // positions in each name.
        for (int side = 300; side <= 900; side += 3) {
            const ChartGeometry geometry{QSizeF(side, side)};
            const std::vector<CentreLine> lines =
                centreLines(CentreLabel{title, QStringLiteral("1 KB"), false}, geometry);
            ASSERT_FALSE(lines.empty());
            const QString shown = lines.front().text;
            SCOPED_TRACE((title + QStringLiteral(" at ") + QString::number(side) +
                          QStringLiteral(": ") + shown)
                             .toStdString());
            ASSERT_NE(shown, title) << "long enough to be shortened";
            // The shortened line fits in 1.6 times the centre radius.
            EXPECT_LE(QFontMetricsF(lines.front().font).horizontalAdvance(shown),
                      1.6 * geometry.centerRadius());
            // A lone "‹" or "›" left after whole marks are removed would mean a mark was cut in
            // two.
            EXPECT_FALSE(QString(shown).remove(wholeMark).contains(QRegularExpression("[‹›]")));
            // What is left is a whole start and a whole end of the title.
            const qsizetype cut = shown.indexOf(u'…');
            ASSERT_GE(cut, 0);
            const QString head = shown.first(cut);
            const QString tail = shown.sliced(cut + 1);
            ASSERT_TRUE(title.startsWith(head) && title.endsWith(tail));
            QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, title);
            graphemes.setPosition(int(head.size()));
            EXPECT_TRUE(graphemes.isAtBoundary());
            graphemes.setPosition(int(title.size() - tail.size()));
            EXPECT_TRUE(graphemes.isAtBoundary());
            // When oneLine wraps a title in U+2068 … U+2069, the shortened text keeps both ends.
            if (title.startsWith(u'\u2068')) {
                EXPECT_TRUE(shown.startsWith(u'\u2068') && shown.endsWith(u'\u2069'));
            }
        }
    }
}

TEST_F(ChartDrawing, TooltipOfARemainderAndOfFlaggedFolders) {
    // One 100000-byte file beside 37 one-byte files: the small ones are gathered into the slice's
    // last segment, a remainder.
    std::vector<Entry> logs{file("big", 100000)};
    for (int i = 0; i < 37; ++i)
        logs.push_back(file("l" + std::to_string(i), 1));
    auto t =
        build({dir("Logs", logs), dir("Locked", {file("f", 1000)}, DiskCore::NodeFlags::noAccess),
               dir("Disk", {file("g", 1000)}, DiskCore::NodeFlags::mountPoint)});
    auto logsModel = modelOf(t);
    logsModel->zoomIn(t["Logs"]);
    const auto& slice = logsModel->slice();
    ASSERT_TRUE(slice.segments.back().isOther);
    const ChartTooltip small =
        chartTooltip(logsModel->tree(), slice, std::int64_t(slice.segments.size() - 1), {});
    EXPECT_EQ(small.title, QStringLiteral("Small items"));
    EXPECT_EQ(small.lines[1], QStringLiteral("37 items in “Logs”"));

    // Going back to the root and hosting again makes the view's slice match the model, so
    // segmentOf finds Locked and Disk.
    logsModel->navigate(DiskCore::FileTree::root);
    host(logsModel);
    const ChartTooltip locked =
        chartTooltip(logsModel->tree(), logsModel->slice(), segmentOf(*view, t["Locked"]), {});
    // The noAccess and mountPoint flags each give their own closing line.
    EXPECT_EQ(locked.lines.last(), QStringLiteral("🔒 no access — size is incomplete"));
    const ChartTooltip disk =
        chartTooltip(logsModel->tree(), logsModel->slice(), segmentOf(*view, t["Disk"]), {});
    EXPECT_EQ(disk.lines.last(), QStringLiteral("Another volume, not scanned"));
    // The lock line paints without the missing glyph.
    ASSERT_TRUE(showActive(*view));
    // Hovering the locked folder opens its tooltip; rendering at ratio 2 must give an image.
    hover(*view, middleOf(*view, segmentOf(*view, t["Locked"])));
    EXPECT_FALSE(render(*view, 2).isNull());
}

TEST_F(ChartDrawing, TooltipOpensAwayFromTheEdges) {
    const ChartGeometry geometry{QSizeF(400, 400)};
    const QSizeF text(100, 40);
    const QSizeF box(116, 52);
    // Its top 10 points below the pointer, its text 16 below.
    EXPECT_EQ(tooltipBox(text, QPointF(100, 100), geometry), QRectF(QPointF(116, 110), box));
    // At x 350 the box would end at 482, past 400, so it opens to the left instead and ends at
    // 338.
    EXPECT_EQ(tooltipBox(text, QPointF(350, 100), geometry), QRectF(QPointF(222, 110), box));
    // At y 380 it opens above: 380 − 52 − 16 = 312.
    EXPECT_EQ(tooltipBox(text, QPointF(100, 380), geometry), QRectF(QPointF(116, 312), box));
    EXPECT_EQ(tooltipBox(text, QPointF(350, 380), geometry), QRectF(QPointF(222, 312), box));
    // Long texts stay within 280 × 200.
    ChartTooltip tooltip{QString(600, u'n'), QStringList(40, QStringLiteral("line"))};
    const QSizeF measured = tooltipTextSize(tooltip);
    EXPECT_LE(measured.width(), 280);
    EXPECT_LE(measured.height(), 200);
}

TEST_F(ChartDrawing, AwkwardNamesStayPlainText) {
    ScannedFolder folder;
    // A real scan, zoomed into the folder of awkward names, checks what the scanner produces
    // rather than hand-built names.
    auto scanned = MainViewModel::make(folder.scan(), Platform::ScanTarget{});
    scanned->zoomIn(nodeAt(scanned->tree(), "Odd names"));
    host(scanned, QSize(800, 800));
    ASSERT_TRUE(showActive(*view));
    QStringList titles;
    for (std::size_t i = 0; i < scanned->slice().segments.size(); ++i) {
        const CentreLabel label = centreLabel(scanned->tree(), scanned->slice(), i, false);
        const ChartTooltip tooltip = chartTooltip(scanned->tree(), scanned->slice(), i, {});
        // Centre and tooltip must show the same title, always on one line.
        EXPECT_EQ(label.title, tooltip.title);
        EXPECT_FALSE(label.title.contains(u'\n'));
        titles.append(label.title);
        hover(*view, middleOf(*view, std::int64_t(i)));
        render(*view, 2);
    }
    // "%2" stays literal, the slash turned underscore on disk stays, a line feed shows as ↵, and
    // the two invalid bytes become two U+FFFD.
    EXPECT_TRUE(titles.contains(QStringLiteral("%2")));
    EXPECT_TRUE(titles.contains(QStringLiteral("<b>x<_b>")));
    EXPECT_TRUE(titles.contains(QStringLiteral("line↵feed")));
    EXPECT_TRUE(titles.contains(QStringLiteral("bad\uFFFD\uFFFDbytes")));
}

// A single file, zero-size files, 400 one-byte files and an empty tree are each drawn at sizes
// down to 0×0 and at both ratios; the hit tests only need to return.
TEST_F(ChartDrawing, DegenerateChartsDrawWithoutFailing) {
    std::vector<Entry> tiny;
    for (int i = 0; i < 400; ++i)
        tiny.push_back(file("t" + std::to_string(i), 1));
    std::vector<BuiltTree> trees;
    trees.push_back(build({file("only", 4096)}));
    trees.push_back(build({dir("zero", {file("z0", 0), file("z1", 0)})}));
    trees.push_back(build(tiny));
    trees.push_back(build({}));
    for (BuiltTree& t : trees) {
        auto shown = modelOf(t);
        // Zooms in only when the node at index 1 is a directory in a tree of more than two nodes.
        if (shown->tree().count() > 2 && shown->tree().isDirectory(1))
            shown->zoomIn(1);
        for (const QSize size : {QSize(900, 620), QSize(60, 40), QSize(1, 1), QSize(0, 0)}) {
            // host makes a new view and adapter for each size.
            host(shown, size);
            for (const qreal ratio : {1.0, 2.0})
                render(*view, ratio);
            view->hitTest(QPointF(size.width() / 2.0, size.height() / 2.0));
            view->hitTest(QPointF(0, 0));
        }
    }
    // The slice of 400 equal tiny files is one remainder.
    auto all = build(tiny);
    auto remainderModel = modelOf(all);
    // Four hundred equal one-byte files make one remainder segment.
    ASSERT_EQ(remainderModel->slice().segments.size(), 1u);
    EXPECT_TRUE(remainderModel->slice().segments[0].isOther);
}

} // namespace
