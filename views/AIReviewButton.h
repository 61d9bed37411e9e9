#pragma once

#include <QPushButton>

class MainViewModel;
class QLabel;
class Spinner;
class SymbolLabel;

// The top bar's AI review button: "Find Junk with AI" before a review, its
// progress while it runs, what it found once it has finished. Each form
// shows the safe-to-delete list; the first one also starts the review.
class AIReviewButton : public QPushButton {
    Q_OBJECT

public:
    explicit AIReviewButton(MainViewModel& vm, QWidget* parent = nullptr);

    QString shownText() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    void follow();
    void press();

    MainViewModel& vm_;
    Spinner* spinner_;
    SymbolLabel* symbol_;
    QLabel* text_;
};
