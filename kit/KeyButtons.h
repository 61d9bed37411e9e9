#pragma once

class QAbstractButton;
class QKeyEvent;
class QPushButton;
class QWidget;

// Full-window screens have at most one default button, pressed by Return or
// Enter, and one cancel button, pressed by Escape. The keys press the button
// only while it is visible and enabled in the active window, so a screen
// hidden behind another page of the window never answers them.

// A button that shows the keyboard focus (the user moved the focus there with
// the keyboard) takes Return and Enter itself.

// Draws the button as the default one and lets Return and Enter press it,
// unless another button of the window shows the focus (a check box or radio
// button leaves the keys to the default): that button then takes the keys
// and the default look, as in dialogs.
void bindDefaultKey(QPushButton* button);

// Makes the button its dialog's default: Return and Enter press it while no
// other button has the focus. It stays the dialog's default for
// defaultButtonIn also while a focused button draws the default look.
void setDialogDefault(QPushButton* button);

// Lets Escape press the button, and Return or Enter while it shows the focus.
void bindCancelKey(QAbstractButton* button);

// Return or Enter (on the keypad too), without other modifiers.
bool isReturnKey(const QKeyEvent* key);

// Whether the widget has the keyboard focus and shows it: the focus was moved
// with the keyboard in its window, so its focus frame is drawn.
bool showsKeyboardFocus(const QWidget* widget);

// The visible, enabled button of a window that shows the keyboard focus and
// takes Return for it (a check box or radio button does not), if any.
QAbstractButton* focusedButtonIn(const QWidget* window);

// The default button inside a widget that is not hidden in it and is enabled:
// one bound by bindDefaultKey, else a dialog's default button (one made so by
// setDialogDefault, a message box's, else one that draws the default look).
// The buttons inside `skipped` (a part being deleted) are passed by unseen.
QPushButton* defaultButtonIn(const QWidget* root, const QWidget* skipped = nullptr);
