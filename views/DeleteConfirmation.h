#pragma once

#include <QDialog>

class MainViewModel;
class QLabel;
class QPushButton;
class QTreeWidget;

// The sheet that asks before anything moves: every collected item with its
// size and their total. "Move to Trash" starts the moves (the scan result
// closes the sheet itself); "Cancel" or Escape closes it and changes nothing.
class DeleteConfirmation : public QDialog {
    Q_OBJECT

public:
    explicit DeleteConfirmation(MainViewModel& vm, QWidget* parent = nullptr);

    QLabel* title() const { return title_; }
    QLabel* explanation() const { return explanation_; }
    QTreeWidget* items() const { return items_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* moveButton() const { return move_; }

private:
    MainViewModel& vm_;
    QLabel* title_;
    QLabel* explanation_;
    QTreeWidget* items_;
    QPushButton* cancel_;
    QPushButton* move_;
};
