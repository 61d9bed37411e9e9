#pragma once

class QAbstractItemView;

// Lets assistive tools see a list's or table's rows only while the view
// shows. The toolkit reports each row as showing whenever it lies within the
// view's rectangle, also while the view is hidden (a page of a stack that is
// not the current one, a closed window), and the current row as focused
// wherever the focus is: a screen reader would read rows no one can see.
// While the view is hidden it is told as an item view without rows; its
// rows come back when it shows again. Call once per view.
void exposeRowsOnlyWhileShown(QAbstractItemView* view);
