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
// focus keeper its heir: the same control of the widget of its key when that
// was made again, else of the widget that now follows in its place, else of
// the one before it (kit/FocusKeeper).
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
    // The control of `widgets` (the widgets for `keys`) that takes the focus
    // from `focus`, inside the widget at `gone` of those shown until now.
    QWidget* heirOf(std::size_t gone, QWidget* focus, const std::vector<Key>& keys,
                    const std::vector<QWidget*>& widgets) const;

    QBoxLayout* layout_;
    Parts parts_;
    int first_;
    std::vector<QWidget*> widgets_;
    std::vector<Key> keys_;
};
