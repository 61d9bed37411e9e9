#include "views/kit/StyleBinding.h"

#include <QEvent>
#include <QWidget>

StyleBinding::StyleBinding(QWidget* widget) : QObject(widget) {
    setObjectName(QStringLiteral("styleBinding"));
    widget->installEventFilter(this);
}

StyleBinding& StyleBinding::of(QWidget* widget) {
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
            if (color_)
                color_();
            if (symbol_)
                symbol_();
            break;
        default:
            break;
        }
    }
    return false;
}
