#pragma once

#include "views/DeleteConfirmation.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class AppState;
class AdvisorSheetPresenter;
class CollectorBar;
class MainViewModel;
class QSplitter;
class Sidebar;
class TopBar;

// The window's page while a scan result is open: the top bar, the chart beside
// the sidebar, and the collector bar with the notice line. It presents the
// deletion confirmation, the report that follows the moves, and the "Ask AI"
// sheet, each while the scan result asks for it.
class MainScreen : public QWidget {
    Q_OBJECT

public:
    // openSettings opens the settings window at a tab (-1: the tab shown last).
    MainScreen(AppState& app, std::shared_ptr<MainViewModel> vm,
               std::function<void(int settingsTab)> openSettings, QWidget* parent = nullptr);
    ~MainScreen() override;

    const std::shared_ptr<MainViewModel>& model() const { return vm_; }
    TopBar* topBar() const { return topBar_; }
    QWidget* chartPane() const { return chartPane_; }
    Sidebar* sidebar() const { return sidebar_; }
    CollectorBar* collectorBar() const { return collectorBar_; }
    QSplitter* splitter() const { return splitter_; }
    DeleteConfirmation* confirmation() const { return confirmation_; }
    QMessageBox* report() const { return report_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The chart pane beside the sidebar.
    QWidget* makeChartPane();
    // Follows the scan result's "Ask AI" sheet state.
    void followAdvisor();
    void followConfirmation();
    void followReport();

    std::shared_ptr<MainViewModel> vm_;
    TopBar* topBar_;
    QSplitter* splitter_;
    QWidget* chartPane_;
    QPointer<AdvisorSheetPresenter> advisor_;
    Sidebar* sidebar_;
    CollectorBar* collectorBar_;
    QPointer<DeleteConfirmation> confirmation_;
    QPointer<QMessageBox> report_;
    bool shown_ = false;
};
