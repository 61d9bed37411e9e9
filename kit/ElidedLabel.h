#pragma once

#include <QFrame>
#include <QString>

// A one-line label that shortens its text to the width it is given (in the
// middle, at the end or at the start) instead of growing or wrapping. The text
// is always plain; line breaks and other control characters show as visible
// symbols. When the text is shortened, its whole form is the tooltip, unless
// the label is told to leave its tooltip to the widget around it.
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
    bool isElided() const { return shownText() != displayed_; }

    void setElideMode(Qt::TextElideMode mode);
    void setAlignment(Qt::Alignment alignment);
    // Off: the label never sets a tooltip of its own, so the help text of the
    // widget it is part of shows over it too.
    void setShowsWholeTextAsToolTip(bool shows);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateToolTip();

    QString text_;
    QString displayed_;
    Qt::TextElideMode mode_ = Qt::ElideMiddle;
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
    bool wholeTextToolTip_ = true;
};
