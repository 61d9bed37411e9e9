#include "kit/KeyboardReturn.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

const QString returnName = QStringLiteral("keyboardReturn");

bool opensIn(const QWidget* popup, const QWidget* dialog) {
    // A completion list is no child of its field's window, but hands its
    // focus to the field.
    if (const QWidget* proxy = popup->focusProxy(); proxy && proxy->window() == dialog)
        return true;
    for (const QObject* part = popup; part; part = part->parent()) {
        if (part == dialog)
            return true;
    }
    return false;
}

// Closes the dialog's open popups, the last opened first.
void closePopupsOf(const QWidget* dialog) {
    while (QWidget* popup = QApplication::activePopupWidget()) {
        if (!opensIn(popup, dialog) || !popup->close())
            break;
    }
}

// Asks for the keyboard for the window, as the dialog that had it leaves.
void giveKeyboardTo(QWidget* window) {
    if (!window->isVisible() || window->isMinimized())
        return;
    // Another window has the keyboard (the dialog did not), or another
    // dialog stands over the window.
    if (QApplication::activeWindow())
        return;
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != window)
        return;
    window->activateWindow();
    window->setAttribute(Qt::WA_KeyboardFocusChange);
    if (QWidget* focused = window->focusWidget())
        focused->update();
}

// When X gave the window the keyboard but the widgets let it pass (they
// ignore the change while a popup is open), makes it the active window.
void takeMissedKeyboard(QWidget* window) {
    if (QGuiApplication::focusWindow() == window->windowHandle() && !QApplication::activeWindow() &&
        !QApplication::activePopupWidget())
        QApplication::setActiveWindow(window);
}

class KeyboardReturn : public QObject {
public:
    KeyboardReturn(QWidget* dialog, QWidget* window) : QObject(dialog), window_(window) {
        setObjectName(returnName);
        dialog->installEventFilter(this);
    }

    void setWindow(QWidget* window) { window_ = window; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A dialog that closes hides itself (the window manager's own hiding,
        // such as minimising, is spontaneous).
        if (event->type() != QEvent::Hide || event->spontaneous())
            return false;
        // At once: the window manager's answer to the dialog's leaving may
        // come with the next events.
        closePopupsOf(static_cast<QWidget*>(watched));
        // The keyboard goes back only if the application had it: a dialog
        // that closes by itself while the user works in another application
        // takes nothing from there. A window the caller shows next asks
        // after this one, and gets the keyboard.
        if (!window_ || QGuiApplication::applicationState() != Qt::ApplicationActive)
            return false;
        giveKeyboardTo(window_);
        QTimer::singleShot(0, window_, [window = window_] {
            if (window)
                takeMissedKeyboard(window);
        });
        return false;
    }

private:
    QPointer<QWidget> window_;
};

} // namespace

void returnKeyboardOnClose(QWidget* dialog, QWidget* window) {
    if (!dialog || !window)
        return;
    if (QObject* existing = dialog->findChild<QObject*>(returnName, Qt::FindDirectChildrenOnly)) {
        static_cast<KeyboardReturn*>(existing)->setWindow(window);
        return;
    }
    new KeyboardReturn(dialog, window);
}
