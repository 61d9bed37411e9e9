#pragma once

#include "kit/TextSelection.h"

#include <QLabel>

class QTextLayout;

// A label whose plain text wraps over as many lines as it needs at the width
// it is given: at word boundaries, and anywhere inside a word wider than the
// line (an address, a long path), so that no character is cut off or pushed
// out of sight. Its height for a width is always the height of its lines at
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

    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Lays the text out in lines of a width (of the contents); answers the
    // number of lines.
    int layOut(QTextLayout& layout, qreal width) const;
    // The widest line of the text when nothing wraps.
    int naturalWidth() const;
    int linesHeight(int lines) const;
    int positionAt(QPointF point) const;

    int maximumLines_ = 0;
    TextSelection selection_;
    // The last height asked for, by width, for the text and font it was for.
    mutable struct {
        QString text;
        QFont font;
        int width = -1;
        int lines = 0;
    } cache_;
};
