#pragma once

class QWidget;

// Keeps a window's keyboard focus on what the user sees, for every screen and
// sheet the window shows:
// - when the control with the focus hides or is disabled, the focus moves on
//   to the next visible control in reading order, else to the window's
//   default button, else back to the nearest visible control before it;
// - when the window becomes active again, the focus goes back to the control
//   that had it, and to none when none had it (rather than, unseen, to the
//   first control);
// - a default button with the focus draws a focus ring besides its default
//   look, which alone would look the same with and without the focus;
// - Return and Enter press a button that shows the focus when the button does
//   not take them itself.
// Call it once per window; the keeper lives as the window's child.
void keepKeyboardFocus(QWidget* window);
