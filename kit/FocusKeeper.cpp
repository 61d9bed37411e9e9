#include "kit/FocusKeeper.h"

#include "kit/KeyButtons.h"
#include "kit/TabOrder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace {

const QString keeperName = QStringLiteral("focusKeeper");

class FocusKeeper : public QObject {
public:
    explicit FocusKeeper(QWidget* window) : QObject(window), window_(window) {
        setObjectName(keeperName);
        window->installEventFilter(this);
        connect(qApp, &QApplication::focusChanged, this, &FocusKeeper::follow);
        watch(window->focusWidget());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_)
            return windowEvent(event);
        if (watched == watched_)
            return focusedEvent(event);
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
            // Comes before the platform moves the focus on, if it does.
            if (!usable(watched_))
                lose(watched_, nullptr);
            return false;
        case QEvent::EnabledChange:
            // Comes after the focus was moved on (or cleared) already.
            if (!usable(watched_))
                lose(watched_, window_->focusWidget());
            return false;
        case QEvent::Paint:
            return paintRing(static_cast<QPaintEvent*>(event));
        default:
            return false;
        }
    }

    // The focus widget of the window is the one watched, also while the
    // window is inactive (the focus then waits there for its return).
    void watch(QWidget* widget) {
        if (widget == watched_)
            return;
        if (watched_)
            watched_->removeEventFilter(this);
        watched_ = widget;
        if (widget && widget != window_)
            widget->installEventFilter(this);
    }

    void follow(QWidget* old, QWidget* now) {
        if (inWindow(old) && !usable(old)) {
            // The platform moved the focus on from a control that hid or was
            // disabled, on its own: where it put it is not kept.
            lose(old, now);
        } else if (losing_ && inWindow(now)) {
            movedOnPurpose_ = true;
        }
        watch(window_->focusWidget());
    }

    // Notes a control that lost the focus; where the focus goes is decided
    // once the change that took it (which may hide and show several
    // controls) has ended.
    void lose(QWidget* widget, QWidget* movedTo) {
        if (!losing_ || movedOnPurpose_) {
            lost_ = widget;
            if (!losing_)
                QTimer::singleShot(0, this, &FocusKeeper::placeLostFocus);
            losing_ = true;
        }
        movedOnPurpose_ = false;
        movedTo_ = movedTo;
    }

    void placeLostFocus() {
        losing_ = false;
        QWidget* current = window_->focusWidget();
        if (movedOnPurpose_ && usable(current))
            return; // placed by the program since
        if (current && current != lost_ && current != movedTo_ && usable(current))
            return; // placed while the window was inactive
        if (usable(lost_)) {
            // Hidden and shown again in one change.
            if (current != lost_)
                lost_->setFocus(Qt::OtherFocusReason);
            return;
        }
        moveOnFrom(lost_, current);
    }

    void moveOnFrom(QWidget* lost, QWidget* current) {
        if (QWidget* next = successor(lost)) {
            if (next != current)
                next->setFocus(Qt::OtherFocusReason);
        } else if (current) {
            current->clearFocus();
        }
    }

    // While the window shows the focus, the control after the lost one in
    // reading order, else the default button, else the control before it.
    // Otherwise only the default button: a focus nobody sees rests on the
    // button drawn as the one Return and Space press, or on none.
    QWidget* successor(QWidget* lost) const {
        if (!window_->testAttribute(Qt::WA_KeyboardFocusChange))
            return defaultButtonIn(window_);
        const QList<QWidget*> stops = lost ? tabStopsInReadingOrder(window_) : QList<QWidget*>();
        const qsizetype at = stops.indexOf(lost);
        if (at >= 0) {
            for (qsizetype i = at + 1; i < stops.size(); ++i) {
                if (usable(stops[i]))
                    return stops[i];
            }
        }
        if (QPushButton* button = defaultButtonIn(window_))
            return button;
        for (qsizetype i = at - 1; i >= 0; --i) {
            if (usable(stops[i]))
                return stops[i];
        }
        return nullptr;
    }

    // On activation the platform gives the focus to the window's focus
    // widget, or, when it has none or a hidden one, to its first control.
    void returnFocus() {
        if (!window_->isActiveWindow())
            return; // left again
        QWidget* current = window_->focusWidget();
        if (hadNone_) {
            if (current)
                current->clearFocus();
        } else if (usable(hadFocus_)) {
            if (current != hadFocus_)
                hadFocus_->setFocus(Qt::ActiveWindowFocusReason);
        } else {
            moveOnFrom(hadFocus_, current);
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
    bool painting_ = false;

    bool losing_ = false;
    QPointer<QWidget> lost_;
    QPointer<QWidget> movedTo_; // where the platform moved the focus on its own
    bool movedOnPurpose_ = false;

    bool activatedBefore_ = false;
    QPointer<QWidget> hadFocus_;
    bool hadNone_ = false;
};

} // namespace

void keepKeyboardFocus(QWidget* window) {
    if (!window->findChild<QObject*>(keeperName, Qt::FindDirectChildrenOnly))
        new FocusKeeper(window);
}
