/*
 * Builds a window-modal confirmation dialog from the view model's collector. The dialog has a
 * title with the item count, an explanation with the total size, a two-column list of each
 * collected item's path and size, and Cancel and Move to Trash buttons. Everything is read once in
 * the constructor, so the list does not follow later collector changes. Cancel rejects the dialog;
 * the Move to Trash handler only calls confirmDeletion on the view model and leaves closing the
 * dialog to others.
 */
#include "views/DeleteConfirmation.h"

#include "kit/Controls.h"
#include "kit/FocusKeeper.h"
#include "kit/KeyButtons.h"
#include "kit/KeyboardReturn.h"
#include "kit/Layouts.h"
#include "kit/PlainText.h"
#include "kit/WrappingLabel.h"
#include "model/Formatting.h"
#include "model/MainViewModel.h"
#include "views/NodeText.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

DeleteConfirmation::DeleteConfirmation(MainViewModel& vm, QWidget* parent)
    : QDialog(parent), vm_(vm) {
    // Window modality blocks only the parent's window, not the rest of the application.
    setWindowModality(Qt::WindowModal);
    if (parent)
        returnKeyboardOnClose(this, parent->window());
    // The size is fixed, so the item list, added with stretch 1 below, takes whatever height the
    // labels and buttons leave.
    setFixedSize(600, 420);
    setWindowTitle(tr("Move to Trash"));
    const DiskCore::FileTree& tree = vm_.tree();
    const DiskCore::Collector& collector = vm_.collector();

    auto* column = columnLayout(this, 12, {20, 20, 20, 20});
    title_ =
        plainLabel(tr("Move %1 to the Trash?")
                       .arg(itemCountPhrase(static_cast<std::int64_t>(collector.items().size()))),
                   TextStyle::title3, UiColor::label, QFont::DemiBold);
    column->addWidget(title_);
    explanation_ =
        wrappingLabel(tr("About %1 will be freed. Nothing is deleted permanently: you can "
                         "restore everything from the Trash until it is emptied.")
                          .arg(formattedByteCount(collector.totalSize(tree))),
                      TextStyle::body, UiColor::secondaryLabel);
    column->addWidget(explanation_);

    items_ = new QTreeWidget;
    items_->setColumnCount(2);
    items_->setHeaderHidden(true);
    items_->setRootIsDecorated(false);
    // Long paths lose their middle, which keeps both the start of the path and the file name
    // visible.
    items_->setTextElideMode(Qt::ElideMiddle);
    // The list is only for reading: with no selection and no focus, the keyboard stays on the
    // buttons, so Return and Escape reach them.
    items_->setSelectionMode(QAbstractItemView::NoSelection);
    items_->setFocusPolicy(Qt::NoFocus);
    items_->setMinimumHeight(160);
    items_->header()->setStretchLastSection(false);
    items_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    // The size column is only as wide as its text; the path column gets the rest.
    items_->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    const QFont pathFont = uiFont(TextStyle::callout, std::nullopt, true);
    for (const DiskCore::NodeIndex node : collector.items()) {
        auto* item = new QTreeWidgetItem(items_);
        // A path with line breaks would break the row, so it is flattened to one line; the tooltip
        // carries the same path.
        item->setText(0, oneLine(NodeText::pathOrName(tree, node)));
        item->setFont(0, pathFont);
        item->setText(1, formattedByteCount(tree.size(node)));
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setToolTip(0, nameToolTip(NodeText::pathOrName(tree, node)));
    }
    column->addWidget(items_, 1);

    auto* buttons = rowLayout(nullptr, 8);
    // The stretch pushes both buttons to the right edge.
    buttons->addStretch(1);
    // Return presses "Move to Trash", but a focused "Cancel" takes it itself.
    cancel_ = new QPushButton(tr("Cancel"));
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel_);
    move_ = new QPushButton(tr("Move to Trash"));
    setDialogDefault(move_);
    connect(move_, &QPushButton::clicked, this, [this] { vm_.confirmDeletion(); });
    buttons->addWidget(move_);
    column->addLayout(buttons);
    keepKeyboardFocus(this);
    focusFirstControl(this);
}
