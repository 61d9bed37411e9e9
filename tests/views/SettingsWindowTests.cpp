/*
 * Tests the settings window and its Never Suggest tab over the shared NeverSuggestStore. Folders
 * are added through an injected panel function that returns the test's chosen URLs. The fixture
 * reads the list's rows back as full paths, and real folders are made under a FolderFixture so
 * existence checks see them. The tests cover adding, keeping only outer folders, sorting,
 * persisting and removing. They also check how rows draw home, missing folders and control
 * characters, keyboard focus, placement, the stored tab choice, and the folder dialog behind the
 * real panel.
 */
#include "kit/KeyButtons.h"
#include "kit/PlainText.h"
#include "kit/SymbolButton.h"
#include "platform/UserDefaults.h"
#include "tests/support/DrawnTexts.h"
#include "tests/views/WidgetNames.h"
#include "tests/views/WindowFixture.h"
#include "views/FolderDialogs.h"
#include "views/SettingsWindow.h"

#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QTabBar>

#include <algorithm>

namespace {

// The settings window over the shared never-suggest list (empty at the start
// of every test), asking for folders through a stand-in panel.
class SettingsTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        // Each call of the panel counts in panels and answers with whatever chosen holds at that
        // moment.
        window = std::make_unique<SettingsWindow>(store(), [this](QWidget*) {
            ++panels;
            return chosen;
        });
    }

    static NeverSuggestStore& store() { return NeverSuggestStore::shared(); }
    NeverSuggestSettings& tab() const { return *window->view()->neverSuggest(); }
    // Reads Qt::UserRole data, the full stored path, not the text the row shows.
    QStringList rows() const {
        QStringList paths;
        for (int i = 0; i < tab().list()->count(); ++i)
            paths << tab().list()->item(i)->data(Qt::UserRole).toString();
        return paths;
    }
    void selectRow(int row) const { tab().list()->item(row)->setSelected(true); }
    // Triggers the first action whose text matches and closes the menu. A missing entry fails the
    // test without throwing.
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
    // Creates the folder on disk under the fixture's root and returns its path decoded as a file
    // name.
    QString folder(const QByteArray& relative) const {
        return QFile::decodeName(folders.make(relative));
    }

    QList<QUrl> chosen;
    int panels = 0;
    std::unique_ptr<SettingsWindow> window;
};

} // namespace

TEST_F(SettingsTest, AnEmptyListSaysHowToFillIt) {
    // -1 keeps whatever tab is current and does not write the stored choice.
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
    // The second URL is inner's path in a roundabout form that names the same folder, which lies
    // inside outer, so one row results.
    chosen = {QUrl::fromLocalFile(outer), QUrl::fromLocalFile(inner + "/../inner")};
    tab().addButton()->click();
    EXPECT_EQ(rows(), QStringList{outer});
    EXPECT_FALSE(tab().emptyText()->isVisibleTo(window.get()));

    chosen = {QUrl::fromLocalFile(inner)}; // already covered
    tab().addButton()->click();
    EXPECT_EQ(rows(), QStringList{outer});

    chosen = {QUrl::fromLocalFile(other)};
    tab().addButton()->click();
    // other sorts before outer because both share the fixture's root and "Build" precedes
    // "Caches".
    EXPECT_EQ(rows(), QStringList({other, outer})); // sorted
    EXPECT_EQ(tab().countLabel()->text(), "2 folder(s)");
    // A new store instance reads the persisted list, which shows that the change was saved.
    EXPECT_EQ(NeverSuggestStore().paths(), QStringList({other, outer}));

    chosen = {}; // cancelled
    tab().addButton()->click();
    // The panel opened once for each of the four clicks, the cancelled one included. An empty
    // answer leaves the list as it was.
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
    // Removing the selected row leaves nothing selected, and Remove turns off again.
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
    // The name begins with a direction control character, so a raw copy in the list could reorder
    // how the path reads.
    const QString evil = folder("\xe2\x80\xae"
                                "evil");
    QDir(missing).removeRecursively();
    store().save({"/home/tester/Library/Caches", missing, present, evil});
    window->open(-1);
    ASSERT_EQ(rows(), QStringList({"/home/tester/Library/Caches", missing, present, evil}));

    EXPECT_EQ(tab().list()->item(0)->toolTip(), nameToolTip("/home/tester/Library/Caches"));
    EXPECT_EQ(tab().rowText(0), "~/Library/Caches");
    // The path is stored as given, but nothing exists there on the test machine.
    EXPECT_EQ(tab().rowNote(0), "not found"); // no such home here
    EXPECT_EQ(tab().rowNote(1), "not found");
    EXPECT_EQ(tab().rowNote(2), "");
    EXPECT_EQ(tab().rowText(2), present);

    // A direction control in a path shows as its mark, in the row and its help
    // text. A long temporary folder's path may be shortened in its middle.
    const QString shownEvil = QFile::decodeName(folders.root()) + "/‹RLO›evil";
    // DrawnTexts::of collects the strings the viewport actually paints, so the check covers
    // drawing, not only model data.
    const QStringList drawn = DrawnTexts::of(tab().list()->viewport());
    EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(), [](const QString& text) {
        return text.endsWith("/‹RLO›evil");
    })) << drawn.join(" | ").toStdString();
    // No painted string may contain the raw control character itself.
    EXPECT_FALSE(drawn.join(' ').contains(QChar(0x202E))) << drawn.join(" | ").toStdString();
    EXPECT_TRUE(tab().list()->item(3)->toolTip().contains(shownEvil));
}

// Whether a row's folder exists is looked at each time the row is drawn:
// a folder renamed while the window is open shows "not found" at its next
// drawing, and loses it once it is back.
TEST_F(SettingsTest, ARowSaysNotFoundAsSoonAsItsFolderGoes) {
    const QString path = folder("Caches");
    store().save({path});
    window->open(-1);
    QListWidget* list = tab().list();
    const QRect row = list->visualItemRect(list->item(0));
    // Captures only the first row's rectangle, so the check repeats the painting each time.
    const auto drawnRow = [&] { return DrawnTexts::of(list->viewport(), row); };
    EXPECT_FALSE(drawnRow().contains("not found")) << drawnRow().join(" | ").toStdString();
    EXPECT_EQ(tab().rowNote(0), "");

    ASSERT_TRUE(QDir().rename(path, path + "-renamed"));
    EXPECT_TRUE(drawnRow().contains("not found")) << drawnRow().join(" | ").toStdString();
    EXPECT_EQ(tab().rowNote(0), "not found");
    // The note changes while the stored paths stay the same.
    EXPECT_EQ(rows(), QStringList{path}) << "the list itself is unchanged";

    ASSERT_TRUE(QDir().rename(path + "-renamed", path));
    EXPECT_FALSE(drawnRow().contains("not found"));
    EXPECT_EQ(tab().rowNote(0), "");
}

// The window opens with the focus on the tab's first control, which shows
// it: the list, or the add button while the list is empty (it is no Tab stop
// then). The one tab's bar is no Tab stop.
TEST_F(SettingsTest, TheWindowOpensOnTheTabsFirstControl) {
    const QString a = folder("a");
    for (const bool empty : {true, false}) {
        SCOPED_TRACE(empty ? "empty" : "with a folder");
        store().save(empty ? QStringList() : QStringList{a});
        // Built without a panel function, and afresh for each case, so each case starts with its
        // own focus history.
        window = std::make_unique<SettingsWindow>(store());
        window->open(-1);
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        QWidget* first = empty ? static_cast<QWidget*>(tab().addButton()) : tab().list();
        EXPECT_EQ(QApplication::focusWidget(), first)
            << describeWidget(QApplication::focusWidget());
        // Checks that the focus is also visibly marked, not only held.
        EXPECT_TRUE(showsKeyboardFocus(first));

        // Round the window with Tab: never the tab bar.
        for (int stop = 0; stop < 3; ++stop) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            EXPECT_EQ(qobject_cast<QTabBar*>(QApplication::focusWidget()), nullptr);
        }
        window->close();
        // Opened again, it starts on the first control again.
        window->open(-1);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        EXPECT_EQ(QApplication::focusWidget(), first)
            << describeWidget(QApplication::focusWidget());
    }
}

// The first time the window opens it lies centred over the main window;
// afterwards it stays where the user put it.
TEST_F(SettingsTest, TheWindowOpensCentredOverTheMainWindowOnce) {
    QWidget main; // within the test screen (800 × 600), around the window's 584 × 444
    main.setGeometry(40, 30, 720, 540);
    main.show();
    window->open(-1, &main);
    EXPECT_TRUE(window->isVisible());
    // Within the width of a frame, which is unknown until the window first shows.
    const QPoint off = window->frameGeometry().center() - main.frameGeometry().center();
    // Within 8 pixels allows for a frame size that is known only once the window has shown.
    EXPECT_LE(off.manhattanLength(), 8) << off.x() << "," << off.y();

    window->move(20, 30);
    window->close();
    main.move(400, 300);
    window->open(-1, &main);
    // On the second opening the moved main window is ignored, and the window stays where it was
    // put.
    EXPECT_EQ(window->pos(), QPoint(20, 30));
}

TEST_F(SettingsTest, ChangesFromTheMainWindowShowAtOnce) {
    window->open(-1);
    const QString b = folder("b");
    const QString a = folder("a");
    store().add(b);
    // Store changes reach the open window without any refresh, and the new path lands in sorted
    // place.
    store().add(a); // as "Don’t Suggest Again" adds it
    EXPECT_EQ(rows(), QStringList({a, b}));
}

TEST_F(SettingsTest, TheTabIsKeptInTheDefaults) {
    Platform::UserDefaults::setString("settingsTab", "somethingElse");
    // An unknown stored name reads as the Never Suggest tab.
    EXPECT_EQ(storedSettingsTab(), SettingsTab::neverSuggest);
    window->open(-1);
    EXPECT_EQ(window->view()->currentIndex(), 0);
    EXPECT_EQ(Platform::UserDefaults::string("settingsTab"), "somethingElse"); // untouched

    window->open(int(SettingsTab::neverSuggest));
    // Opening with an explicit tab stores that tab's name.
    EXPECT_EQ(Platform::UserDefaults::string("settingsTab"), "neverSuggest");
    EXPECT_EQ(settingsTabNamed("neverSuggest"), SettingsTab::neverSuggest);
}

TEST_F(SettingsTest, TheFolderDialogReturnsEveryFolderSelected) {
    const QString a = folder("one");
    const QString b = folder("two");
    QList<QUrl> urls;
    // The handler runs when the dialog opens. The non-native dialog exposes its widgets, so the
    // test can find the list by name.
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
        // The folder list fills in after the dialog opens, so the test waits until both folders
        // are listed.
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
    // Sorted because the order of the returned URLs is not fixed.
    paths.sort();
    EXPECT_EQ(paths, QStringList({a, b}));
}

TEST_F(SettingsTest, Pictures) {
    // Mixes a missing home path, a nested folder, a very long name and a name with placeholder and
    // markup characters, so the picture shows each kind of row.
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
    // Clears the list so the second picture shows the empty-list text.
    store().save({});
    saveScreens(
        []() -> QWidget* {
            auto* shown = new SettingsWindow(store());
            shown->open(-1);
            return shown;
        },
        "settings-empty");
}
