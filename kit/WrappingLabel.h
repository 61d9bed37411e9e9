#pragma once

#include "kit/TextSelection.h"

#include <QLabel>

#include <array>
#include <memory>
#include <utility>

class QTextLayout;

// A label whose plain text wraps over as many lines as it needs at the width
// it is given, as layOutWrappedLine breaks lines: at word boundaries, a path
// or an address whole on a line where it fits and else after its slashes, and
// anywhere inside a word wider than the line, so that no character is cut off
// or pushed out of sight. Its height for a width is always the height of its lines at
// that width, whatever its size policy says, so the layouts it sits in give
// it its whole height. The lines start at the top of the label and are
// aligned horizontally as the label's alignment says; line feeds start new
// lines. It can be limited to a number of lines, the last shown line then
// ending in "…", and its text can be made selectable by mouse.
class WrappingLabel : public QLabel {
    Q_OBJECT

public:
    explicit WrappingLabel(const QString& text = {}, QWidget* parent = nullptr);

    // 0 (the default): as many lines as the text needs.
    void setMaximumLines(int lines);
    int maximumLines() const { return maximumLines_; }

    void setSelectable(bool selectable);
    bool isSelectable() const { return selection_.isEnabled(); }
    TextSelection& selection() { return selection_; }
    const TextSelection& selection() const { return selection_; }

    // The number of lines the text takes at a width of the label, before any
    // limit.
    int lineCountForWidth(int width) const;
    // Those lines' texts, each with the white space it ends in.
    QStringList linesForWidth(int width) const;

    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Gives a layout the text, font and options to lay out.
    void prepare(QTextLayout& layout) const;
    // Lays the prepared text out in lines of a width (of the contents);
    // answers the number of lines.
    int layOut(QTextLayout& layout, qreal width) const;
    // The widest line of the text when nothing wraps.
    int naturalWidth() const;
    int linesHeight(int lines) const;
    int positionAt(QPointF point) const;

    int maximumLines_ = 0;
    TextSelection selection_;
    // The measures of the text in the font they were taken for: its widest
    // line unwrapped and its line counts at the last few widths asked for.
    // Layouts ask for them at two or three widths, again and again.
    // The text is shaped once, and the lines laid out last are kept for
    // painting, which mostly asks for the width the layouts asked for.
    struct Measures {
        QString text;
        QFont font;
        int natural = -1;
        int unwrappedLines = 0;                     // with natural
        std::array<std::pair<int, int>, 8> lines{}; // width, lines; width 0: none
        std::size_t next = 0;
        std::shared_ptr<QTextLayout> shaped;
        Qt::Alignment shapedAlignment;
        Qt::LayoutDirection shapedDirection = Qt::LeftToRight;
        qreal laidOutWidth = -1;
    };
    Measures& measures() const;
    // The text laid out in lines of a width of the contents; valid until
    // the next call.
    const QTextLayout& linesAt(qreal width) const;
    mutable Measures cache_;
};
