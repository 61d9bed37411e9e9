#include "kit/KeyedWidgets.h"

#include "kit/TabOrder.h"

#include <QApplication>
#include <QBoxLayout>
#include <QWidget>

#include <algorithm>
#include <optional>
#include <unordered_map>

KeyedWidgets::KeyedWidgets(QBoxLayout* layout, Parts parts, int first)
    : layout_(layout), parts_(std::move(parts)), first_(first) {}

bool KeyedWidgets::update(const std::vector<Key>& keys) {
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

    // The widget that goes with the keyboard focus, and which of its stops had it.
    std::optional<std::size_t> focusGone;
    qsizetype focusedStop = 0;
    if (QWidget* focus = QApplication::focusWidget()) {
        for (std::size_t j = 0; j < widgets_.size() && !focusGone; ++j) {
            if (!kept[j] && (widgets_[j] == focus || widgets_[j]->isAncestorOf(focus))) {
                focusGone = j;
                focusedStop =
                    std::max<qsizetype>(tabStopsInReadingOrder(widgets_[j]).indexOf(focus), 0);
            }
        }
    }
    QWidget* heir = nullptr;
    if (focusGone) {
        for (std::size_t j = *focusGone + 1; j < widgets_.size() && !heir; ++j)
            heir = kept[j] ? widgets_[j] : nullptr;
        for (std::size_t j = *focusGone; j-- > 0 && !heir;)
            heir = kept[j] ? widgets_[j] : nullptr;
    }

    // Showing a widget lays out its parent at once: with the layout off
    // while widgets come and go, it is laid out once for all of them, on the
    // next turn of the event loop, not once for each widget shown.
    const bool enabled = layout_->isEnabled();
    layout_->setEnabled(false);
    std::vector<QWidget*> gone;
    for (std::size_t j = 0; j < widgets_.size(); ++j) {
        if (!kept[j])
            gone.push_back(widgets_[j]);
    }
    // They may hold the sender of this change: they go once that is handled.
    removeFromWindow(gone);
    std::vector<std::size_t> made;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        if (next[k])
            continue;
        next[k] = parts_.make(keys[k]);
        layout_->insertWidget(first_ + int(k), next[k]);
        next[k]->show(); // now, not on the next turn: it may take the focus
        made.push_back(k);
    }
    layout_->setEnabled(enabled);
    // Last one first: each finds the stops after it already in place.
    for (auto it = made.rbegin(); it != made.rend(); ++it) {
        const std::size_t k = *it;
        linkIntoTabOrder(next[k], k + 1 < next.size() ? firstTabStop(next[k + 1]) : nullptr);
    }
    widgets_ = std::move(next);
    keys_ = keys;

    if (!focusGone)
        return false;
    if (!heir && !widgets_.empty())
        heir = widgets_[std::min(*focusGone, widgets_.size() - 1)];
    if (heir) {
        const QList<QWidget*> stops = tabStopsInReadingOrder(heir);
        if (!stops.isEmpty()) {
            QWidget* target = stops[std::min(focusedStop, stops.size() - 1)];
            if (target->isVisible() && target->isEnabled()) {
                target->setFocus(Qt::OtherFocusReason);
                return false;
            }
        }
    }
    return true;
}
