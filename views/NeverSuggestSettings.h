#pragma once

#include <QList>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class NeverSuggestStore;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QMenu;
class SymbolButton;

// The "Never Suggest" tab of the settings window: the folders the AI review
// must never mark, with buttons to add folders and remove the selected one,
// and a menu on each row. It shows the store's list as it is at every moment,
// also when the main window changes it.
class NeverSuggestSettings : public QWidget {
    Q_OBJECT

public:
    // Asks the user for folders to add; empty when cancelled.
    using FolderChooser = std::function<QList<QUrl>(QWidget* parent)>;

    explicit NeverSuggestSettings(NeverSuggestStore& store, FolderChooser chooseFolders = {},
                                  QWidget* parent = nullptr);

    QListWidget* list() const { return list_; }
    QLabel* emptyText() const { return empty_; }
    QLabel* countLabel() const { return count_; }
    SymbolButton* addButton() const { return add_; }
    SymbolButton* removeButton() const { return remove_; }
    std::optional<QString> selection() const;
    // The menu of the row for a path, as a right-click shows it.
    QMenu* rowMenu(const QString& path);
    // "not found" when nothing exists at the row's path; empty otherwise.
    QString rowNote(int row) const;
    // The row's path as it is shown, before shortening.
    QString rowText(int row) const;

    void addFolders();
    void removeSelected();

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void followSelection();
    QWidget* makeBottomBar();

    NeverSuggestStore& store_;
    FolderChooser chooseFolders_;
    QListWidget* list_;
    QLabel* empty_;
    SymbolButton* add_ = nullptr;
    SymbolButton* remove_ = nullptr;
    QLabel* count_ = nullptr;
    std::optional<QString> selection_;
};
