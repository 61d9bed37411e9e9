/*
 * Configures and runs the toolkit's widget-based QFileDialog for picking folders. One form picks a
 * single folder and adds a checkbox described by a FolderPanelRequest; the other picks several
 * folders to never suggest. Both start from setUpFolderChoice. The setUp functions only configure
 * a given dialog. The run functions create a dialog on the stack, configure it, run it modally
 * with exec, and read the result, returning none or an empty list on cancel.
 */
#include "views/FolderDialogs.h"

#include "kit/KeyboardReturn.h"
#include "kit/PlainText.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>

namespace {

// Folders only, in the toolkit's own dialog, starting in the home folder.
void setUpFolderChoice(QFileDialog& dialog) {
    // This is set first because the later steps reach into the dialog's grid layout and its child
    // views, which only the widget-based dialog has.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setDirectory(QDir::home());
}

} // namespace

QCheckBox* setUpFolderPanel(QFileDialog& dialog, const FolderPanelRequest& request) {
    setUpFolderChoice(dialog);
    dialog.setWindowTitle(request.message);
    dialog.setLabelText(QFileDialog::Accept, request.prompt);

    auto* checkbox = new QCheckBox(request.checkboxTitle, &dialog);
    checkbox->setChecked(request.checkboxOn);
    checkbox->setEnabled(request.checkboxEnabled);
    checkbox->setToolTip(plainToolTip(request.checkboxToolTip));
    // The checkbox goes in a new bottom row spanning every column. If the layout is not a grid,
    // the checkbox is still returned and parented to the dialog, but it is not placed in a layout.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
        grid->addWidget(checkbox, grid->rowCount(), 0, 1, -1);
    return checkbox;
}

std::optional<FolderChoice> runFolderPanel(const FolderPanelRequest& request, QWidget* parent) {
    QFileDialog dialog(parent);
    QCheckBox* checkbox = setUpFolderPanel(dialog, request);
    if (parent)
        returnKeyboardOnClose(&dialog, parent->window());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QList<QUrl> urls = dialog.selectedUrls();
    // An accepted dialog with no selection is treated like a cancel.
    if (urls.isEmpty())
        return std::nullopt;
    // Only the first URL is used, and the checkbox state is read after exec, so it is the user's
    // final choice.
    return FolderChoice{urls.first(), checkbox->isChecked()};
}

// The window pointer is captured by value, so the window must still exist each time the returned
// panel is called.
FolderPanel folderPanelOver(QWidget* window) {
    return [window](const FolderPanelRequest& request) { return runFolderPanel(request, window); };
}

void setUpMultiFolderDialog(QFileDialog& dialog) {
    setUpFolderChoice(dialog);
    dialog.setWindowTitle(QCoreApplication::translate(
        "FolderDialogs", "Choose folders the AI review should never suggest deleting"));
    dialog.setLabelText(QFileDialog::Accept,
                        QCoreApplication::translate("FolderDialogs", "Never Suggest"));
    // The dialog picks one folder in this mode; its two views can pick more.
    for (const char* name : {"listView", "treeView"}) {
        if (auto* view = dialog.findChild<QAbstractItemView*>(QLatin1String(name)))
            view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
}

QList<QUrl> chooseNeverSuggestFolders(QWidget* parent) {
    QFileDialog dialog(parent);
    setUpMultiFolderDialog(dialog);
    if (parent)
        returnKeyboardOnClose(&dialog, parent->window());
    if (dialog.exec() != QDialog::Accepted)
        return {};
    // This list may hold several URLs, one for each folder selected.
    return dialog.selectedUrls();
}
