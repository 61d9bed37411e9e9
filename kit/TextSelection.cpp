/*
 * Lets a widget that paints its own text have a mouse and keyboard selection, using hooks that
 * give the text, map a point to a position and make the copied text. handle() checks enabled_ and
 * then passes the event to take(), which sorts it by type. Presses, drags and double clicks move
 * anchor_ and cursor_ through select(), which clamps them and repaints only on a change. A release
 * or a double click also offers the selection as the primary selection. Painting reads formats()
 * and copying reads selectedText(), and both cut the range to the text's current length.
 */
#include "kit/TextSelection.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPalette>
#include <QTextBoundaryFinder>
#include <QWidget>

#include <algorithm>

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("TextSelection", text);
}

bool isSelectionKey(const QKeyEvent* key) {
    return key->matches(QKeySequence::Copy) || key->matches(QKeySequence::SelectAll);
}

} // namespace

TextSelection::TextSelection(QWidget* widget, Hooks hooks)
    : widget_(widget), hooks_(std::move(hooks)) {
    // With no copied hook, a copy gives the plain substring, so from 2 to 5 copies three
    // characters; the lambda keeps its own copy of the text hook.
    if (!hooks_.copied)
        hooks_.copied = [text = hooks_.text](int from, int to) {
            return text().mid(from, to - from);
        };
}

void TextSelection::setEnabled(bool enabled) {
    enabled_ = enabled;
    // A drag cut short by switching off must not go on once the text is switched on again, and the
    // selection restarts empty.
    dragging_ = false;
    clear();
    widget_->setFocusPolicy(enabled ? Qt::ClickFocus : Qt::NoFocus);
    if (enabled)
        widget_->setCursor(Qt::IBeamCursor);
    else
        widget_->unsetCursor();
}

int TextSelection::clamped(int position) const {
    return std::clamp(position, 0, int(hooks_.text().size()));
}

void TextSelection::select(int from, int to) {
    // Nothing is selected while the text is not selectable.
    const int anchor = enabled_ ? clamped(from) : 0;
    const int cursor = enabled_ ? clamped(to) : 0;
    // A drag that stays on one position repaints nothing.
    if (anchor == anchor_ && cursor == cursor_)
        return;
    anchor_ = anchor;
    cursor_ = cursor;
    widget_->update();
}

void TextSelection::selectAll() {
    select(0, int(hooks_.text().size()));
}

QString TextSelection::selectedText() const {
    if (isEmpty())
        return {};
    // The text may have changed since the selection was made.
    const int length = int(hooks_.text().size());
    // A selection of 3 to 10 over text that has shrunk to 6 characters copies positions 3 to 6.
    return hooks_.copied(std::min(start(), length), std::min(end(), length));
}

QList<QTextLayout::FormatRange> TextSelection::formats(const QPalette& palette) const {
    // The text may have changed since the selection was made.
    const int length = int(hooks_.text().size());
    const int from = std::min(start(), length);
    const int to = std::min(end(), length);
    if (from == to)
        return {};
    QTextLayout::FormatRange range;
    range.start = from;
    range.length = to - from;
    range.format.setBackground(palette.brush(QPalette::Highlight));
    range.format.setForeground(palette.brush(QPalette::HighlightedText));
    return {range};
}

void TextSelection::copy() const {
    if (!isEmpty())
        QGuiApplication::clipboard()->setText(selectedText(), QClipboard::Clipboard);
}

void TextSelection::offerPrimary() const {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Where the system has no primary selection, nothing is offered.
    if (!isEmpty() && clipboard->supportsSelection())
        clipboard->setText(selectedText(), QClipboard::Selection);
}

void TextSelection::showMenu(const QPoint& globalPosition) {
    // exec() blocks until the menu closes, so the actions' lambdas never outlive this object while
    // the menu is up.
    QMenu menu(widget_);
    QAction* copyAction = menu.addAction(tr("&Copy"), [this] { copy(); });
    // The shortcuts are shown in the menu only as hints; the keys themselves arrive through
    // take().
    copyAction->setShortcut(QKeySequence::Copy);
    copyAction->setEnabled(!isEmpty());
    menu.addSeparator();
    QAction* all = menu.addAction(tr("Select All"), [this] { selectAll(); });
    all->setShortcut(QKeySequence::SelectAll);
    menu.exec(globalPosition);
}

bool TextSelection::handle(QEvent* event) {
    // Returning false leaves the event to the widget's own handling.
    if (!enabled_ || !take(event))
        return false;
    event->accept();
    return true;
}

bool TextSelection::take(QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        const int at = hooks_.positionAt(mouse->position());
        // Shift keeps the old anchor and extends from it: with the anchor at 4, a Shift click at 9
        // selects 4 to 9.
        select(mouse->modifiers() & Qt::ShiftModifier ? anchor_ : at, at);
        dragging_ = true;
        return true;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!dragging_)
            return false;
        select(anchor_, hooks_.positionAt(mouse->position()));
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton || !dragging_)
            return false;
        dragging_ = false;
        offerPrimary();
        return true;
    }
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        const QString text = hooks_.text();
        const int at = hooks_.positionAt(mouse->position());
        QTextBoundaryFinder words(QTextBoundaryFinder::Word, text);
        words.setPosition(at);
        // At the start of a word the previous boundary would lie a word back, so the clicked
        // position is kept. In "hello world", a click at 6 selects 6 to 11, and a click at 8 also
        // gives 6 to 11.
        const bool atStart =
            words.isAtBoundary() && (words.boundaryReasons() & QTextBoundaryFinder::StartOfItem);
        const int from = atStart ? at : words.toPreviousBoundary();
        words.setPosition(at);
        const int to = words.toNextBoundary();
        // A boundary search returns -1 when it finds nothing, which is read as the start or the
        // end of the text.
        select(from < 0 ? 0 : from, to < 0 ? int(text.size()) : to);
        dragging_ = false;
        offerPrimary();
        return true;
    }
    case QEvent::ShortcutOverride: {
        auto* key = static_cast<QKeyEvent*>(event);
        // Claiming the override makes Copy and Select All come to the widget as key presses, and
        // not as its window's shortcuts.
        return isSelectionKey(key);
    }
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Copy))
            copy();
        else if (key->matches(QKeySequence::SelectAll))
            selectAll();
        else
            return false;
        return true;
    }
    case QEvent::ContextMenu:
        showMenu(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    default:
        return false;
    }
}
