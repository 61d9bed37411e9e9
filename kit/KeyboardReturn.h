#pragma once

class QWidget;

// Hands the keyboard back to `window` whenever `dialog` (a panel, sheet or
// alert over it, or another window of the application) closes while the
// application has the keyboard:
// - the popups open in the dialog (a completion list, a menu) close with it
//   at once. While a popup is open, Qt's widgets let pass the window
//   manager's focus change that follows the dialog's leaving: the window
//   would stay inactive although X gives it the keyboard, and keys would
//   reach a control that shows no focus;
// - unless another window of the application has the keyboard or another
//   dialog stands over `window`, `window` asks for the keyboard (from the
//   window manager, or from X where none runs), and when X gives it but the
//   widgets missed it, becomes the active window all the same;
// - the control that has the focus in `window` draws its focus ring, as the
//   keyboard comes back to it.
// A window the caller shows right after the dialog asks later, and gets the
// keyboard. Call it once per dialog; it lasts as long as the dialog.
void returnKeyboardOnClose(QWidget* dialog, QWidget* window);
