#include "kit/KeyButtons.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>

#include <functional>

namespace {

// Marks the buttons bound by bindDefaultKey: their default look comes and goes
// with the focus of other buttons.
const char* const boundDefault = "boundDefaultKey";
// Marks the buttons made their dialog's default by setDialogDefault.
const char* const dialogDefault = "dialogDefault";

// Presses its button on Return or Enter while the button shows the focus.
class ReturnWhileFocused : public QObject {
public:
    explicit ReturnWhileFocused(QAbstractButton* button) : QObject(button), button_(button) {
        button->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !isReturnKey(static_cast<QKeyEvent*>(event)) ||
            !showsKeyboardFocus(button_))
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

} // namespace

bool isReturnKey(const QKeyEvent* key) {
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
           (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool showsKeyboardFocus(const QWidget* widget) {
    return widget->hasFocus() && widget->window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

// A button that merely received the focus when the window appeared does not
// show it: Return then presses the default. A hidden one never takes it.
QAbstractButton* focusedButtonIn(const QWidget* window) {
    auto* focused = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
    if (!focused || focused->window() != window || !showsKeyboardFocus(focused) ||
        !focused->isVisible() || !focused->isEnabled() || qobject_cast<QCheckBox*>(focused) ||
        qobject_cast<QRadioButton*>(focused))
        return nullptr;
    return focused;
}

namespace {

// The push buttons inside `parent`, those inside `skipped` left out, in the
// order of findChildren.
void buttonsInside(const QObject* parent, const QWidget* skipped, QList<QPushButton*>& buttons) {
    for (QObject* child : parent->children()) {
        if (!child || child == skipped)
            continue;
        if (auto* button = qobject_cast<QPushButton*>(child))
            buttons.append(button);
        buttonsInside(child, skipped, buttons);
    }
}

} // namespace

QPushButton* defaultButtonIn(const QWidget* root, const QWidget* skipped) {
    const auto usable = [root](const QPushButton* button) {
        return button && button->window() == root->window() && button->isVisibleTo(root) &&
               button->isEnabled();
    };
    QList<QPushButton*> buttons;
    if (skipped)
        buttonsInside(root, skipped, buttons);
    else
        buttons = root->findChildren<QPushButton*>();
    QPushButton* marked = nullptr;
    QPushButton* drawn = nullptr;
    for (QPushButton* button : std::as_const(buttons)) {
        if (!usable(button))
            continue;
        if (button->property(boundDefault).toBool())
            return button;
        if (!marked && button->property(dialogDefault).toBool())
            marked = button;
        if (!drawn && button->isDefault())
            drawn = button;
    }
    if (marked)
        return marked;
    if (auto* box = qobject_cast<const QMessageBox*>(root->window());
        box && usable(box->defaultButton()))
        return box->defaultButton();
    return drawn;
}

void setDialogDefault(QPushButton* button) {
    button->setDefault(true);
    button->setProperty(dialogDefault, true);
}

void bindDefaultKey(QPushButton* button) {
    button->setDefault(true);
    button->setProperty(boundDefault, true);
    // As in dialogs, the default look goes with Return: to the button that
    // shows the focus while one does, and back when the focus leaves it.
    QObject::connect(qApp, &QApplication::focusChanged, button, [button] {
        const QAbstractButton* focused = focusedButtonIn(button->window());
        button->setDefault(!focused || focused == button);
    });
    pressOnKeys(button, {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)},
                [button]() -> QAbstractButton* {
                    QAbstractButton* focused = focusedButtonIn(button->window());
                    return focused ? focused : button;
                });
}

void bindCancelKey(QAbstractButton* button) {
    pressOnKeys(button, {QKeySequence(Qt::Key_Escape)}, [button] { return button; });
    new ReturnWhileFocused(button);
}
