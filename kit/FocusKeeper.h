#pragma once

#include <vector>

class QStackedLayout;
class QStackedWidget;
class QWidget;

// Keeps a window's keyboard focus on a control the user can see, by one rule
// for every screen and sheet the window shows. When the control that has the
// focus leaves (it is removed, hidden or disabled), the focus goes to
//   1. the heir its list named for it: the same control on the next row,
//      else on the row before, if it can take the focus (heirInRows in
//      kit/KeyedWidgets, the one rule of every list);
//   2. else the window's default button, where it has one;
//   3. else the next visible control in reading order from where the control
//      that left stood (round to the window's first one after its last).
// The focus moves once, however many controls leave together, and the control
// that gets it is scrolled into view, also when its list shrinks afterwards
// (a notice that opens above the collector bar takes room from the lists).
// It moves before Qt would pass it on or clear it, so that no control takes
// it on the way: as the control hides, as Qt is about to clear its focus (a
// container around it is disabled, or it is deleted outright), and as it
// leaves announced (focusLeaves, setEnabledKeepingFocus, switchToPage). Only
// a control disabled alone without a word has Qt pass its focus on first, to
// the next control, before the keeper moves it where the rule says.
//
// Besides:
// - when the window becomes active again, the focus goes back to the control
//   that had it, and to none when none had it;
// - a default button with the focus draws a focus ring besides its default
//   look, which alone would look the same with and without the focus;
// - Return and Enter press a button that shows the focus when the button does
//   not take them itself.
//
// The keeper is the one that moves the focus when its control leaves: views
// name heirs and announce controls that leave together, they do not move the
// focus themselves. Call keepKeyboardFocus once per window; the keeper lives
// as the window's child.
void keepKeyboardFocus(QWidget* window);

// To call before widgets leave together (are hidden, disabled or removed from
// the window; removeFromWindow calls it): when the window's focus is inside
// one of them, it moves at once, to `heir` when that is a control that can
// take it, else by the rule above, skipping every widget that leaves. Called
// after the fact, Qt would first pass the focus from one leaving control to
// the next. A window whose focus leaves this way gets a keeper if it has none.
void focusLeaves(const std::vector<QWidget*>& leaving, QWidget* heir = nullptr);

// Enables or disables widgets; a focus inside those that are disabled moves
// on first, once, by the rule above (focusLeaves), where Qt would pass it to
// the next control in the chain, perhaps one disabled a moment later.
void setEnabledKeepingFocus(QWidget* widget, bool enabled);
void setEnabledKeepingFocus(const std::vector<QWidget*>& widgets, bool enabled);

// The focus for a screen or sheet that a window starts to show: its default
// button, else its first control that can take the focus (none: no control).
void focusFirstControl(QWidget* page);

// Shows `page` of a stack in place of the page shown now, with the focus on
// its default button, else its first control (focusFirstControl), moved
// there once, straight from where it was: the new page shows before the old
// one hides, so that neither Qt nor the keeper passes the focus through the
// controls of the page that goes.
void switchToPage(QStackedLayout* pages, QWidget* page);
void switchToPage(QStackedWidget* pages, QWidget* page);
