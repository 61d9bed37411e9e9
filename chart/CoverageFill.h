#pragma once

#include <QImage>
#include <QPointF>
#include <QTransform>

#include <cstddef>
#include <cstdint>
#include <vector>

// Fills polygons into an image of 32-bit premultiplied pixels, antialiased
// by the exact share of each pixel that the polygon covers, and blends a
// solid colour over what is there as QPainter's source-over does.
//
// QPainter's own antialiased fill spends a fixed while on every pixel row of
// every shape, far more than the pixels take; for a chart of hundreds of
// sectors that is most of a frame. Here a polygon costs its edges and its
// pixels only.
//
// Each polygon is one closed outline; pixels it winds around once or more
// times are covered (the non-zero rule for outlines that do not cross
// themselves). A filler belongs to one thread; its working rows are kept per
// thread from one filler to the next.
class CoverageFill {
public:
    // Whether pixels of this format can be filled.
    static bool supports(QImage::Format format);

    // Fills into `image`, which must stay alive and unshared meanwhile.
    explicit CoverageFill(QImage& image);

    // Blends `color` (premultiplied) over the polygon's pixels; `toImage`
    // maps the points to pixels and may only scale and translate. A polygon
    // with a point that is not finite is left out.
    void fill(const QPointF* points, std::size_t count, const QTransform& toImage, QRgb color);

private:
    void addEdge(QPointF from, QPointF to);
    void addRows(QPointF from, QPointF to);
    void blendRows(QRgb color);

    uchar* bits_ = nullptr;
    qsizetype bytesPerLine_ = 0;
    int width_ = 0;
    int height_ = 0;
    int rows_ = 0;       // rows of the current polygon
    int top_ = 0;        // its first row in the image
    int left_ = 0;       // its first column, where its cells begin
    int stride_ = 0;     // its cells in a row
    int blockShift_ = 0; // from there its cells are marked in 64 blocks of 2^blockShift_
    // The thread's working rows: per row the changes of coverage (all zero
    // between polygons) and a bit per block of cells that an edge
    // touched. Between touched blocks the coverage stays the same.
    struct Rows {
        std::vector<float> cells;
        std::vector<std::uint64_t> touched;
        std::vector<QPointF> pixels; // the polygon in pixels
    };
    static Rows& rows();
    Rows& work_;
};
