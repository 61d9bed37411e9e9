#include "kit/StyleBinding.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <unordered_set>
#include <vector>

namespace {

std::unordered_set<StyleBinding*>& bindings() {
    static std::unordered_set<StyleBinding*> all;
    return all;
}

} // namespace

// Watches the application object, which hears of every change of the
// application's font, on behalf of every binding.
class FontWatch : public QObject {
public:
    static void ensure() {
        static FontWatch* watch = nullptr;
        if (!watch && QCoreApplication::instance()) {
            watch = new FontWatch(QCoreApplication::instance());
            QCoreApplication::instance()->installEventFilter(watch);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == QCoreApplication::instance() &&
            event->type() == QEvent::ApplicationFontChange)
            StyleBinding::applyFonts();
        return false;
    }

private:
    using QObject::QObject;
};

StyleBinding::StyleBinding(QWidget* widget) : QObject(widget) {
    setObjectName(QStringLiteral("styleBinding"));
    widget->installEventFilter(this);
    bindings().insert(this);
    FontWatch::ensure();
}

StyleBinding::~StyleBinding() {
    bindings().erase(this);
}

void StyleBinding::applyFonts() {
    // A font applier may make new bindings: walk a copy.
    const std::vector<StyleBinding*> all(bindings().begin(), bindings().end());
    for (StyleBinding* binding : all) {
        if (bindings().contains(binding) && binding->font_)
            binding->font_();
    }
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
        case QEvent::ApplicationPaletteChange:
        case QEvent::ThemeChange:
        // A widget inside a window hears of a new application palette only
        // through its parent, as a change of its own palette.
        case QEvent::PaletteChange:
            // Setting the colour changes the palette again: once is enough.
            if (applyingColors_)
                break;
            applyingColors_ = true;
            if (color_)
                color_();
            if (symbol_)
                symbol_();
            applyingColors_ = false;
            break;
        default:
            break;
        }
    }
    return false;
}
