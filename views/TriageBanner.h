#pragma once

#include <QWidget>

class MainViewModel;
class QVBoxLayout;

// The AI review's state above the safe-to-delete list: progress with Stop
// while it runs, how a finished review went with Run Again, the failure's
// message with Retry; nothing while idle. Each visible form ends in a divider.
class TriageBanner : public QWidget {
    Q_OBJECT

public:
    explicit TriageBanner(MainViewModel& vm, QWidget* parent = nullptr);

signals:
    // The form that held the keyboard focus went, and the new one has no
    // control to take it (the review is idle again).
    void focusLeft();

private:
    void follow();
    QWidget* running();
    QWidget* finished(bool failures);
    QWidget* failed();

    MainViewModel& vm_;
    QVBoxLayout* layout_;
    QWidget* content_ = nullptr;
};
