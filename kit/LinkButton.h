#pragma once

#include <QAbstractButton>

// A button that looks like a link: its text in the accent colour (read from the
// palette when drawn), underlined while the pointer is over it.
class LinkButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit LinkButton(const QString& text, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
