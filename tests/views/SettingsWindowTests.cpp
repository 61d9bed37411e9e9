#include "kit/PlainText.h"
#include "kit/SymbolButton.h"
#include "platform/UserDefaults.h"
#include "tests/views/WindowFixture.h"
#include "views/FolderDialogs.h"
#include "views/SettingsWindow.h"

#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QMenu>

namespace {

// The settings window over the shared never-suggest list (empty at the start
// of every test), asking for folders through a stand-in panel.
class SettingsTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        window = std::make_unique<SettingsWindow>(store(), [this](QWidget*) {
            ++panels;
            return chosen;
        });
    }

    static NeverSuggestStore& store() { return NeverSuggestStore::shared(); }
    NeverSuggestSettings& tab() const { return *window->view()->neverSuggest(); }
    QStringList rows() const {
        QStringList paths;
        for (int i = 0; i < tab().list()->count(); ++i)
            paths << tab().list()->item(i)->data(Qt::UserRole).toString();
        return paths;
    }
    void selectRow(int row) const { tab().list()->item(row)->setSelected(true); }
    static void trigger(QMenu* menu, const QString& text) {
        for (QAction* action : menu->actions()) {
            if (action->text() == text) {
                action->trigger();
                menu->close();
                return;
            }
        }
        ADD_FAILURE() << "no menu item " << text.toStdString();
    }

    FolderFixture folders;
    QString folder(const QByteArray& relative) const {
        return QFile::decodeName(folders.make(relative));
    }

    QList<QUrl> chosen;
    int panels = 0;
    std::unique_ptr<SettingsWindow> window;
};

} // namespace

TEST_F(SettingsTest, AnEmptyListSaysHowToFillIt) {
    window->open(-1);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->parent(), nullptr);
    EXPECT_EQ(window->view()->size(), QSize(560, 420));
    EXPECT_EQ(window->view()->tabText(0), "Never Suggest");
    EXPECT_EQ(window->windowTitle(), "Never Suggest");
    EXPECT_TRUE(tab().emptyText()->isVisible());
    EXPECT_EQ(tab().emptyText()->text(),
              "No folders yet. Right-click a folder and choose “Don’t Suggest Again”, or press +.");
    EXPECT_EQ(tab().countLabel()->text(), "0 folder(s)");
    EXPECT_FALSE(tab().removeButton()->isEnabled());
    EXPECT_EQ(tab().addButton()->toolTip(), plainToolTip("Add a folder"));
}

TEST_F(SettingsTest, AddingKeepsOnlyTheOutermostFoldersAndPersists) {
    const QString outer = folder("Caches");
    const QString inner = folder("Caches/inner");
    const QString other = folder("Build");
    chosen = {QUrl::fromLocalFile(outer), QUrl::fromLocalFile(inner + "/../inner")};
    tab().addButton()->click();
    EXPECT_EQ(rows(), QStringList{outer});
    EXPECT_FALSE(tab().emptyText()->isVisibleTo(window.get()));

    chosen = {QUrl::fromLocalFile(inner)}; // already covered
    tab().addButton()->click();
    EXPECT_EQ(rows(), QStringList{outer});

    chosen = {QUrl::fromLocalFile(other)};
    tab().addButton()->click();
    EXPECT_EQ(rows(), QStringList({other, outer})); // sorted
    EXPECT_EQ(tab().countLabel()->text(), "2 folder(s)");
    EXPECT_EQ(NeverSuggestStore().paths(), QStringList({other, outer}));

    chosen = {}; // cancelled
    tab().addButton()->click();
    EXPECT_EQ(panels, 4);
    EXPECT_EQ(rows(), QStringList({other, outer}));
}

TEST_F(SettingsTest, RemovingTheSelectionOrARowFromItsMenu) {
    const QStringList paths = {folder("a"), folder("b"), folder("c")};
    for (const QString& path : paths)
        store().add(path);
    ASSERT_EQ(rows(), paths);

    selectRow(0);
    EXPECT_EQ(tab().selection(), paths[0]);
    EXPECT_TRUE(tab().removeButton()->isEnabled());
    // The menu removes its own row, whichever row is selected.
    trigger(tab().rowMenu(paths[2]), "Remove from List");
    EXPECT_EQ(rows(), QStringList({paths[0], paths[1]}));
    EXPECT_EQ(tab().selection(), paths[0]);

    tab().removeButton()->click();
    EXPECT_EQ(rows(), QStringList{paths[1]});
    EXPECT_EQ(tab().selection(), std::nullopt);
    EXPECT_FALSE(tab().removeButton()->isEnabled());
    EXPECT_EQ(tab().countLabel()->text(), "1 folder(s)");

    QStringList menu;
    for (QAction* action : tab().rowMenu(paths[1])->actions())
        menu << action->text();
    EXPECT_EQ(menu, QStringList({"Show in File Manager", "Remove from List"}));
}

TEST_F(SettingsTest, RowsShowHomeAsTildeMissingFoldersAndAwkwardNamesPlainly) {
    const QString present = folder("<b>x");
    const QString missing = folder("gone");
    QDir(missing).removeRecursively();
    store().save({"/home/tester/Library/Caches", missing, present});
    window->open(-1);
    ASSERT_EQ(rows(), QStringList({"/home/tester/Library/Caches", missing, present}));

    EXPECT_EQ(tab().list()->item(0)->toolTip(), plainToolTip("/home/tester/Library/Caches"));
    EXPECT_EQ(tab().rowText(0), "~/Library/Caches");
    EXPECT_EQ(tab().rowNote(0), "not found"); // no such home here
    EXPECT_EQ(tab().rowNote(1), "not found");
    EXPECT_EQ(tab().rowNote(2), "");
    EXPECT_EQ(tab().rowText(2), present);
}

TEST_F(SettingsTest, ChangesFromTheMainWindowShowAtOnce) {
    window->open(-1);
    const QString b = folder("b");
    const QString a = folder("a");
    store().add(b);
    store().add(a); // as "Don’t Suggest Again" adds it
    EXPECT_EQ(rows(), QStringList({a, b}));
}

TEST_F(SettingsTest, TheTabIsKeptInTheDefaults) {
    Platform::UserDefaults::setString("settingsTab", "somethingElse");
    EXPECT_EQ(storedSettingsTab(), SettingsTab::neverSuggest);
    window->open(-1);
    EXPECT_EQ(window->view()->currentIndex(), 0);
    EXPECT_EQ(Platform::UserDefaults::string("settingsTab"), "somethingElse"); // untouched

    window->open(int(SettingsTab::neverSuggest));
    EXPECT_EQ(Platform::UserDefaults::string("settingsTab"), "neverSuggest");
    EXPECT_EQ(settingsTabNamed("neverSuggest"), SettingsTab::neverSuggest);
}

TEST_F(SettingsTest, TheFolderDialogReturnsEveryFolderSelected) {
    const QString a = folder("one");
    const QString b = folder("two");
    QList<QUrl> urls;
    answerNextDialog<QFileDialog>([&](QFileDialog& dialog) {
        EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_EQ(dialog.labelText(QFileDialog::Accept), "Never Suggest");
        EXPECT_EQ(dialog.windowTitle(),
                  "Choose folders the AI review should never suggest deleting");
        dialog.setDirectory(QFile::decodeName(folders.root()));
        auto* view = dialog.findChild<QListView*>("listView");
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->selectionMode(), QAbstractItemView::ExtendedSelection);
        QAbstractItemModel* model = view->model();
        const QModelIndex root = view->rootIndex();
        ASSERT_TRUE(waitFor([&] { return model->rowCount(root) == 2; }));
        for (int row = 0; row < 2; ++row)
            view->selectionModel()->select(model->index(row, 0, root),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        static_cast<QDialog&>(dialog).accept();
    });
    urls = chooseNeverSuggestFolders(nullptr);
    QStringList paths;
    for (const QUrl& url : urls)
        paths << url.toLocalFile();
    paths.sort();
    EXPECT_EQ(paths, QStringList({a, b}));
}

TEST_F(SettingsTest, Pictures) {
    store().save({"/home/tester/Library/Caches/com.example.builds",
                  folder("Projects/old-app/node_modules"), folder(QByteArray(180, 'l') + "/tail"),
                  folder("%2 <b>x")});
    saveScreens(
        []() -> QWidget* {
            auto* shown = new SettingsWindow(store());
            shown->open(-1);
            shown->view()->neverSuggest()->list()->item(1)->setSelected(true);
            return shown;
        },
        "settings");
    store().save({});
    saveScreens(
        []() -> QWidget* {
            auto* shown = new SettingsWindow(store());
            shown->open(-1);
            return shown;
        },
        "settings-empty");
}
