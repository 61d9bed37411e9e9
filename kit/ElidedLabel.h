#pragma once

#include "kit/TextSelection.h"

#include <QFont>
#include <QFrame>
#include <QRect>
#include <QString>
#include <QTextLayout>

#include <memory>

// A one-line label that shortens its text to the width it is given (in the
// middle, at the end or at the start) instead of growing or wrapping. The text
// is always plain; line breaks and other control characters show as visible
// symbols. When the text is shortened, its whole form is the tooltip, unless
// the label is told to leave its tooltip to the widget around it. It can be
// made selectable by mouse: what is shown is selected, and a selection across
// the "…" copies the characters it stands for.
class ElidedLabel : public QFrame {
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget* parent = nullptr);
    explicit ElidedLabel(const QString& text, Qt::TextElideMode mode = Qt::ElideMiddle,
                         QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return text_; }
    // What is drawn at the current width.
    QString shownText() const;
    bool isElided() const;

    void setElideMode(Qt::TextElideMode mode);
    void setAlignment(Qt::Alignment alignment);
    // Off: the label never sets a tooltip of its own, so the help text of the
    // widget it is part of shows over it too.
    void setShowsWholeTextAsToolTip(bool shows);

    void setSelectable(bool selectable);
    bool isSelectable() const { return selection_.isEnabled(); }
    TextSelection& selection() { return selection_; }
    const TextSelection& selection() const { return selection_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateToolTip();
    // The shown line laid out in the contents, and where it is drawn; kept
    // for the next paint.
    const QTextLayout& shownLine(QPointF& origin) const;
    int positionAt(QPointF point) const;
    // The text of a range of shown positions: the characters an "…" in the
    // range stands for included, the whole text for the whole line.
    QString copied(int from, int to) const;

    // The shown line and the whole line's advance, kept for the text, font,
    // mode and width they were made for: painting and layout ask for them
    // far more often than any of these changes.
    struct Shortened {
        QString text;
        QFont font;
        Qt::TextElideMode mode = Qt::ElideNone;
        qreal width = -1;
        QString shown;
    };
    struct Advance {
        QString text;
        QFont font;
        qreal advance = -1;
    };
    qreal wholeAdvance() const;

    struct Drawn {
        QString shown;
        QFont font;
        QRect box;
        Qt::Alignment alignment;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        std::unique_ptr<QTextLayout> layout;
        QPointF origin;
    };

    QString text_;
    QString displayed_;
    mutable Shortened shortened_;
    mutable Advance advance_;
    mutable Drawn drawn_;
    Qt::TextElideMode mode_ = Qt::ElideMiddle;
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
    bool wholeTextToolTip_ = true;
    TextSelection selection_;
};
