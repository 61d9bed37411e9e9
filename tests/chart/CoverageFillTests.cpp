// The antialiased polygon fill: coverage matches the area, pixel-aligned
// edges are exact, nothing outside the polygon changes, the image's edges
// clip (the pixels match QPainter's own antialiased fill there), and filling
// in bands on several threads draws the same pixels.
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
#include <random>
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

// The area of the polygon's part within a rectangle: the polygon cut by each
// of the rectangle's sides in turn.
double areaWithin(std::vector<QPointF> points, const QRectF& rect) {
    // Inside a side: a · point >= b.
    const struct {
        QPointF a;
        double b;
    } sides[] = {{{1, 0}, rect.left()},
                 {{-1, 0}, -rect.right()},
                 {{0, 1}, rect.top()},
                 {{0, -1}, -rect.bottom()}};
    for (const auto& side : sides) {
        std::vector<QPointF> kept;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const QPointF p = points[i];
            const QPointF q = points[(i + 1) % points.size()];
            const double inP = QPointF::dotProduct(side.a, p) - side.b;
            const double inQ = QPointF::dotProduct(side.a, q) - side.b;
            if (inP >= 0)
                kept.push_back(p);
            if ((inP >= 0) != (inQ >= 0))
                kept.push_back(p + (q - p) * (inP / (inP - inQ)));
        }
        points = std::move(kept);
    }
    return points.size() < 3 ? 0 : polygonArea(points);
}

TEST(CoverageFill, CoverageAddsUpToTheArea) {
    struct Case {
        const char* name;
        std::vector<QPointF> points;
        QSize size = QSize(64, 64);
    };
    const Case cases[] = {
        {"triangle", {{3.3, 2.7}, {57.8, 11.2}, {21.4, 60.9}}},
        {"rectangle off the grid", {{10.25, 5.5}, {40.75, 5.5}, {40.75, 30.2}, {10.25, 30.2}}},
        {"anticlockwise", {{10, 10}, {12.5, 50.5}, {50.2, 40.1}}},
        {"thin sliver", {{5, 5}, {60, 6.2}, {60, 6.5}}},
        {"ring segment", ringSegment({32, 32}, 12, 29.5, 0.3, 4.1)},
        {"pie slice", ringSegment({32, 32}, 0, 29.5, 5.0, 6.0)},
        // Its left corner is cut off in the polygon's first row, where
        // rounding once left the edge a hair left of the image.
        {"across the left edge", {{-0.2, 0.9}, {5, 0.29}, {5, 8}}, QSize(16, 16)},
    };
    for (const Case& test : cases) {
        QImage image = blankImage(test.size, 0);
        fillPolygon(image, test.points, 0xffffffff);
        EXPECT_NEAR(coveredArea(image), areaWithin(test.points, QRectF(image.rect())),
                    0.002 * test.points.size() + 0.5)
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
    // A point that is not finite leaves the polygon out.
    fillPolygon(small, {{2, 2}, {NAN, 5}, {9, 9}}, 0xff0000ff);
    fillPolygon(small, {{2, 2}, {9, -INFINITY}, {9, 9}}, 0xff0000ff);
    EXPECT_EQ(small, before);
}

// Random polygons (convex, but for corners moved onto the pixels' grid now and
// then) reaching past each edge and each corner of small images, filled one after the
// other, so that each one starts from the working rows the one before left,
// and compared pixel for pixel with QPainter's antialiased fill. QPainter
// moves the corners onto a fine fixed-point grid and rounds the coverage its
// own way: over many seeds the two never differ by more than 4 steps of 255 in
// a pixel. An edge in the wrong cell or a stale cell makes tens.
TEST(CoverageFill, MatchesQPainterAcrossTheImagesEdges) {
    std::mt19937 random(20241216);
    const auto uniform = [&](double low, double high) {
        return low + (high - low) * (double(random()) / 4294967296.0);
    };
    // Beyond the left or right edge (-1, 1) and the top or bottom one (-1, 1).
    const QPoint places[] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    // The middle of the polygon and how far it reaches.
    const auto middle = [&](int side, int extent, double& reach) {
        const double at = side < 0   ? uniform(-4, 1)
                          : side > 0 ? uniform(extent - 1, extent + 4)
                                     : uniform(0, extent);
        if (side != 0)
            reach = std::max(reach, std::abs(at - (side < 0 ? 0 : extent)) + 1);
        return at;
    };
    for (int i = 0; i < 320; ++i) {
        const int width = 4 + int(random() % 21);
        const int height = 4 + int(random() % 21);
        const QSize size(width, height);
        const QPoint place = places[i % 8];
        double reach = 1;
        const double x = middle(place.x(), width, reach);
        const double y = middle(place.y(), height, reach);
        const QPointF centre(x, y);
        const double rx = uniform(reach, reach + 10);
        const double ry = uniform(reach, reach + 10);
        std::vector<double> angles(3 + random() % 6);
        for (double& angle : angles)
            angle = uniform(0, 2 * std::numbers::pi);
        std::sort(angles.begin(), angles.end());
        // Half of them given in points at a density of 1.5.
        const QTransform toImage = random() % 2 == 0
                                       ? QTransform()
                                       : QTransform::fromTranslate(0.25, -0.5).scale(1.5, 1.5);
        const QTransform fromImage = toImage.inverted();
        std::vector<QPointF> points;
        for (const double angle : angles) {
            QPointF pixel(centre.x() + rx * std::cos(angle), centre.y() + ry * std::sin(angle));
            // Now and then a corner on the pixels' grid, on or beyond the image's edges.
            if (random() % 4 == 0)
                pixel.setX(std::round(pixel.x()));
            if (random() % 4 == 0)
                pixel.setY(std::round(pixel.y()));
            points.push_back(fromImage.map(pixel));
        }
        if (random() % 2 == 0)
            std::reverse(points.begin(), points.end());

        QImage ours = blankImage(size, 0);
        fillPolygon(ours, points, 0xffffffff, toImage);
        QImage theirs = blankImage(size, 0);
        {
            QPainter painter(&theirs);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::white);
            painter.setTransform(toImage);
            painter.drawPolygon(points.data(), int(points.size()), Qt::WindingFill);
        }
        ASSERT_LE(largestDifference(ours, theirs), 4) << "polygon " << i;
    }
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
