#include "kit/KeyButtons.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>

#include <functional>

namespace {

// Whether the widget has the keyboard focus and shows it: the focus was
// moved with the keyboard in its window, so its focus frame is drawn.
bool showsFocus(const QWidget* widget) {
    return widget->hasFocus() && widget->window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

bool isReturn(const QKeyEvent* key) {
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
           (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// Presses its button on Return or Enter while the button shows the focus.
class ReturnWhileFocused : public QObject {
public:
    explicit ReturnWhileFocused(QAbstractButton* button) : QObject(button), button_(button) {
        button->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !isReturn(static_cast<QKeyEvent*>(event)) ||
            !showsFocus(button_))
            return false;
        button_->animateClick();
        return true;
    }

private:
    QAbstractButton* button_;
};

void pressOnKeys(QAbstractButton* button, const QList<QKeySequence>& keys,
                 const std::function<QAbstractButton*()>& pressed) {
    auto* shortcut = new QShortcut(button);
    shortcut->setKeys(keys);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, button,
                     [pressed] { pressed()->animateClick(); });
}

// The button that Return presses instead of the default one: a button of the
// same window that shows the keyboard focus. (A button that merely received
// the focus when the window appeared does not show it: Return then presses
// the default.)
QAbstractButton* focusedButton(const QWidget* window) {
    auto* focused = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
    if (!focused || focused->window() != window || !showsFocus(focused) || !focused->isEnabled() ||
        qobject_cast<QCheckBox*>(focused) || qobject_cast<QRadioButton*>(focused))
        return nullptr;
    return focused;
}

} // namespace

void bindDefaultKey(QPushButton* button) {
    button->setDefault(true);
    // As in dialogs, the default look goes with Return: to the button that
    // shows the focus while one does (the focused default button then shows
    // it by taking the look back).
    QObject::connect(qApp, &QApplication::focusChanged, button, [button] {
        const QAbstractButton* focused = focusedButton(button->window());
        button->setDefault(!focused || focused == button);
    });
    pressOnKeys(button, {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)},
                [button]() -> QAbstractButton* {
                    QAbstractButton* focused = focusedButton(button->window());
                    return focused ? focused : button;
                });
}

void bindCancelKey(QAbstractButton* button) {
    pressOnKeys(button, {QKeySequence(Qt::Key_Escape)}, [button] { return button; });
    new ReturnWhileFocused(button);
}
