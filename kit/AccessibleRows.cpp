#include "kit/AccessibleRows.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QListView>
#include <QTreeView>

namespace {

const char* const watchedProperty = "exposesRowsOnlyWhileShown";

QAccessible::Role roleOf(const QAbstractItemView* view) {
    if (qobject_cast<const QTreeView*>(view))
        return QAccessible::Tree;
    if (qobject_cast<const QListView*>(view))
        return QAccessible::List;
    return QAccessible::Table;
}

// A hidden view as assistive tools see it: of the view's role and name, and
// empty (its viewport, which the toolkit tells as the view's rows, is left
// out with the rest).
class HiddenItemView : public QAccessibleWidget {
public:
    explicit HiddenItemView(QAbstractItemView* view) : QAccessibleWidget(view, roleOf(view)) {}

    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
};

// Asked before the toolkit's own factory: a watched view that is hidden is
// told empty; every other view gets the toolkit's interface.
QAccessibleInterface* hiddenViewWithoutRows(const QString&, QObject* object) {
    auto* view = qobject_cast<QAbstractItemView*>(object);
    if (!view || !view->property(watchedProperty).toBool() || view->isVisible())
        return nullptr;
    return new HiddenItemView(view);
}

// The interface kept for the view is dropped when it is of the wrong kind for
// whether the view shows; the next one asked for is made anew.
void matchVisibility(QAbstractItemView* view) {
    QAccessibleInterface* kept = QAccessible::queryAccessibleInterface(view);
    if (kept && (kept->tableInterface() != nullptr) != view->isVisible())
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(kept));
}

class VisibilityWatch : public QObject {
public:
    explicit VisibilityWatch(QAbstractItemView* view) : QObject(view) {
        view->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Also sent when an ancestor (a page, the window) shows or hides.
        if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
            matchVisibility(static_cast<QAbstractItemView*>(watched));
        return false;
    }
};

} // namespace

void exposeRowsOnlyWhileShown(QAbstractItemView* view) {
    [[maybe_unused]] static const bool installed =
        (QAccessible::installFactory(&hiddenViewWithoutRows), true);
    if (view->property(watchedProperty).toBool())
        return;
    view->setProperty(watchedProperty, true);
    new VisibilityWatch(view);
    matchVisibility(view);
}
