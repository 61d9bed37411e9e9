/*
 * Attaches itself to a widget as a child object and filters that widget's events. It re-runs
 * stored font, colour and symbol appliers when the application font, palette or theme changes.
 * of() reuses a direct child binding if one exists or creates a new one. Each setter runs its
 * applier at once.
 */
#include "views/kit/StyleBinding.h"

#include <QEvent>
#include <QWidget>

StyleBinding::StyleBinding(QWidget* widget) : QObject(widget) {
    setObjectName(QStringLiteral("styleBinding"));
    widget->installEventFilter(this);
}

StyleBinding& StyleBinding::of(QWidget* widget) {
    // Only direct children are searched, so a binding that belongs to a child widget is never
    // reused.
    if (auto* existing = widget->findChild<StyleBinding*>(QString(), Qt::FindDirectChildrenOnly))
        return *existing;
    return *new StyleBinding(widget);
}

void StyleBinding::setFontApplier(std::function<void()> apply) {
    font_ = std::move(apply);
    font_();
}

void StyleBinding::setColorApplier(std::function<void()> apply) {
    color_ = std::move(apply);
    color_();
}

void StyleBinding::setSymbolApplier(std::function<void()> apply) {
    symbol_ = std::move(apply);
    symbol_();
}

bool StyleBinding::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent()) {
        switch (event->type()) {
        case QEvent::ApplicationFontChange:
            if (font_)
                font_();
            break;
        case QEvent::ApplicationPaletteChange:
        case QEvent::ThemeChange:
        // Only windows hear of a new application palette; the widgets inside
        // them get their parent's new palette as a PaletteChange, which the
        // colour applier's own setPalette also sends.
        case QEvent::PaletteChange:
            // The colour applier's own setPalette sends a PaletteChange straight back into this
            // filter. The applying_ flag stops that from recursing.
            if (applying_)
                break;
            applying_ = true;
            if (color_)
                color_();
            if (symbol_)
                symbol_();
            applying_ = false;
            break;
        default:
            break;
        }
    }
    // Returning false lets the widget still handle every event itself.
    return false;
}
