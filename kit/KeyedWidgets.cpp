#include "kit/KeyedWidgets.h"

#include "kit/TabOrder.h"

#include <QBoxLayout>
#include <QWidget>

#include <algorithm>
#include <optional>
#include <unordered_map>

KeyedWidgets::KeyedWidgets(QBoxLayout* layout, Parts parts, int first)
    : layout_(layout), parts_(std::move(parts)), first_(first) {}

void KeyedWidgets::update(const std::vector<Key>& keys) {
    std::unordered_map<Key, std::size_t> was;
    for (std::size_t i = 0; i < keys_.size(); ++i)
        was.emplace(keys_[i], i);
    // A widget stays when it still fits its key and keeps its order among the
    // others that stay; the rest go and are made again where they now stand.
    std::vector<QWidget*> next(keys.size(), nullptr);
    std::vector<bool> kept(widgets_.size(), false);
    std::optional<std::size_t> lastKept;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        const auto it = was.find(keys[k]);
        if (it == was.end() || (lastKept && it->second < *lastKept))
            continue;
        QWidget* widget = widgets_[it->second];
        if (parts_.fits && !parts_.fits(widget, keys[k]))
            continue;
        next[k] = widget;
        kept[it->second] = true;
        lastKept = it->second;
    }

    // The widget that goes with the window's keyboard focus, if one does.
    QWidget* focus =
        layout_->parentWidget() ? layout_->parentWidget()->window()->focusWidget() : nullptr;
    std::optional<std::size_t> focusGone;
    std::vector<QWidget*> gone;
    for (std::size_t j = 0; j < widgets_.size(); ++j) {
        if (kept[j])
            continue;
        if (focus && !focusGone && (widgets_[j] == focus || widgets_[j]->isAncestorOf(focus)))
            focusGone = j;
        else
            gone.push_back(widgets_[j]);
    }

    // Showing a widget lays out its parent at once: with the layout off
    // while widgets come and go, it is laid out once for all of them, on the
    // next turn of the event loop, not once for each widget shown.
    const bool enabled = layout_->isEnabled();
    layout_->setEnabled(false);
    // They may hold the sender of this change: they go once that is handled.
    removeFromWindow(gone);
    // The one with the focus stays until the widget that takes it over stands
    // in its place, perhaps a new one: the new ones go around it.
    int held = focusGone ? layout_->indexOf(widgets_[*focusGone]) : -1;
    std::vector<std::size_t> made;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        if (next[k])
            continue;
        next[k] = parts_.make(keys[k]);
        int at = first_ + int(k);
        if (held >= 0 && held <= at)
            ++at;
        else if (held > at)
            ++held;
        layout_->insertWidget(at, next[k]);
        next[k]->show(); // now, not on the next turn: it may take the focus
        made.push_back(k);
    }
    // Last one first: each finds the stops after it already in place.
    for (auto it = made.rbegin(); it != made.rend(); ++it) {
        const std::size_t k = *it;
        linkIntoTabOrder(next[k], k + 1 < next.size() ? firstTabStop(next[k + 1]) : nullptr);
    }
    if (focusGone)
        removeFromWindow(widgets_[*focusGone], heirOf(*focusGone, focus, keys, next));
    layout_->setEnabled(enabled);
    widgets_ = std::move(next);
    keys_ = keys;
}

QWidget* KeyedWidgets::heirOf(std::size_t gone, QWidget* focus, const std::vector<Key>& keys,
                              const std::vector<QWidget*>& widgets) const {
    std::unordered_map<Key, std::size_t> now;
    for (std::size_t k = 0; k < keys.size(); ++k)
        now.emplace(keys[k], k);
    const auto placeOf = [&](std::size_t was) -> std::optional<std::size_t> {
        const auto it = now.find(keys_[was]);
        return it == now.end() ? std::nullopt : std::optional(it->second);
    };
    // Its own key's widget made again, else the first key after it that
    // stays, else the last one before it, else the new widget in its place.
    std::optional<std::size_t> place = placeOf(gone);
    for (std::size_t j = gone + 1; !place && j < keys_.size(); ++j)
        place = placeOf(j);
    for (std::size_t j = gone; !place && j-- > 0;)
        place = placeOf(j);
    if (!place && !widgets.empty())
        place = std::min(gone, widgets.size() - 1);
    if (!place)
        return nullptr;
    const qsizetype stop =
        std::max<qsizetype>(tabStopsInReadingOrder(widgets_[gone]).indexOf(focus), 0);
    const QList<QWidget*> stops = tabStopsInReadingOrder(widgets[*place]);
    return stops.isEmpty() ? nullptr : stops[std::min(stop, stops.size() - 1)];
}
