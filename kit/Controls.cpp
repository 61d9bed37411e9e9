/*
 * Builds the kit's common widgets and adjusts existing ones: styled labels, button sizes, a
 * divider, plain tooltips, a sideways-scrolling row, focus frames and an easing curve. Each
 * factory creates its widget under the given parent, applies the font through setUiFont and the
 * colour through setTextColor, and returns it. makeSidewaysRow joins two mechanisms: a wheel
 * filter that the area owns, and a focusChanged connection whose context is the area. Both
 * therefore end when the area is deleted.
 */
#include "kit/Controls.h"

#include "kit/PlainText.h"
#include "kit/WrappingLabel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QStyleOptionViewItem>
#include <QWheelEvent>

namespace {

// Turns vertical wheel turns over a sideways-scrolling area into sideways scrolling.
class SidewaysWheel : public QObject {
public:
    // The filter is a child of the area, so it is deleted along with it.
    SidewaysWheel(QAbstractScrollArea* area) : QObject(area), area_(area) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Wheel)
            return false;
        auto* wheel = static_cast<QWheelEvent*>(event);
        const QPoint pixels = wheel->pixelDelta();
        const QPoint angle = wheel->angleDelta();
        if (angle.x() != 0 || pixels.x() != 0)
            return false; // already sideways
        QScrollBar* bar = area_->horizontalScrollBar();
        // Touchpads send pixels, and these are used as they are. Wheel notches send 120 per notch
        // in angle, so angle.y() 240 with singleStep 20 gives 240/120*20*3 = 120 pixels.
        const int delta = !pixels.isNull() ? pixels.y() : angle.y() / 120 * bar->singleStep() * 3;
        // A forward turn (positive y) lowers the value, so it moves toward the start of the row,
        // as it would move up in a vertical list.
        bar->setValue(bar->value() - delta);
        // Consumed, so the viewport does not also scroll vertically.
        return true;
    }

private:
    QAbstractScrollArea* area_;
};

} // namespace

QLabel* plainLabel(const QString& text, TextStyle style, UiColor color,
                   std::optional<QFont::Weight> weight, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    setUiFont(label, style, weight);
    setTextColor(label, color);
    return label;
}

WrappingLabel* wrappingLabel(const QString& text, TextStyle style, UiColor color, QWidget* parent) {
    auto* label = new WrappingLabel(text, parent);
    setUiFont(label, style);
    setTextColor(label, color);
    return label;
}

QLabel* boldMarkedLabel(const QString& text, TextStyle style, UiColor color, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::RichText);
    label->setText(inlineBold(text));
    setUiFont(label, style);
    setTextColor(label, color);
    return label;
}

void makeLarge(QAbstractButton* button) {
    const QSize hint = button->sizeHint();
    // A hint of 80×24 gives a minimum of 92×32. The hint is read once, so a later text change does
    // not update these minimums.
    button->setMinimumHeight(hint.height() + 8);
    button->setMinimumWidth(hint.width() + 12);
}

void makeSmall(QAbstractButton* button) {
    QFont font = button->font();
    // The font shrinks to 85% but never below 7 points: 12 pt becomes 10.2 pt, and 8 pt becomes 7
    // pt rather than 6.8.
    font.setPointSizeF(std::max(7.0, font.pointSizeF() * 0.85));
    button->setFont(font);
}

QFrame* separatorLine(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    setTextColor(line, UiColor::separator);
    return line;
}

void setPlainToolTip(QWidget* widget, const QString& text) {
    widget->setToolTip(plainToolTip(text));
}

void makeSidewaysRow(QScrollArea* area) {
    area->setFrameShape(QFrame::NoFrame);
    // Both bars are hidden. The row moves only through the wheel filter and through focus changes.
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidgetResizable(true);
    area->viewport()->setAutoFillBackground(false);
    area->setFocusPolicy(Qt::NoFocus);
    area->viewport()->setFocusPolicy(Qt::NoFocus);
    // The filter goes on the viewport because wheel events reach the viewport, not the area.
    area->viewport()->installEventFilter(new SidewaysWheel(area));
    // The focus has just moved into the row's content. It is scrolled into view with 8 pixels to
    // spare at each side and no vertical margin.
    QObject::connect(qApp, &QApplication::focusChanged, area, [area](QWidget*, QWidget* now) {
        if (now && area->widget() && area->widget()->isAncestorOf(now))
            area->ensureWidgetVisible(now, 8, 0);
    });
}

void paintFocusFrame(QPainter& painter, const QWidget* widget, const QRect& rect) {
    if (!widget->hasFocus())
        return;
    QStyleOptionFocusRect option;
    // initFrom takes state, palette and direction from the widget. The rect is then replaced by
    // the one given.
    option.initFrom(widget);
    option.rect = rect;
    widget->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, widget);
}

void paintFocusFrame(QPainter& painter, const QStyleOptionViewItem& item, const QRect& rect,
                     const QPalette& palette) {
    if (!(item.state & QStyle::State_HasFocus))
        return;
    QStyleOptionFocusRect option;
    // Only the base QStyleOption part of the item is copied: state, direction and font metrics.
    // The view-item fields have no counterpart in a focus-rect option.
    option.QStyleOption::operator=(item);
    option.rect = rect;
    option.palette = palette;
    option.backgroundColor = palette.color(QPalette::Base);
    const QWidget* view = item.widget;
    // An item painted with no view falls back to the application style.
    QStyle* style = view ? view->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, view);
}

QEasingCurve easeOutCurve() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The curve starts steeply and ends level, because the second control point (0.58, 1) sits at
    // the end's height.
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}
