/*
 * Builds the main screen's top row and keeps its controls in step with the view model. follow runs
 * on focus, revision and deletion-progress changes: Back and Rescan are disabled while a deletion
 * is in progress, Up is enabled only when the focused item has a parent in the tree, and the
 * unreadable indicator shows the tree's no-access count once it is at least one. Back and Rescan
 * call the app state directly; Up zooms the model out.
 */
#include "views/TopBar.h"

#include "kit/Controls.h"
#include "kit/FocusKeeper.h"
#include "kit/Layouts.h"
#include "kit/SymbolLabel.h"
#include "model/MainViewModel.h"
#include "state/AppState.h"
#include "views/AIReviewButton.h"
#include "views/Breadcrumbs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <vector>

TopBar::TopBar(AppState& app, MainViewModel& vm, QWidget* parent) : QWidget(parent), vm_(vm) {
    auto* row = rowLayout(this, 10, {12, 8, 12, 8});

    back_ = new QPushButton;
    setButtonSymbol(back_, Symbol::externalDrive, UiColor::label, 16);
    setPlainToolTip(back_, tr("Back to Disks"));
    // The button shows only a symbol, so the accessible name is what assistive tools announce.
    back_->setAccessibleName(tr("Back to Disks"));
    connect(back_, &QPushButton::clicked, &app, &AppState::backToDisks);
    row->addWidget(back_);

    up_ = new QPushButton;
    setButtonSymbol(up_, Symbol::chevronUp, UiColor::label, 16);
    setPlainToolTip(up_, tr("Up One Level"));
    up_->setAccessibleName(tr("Up One Level"));
    connect(up_, &QPushButton::clicked, this, [this] { vm_.zoomOut(); });
    row->addWidget(up_);

    crumbs_ = new Breadcrumbs(vm_);
    row->addWidget(crumbs_);
    row->addStretch(1);

    // One container holds the lock symbol and its text, so a single setVisible shows or hides
    // both.
    unreadable_ = new QWidget;
    auto* unreadableRow = rowLayout(unreadable_, 4);
    unreadableRow->addWidget(new SymbolLabel(Symbol::lock, UiColor::orange, 14));
    unreadableText_ = plainLabel({}, TextStyle::callout, UiColor::orange);
    unreadableRow->addWidget(unreadableText_);
    setPlainToolTip(unreadable_, tr("Some folders couldn’t be read. Run the app as a user who "
                                    "can read them to see everything."));
    row->addWidget(unreadable_);

    review_ = new AIReviewButton(vm_);
    row->addWidget(review_);

    rescan_ = new QPushButton(tr("Rescan"));
    setButtonSymbol(rescan_, Symbol::arrowClockwise, UiColor::label, 16);
    connect(rescan_, &QPushButton::clicked, &app, &AppState::rescan);
    row->addWidget(rescan_);

    // All three changes lead to the same full refresh of the row's states.
    connect(&vm_, &MainViewModel::focusChanged, this, &TopBar::follow);
    connect(&vm_, &MainViewModel::revisionChanged, this, &TopBar::follow);
    connect(&vm_, &MainViewModel::deletionProgressChanged, this, &TopBar::follow);
    follow();
}

void TopBar::follow() {
    const DiskCore::FileTree& tree = vm_.tree();
    const bool deleting = vm_.deletionProgress().has_value();
    // Together, so that a focus on one never passes to the other on its way.
    setEnabledKeepingFocus(std::vector<QWidget*>{back_, rescan_}, !deleting);
    // At the tree's root the focus has no parent, so Up is disabled there.
    setEnabledKeepingFocus(up_, tree.parent(vm_.focus()).has_value());
    const std::int64_t unreadable = tree.noAccessCount();
    unreadable_->setVisible(unreadable >= 1);
    // The text is kept current even while hidden, so it is right the moment the count rises from
    // zero.
    unreadableText_->setText(tr("%1 unreadable").arg(unreadable));
}
