#pragma once

#include <QFrame>

class AppState;
class QLabel;
class QPushButton;

// The start screen's warning while the application may not read every folder:
// what is missing, how to grant it, and buttons to open the system's settings
// and to check again.
class FullDiskAccessBanner : public QFrame {
    Q_OBJECT

public:
    explicit FullDiskAccessBanner(AppState& app, QWidget* parent = nullptr);

    QLabel* explanation() const { return explanation_; }
    QPushButton* openSettingsButton() const { return openSettings_; }
    QPushButton* checkAgainButton() const { return checkAgain_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* explanation_;
    QPushButton* openSettings_;
    QPushButton* checkAgain_;
};
