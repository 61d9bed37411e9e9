#pragma once

#include <QWidget>

#include <memory>
#include <vector>

class CollectorChip;
class KeyedWidgets;
class MainViewModel;
class WrappingLabel;
class QLabel;
class QProgressBar;
class QPropertyAnimation;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class SymbolLabel;

// The bottom of the main screen: the one-line notice while there is one, then
// the Collector: what was gathered for deletion as chips, the space deleting
// it would free and "Delete…", or the progress of the moves while they run.
// Rows of the contents list and segments of the chart can be dropped on it;
// it takes only node drags made by this application itself.
class CollectorBar : public QWidget {
    Q_OBJECT

public:
    explicit CollectorBar(std::shared_ptr<MainViewModel> vm, QWidget* parent = nullptr);
    ~CollectorBar() override;

    QWidget* noticeBox() const { return noticeBox_; }
    QString noticeText() const;
    QWidget* dropArea() const { return bar_; }
    bool isTargeted() const { return targeted_; }
    QLabel* hint() const { return hint_; }
    QWidget* chipRow() const { return chipRow_; }
    // The chips of the collected items, in the Collector's order.
    std::vector<CollectorChip*> chips() const;
    QLabel* total() const { return total_; }
    QPushButton* deleteButton() const { return delete_; }
    QProgressBar* progress() const { return progress_; }
    QLabel* progressText() const { return progressText_; }
    SymbolLabel* tray() const { return tray_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makeNotice();
    QWidget* makeBar();
    void followNotice();
    void followCollector();
    void followDeletion();
    void setTargeted(bool targeted);
    bool dropEvent(QEvent* event);

    std::shared_ptr<MainViewModel> vm_;
    QWidget* noticeBox_;
    WrappingLabel* noticeText_;
    QPropertyAnimation* noticeAnimation_;
    QWidget* bar_;
    SymbolLabel* tray_;
    QStackedWidget* contents_;
    QLabel* hint_;
    QScrollArea* chipArea_;
    QWidget* chipRow_;
    // One chip per collected item, in the Collector's order.
    std::unique_ptr<KeyedWidgets> chips_;
    QStackedWidget* trailing_;
    QLabel* total_;
    QPushButton* delete_;
    QProgressBar* progress_;
    QLabel* progressText_;
    bool targeted_ = false;
};
