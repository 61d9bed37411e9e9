#pragma once

#include <QPointF>
#include <QString>
#include <QTextLayout>

#include <functional>

class QEvent;
class QPalette;
class QWidget;

// Selecting by mouse the text of a widget that draws its text itself: a press
// places the selection's start, a drag extends it, a double click selects a
// word; Ctrl+C and the context menu copy, Ctrl+A and the menu select
// everything. Where the system has a primary selection (X11), what the mouse
// selected is offered there too. The widget takes focus by click only, so
// Tab passes it by and Return and Escape still reach its window.
class TextSelection {
public:
    struct Hooks {
        // The text positions count in, as shown.
        std::function<QString()> text;
        // The position nearest to a point of the widget.
        std::function<int(QPointF)> positionAt;
        // What a range of positions copies; by default that range of the text.
        std::function<QString(int from, int to)> copied;
    };

    TextSelection(QWidget* widget, Hooks hooks);

    // Off, no event is taken and nothing is selected.
    void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }

    // Takes the widget's mouse, key and context-menu events; call it first
    // from the widget's event(). True when the event was handled.
    bool handle(QEvent* event);

    int start() const { return std::min(anchor_, cursor_); }
    int end() const { return std::max(anchor_, cursor_); }
    bool isEmpty() const { return anchor_ == cursor_; }
    void select(int from, int to);
    void selectAll();
    void clear() { select(0, 0); }
    // The text a copy of the selection gives.
    QString selectedText() const;

    // The selection as drawn over a text layout, in the palette's highlight.
    QList<QTextLayout::FormatRange> formats(const QPalette& palette) const;

private:
    bool take(QEvent* event);
    int clamped(int position) const;
    void copy() const;
    void offerPrimary() const;
    void showMenu(const QPoint& globalPosition);

    QWidget* widget_;
    Hooks hooks_;
    bool enabled_ = false;
    bool dragging_ = false;
    int anchor_ = 0;
    int cursor_ = 0;
};
