#pragma once

#include <QWidget>

class AppState;
class ElidedLabel;
class QLabel;
class QProgressBar;
class QPushButton;
class Spinner;

// The screen shown while a scan runs: what is scanned, how far the scan has
// come (against the volume's used space when that is known), the files,
// folders and bytes found so far, the folder being read, and "Cancel".
class ScanningView : public QWidget {
    Q_OBJECT

public:
    explicit ScanningView(AppState& app, QWidget* parent = nullptr);

    ElidedLabel* title() const { return title_; }
    // The bar while the volume's used space is known, else the spinner; the
    // other one is hidden.
    QProgressBar* progressBar() const { return bar_; }
    Spinner* spinner() const { return spinner_; }
    QLabel* filesValue() const { return files_; }
    QLabel* foldersValue() const { return folders_; }
    QLabel* foundValue() const { return found_; }
    ElidedLabel* pathLabel() const { return path_; }
    QPushButton* cancelButton() const { return cancel_; }

    // The bar counts in thousandths of the volume's used space.
    static constexpr int barSteps = 1000;

private:
    QWidget* counter(QLabel* value, const QString& caption);
    void followTarget();
    void followProgress();

    AppState& app_;
    ElidedLabel* title_;
    QProgressBar* bar_;
    Spinner* spinner_;
    QLabel* files_;
    QLabel* folders_;
    QLabel* found_;
    ElidedLabel* path_;
    QPushButton* cancel_;
};
