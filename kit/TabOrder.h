#pragma once

#include <QList>

#include <functional>
#include <vector>

class QWidget;

// The Tab stops inside a widget (itself included) in reading order: the items
// of each layout in their order (leading to trailing, top to bottom; a grid by
// rows), then the children that no layout places, in the order they were
// made. Other windows (dialogs, menus) are left out; a widget that hands its
// focus to a child of its own stands for that child.
QList<QWidget*> tabStopsInReadingOrder(QWidget* root);
// The first of them that `accept` takes (any, without it); nullptr when there
// is none.
QWidget* firstTabStop(QWidget* root, const std::function<bool(QWidget*)>& accept = {});

// Puts the Tab stops of a window in reading order. New widgets join the end of
// their window's Tab order, wherever they lie. This pass goes over the whole
// window: it suits a window being built; a view that adds or removes widgets
// later links them with linkIntoTabOrder instead.
void keepTabOrderInReadingOrder(QWidget* widget);

// Links the Tab stops inside `added` (itself included), a widget just placed
// in its layout, into its window's Tab order where reading order puts them:
// right before `next`, the stop that follows them in reading order, after the
// stop now in front of that one. The rest of the order stays as it is, so the
// cost is that of reaching the two neighbours, not of a pass over the window.
// Without `next`, it is looked for from `added` on (nextTabStopInReadingOrder).
// The window's other stops are expected in reading order: link several new
// widgets last one first. A widget leaves the order by itself when it is
// deleted or leaves its window (removeFromWindow).
void linkIntoTabOrder(QWidget* added, QWidget* next = nullptr);

// Takes a widget that a view no longer shows out of its layout and its window
// at once, its Tab stops with it, and deletes it once the event being handled
// (which may come from one of its controls) is over. Until then it would
// still stand in the reading order, after every widget its layout places.
// A keyboard focus inside it moves first, once (focusLeaves): to `heir` when
// given and able to take it.
void removeFromWindow(QWidget* widget, QWidget* heir = nullptr);
// The same for several widgets of one window at once, for the cost of one.
void removeFromWindow(const std::vector<QWidget*>& widgets, QWidget* heir = nullptr);

// The first Tab stop after `widget` in its window's reading order that
// `accept` takes (any, without it), its own stops left out: found from the
// widget's place in its layouts outwards. The window's first one when none
// follows (the order goes round), nullptr when the window has no other.
QWidget* nextTabStopInReadingOrder(QWidget* widget,
                                   const std::function<bool(QWidget*)>& accept = {});
