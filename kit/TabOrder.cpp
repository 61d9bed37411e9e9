#include "kit/TabOrder.h"

#include <QGridLayout>
#include <QLayout>
#include <QSet>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace {

class ReadingOrder {
public:
    explicit ReadingOrder(QWidget* root) : root_(root) {}

    QList<QWidget*> stops() {
        visit(root_);
        return stops_;
    }

private:
    void visit(QWidget* widget) {
        if (!widget || visited_.contains(widget) || (widget->isWindow() && widget != root_))
            return;
        visited_.insert(widget);
        QWidget* stop = widget;
        while (stop->focusProxy())
            stop = stop->focusProxy();
        if ((stop->focusPolicy() & Qt::TabFocus) && !taken_.contains(stop)) {
            taken_.insert(stop);
            stops_.append(stop);
        }
        if (QLayout* layout = widget->layout())
            visitLayout(layout);
        for (QObject* child : widget->children()) {
            if (child->isWidgetType())
                visit(static_cast<QWidget*>(child));
        }
    }

    void visitLayout(QLayout* layout) {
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
                visit(widget);
            else if (QLayout* inner = item->layout())
                visitLayout(inner);
        }
    }

    QWidget* root_;
    QSet<QWidget*> visited_;
    QSet<QWidget*> taken_;
    QList<QWidget*> stops_;
};

} // namespace

QList<QWidget*> tabStopsInReadingOrder(QWidget* root) {
    return ReadingOrder(root).stops();
}

void keepTabOrderInReadingOrder(QWidget* widget) {
    // Every Tab stop of the window follows the one before it: the whole cycle
    // is in reading order, wherever it starts.
    const QList<QWidget*> stops = tabStopsInReadingOrder(widget->window());
    for (qsizetype i = 1; i < stops.size(); ++i)
        QWidget::setTabOrder(stops[i - 1], stops[i]);
}
