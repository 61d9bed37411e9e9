#pragma once

class QAbstractButton;
class QPushButton;

// Full-window screens have at most one default button, pressed by Return or
// Enter, and one cancel button, pressed by Escape. The keys press the button
// only while it is visible and enabled in the active window, so a screen
// hidden behind another page of the window never answers them.

// Draws the button as the default one and lets Return and Enter press it.
void bindDefaultKey(QPushButton* button);

// Lets Escape press the button.
void bindCancelKey(QAbstractButton* button);
