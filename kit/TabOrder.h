#pragma once

#include <QList>

class QWidget;

// The Tab stops inside a widget (itself included) in reading order: the items
// of each layout in their order (leading to trailing, top to bottom; a grid by
// rows), then the children that no layout places, in the order they were
// made. Other windows (dialogs, menus) are left out; a widget that hands its
// focus to a child of its own stands for that child.
QList<QWidget*> tabStopsInReadingOrder(QWidget* root);

// Puts the Tab stops of a window in reading order. New widgets join the end of
// their window's Tab order, wherever they lie: a view that makes widgets after
// the window is built calls this on its window once they are in their layout.
void keepTabOrderInReadingOrder(QWidget* widget);
