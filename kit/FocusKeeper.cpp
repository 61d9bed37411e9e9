#include "kit/FocusKeeper.h"

#include "kit/KeyButtons.h"
#include "kit/TabOrder.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QSet>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QTimer>

namespace {

const QString keeperName = QStringLiteral("focusKeeper");

bool isTabStop(const QWidget* widget) {
    return (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy();
}

// A widget being deleted takes itself out of its window's focus chain first:
// of the widgets around the focus that are, the outermost (none: none is).
QWidget* deletedAround(QWidget* widget, const QWidget* window) {
    QWidget* outermost = nullptr;
    for (QWidget* part = widget; part && part != window; part = part->parentWidget()) {
        if (!part->nextInFocusChain())
            outermost = part;
    }
    return outermost;
}

// Widgets that leave together, and whether a widget lies inside one of them.
class Leaving {
public:
    Leaving() = default;
    explicit Leaving(const std::vector<QWidget*>& widgets) : set_(widgets.begin(), widgets.end()) {}

    bool holds(const QWidget* widget) const {
        if (set_.isEmpty())
            return false;
        for (const QWidget* part = widget; part; part = part->parentWidget()) {
            if (set_.contains(part))
                return true;
            if (part->isWindow())
                break;
        }
        return false;
    }

private:
    QSet<const QWidget*> set_;
};

class FocusKeeper : public QObject {
public:
    explicit FocusKeeper(QWidget* window) : QObject(window), window_(window) {
        setObjectName(keeperName);
        window->installEventFilter(this);
        connect(qApp, &QApplication::focusChanged, this, &FocusKeeper::follow);
        watch(window->focusWidget());
    }

    static FocusKeeper* of(const QWidget* window) {
        return static_cast<FocusKeeper*>(
            window->findChild<QObject*>(keeperName, Qt::FindDirectChildrenOnly));
    }

    void leave(const std::vector<QWidget*>& widgets, QWidget* heir) {
        QWidget* focused = window_->focusWidget();
        const Leaving leaving(widgets);
        if (focused && leaving.holds(focused))
            moveOn(focused, leaving, heir, nullptr);
    }

    void start(QWidget* page) {
        QWidget* target = defaultButtonIn(page);
        if (!target)
            target = firstTabStop(page, [this](QWidget* stop) { return usable(stop); });
        moveTo(target);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_)
            return windowEvent(event);
        if (watched == watched_)
            return focusedEvent(event);
        if (event->type() == QEvent::Resize)
            keepInView(static_cast<QWidget*>(watched), static_cast<QResizeEvent*>(event));
        return false;
    }

private:
    bool inWindow(const QWidget* widget) const {
        return widget && (widget == window_ || window_->isAncestorOf(widget));
    }
    // Whether the widget can hold the focus: in the window, not hidden in it
    // and enabled. (The window itself may be hidden: its focus stays kept.)
    bool usable(const QWidget* widget) const {
        return inWindow(widget) && widget->isVisibleTo(window_) && widget->isEnabled();
    }

    bool windowEvent(QEvent* event) {
        switch (event->type()) {
        case QEvent::WindowActivate:
            // The focus is placed after this event: look at it on the next turn.
            if (activatedBefore_) {
                hadFocus_ = window_->focusWidget();
                hadNone_ = !hadFocus_;
                QTimer::singleShot(0, this, &FocusKeeper::returnFocus);
            }
            activatedBefore_ = true;
            return false;
        case QEvent::KeyPress:
            // A key no control took: Return or Enter for a button that shows
            // the focus but does not take them itself.
            if (isReturnKey(static_cast<QKeyEvent*>(event))) {
                if (QAbstractButton* button = focusedButtonIn(window_)) {
                    button->animateClick();
                    return true;
                }
            }
            return false;
        default:
            return false;
        }
    }

    bool focusedEvent(QEvent* event) {
        switch (event->type()) {
        case QEvent::Hide:
            // Comes before Qt passes the focus on to the next control in the
            // chain, which may be about to hide as well: the keeper moves it
            // first, once.
            if (!moving_ && !usable(watched_) && window_->focusWidget() == watched_)
                moveOn(watched_, {}, nullptr, watched_);
            return false;
        case QEvent::FocusAboutToChange:
            // Qt is about to clear the focus of a control that leaves without
            // a word: one inside a container that is disabled, or one that is
            // deleted. The keeper moves it first, which leaves Qt none to clear.
            if (!moving_ && !closing() && window_->focusWidget() == watched_ &&
                static_cast<QFocusEvent*>(event)->reason() == Qt::OtherFocusReason)
                leaveUnannounced();
            return false;
        case QEvent::EnabledChange:
            // Comes after Qt moved the focus on, or cleared it; in an inactive
            // window it moved it without a word. (A control disabled alone
            // passes it on in reading order: setEnabledKeepingFocus moves it
            // by the rule, once, before Qt would.)
            if (!moving_ && !usable(watched_))
                moveOn(watched_, {}, nullptr, window_->focusWidget());
            return false;
        case QEvent::Paint:
            return paintRing(static_cast<QPaintEvent*>(event));
        default:
            return false;
        }
    }

    void follow(QWidget* old, QWidget* now) {
        if (moving_)
            return; // placed by the keeper, which watches it itself
        if (old != now && inWindow(old) && !usable(old) && (!now || inWindow(now))) {
            // Qt moved the focus on from a control that was disabled: where
            // it put it is Qt's choice, not the rule's.
            moveOn(old, {}, nullptr, now);
            return;
        }
        watch(window_->focusWidget());
    }

    // Whether the window itself is being deleted.
    bool closing() const { return !window_->nextInFocusChain(); }

    // The watched control leaves unannounced, its focus not yet moved on.
    void leaveUnannounced() {
        if (QWidget* deleted = deletedAround(watched_, window_)) {
            moveOn(watched_, Leaving({deleted}), nullptr, watched_);
        } else if (!usable(watched_)) {
            moveOn(watched_, {}, nullptr, watched_);
        }
    }

    // The watched control is deleted. In an active window its focus moved
    // on as Qt was about to clear it; an inactive one lost it silently.
    void watchedDeleted(QObject* deleted) {
        auto* lost = static_cast<QWidget*>(deleted);
        if (lost != watched_ || moving_ || closing())
            return;
        if (QWidget* focused = window_->focusWidget())
            watch(focused);
        else
            moveOn(lost, Leaving({deletedAround(lost, window_)}), nullptr, nullptr);
    }

    // The control that takes the focus from `lost`, which leaves with
    // `leaving`: the heir, else the default button, else the next control in
    // the focus chain (which the views keep in reading order) that can take it.
    QWidget* successor(QWidget* lost, const Leaving& leaving, QWidget* heir) const {
        const auto takes = [&](QWidget* widget) {
            return widget && widget != lost && usable(widget) && !leaving.holds(widget);
        };
        if (takes(heir))
            return heir;
        // A control being deleted has left the chain: the search starts from
        // its place in reading order, and passes by what is being deleted
        // around it, half gone already. One that already left the window has
        // no place in either: the search then starts at the window's first
        // control.
        QWidget* deleted = inWindow(lost) ? deletedAround(lost, window_) : nullptr;
        if (QPushButton* button = defaultButtonIn(window_, deleted); takes(button))
            return button;
        if (deleted)
            return nextTabStopInReadingOrder(deleted, [&](QWidget* stop) { return takes(stop); });
        QWidget* from = inWindow(lost) ? lost : window_;
        for (QWidget* next = from->nextInFocusChain(); next && next != from;
             next = next->nextInFocusChain()) {
            if (isTabStop(next) && takes(next))
                return next;
        }
        return nullptr;
    }

    // Moves the focus from `lost` to its successor, unless it is there
    // already (`current`: where the window's focus is now).
    void moveOn(QWidget* lost, const Leaving& leaving, QWidget* heir, QWidget* current) {
        QWidget* target = successor(lost, leaving, heir);
        if (target && target == current) {
            watch(target);
            reveal(target);
            return;
        }
        moveTo(target);
    }

    // Gives the focus to `target`, scrolled into view; none to a null one.
    void moveTo(QWidget* target) {
        {
            const QScopedValueRollback<bool> moving(moving_, true);
            if (target) {
                if (window_->focusWidget() != target)
                    target->setFocus(Qt::OtherFocusReason);
            } else if (QWidget* focused = window_->focusWidget()) {
                focused->clearFocus();
            }
        }
        watch(window_->focusWidget());
        if (target)
            reveal(target);
    }

    // The focus widget of the window is the one watched, also while the
    // window is inactive (the focus then waits there for its return), with
    // the viewports of the scroll areas around it.
    void watch(QWidget* widget) {
        if (widget == window_)
            widget = nullptr;
        if (widget == watched_)
            return;
        if (watched_) {
            watched_->removeEventFilter(this);
            disconnect(watched_, &QObject::destroyed, this, &FocusKeeper::watchedDeleted);
        }
        for (const QPointer<QWidget>& viewport : std::as_const(viewports_)) {
            if (viewport)
                viewport->removeEventFilter(this);
        }
        viewports_.clear();
        watched_ = widget;
        if (!widget)
            return;
        widget->installEventFilter(this);
        connect(widget, &QObject::destroyed, this, &FocusKeeper::watchedDeleted);
        for (QWidget* part = widget->parentWidget(); part && part != window_;
             part = part->parentWidget()) {
            if (auto* area = qobject_cast<QAbstractScrollArea*>(part)) {
                area->viewport()->installEventFilter(this);
                viewports_.append(area->viewport());
            }
        }
    }

    // Scrolls the control into view in every scroll area around it, once the
    // layouts of the change that placed it have run.
    void reveal(QWidget* target) {
        revealed_ = target;
        if (revealPending_)
            return;
        revealPending_ = true;
        QTimer::singleShot(0, this, [this] {
            revealPending_ = false;
            if (!revealed_ || window_->focusWidget() != revealed_)
                return;
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            for (QWidget* part = revealed_->parentWidget(); part && part != window_;
                 part = part->parentWidget()) {
                if (auto* area = qobject_cast<QScrollArea*>(part))
                    area->ensureWidgetVisible(revealed_, 12, 12);
            }
        });
    }

    // A list that shrinks (a notice opening below it) keeps the control with
    // the focus in view, if it was in view before.
    void keepInView(QWidget* viewport, const QResizeEvent* event) {
        if (!watched_ || !viewport->isAncestorOf(watched_))
            return;
        const QRect control(watched_->mapTo(viewport, QPoint(0, 0)), watched_->size());
        if (!QRect(QPoint(0, 0), event->oldSize()).contains(control) ||
            viewport->rect().contains(control))
            return;
        // Once the scroll area has taken its new size into its scroll bars.
        QTimer::singleShot(0, this, [this, area = QPointer<QWidget>(viewport->parentWidget())] {
            if (auto* scroll = qobject_cast<QScrollArea*>(area.data());
                scroll && watched_ && scroll->isAncestorOf(watched_))
                scroll->ensureWidgetVisible(watched_, 0, 0);
        });
    }

    // On activation Qt gives the focus to the window's focus widget, or, when
    // it has none or a hidden one, to its first control.
    void returnFocus() {
        if (!window_->isActiveWindow())
            return; // left again
        QWidget* current = window_->focusWidget();
        if (hadNone_) {
            if (current)
                moveTo(nullptr);
        } else if (usable(hadFocus_)) {
            if (current != hadFocus_)
                moveTo(hadFocus_);
        } else {
            moveOn(hadFocus_, {}, nullptr, current);
        }
    }

    // A default button draws the focus exactly as its default look: a ring
    // inside its edge shows the focus too.
    bool paintRing(QPaintEvent* event) {
        auto* button = qobject_cast<QPushButton*>(watched_);
        if (painting_ || !button || !button->isDefault() || !showsKeyboardFocus(button))
            return false;
        painting_ = true;
        QCoreApplication::sendEvent(button, event);
        painting_ = false;
        QPainter painter(button);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(button->palette().color(QPalette::Highlight), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(button->rect()).adjusted(3.5, 3.5, -3.5, -3.5), 2, 2);
        return true;
    }

    QWidget* window_;
    QPointer<QWidget> watched_;
    QList<QPointer<QWidget>> viewports_;
    bool painting_ = false;
    bool moving_ = false;

    QPointer<QWidget> revealed_;
    bool revealPending_ = false;

    bool activatedBefore_ = false;
    QPointer<QWidget> hadFocus_;
    bool hadNone_ = false;
};

} // namespace

void keepKeyboardFocus(QWidget* window) {
    if (!FocusKeeper::of(window))
        new FocusKeeper(window);
}

void focusLeaves(const std::vector<QWidget*>& leaving, QWidget* heir) {
    if (leaving.empty())
        return;
    QWidget* window = leaving.front()->window();
    QWidget* focused = window->focusWidget();
    if (!focused || !Leaving(leaving).holds(focused))
        return;
    keepKeyboardFocus(window);
    FocusKeeper::of(window)->leave(leaving, heir);
}

void setEnabledKeepingFocus(QWidget* widget, bool enabled) {
    if (!enabled && widget->isEnabled()) {
        const QWidget* focused = widget->window()->focusWidget();
        if (focused && (focused == widget || widget->isAncestorOf(focused)))
            focusLeaves({widget});
    }
    widget->setEnabled(enabled);
}

void setEnabledKeepingFocus(const std::vector<QWidget*>& widgets, bool enabled) {
    if (!enabled)
        focusLeaves(widgets);
    for (QWidget* widget : widgets)
        widget->setEnabled(enabled);
}

void focusFirstControl(QWidget* page) {
    QWidget* window = page->window();
    keepKeyboardFocus(window);
    FocusKeeper::of(window)->start(page);
}

void switchToPage(QStackedLayout* pages, QWidget* page) {
    if (QWidget* shown = pages->currentWidget(); shown && shown != page) {
        // For a moment over the old page, in its place and laid out for it.
        page->setGeometry(shown->geometry());
        page->show();
    }
    focusFirstControl(page);
    pages->setCurrentWidget(page);
}

void switchToPage(QStackedWidget* pages, QWidget* page) {
    switchToPage(qobject_cast<QStackedLayout*>(pages->layout()), page);
}
