#pragma once

#include <QtGlobal>

#include <cstddef>
#include <functional>
#include <vector>

class QBoxLayout;
class QWidget;

// The widgets of a box layout that show a list of keys, one each, kept in
// step with the list in place: the widgets whose key left it go, new keys get
// a widget of their own, and the others stay as they are, with their state
// and their place in the Tab order. New widgets are linked into the Tab order
// where they stand, without a pass over the window.
//
// When a widget that goes holds the window's keyboard focus, it names the
// focus keeper its heir (heirInRows, kit/FocusKeeper).
class KeyedWidgets {
public:
    using Key = qint64;

    struct Parts {
        // Makes the widget of a key.
        std::function<QWidget*(Key)> make;
        // Whether a widget still shows its key as it should; one that does not
        // is made again. Empty: a widget always fits its key.
        std::function<bool(const QWidget*, Key)> fits;
    };

    // The widgets take the places of `layout` from `first` on; what follows
    // them there (a stretch) stays after them.
    KeyedWidgets(QBoxLayout* layout, Parts parts, int first = 0);

    // Brings the widgets in step with `keys` (each key once).
    void update(const std::vector<Key>& keys);

    const std::vector<QWidget*>& widgets() const { return widgets_; }
    const std::vector<Key>& keys() const { return keys_; }

private:
    QBoxLayout* layout_;
    Parts parts_;
    int first_;
    std::vector<QWidget*> widgets_;
    std::vector<Key> keys_;
};

// The heir of a control that holds the keyboard focus in a row of a list when
// the row goes, the one rule of every list of rows: the same control (the one
// in the same place among the row's Tab stops, the last where a row has
// fewer) of the row of the same key, made again; else of the row that now
// follows in its place; else of the row before it; else, when none of the
// old rows stays, of the new row in its place; the first of them that can
// take the focus. None when none can: the focus keeper's rule goes on from
// there (the default button, then reading order).
// `row`, at `place` of the rows keyed `before`, holds `focus`; the list now
// shows `rows`, keyed `after`, each key once.
QWidget* heirInRows(QWidget* row, QWidget* focus, std::size_t place,
                    const std::vector<KeyedWidgets::Key>& before,
                    const std::vector<KeyedWidgets::Key>& after, const std::vector<QWidget*>& rows);
