#pragma once

#include "model/AdvisorState.h"

#include <QDialog>
#include <QPointer>

#include <memory>

class ElidedLabel;
class MainViewModel;
class QLabel;
class QPushButton;
class QScrollArea;

// The answer of "Ask AI: What Is This?" for one node, as a sheet over the
// window: a waiting message while the request runs, the failure if it failed,
// else the verdict with its confidence and the assistant's five short sections.
// Closing it by any means dismisses the model's advisor; it closes itself when
// the model's advisor goes away.
class AdvisorSheet : public QDialog {
    Q_OBJECT

public:
    // `state` is the model's advisor state the sheet is presented with.
    AdvisorSheet(std::shared_ptr<MainViewModel> model, AdvisorState state,
                 QWidget* parent = nullptr);
    ~AdvisorSheet() override;

    // The state presented with, and the state shown: the model's while it is
    // about the same node, else the presented one.
    const AdvisorState& presentedState() const { return state_; }
    AdvisorState shownState() const;

    // The header's line with the node's path: one line, selectable.
    ElidedLabel* pathLabel() const { return path_; }
    QPushButton* askAgainButton() const { return askAgain_; }
    QPushButton* revealButton() const { return reveal_; }
    QPushButton* collectButton() const { return collect_; }
    QPushButton* closeButton() const { return close_; }
    // The phase's content inside the scroll area.
    QWidget* phaseContent() const;

protected:
    // Page Up and Page Down scroll the answer: it takes no keyboard focus.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showPhase();
    void updateButtons();
    void modelAdvisorChanged();

    std::shared_ptr<MainViewModel> model_;
    AdvisorState state_;
    std::optional<AdvisorState> shown_; // what the content was built for
    QScrollArea* scroll_;
    ElidedLabel* path_ = nullptr;
    QPushButton* askAgain_;
    QPushButton* reveal_;
    QPushButton* collect_;
    QPushButton* close_;
    bool finishing_ = false;
};

// Presents the advisor sheet over a window whenever the model's advisor is set
// (for a new node, a new sheet). Lives as the window's child; deleting it
// closes its sheet without dismissing anything. One presenter per model.
class AdvisorSheetPresenter : public QObject {
    Q_OBJECT

public:
    AdvisorSheetPresenter(std::shared_ptr<MainViewModel> model, QWidget* window);
    ~AdvisorSheetPresenter() override;

    AdvisorSheet* sheet() const { return sheet_; }

private:
    void advisorChanged();
    void closeSheet();

    std::shared_ptr<MainViewModel> model_;
    QPointer<QWidget> window_;
    QPointer<AdvisorSheet> sheet_;
};
