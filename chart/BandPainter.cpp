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

// What one band needs, worked out before any band starts. Band threads share
// nothing that they might write: not even the target's transform, which fills
// a cache of its type the first time it is multiplied or inverted.
struct Plan {
    uchar* bits = nullptr; // the band's first pixel
    qsizetype bytesPerLine = 0;
    QImage::Format format = QImage::Format_Invalid;
    QRegion clip; // in the band's pixels; empty: no limit
    Band band;    // but for the image, which the band makes itself
};

void paintBand(const Plan& plan, const Paint& paint) {
    const QRect& rows = plan.band.device;
    QImage part(plan.bits, rows.width(), rows.height(), plan.bytesPerLine, plan.format);
    QPainter painter(&part);
    if (!plan.clip.isEmpty())
        painter.setClipRegion(plan.clip);
    painter.setTransform(plan.band.toImage);
    Band band = plan.band;
    band.image = &part;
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
    QImage& image = *target.image;
    const int bytesPerPixel = image.depth() / 8;
    // The image's own pointer: taking bits() could make it copy itself.
    auto* bits = const_cast<uchar*>(image.constBits());
    const QTransform fromImage = target.toImage.inverted();
    const auto planOf = [&](int index) {
        const int top = target.rect.y() + rows * index / count;
        const int bottom = target.rect.y() + rows * (index + 1) / count;
        const QRect device(target.rect.x(), top, target.rect.width(), bottom - top);
        Plan plan;
        plan.bits = bits + qsizetype(device.y()) * image.bytesPerLine() +
                    qsizetype(device.x()) * bytesPerPixel;
        plan.bytesPerLine = image.bytesPerLine();
        plan.format = image.format();
        if (!target.clip.isEmpty())
            plan.clip = target.clip.translated(-device.topLeft());
        plan.band.device = device;
        plan.band.area = fromImage.mapRect(QRectF(device));
        plan.band.toImage = target.toImage * QTransform::fromTranslate(-device.x(), -device.y());
        plan.band.clipped = !target.clip.isEmpty();
        plan.band.index = index;
        return plan;
    };
    if (count == 1) {
        paintBand(planOf(0), paint);
        return;
    }
    // Qt's raster engine hands the spans of every large fill to this same pool
    // unless it already runs on one of its threads: bands drawn there fill
    // their spans themselves instead of waiting on each other.
    QSemaphore done;
    for (int index = 0; index < count; ++index) {
        // Each band's plan is its own copy.
        pool->start([&paint, &done, plan = planOf(index)] {
            paintBand(plan, paint);
            done.release();
        });
    }
    done.acquire(count);
}

} // namespace BandPainter
