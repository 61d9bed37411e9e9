#pragma once

#include <QtGlobal>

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
// When a widget that goes held the keyboard focus, the same control of the
// widget that now takes its place (or of the one before, when it was the
// last) takes the focus, if it can.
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

    // Brings the widgets in step with `keys` (each key once). Answers true
    // when a widget that went held the keyboard focus and no control could
    // take it over: the caller then finds it a place.
    bool update(const std::vector<Key>& keys);

    const std::vector<QWidget*>& widgets() const { return widgets_; }
    const std::vector<Key>& keys() const { return keys_; }

private:
    QBoxLayout* layout_;
    Parts parts_;
    int first_;
    std::vector<QWidget*> widgets_;
    std::vector<Key> keys_;
};
