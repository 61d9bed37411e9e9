#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class MainViewModel;
class QPushButton;

// The buttons at the end of a start-screen card. With a remembered result:
// "Rescan" and "Open"; without: "Scan" and, when the card offers it,
// "Scan + AI". Only a card marked as the default one holds the screen's
// default button: "Open" when there is a result, else "Scan + AI" while the AI
// features are available and "Scan" when they are not.
class ScanButtons : public QWidget {
    Q_OBJECT

public:
    using Action = std::function<void()>;
    using Open = std::function<void(const std::shared_ptr<MainViewModel>&)>;

    struct Setup {
        std::shared_ptr<MainViewModel> recent; // a remembered result, or none
        bool isDefault = false;
        bool aiUnavailable = false;
        Action scan;   // the plain scan, also behind "Rescan"
        Action scanAI; // empty: no "Scan + AI"
        Open open;
    };

    explicit ScanButtons(Setup setup, QWidget* parent = nullptr);

    // The buttons shown; none for those the card does not have.
    QPushButton* rescanButton() const { return rescan_; }
    QPushButton* openButton() const { return open_; }
    QPushButton* scanButton() const { return scan_; }
    QPushButton* scanAIButton() const { return scanAI_; }
    // The default button, if this card holds it (drawn as one while no other
    // button shows the keyboard focus).
    QPushButton* defaultButton() const { return default_; }

private:
    QPushButton* addButton(const QString& text, bool isDefault);

    QPushButton* rescan_ = nullptr;
    QPushButton* open_ = nullptr;
    QPushButton* scan_ = nullptr;
    QPushButton* scanAI_ = nullptr;
    QPushButton* default_ = nullptr;
};
