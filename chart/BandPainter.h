#pragma once

#include <QRect>
#include <QRectF>
#include <QRegion>
#include <QTransform>

#include <functional>
#include <optional>

class QImage;
class QPainter;

// Paints a rectangle of an image in horizontal bands, several at once: each
// band gets a QPainter of its own on its rows of the image's memory (nothing
// is copied), and the call returns when every band is done.
//
// The bands run on Qt's global thread pool. Its threads sit idle between
// frames and end after a while without work; QPainter on a QImage is
// supported off the main thread. Text is never drawn in a band (fonts belong
// to the main thread).
namespace BandPainter {

// One band as its painter sees it.
struct Band {
    QImage* image = nullptr; // the band's own image: its rows of the target, shared
    QRect device;            // the band's rows, in the target's pixels
    QRectF area;             // the same in the caller's coordinates
    QTransform toImage;      // the caller's coordinates to the band image's pixels (the band's own)
    bool clipped = false;    // the painter keeps some of the band's pixels untouched
    int index = 0;           // 0 for the topmost band
};

// Paints `band` with `painter`. Bands run at once: a band may change only its
// own painter and band, and only read what they share, which nothing changes
// meanwhile. Some Qt objects write when read (a QTransform fills a cache of
// its type when multiplied or inverted, a QPainterPath fills caches of its
// own, a QImage is not for several threads at all): make such things before
// the bands start, or let each band make its own.
using Paint = std::function<void(QPainter& painter, const Band& band)>;

struct Target {
    QImage* image = nullptr;
    QRect rect;         // what to paint, in the image's pixels
    QRegion clip;       // pixels outside it stay untouched; empty: no limit
    QTransform toImage; // the caller's coordinates to the image's pixels: scale and translation
};

// Whether a painter's own device is an image that bands can paint on
// directly, and how: its device transform is a uniform scale with a shift of
// whole pixels, and nothing but the system clip limits it. Unset otherwise
// (the painter must then draw itself).
std::optional<Target> directTarget(QPainter& painter, const QRectF& area);

// Paints `target` in bands, at once on several threads when `parallel`, else
// one after the other on the calling thread.
void paint(const Target& target, bool parallel, const Paint& paint);

} // namespace BandPainter
