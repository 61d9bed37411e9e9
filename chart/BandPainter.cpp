#include "chart/BandPainter.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cmath>

namespace BandPainter {

namespace {

// Bands are at least this many rows high, and there are at most twice as
// many as the pool has threads (so that a thread that finishes early takes
// another band).
constexpr int minimumRows = 48;

bool isWhole(double value) {
    return std::abs(value - std::round(value)) < 1e-9;
}

void paintBand(const Target& target, const QRect& rows, int index, const Paint& paint) {
    QImage& image = *target.image;
    const int bytesPerPixel = image.depth() / 8;
    // A view of the band's pixels; the image's own pointer, so no copy is made.
    auto* bits = const_cast<uchar*>(image.constBits()) +
                 qsizetype(rows.y()) * image.bytesPerLine() + qsizetype(rows.x()) * bytesPerPixel;
    QImage part(bits, rows.width(), rows.height(), image.bytesPerLine(), image.format());
    QPainter painter(&part);
    if (!target.clip.isEmpty())
        painter.setClipRegion(target.clip.translated(-rows.topLeft()));
    const QTransform toPart = target.toImage * QTransform::fromTranslate(-rows.x(), -rows.y());
    painter.setTransform(toPart);
    Band band;
    band.image = &part;
    band.device = rows;
    band.area = target.toImage.inverted().mapRect(QRectF(rows));
    band.toImage = toPart;
    band.clipped = !target.clip.isEmpty();
    band.index = index;
    paint(painter, band);
}

} // namespace

std::optional<Target> directTarget(QPainter& painter, const QRectF& area) {
    QPaintEngine* engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster)
        return std::nullopt;
    QPaintDevice* device = engine->paintDevice();
    if (!device || device->devType() != QInternal::Image)
        return std::nullopt;
    auto* image = static_cast<QImage*>(device);
    if (image->isNull() || image->depth() < 16 || image->depth() % 8 != 0)
        return std::nullopt;
    if (painter.hasClipping() || painter.opacity() < 1 ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return std::nullopt;
    const QTransform toImage = painter.deviceTransform();
    if (toImage.type() > QTransform::TxScale || toImage.m11() <= 0 ||
        toImage.m11() != toImage.m22() || !isWhole(toImage.dx()) || !isWhole(toImage.dy()))
        return std::nullopt;
    Target target;
    target.image = image;
    target.toImage = toImage;
    target.rect = toImage.mapRect(area).toAlignedRect() & image->rect();
    const QRegion clip = engine->systemClip();
    if (!clip.isEmpty()) {
        target.rect &= clip.boundingRect();
        // A clip of one rectangle is the rectangle itself.
        if (clip.rectCount() > 1)
            target.clip = clip;
    }
    return target;
}

void paint(const Target& target, bool parallel, const Paint& paint) {
    if (!target.image || target.rect.isEmpty())
        return;
    QThreadPool* pool = QThreadPool::globalInstance();
    const int rows = target.rect.height();
    const bool threads = parallel && !pool->contains(QThread::currentThread());
    const int count =
        threads ? std::clamp(rows / minimumRows, 1, 2 * std::max(pool->maxThreadCount(), 1)) : 1;
    const auto rowsOf = [&](int index) {
        const int top = target.rect.y() + rows * index / count;
        const int bottom = target.rect.y() + rows * (index + 1) / count;
        return QRect(target.rect.x(), top, target.rect.width(), bottom - top);
    };
    if (count == 1) {
        paintBand(target, rowsOf(0), 0, paint);
        return;
    }
    // Qt's raster engine hands the spans of every large fill to this same pool
    // unless it already runs on one of its threads: bands drawn there fill
    // their spans themselves instead of waiting on each other.
    QSemaphore done;
    for (int index = 0; index < count; ++index) {
        pool->start([&target, &paint, &done, rows = rowsOf(index), index] {
            paintBand(target, rows, index, paint);
            done.release();
        });
    }
    done.acquire(count);
}

} // namespace BandPainter
