#include "chart/CoverageFill.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

// `value` kept from `low` to `high` (low <= high); one that is not a number
// becomes `high`.
inline double within(double value, double low, double high) {
    return std::max(low, std::min(high, value));
}

// The same as an index.
inline int toIndex(double value, int low, int high) {
    return static_cast<int>(within(value, low, high));
}

// x · a / 255 for the four 8-bit channels of x at once, rounded as QPainter
// rounds (exact for a = 255).
inline QRgb byteMul(QRgb x, std::uint32_t a) {
    std::uint64_t t = ((std::uint64_t(x) | (std::uint64_t(x) << 24)) & 0x00ff00ff00ff00ffULL) * a;
    t = (t + ((t >> 8) & 0x00ff00ff00ff00ffULL) + 0x0080008000800080ULL) >> 8;
    t &= 0x00ff00ff00ff00ffULL;
    return QRgb(t | (t >> 24));
}

} // namespace

bool CoverageFill::supports(QImage::Format format) {
    return format == QImage::Format_ARGB32_Premultiplied || format == QImage::Format_RGB32;
}

CoverageFill::CoverageFill(QImage& image)
    // The painter's own pointer: taking bits() could make the image copy itself.
    : bits_(const_cast<uchar*>(image.constBits())), bytesPerLine_(image.bytesPerLine()),
      width_(image.width()), height_(image.height()), work_(rows()) {}

CoverageFill::Rows& CoverageFill::rows() {
    thread_local Rows rows;
    return rows;
}

void CoverageFill::fill(const QPointF* points, std::size_t count, const QTransform& toImage,
                        QRgb color) {
    if (count < 3 || width_ <= 0 || qAlpha(color) == 0)
        return;
    work_.pixels.resize(count);
    double top = INFINITY;
    double bottom = -INFINITY;
    double left = INFINITY;
    double right = -INFINITY;
    for (std::size_t i = 0; i < count; ++i) {
        const QPointF pixel(points[i].x() * toImage.m11() + toImage.dx(),
                            points[i].y() * toImage.m22() + toImage.dy());
        if (!std::isfinite(pixel.x()) || !std::isfinite(pixel.y()))
            return;
        work_.pixels[i] = pixel;
        top = std::min(top, pixel.y());
        bottom = std::max(bottom, pixel.y());
        left = std::min(left, pixel.x());
        right = std::max(right, pixel.x());
    }
    const int first = toIndex(std::floor(top), 0, height_);
    const int last = toIndex(std::ceil(bottom), 0, height_);
    if (first >= last || right <= 0 || left >= width_)
        return;
    top_ = first;
    rows_ = last - first;
    // The cells that edges can touch (a cell more on each side for rounding),
    // in 64 blocks at the most.
    left_ = toIndex(std::floor(left) - 1, 0, width_);
    stride_ = toIndex(std::ceil(right) + 3, left_ + 2, width_ + 2) - left_;
    blockShift_ = 0;
    while (stride_ > (64 << blockShift_))
        ++blockShift_;
    const std::size_t cells = std::size_t(stride_) * std::size_t(rows_);
    if (work_.cells.size() < cells)
        work_.cells.resize(cells, 0.0f);
    work_.touched.assign(std::size_t(rows_), 0);
    for (std::size_t i = 0; i < count; ++i)
        addEdge(work_.pixels[i], work_.pixels[(i + 1) % count]);
    blendRows(color);
}

void CoverageFill::addEdge(QPointF from, QPointF to) {
    if (from.y() == to.y())
        return;
    // Beyond the right edge an edge changes no pixel of the image; left of
    // the left edge it counts as running down that edge.
    const double right = width_;
    const auto at = [&](double x) {
        const double t = (x - from.x()) / (to.x() - from.x());
        return QPointF(x, from.y() + t * (to.y() - from.y()));
    };
    QPointF a = from;
    QPointF b = to;
    if (a.x() > b.x())
        std::swap(a, b);
    // a is the left end now; pieces are added in the edge's own direction.
    const bool reversed = from.x() > to.x();
    QPointF pieces[4];
    int count = 0;
    if (b.x() <= 0) {
        pieces[count++] = QPointF(0, a.y());
        pieces[count++] = QPointF(0, b.y());
    } else if (a.x() >= right) {
        return;
    } else {
        if (a.x() < 0) {
            const QPointF cross = at(0);
            pieces[count++] = QPointF(0, a.y());
            pieces[count++] = cross;
            a = cross;
        }
        if (b.x() > right)
            b = at(right);
        pieces[count++] = a;
        pieces[count++] = b;
    }
    if (reversed) {
        // From right to left: the same pieces, each turned round, in reverse order.
        for (int i = count - 2; i >= 0; i -= 2)
            addRows(pieces[i + 1], pieces[i]);
    } else {
        for (int i = 0; i < count; i += 2)
            addRows(pieces[i], pieces[i + 1]);
    }
}

// Adds a line's share of each pixel it passes, as a change of coverage from
// that pixel on: the row's running sum of the changes is the coverage.
//
// The line touches no cell outside the polygon's rows and cells, whatever
// rounding does: its rows are kept to the polygon's, and where it crosses
// each row's edge is kept to its own columns (addEdge keeps those within the
// image) and to the polygon's cells.
void CoverageFill::addRows(QPointF from, QPointF to) {
    double y0 = from.y() - top_;
    double y1 = to.y() - top_;
    double x0 = from.x();
    double x1 = to.x();
    float direction = 1;
    if (y0 > y1) {
        std::swap(y0, y1);
        std::swap(x0, x1);
        direction = -1;
    }
    // A line less than a billionth of a pixel high changes no pixel that can
    // be seen; leaving it out keeps its slope finite. (Also a level line.)
    if (!(y1 - y0 > 1e-9))
        return;
    const double slope = (x1 - x0) / (y1 - y0);
    // The line's columns within the polygon's cells, less the last one: that
    // one takes the share right of a line in the pixel before.
    const double lowest = within(std::min(x0, x1), left_, left_ + stride_ - 2);
    const double highest = within(std::max(x0, x1), lowest, left_ + stride_ - 2);
    const auto xAt = [&](double y) { return within(x0 + (y - y0) * slope, lowest, highest); };
    const int firstRow = toIndex(std::floor(y0), 0, rows_);
    const int endRow = toIndex(std::ceil(y1), 0, rows_);
    double x = xAt(std::max(y0, double(firstRow)));
    for (int row = firstRow; row < endRow; ++row) {
        const double dy = std::min(double(row + 1), y1) - std::max(double(row), y0);
        // Each row's end from the line's start, its own end exactly.
        const double next = row + 1 >= y1 ? within(x1, lowest, highest) : xAt(row + 1);
        const float d = float(dy) * direction;
        const double lo = std::min(x, next);
        const double hi = std::max(x, next);
        const double loFloor = std::floor(lo);
        const double hiCeil = std::ceil(hi);
        // Cells count from the polygon's first column.
        const int loCell = static_cast<int>(loFloor) - left_;
        const int hiCell = static_cast<int>(hiCeil) - left_;
        float* cells = work_.cells.data() + std::size_t(row) * std::size_t(stride_);
        if (hiCell <= loCell + 1) {
            // Within one pixel: the part right of the line's middle.
            const float middle = float(0.5 * (x + next) - loFloor);
            cells[loCell] += d - d * middle;
            cells[loCell + 1] += d * middle;
        } else {
            // Across several pixels: a triangle, trapezoids, a triangle.
            const double s = 1 / (hi - lo);
            const double loPart = lo - loFloor;
            const double first = 0.5 * s * (1 - loPart) * (1 - loPart);
            const double hiPart = hi - hiCeil + 1;
            const double last = 0.5 * s * hiPart * hiPart;
            cells[loCell] += float(d * first);
            if (hiCell == loCell + 2) {
                cells[loCell + 1] += float(d * (1 - first - last));
            } else {
                const double second = s * (1.5 - loPart);
                cells[loCell + 1] += float(d * (second - first));
                for (int cell = loCell + 2; cell < hiCell - 1; ++cell)
                    cells[cell] += float(d * s);
                const double before = second + (hiCell - loCell - 3) * s;
                cells[hiCell - 1] += float(d * (1 - before - last));
            }
            cells[hiCell] += float(d * last);
        }
        // Every cell written is marked, so that blending leaves it zero again.
        const int firstBlock = std::max(0, loCell >> blockShift_);
        const int lastBlock = std::min(63, std::max(hiCell, loCell + 1) >> blockShift_);
        const std::uint64_t upTo = lastBlock == 63 ? ~0ULL : (1ULL << (lastBlock + 1)) - 1;
        work_.touched[std::size_t(row)] |= upTo & ~((1ULL << firstBlock) - 1);
        x = next;
    }
}

void CoverageFill::blendRows(QRgb color) {
    const int block = 1 << blockShift_;
    const bool opaque = qAlpha(color) == 255;
    const auto blend = [&](QRgb& pixel, std::uint32_t alpha) {
        if (alpha == 255 && opaque) {
            pixel = color;
            return;
        }
        const QRgb source = alpha == 255 ? color : byteMul(color, alpha);
        pixel = source + byteMul(pixel, 255 - qAlpha(source));
    };
    const auto alphaOf = [](float sum) {
        return static_cast<std::uint32_t>(std::min(std::abs(sum), 1.0f) * 255 + 0.5f);
    };
    for (int row = 0; row < rows_; ++row) {
        const std::uint64_t touched = work_.touched[std::size_t(row)];
        if (touched == 0)
            continue;
        float* cells = work_.cells.data() + std::size_t(row) * std::size_t(stride_);
        auto* pixels = reinterpret_cast<QRgb*>(bits_ + qsizetype(top_ + row) * bytesPerLine_);
        const int first = std::countr_zero(touched);
        const int last = 63 - std::countl_zero(touched);
        float sum = 0;
        // Past the last touched block the coverage may go on to the image's
        // right edge (where an edge beyond it was dropped).
        for (int index = first; index < 64 && (index << blockShift_) < stride_; ++index) {
            if (index > last && alphaOf(sum) == 0)
                break;
            const int begin = index << blockShift_;
            if (touched & (1ULL << index)) {
                const int end = std::min(begin + block, stride_);
                for (int cell = begin; cell < end; ++cell) {
                    sum += cells[cell];
                    cells[cell] = 0;
                    const std::uint32_t alpha = alphaOf(sum);
                    if (alpha != 0 && left_ + cell < width_)
                        blend(pixels[left_ + cell], alpha);
                }
                continue;
            }
            // No edge in this block: the same coverage all along.
            const int from = left_ + begin;
            const int end = std::min(from + block, width_);
            const std::uint32_t alpha = alphaOf(sum);
            if (alpha == 0 || from >= end)
                continue;
            if (alpha == 255 && opaque) {
                std::fill(pixels + from, pixels + end, color);
                continue;
            }
            for (int x = from; x < end; ++x)
                blend(pixels[x], alpha);
        }
    }
}
