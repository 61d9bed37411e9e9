// The antialiased polygon fill: coverage matches the area, pixel-aligned
// edges are exact, nothing outside the polygon changes, the image's edges
// clip, and filling in bands on several threads draws the same pixels.
#include "chart/BandPainter.h"
#include "chart/CoverageFill.h"
#include "chart/SectorPolygons.h"

#include <QImage>
#include <QPainter>
#include <QPolygonF>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr QRgb sentinel = 0xff102030;

QImage blankImage(QSize size, QRgb fill) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(fill);
    return image;
}

void fillPolygon(QImage& image, const std::vector<QPointF>& points, QRgb color,
                 const QTransform& toImage = {}) {
    CoverageFill(image).fill(points.data(), points.size(), toImage, color);
}

// The sum of every pixel's coverage, from a transparent image filled in white.
double coveredArea(const QImage& image) {
    double sum = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            sum += qAlpha(image.pixel(x, y)) / 255.0;
    }
    return sum;
}

// The largest difference of one channel of one pixel between two images of a size.
int largestDifference(const QImage& a, const QImage& b) {
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest =
                std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    }
    return largest;
}

double polygonArea(const std::vector<QPointF>& points) {
    double twice = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const QPointF& a = points[i];
        const QPointF& b = points[(i + 1) % points.size()];
        twice += a.x() * b.y() - b.x() * a.y();
    }
    return std::abs(twice) / 2;
}

std::vector<QPointF> ringSegment(QPointF centre, double inner, double outer, double start,
                                 double end) {
    SectorPolygons polygons(1);
    const SectorPolygons::Range range = polygons.addOutline(centre, inner, outer, start, end);
    const QPointF* points = polygons.data(range);
    return {points, points + range.count};
}

TEST(CoverageFill, CoverageAddsUpToTheArea) {
    struct Case {
        const char* name;
        std::vector<QPointF> points;
    };
    const Case cases[] = {
        {"triangle", {{3.3, 2.7}, {57.8, 11.2}, {21.4, 60.9}}},
        {"rectangle off the grid", {{10.25, 5.5}, {40.75, 5.5}, {40.75, 30.2}, {10.25, 30.2}}},
        {"anticlockwise", {{10, 10}, {12.5, 50.5}, {50.2, 40.1}}},
        {"thin sliver", {{5, 5}, {60, 6.2}, {60, 6.5}}},
        {"ring segment", ringSegment({32, 32}, 12, 29.5, 0.3, 4.1)},
        {"pie slice", ringSegment({32, 32}, 0, 29.5, 5.0, 6.0)},
    };
    for (const Case& test : cases) {
        QImage image = blankImage(QSize(64, 64), 0);
        fillPolygon(image, test.points, 0xffffffff);
        EXPECT_NEAR(coveredArea(image), polygonArea(test.points), 0.002 * test.points.size() + 0.5)
            << test.name;
    }
}

TEST(CoverageFill, RectangleOnPixelEdgesIsExactAndNothingOutsideChanges) {
    QImage image = blankImage(QSize(40, 30), sentinel);
    // Given in points at a density of 2: pixels 6 to 29 across, 4 to 17 down.
    fillPolygon(image, {{3, 2}, {15, 2}, {15, 9}, {3, 9}}, 0xffcc8844, QTransform::fromScale(2, 2));
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const bool inside = x >= 6 && x < 30 && y >= 4 && y < 18;
            ASSERT_EQ(image.pixel(x, y), inside ? 0xffcc8844 : sentinel) << x << "," << y;
        }
    }
}

TEST(CoverageFill, BlendsOverWhatIsThereAsQPainterDoes) {
    const QRgb colour = qPremultiply(qRgba(200, 40, 90, 128));
    QImage ours = blankImage(QSize(8, 8), sentinel);
    fillPolygon(ours, {{0, 0}, {8, 0}, {8, 8}, {0, 8}}, colour);
    QImage theirs = blankImage(QSize(8, 8), sentinel);
    QPainter(&theirs).fillRect(theirs.rect(), QColor::fromRgba(qUnpremultiply(colour)));
    for (const QPoint p : {QPoint(0, 0), QPoint(4, 5), QPoint(7, 7)}) {
        const QRgb a = ours.pixel(p);
        const QRgb b = theirs.pixel(p);
        EXPECT_LE(std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                      std::abs(qBlue(a) - qBlue(b)),
                  3);
    }
}

TEST(CoverageFill, TheImagesEdgesClip) {
    // A triangle reaching past every edge of a 20 × 20 image: the part inside
    // is filled as if the image were larger.
    const std::vector<QPointF> points = {{-15.3, -7.1}, {38.2, 4.4}, {-6.6, 31.9}};
    QImage large = blankImage(QSize(80, 80), 0);
    fillPolygon(large, points, 0xffffffff, QTransform::fromTranslate(30, 30));
    QImage small = blankImage(QSize(20, 20), 0);
    fillPolygon(small, points, 0xffffffff);
    const QImage inside = large.copy(30, 30, 20, 20);
    EXPECT_LE(largestDifference(small, inside), 1);
    const QImage before = small;
    // Wholly outside: nothing happens.
    fillPolygon(small, {{-9, 2}, {-3, 2}, {-3, 9}}, 0xff0000ff);
    fillPolygon(small, {{25, 2}, {30, 2}, {30, 9}}, 0xff0000ff);
    fillPolygon(small, {{2, -9}, {9, -9}, {9, -3}}, 0xff0000ff);
    fillPolygon(small, {{2, 25}, {9, 25}, {9, 30}}, 0xff0000ff);
    EXPECT_EQ(small, before);
}

TEST(CoverageFill, BandsOnSeveralThreadsDrawTheSamePixels) {
    const QSize size(300, 700);
    std::vector<std::vector<QPointF>> segments;
    for (int i = 0; i < 24; ++i) {
        const double start = i * std::numbers::pi / 12;
        segments.push_back(
            ringSegment({75, 175}, 20 + 10 * (i % 4), 60 + 10 * (i % 4), start, start + 0.24));
    }
    const QRgb colour = qPremultiply(qRgba(30, 120, 200, 230));
    const auto draw = [&](bool parallel) {
        QImage image = blankImage(size, sentinel);
        BandPainter::Target target;
        target.image = &image;
        target.rect = image.rect();
        target.toImage = QTransform::fromScale(2, 2);
        BandPainter::paint(target, parallel, [&](QPainter&, const BandPainter::Band& band) {
            CoverageFill fill(*band.image);
            for (const auto& points : segments)
                fill.fill(points.data(), points.size(), band.toImage, colour);
        });
        return image;
    };
    QImage direct = blankImage(size, sentinel);
    for (const auto& points : segments)
        fillPolygon(direct, points, colour, QTransform::fromScale(2, 2));
    EXPECT_LE(largestDifference(draw(false), direct), 1);
    EXPECT_LE(largestDifference(draw(true), direct), 1);
}

} // namespace
