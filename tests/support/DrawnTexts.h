#pragma once

#include <QPaintDevice>
#include <QPaintEngine>
#include <QStringList>
#include <QWidget>

// The texts a widget draws when it paints, in the order it draws them: what
// its own painting and its style put on the screen, read without looking at
// pixels. Each string is one run of text as the painter drew it (a line may
// come in several runs when it mixes scripts or directions).
class DrawnTexts : public QPaintDevice {
public:
    // Paints the widget (or a part of it) once and keeps the texts drawn.
    static QStringList of(QWidget* widget, const QRect& area = {}) {
        DrawnTexts device(area.isNull() ? widget->rect() : area);
        widget->render(&device, QPoint(), QRegion(area.isNull() ? widget->rect() : area),
                       QWidget::DrawChildren);
        return device.engine_.texts;
    }

    QPaintEngine* paintEngine() const override { return &engine_; }

protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmWidth:
            return size_.width();
        case PdmHeight:
            return size_.height();
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    class Engine : public QPaintEngine {
    public:
        Engine() : QPaintEngine(AllFeatures) {}
        QStringList texts;

        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawTextItem(const QPointF&, const QTextItem& item) override { texts << item.text(); }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawImage(const QRectF&, const QImage&, const QRectF&,
                       Qt::ImageConversionFlags) override {}
        void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
        void drawRects(const QRect*, int) override {}
        void drawRects(const QRectF*, int) override {}
        void drawLines(const QLine*, int) override {}
        void drawLines(const QLineF*, int) override {}
        void drawEllipse(const QRectF&) override {}
        void drawEllipse(const QRect&) override {}
        void drawPoints(const QPointF*, int) override {}
        void drawPoints(const QPoint*, int) override {}
        Type type() const override { return User; }
    };

    explicit DrawnTexts(const QRect& area) : size_(area.size()) {}

    QSize size_;
    mutable Engine engine_;
};
