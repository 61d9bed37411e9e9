#include "kit/TabOrder.h"

#include "kit/FocusKeeper.h"

#include <QGridLayout>
#include <QLayout>
#include <QSet>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// The stop that stands for a widget: the end of its chain of focus proxies.
QWidget* stopOf(QWidget* widget) {
    QWidget* stop = widget;
    while (stop->focusProxy())
        stop = stop->focusProxy();
    return stop;
}

// The widgets a layout places, in reading order: its items in their order, a
// grid by rows, inner layouts in their place.
void placedWidgets(QLayout* layout, std::vector<QWidget*>& widgets) {
    std::vector<int> items(static_cast<std::size_t>(layout->count()));
    for (std::size_t i = 0; i < items.size(); ++i)
        items[i] = int(i);
    if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
        const auto place = [grid](int index) {
            int row = 0, column = 0, rows = 0, columns = 0;
            grid->getItemPosition(index, &row, &column, &rows, &columns);
            return std::pair(row, column);
        };
        std::stable_sort(items.begin(), items.end(),
                         [&](int a, int b) { return place(a) < place(b); });
    }
    for (const int index : items) {
        QLayoutItem* item = layout->itemAt(index);
        if (!item)
            continue;
        if (QWidget* widget = item->widget())
            widgets.push_back(widget);
        else if (QLayout* inner = item->layout())
            placedWidgets(inner, widgets);
    }
}

// The parts of a widget in reading order: what its layout places, then the
// children no layout places, in the order they were made.
std::vector<QWidget*> partsOf(QWidget* widget) {
    std::vector<QWidget*> parts;
    const QObjectList& children = widget->children();
    if (children.isEmpty())
        return parts;
    if (QLayout* layout = widget->layout())
        placedWidgets(layout, parts);
    const std::size_t placedCount = parts.size();
    // A set only where a search through the placed widgets would cost more.
    const QSet<QWidget*> placed =
        placedCount > 16 ? QSet<QWidget*>(parts.begin(), parts.end()) : QSet<QWidget*>();
    const auto isPlaced = [&](QWidget* child) {
        return placedCount > 16 ? placed.contains(child)
                                : std::find(parts.begin(), parts.begin() + qsizetype(placedCount),
                                            child) != parts.begin() + qsizetype(placedCount);
    };
    for (QObject* child : children) {
        if (child->isWidgetType() && !isPlaced(static_cast<QWidget*>(child)))
            parts.push_back(static_cast<QWidget*>(child));
    }
    return parts;
}

// Hands each Tab stop inside a widget to `take`, in reading order, until
// `take` answers true. Other windows (dialogs, menus) are left out.
class ReadingOrder {
public:
    ReadingOrder(QWidget* root, std::function<bool(QWidget*)> take)
        : root_(root), take_(std::move(take)) {}

    // The walk passes by this widget and everything inside it.
    void passBy(QWidget* widget) { visited_.insert(widget); }

    // True once `take` has had enough.
    bool walk(QWidget* widget) {
        if (!widget || visited_.contains(widget) || (widget->isWindow() && widget != root_))
            return false;
        visited_.insert(widget);
        QWidget* stop = stopOf(widget);
        if ((stop->focusPolicy() & Qt::TabFocus) && !taken_.contains(stop)) {
            taken_.insert(stop);
            if (take_(stop))
                return true;
        }
        for (QWidget* part : partsOf(widget)) {
            if (walk(part))
                return true;
        }
        return false;
    }

private:
    QWidget* root_;
    std::function<bool(QWidget*)> take_;
    QSet<QWidget*> visited_;
    QSet<QWidget*> taken_;
};

bool isInside(const QWidget* scope, const QWidget* widget) {
    return widget == scope || scope->isAncestorOf(widget);
}

} // namespace

QWidget* firstTabStop(QWidget* root, const std::function<bool(QWidget*)>& accept) {
    QWidget* first = nullptr;
    ReadingOrder(root, [&](QWidget* stop) {
        if (accept && !accept(stop))
            return false;
        first = stop;
        return true;
    }).walk(root);
    return first;
}

QList<QWidget*> tabStopsInReadingOrder(QWidget* root) {
    QList<QWidget*> stops;
    ReadingOrder(root, [&](QWidget* stop) {
        stops.append(stop);
        return false;
    }).walk(root);
    return stops;
}

void keepTabOrderInReadingOrder(QWidget* widget) {
    // Every Tab stop of the window follows the one before it: the whole cycle
    // is in reading order, wherever it starts.
    const QList<QWidget*> stops = tabStopsInReadingOrder(widget->window());
    for (qsizetype i = 1; i < stops.size(); ++i)
        QWidget::setTabOrder(stops[i - 1], stops[i]);
}

QWidget* nextTabStopInReadingOrder(QWidget* widget, const std::function<bool(QWidget*)>& accept) {
    QWidget* window = widget->window();
    QWidget* found = nullptr;
    // The widget is passed by, not looked into: it may be on its way out.
    ReadingOrder order(window, [&](QWidget* stop) {
        if (accept && !accept(stop))
            return false;
        found = stop;
        return true;
    });
    order.passBy(widget);
    // The parts after the widget at its own level, then those after its
    // parent at the level above, and so on up to the window.
    for (QWidget* part = widget; part != window && part->parentWidget();
         part = part->parentWidget()) {
        const std::vector<QWidget*> parts = partsOf(part->parentWidget());
        const auto after = std::find(parts.begin(), parts.end(), part);
        if (after == parts.end())
            continue;
        for (auto it = after + 1; it != parts.end(); ++it) {
            if (order.walk(*it))
                return found;
        }
    }
    // Nothing follows: the order goes round to the window's first stop.
    order.walk(window);
    return found;
}

void linkIntoTabOrder(QWidget* added, QWidget* next) {
    const QList<QWidget*> stops = tabStopsInReadingOrder(added);
    if (stops.isEmpty())
        return;
    if (!next)
        next = nextTabStopInReadingOrder(added);
    // The stop in front of the next one now, ahead of which the new ones go.
    QWidget* previous = nullptr;
    if (next) {
        for (QWidget* before = next->previousInFocusChain(); before && before != next;
             before = before->previousInFocusChain()) {
            if ((before->focusPolicy() & Qt::TabFocus) && !before->focusProxy() &&
                !isInside(added, before)) {
                previous = before;
                break;
            }
        }
        // The window's one other stop: the new ones follow it round the cycle.
        if (!previous)
            previous = next;
    }
    for (QWidget* stop : stops) {
        if (previous)
            QWidget::setTabOrder(previous, stop);
        previous = stop;
    }
}

namespace {

// Takes a widget out of a layout or one inside it.
bool takeOut(QLayout* layout, QWidget* widget) {
    if (layout->indexOf(widget) >= 0) {
        layout->removeWidget(widget);
        return true;
    }
    for (int i = 0; i < layout->count(); ++i) {
        if (QLayout* inner = layout->itemAt(i)->layout(); inner && takeOut(inner, widget))
            return true;
    }
    return false;
}

} // namespace

void removeFromWindow(QWidget* widget, QWidget* heir) {
    removeFromWindow(std::vector<QWidget*>{widget}, heir);
}

void removeFromWindow(const std::vector<QWidget*>& widgets, QWidget* heir) {
    if (widgets.empty())
        return;
    // Hidden one by one, they would pass the focus from each to the next.
    focusLeaves(widgets, heir);
    // Leaving a window costs a pass over its whole focus chain, moving within
    // it none: several widgets are gathered in one hidden holder first, which
    // then leaves the window alone.
    QWidget* holder = widgets.size() > 1 && widgets.front()->parentWidget()
                          ? new QWidget(widgets.front()->parentWidget())
                          : nullptr;
    for (QWidget* widget : widgets) {
        // Done here, not left to its parent hearing that it left: a layout
        // that is switched off does not listen.
        if (QWidget* parent = widget->parentWidget(); parent && parent->layout())
            takeOut(parent->layout(), widget);
        widget->hide();
        if (holder)
            widget->setParent(holder);
    }
    for (QWidget* leaving : holder ? std::vector<QWidget*>{holder} : widgets) {
        leaving->setParent(nullptr);
        leaving->deleteLater();
    }
}
