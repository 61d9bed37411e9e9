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
        removeFromWindow(widgets_[*focusGone],
                         heirInRows(widgets_[*focusGone], focus, *focusGone, keys_, keys, next));
    layout_->setEnabled(enabled);
    widgets_ = std::move(next);
    keys_ = keys;
}

QWidget* heirInRows(QWidget* row, QWidget* focus, std::size_t place,
                    const std::vector<KeyedWidgets::Key>& before,
                    const std::vector<KeyedWidgets::Key>& after,
                    const std::vector<QWidget*>& rows) {
    std::unordered_map<KeyedWidgets::Key, std::size_t> now;
    for (std::size_t k = 0; k < after.size(); ++k)
        now.emplace(after[k], k);
    const auto placeOf = [&](std::size_t was) -> std::optional<std::size_t> {
        const auto it = now.find(before[was]);
        return it == now.end() ? std::nullopt : std::optional(it->second);
    };
    std::optional<std::size_t> next;
    for (std::size_t j = place + 1; !next && j < before.size(); ++j)
        next = placeOf(j);
    std::optional<std::size_t> previous;
    for (std::size_t j = place; !previous && j-- > 0;)
        previous = placeOf(j);
    std::vector<std::size_t> candidates;
    for (const std::optional<std::size_t>& candidate : {placeOf(place), next, previous}) {
        if (candidate)
            candidates.push_back(*candidate);
    }
    if (candidates.empty() && !rows.empty())
        candidates.push_back(std::min(place, rows.size() - 1));

    const qsizetype stop = std::max<qsizetype>(tabStopsInReadingOrder(row).indexOf(focus), 0);
    for (const std::size_t candidate : candidates) {
        const QList<QWidget*> stops = tabStopsInReadingOrder(rows[candidate]);
        if (stops.isEmpty())
            continue;
        QWidget* control = stops[std::min(stop, stops.size() - 1)];
        if (control->isEnabled() && control->isVisibleTo(control->window()))
            return control;
    }
    return nullptr;
}
