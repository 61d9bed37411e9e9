/*
 * Builds the main screen's sidebar: a two-part segmented switch above a stacked page area, kept in
 * step with the view model's sidebar tab. Choosing a part only writes the tab to the model;
 * followTab then reads the model's tab back, checks the matching part and swaps the page, so a tab
 * change made elsewhere lands the same way. The contents list lives as long as the sidebar, while
 * the safe-to-delete list is built when its tab is entered and deleted when it is left. The safe
 * part's title carries the count and total size of the marked folders, refreshed when the marks or
 * the revision change.
 */
#include "views/Sidebar.h"

#include "kit/Controls.h"
#include "kit/FocusKeeper.h"
#include "kit/Layouts.h"
#include "kit/TabOrder.h"
#include "model/Formatting.h"
#include "model/MainViewModel.h"
#include "views/ContentsList.h"
#include "views/SafeToDeleteList.h"
#include "views/SegmentButton.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QStackedLayout>
#include <QVBoxLayout>

Sidebar::Sidebar(std::shared_ptr<MainViewModel> vm, std::function<void(int)> openSettings,
                 QWidget* parent)
    : QWidget(parent), vm_(std::move(vm)), openSettings_(std::move(openSettings)) {
    auto* layout = columnLayout(this);

    auto* switchRow = rowLayout(nullptr, 0, {12, 8, 12, 8});
    contentsButton_ = new SegmentButton(tr("Contents"), SegmentButton::Place::first, this);
    // The title starts empty; updateSafeTitle fills it before the constructor ends.
    safeButton_ = new SegmentButton(QString(), SegmentButton::Place::last, this);
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    for (SegmentButton* button : {contentsButton_, safeButton_})
        group->addButton(button);
    // Stretch factors 2 and 3 split the row's spare width, so the safe part, whose title grows
    // with its counts, gets the larger share.
    switchRow->addWidget(contentsButton_, 2);
    switchRow->addWidget(safeButton_, 3);
    layout->addLayout(switchRow);
    layout->addWidget(separatorLine(this));

    stack_ = new QStackedLayout;
    contents_ = new ContentsList(vm_, this);
    stack_->addWidget(contents_);
    layout->addLayout(stack_, 1);

    // However a part is chosen (a click, the arrow keys, an assistive tool's
    // toggle), the choice goes to the model, whose change shows the page.
    connect(group, &QButtonGroup::buttonToggled, this, [this](QAbstractButton* part, bool chosen) {
        // With only two parts in the group, any part other than safeButton_ stands for the
        // contents tab.
        const SidebarTab tab =
            part == safeButton_ ? SidebarTab::safeToDelete : SidebarTab::contents;
        // Unchecking also reaches this handler and is ignored; comparing with the model's tab
        // keeps the setChecked calls in followTab from writing the same tab back.
        if (chosen && vm_->sidebarTab() != tab)
            vm_->setSidebarTab(tab);
    });
    connect(vm_.get(), &MainViewModel::sidebarTabChanged, this, &Sidebar::followTab);
    connect(vm_.get(), &MainViewModel::safeSetChanged, this, &Sidebar::updateSafeTitle);
    connect(vm_.get(), &MainViewModel::revisionChanged, this, &Sidebar::updateSafeTitle);
    updateSafeTitle();
    followTab();
}

void Sidebar::followTab() {
    const bool safe = vm_->sidebarTab() == SidebarTab::safeToDelete;
    contentsButton_->setChecked(!safe);
    safeButton_->setChecked(safe);
    // A focus inside the page that goes passes to the chosen part of the
    // switch, once, before the page hides.
    const QWidget* page = safe ? static_cast<QWidget*>(safeList_) : contents_;
    // The stack's current widget is the page still showing; focus is handed off only when that
    // differs from the page now chosen.
    if (QWidget* shown = stack_->currentWidget(); shown && shown != page)
        focusLeaves({shown}, safe ? safeButton_ : contentsButton_);
    // A list made here is new each time, so switching to contents and back to safe builds a second
    // SafeToDeleteList and re-sorts the Tab order for its controls.
    if (safe && !safeList_) {
        safeList_ = new SafeToDeleteList(*vm_, openSettings_, this);
        stack_->addWidget(safeList_);
        stack_->setCurrentWidget(safeList_);
        keepTabOrderInReadingOrder(this);
    } else if (!safe) {
        stack_->setCurrentWidget(contents_);
        if (safeList_) {
            // Its unticked folders are forgotten with it.
            safeList_->hide();
            safeList_->deleteLater();
            safeList_ = nullptr;
        }
    }
}

void Sidebar::updateSafeTitle() {
    const DiskCore::SafeSet& marks = vm_->safeSet();
    if (marks.isEmpty()) {
        safeButton_->setText(tr("Safe to Delete"));
        return;
    }
    // With marks present the title takes their count and then their formatted total size, measured
    // against the model's current tree.
    safeButton_->setText(
        tr("Safe to Delete (%1 · %2)")
            .arg(QString::number(marks.count()), formattedByteCount(marks.totalSize(vm_->tree()))));
}
