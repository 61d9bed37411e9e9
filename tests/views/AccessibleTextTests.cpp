// What assistive tools read on the screens: every name and description is
// plain text, never markup (names that look like markup included), every
// control that takes the focus has a name, the controls that every row has
// say which row they act on, a collect toggle that cannot be pressed says
// why, and windows and sheets are named windows.
#include "kit/PlainText.h"
#include "model/NeverSuggestStore.h"
#include "tests/views/MainScreenFixture.h"
#include "views/AdvisorSheet.h"
#include "views/ContentsList.h"
#include "views/NeverSuggestSettings.h"
#include "views/ReviewingView.h"
#include "views/SafeRow.h"
#include "views/SafeToDeleteList.h"
#include "views/ScanButtons.h"
#include "views/ScanningView.h"
#include "views/SettingsWindow.h"
#include "views/Sidebar.h"
#include "views/VolumePickerView.h"
#include "views/VolumeRows.h"

#include <QAccessible>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>

#include <functional>

namespace {

// Markup as rich-text tooltips and labels carry it: the tags Qt writes and
// escaped characters. (A name such as "<b>x" is plain text and passes.)
const QRegularExpression markup(
    QStringLiteral(
        R"(</?(p|br|span|div|html|body|qt|font|style|pre|nobr)\b|&(lt|gt|amp|quot|nbsp|#\d+);)"),
    QRegularExpression::CaseInsensitiveOption);

// Every name and description under an accessible object that holds markup.
void findMarkup(QAccessibleInterface* object, QStringList& found, int depth = 0) {
    // Stops on a missing or invalid interface and once the walk is more than 40 levels deep, so a
    // tree that loops back on itself or nests very deeply cannot make the recursion run on without
    // end.
    if (!object || !object->isValid() || depth > 40)
        return;
    // Checks both the name and the description of each object. A match is recorded with the
    // owner's class name, or "item" when the interface has no QObject (list rows, for instance),
    // and with which text held it, so a failure points at the control.
    for (const QAccessible::Text kind : {QAccessible::Name, QAccessible::Description}) {
        const QString text = object->text(kind);
        if (text.contains(markup)) {
            const QObject* owner = object->object();
            found << QStringLiteral("%1 %2: %3")
                         .arg(owner ? QString::fromLatin1(owner->metaObject()->className())
                                    : QStringLiteral("item"),
                              kind == QAccessible::Name ? QStringLiteral("name")
                                                        : QStringLiteral("description"),
                              text);
        }
    }
    // Recurses into every accessible child, which reaches the rows of item views that have no
    // widget of their own.
    for (int i = 0; i < object->childCount(); ++i)
        findMarkup(object->child(i), found, depth + 1);
}

QStringList markupIn(QWidget* widget) {
    QStringList found;
    // Starts the walk at the widget's own interface; an empty result means no markup anywhere
    // beneath it.
    findMarkup(QAccessible::queryAccessibleInterface(widget), found);
    return found;
}

// The shown controls under a widget that can take the keyboard focus but
// tell assistive tools no name.
QStringList unnamedControlsIn(QWidget* widget) {
    QStringList found;
    // findChildren returns only descendants, so the widget itself is prepended to be checked as
    // well.
    QList<QWidget*> controls = widget->findChildren<QWidget*>();
    controls.prepend(widget);
    for (QWidget* control : std::as_const(controls)) {
        // Skips controls that never take the focus, those that hand it to a focus proxy (the
        // proxy, when it is a child, is checked in its own turn) and hidden ones.
        if (control->focusPolicy() == Qt::NoFocus || control->focusProxy() || !control->isVisible())
            continue;
        QAccessibleInterface* told = QAccessible::queryAccessibleInterface(control);
        // A control with no accessible interface is not reported, and a name of only spaces counts
        // as no name; each entry is the class name and the objectName, to find the control.
        if (told && told->text(QAccessible::Name).trimmed().isEmpty())
            found << QStringLiteral("%1 %2").arg(
                QString::fromLatin1(control->metaObject()->className()), control->objectName());
    }
    return found;
}

QString textOf(QObject* object, QAccessible::Text kind) {
    QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(object);
    // Gives "(none)" when there is no interface, so a comparison fails with readable text instead
    // of dereferencing null.
    return shown ? shown->text(kind) : QStringLiteral("(none)");
}

// The description of the contents list's row whose name begins with the
// node's name: the row's collect toggle is part of its drawing.
QString rowDescription(const Sidebar* sidebar, const QString& name) {
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(sidebar->contents()->view());
    for (int i = 0; list && i < list->childCount(); ++i) {
        QAccessibleInterface* row = list->child(i);
        // The name must begin with the node's name and ", ": for the name "Caches", a row named
        // "Caches, 3 items" matches and one named "Caches2, …" does not.
        if (row && row->text(QAccessible::Name).startsWith(name + ", "))
            return row->text(QAccessible::Description);
    }
    // A text no real description can equal, so a missing row fails the comparison and names the
    // node it looked for.
    return QStringLiteral("(no row of ") + name + QStringLiteral(")");
}

} // namespace

class AccessibleTextTest : public ScreenTest {};

TEST_F(AccessibleTextTest, NamesAndDescriptionsArePlainTextAndRowButtonsNameTheirRow) {
    // A direction control, which the expected names show as the visible mark ‹RLO›.
    const QString rlo(QChar(0x202E));
    // One volume's label looks like bold markup and the other holds "%2" and the direction
    // control; refreshVolumes must run before any view is built so that each view sees both.
    volumeList = {Platform::VolumeInfo{QUrl::fromLocalFile("/"), "<b>x</b>", 1000, 400, 400, true},
                  Platform::VolumeInfo{QUrl::fromLocalFile("/media/b"), "%2 " + rlo + "disk", 1000,
                                       999, 999, false}};
    state->refreshVolumes();
    show(home());
    std::unique_ptr<QWidget> page;
    std::unique_ptr<SettingsWindow> settings;
    std::unique_ptr<AdvisorSheet> sheet;

    // Each screen has a name for the trace, a builder that returns the widget to examine and an
    // optional check. The screens run in order and share state: the collects, navigation and safe
    // set made by one are what the next screens show.
    const struct {
        const char* name;
        std::function<QWidget*()> show;
        std::function<void(QWidget*)> check;
    } screens[] = {
        {"start",
         [&] {
             // Assigning to page deletes the previous screen's view, so only one page view exists
             // at a time.
             page = std::make_unique<VolumePickerView>(*state);
             return page.get();
         },
         [&](QWidget* shown) {
             const auto rows = static_cast<VolumePickerView*>(shown)->volumeRows();
             ASSERT_EQ(rows.size(), 2u);
             // The label is quoted as written: the tags stay text and are not drawn as bold.
             EXPECT_EQ(rows[0]->buttons()->scanButton()->accessibleName(), "Scan “<b>x</b>”");
             // The "%2" reaches the name unchanged, as a QString::arg placeholder would not, and
             // the direction control is shown as a mark, so it cannot reorder the rest of the
             // name.
             EXPECT_EQ(rows[1]->buttons()->scanButton()->accessibleName(), "Scan “%2 ‹RLO›disk”");
             EXPECT_EQ(rows[1]->buttons()->scanAIButton()->accessibleName(),
                       "Scan + AI “%2 ‹RLO›disk”");
         }},
        {"scanning",
         [&] {
             page = std::make_unique<ScanningView>(*state);
             return page.get();
         },
         {}},
        {"reviewing",
         [&] {
             page = std::make_unique<ReviewingView>(*state, vm);
             return page.get();
         },
         {}},
        {"main, contents",
         [&]() -> QWidget* {
             // Drops the last page view; from here the main screen is examined.
             page.reset();
             for (const std::string& name : awkwardNames())
                 vm->collect(node(name));
             // Opens the collected "%2" folder. Its child inside.txt is in a collected folder, so
             // that row's toggle cannot be pressed and its description must say why.
             vm->zoomIn(node("%2"));
             settle();
             return screen.get();
         },
         [&](QWidget*) {
             // Inside a collected folder the toggle cannot be pressed.
             EXPECT_EQ(rowDescription(screen->sidebar(), "inside.txt"),
                       "Inside “%2”, which is already in the Collector");
         }},
        {"main, contents of the home folder",
         [&]() -> QWidget* {
             vm->navigate(DiskCore::FileTree::root);
             settle();
             return screen.get();
         },
         [&](QWidget*) {
             // A protected folder's description gives the reason it cannot be deleted. Otherwise
             // the text depends on whether the node is collected: "Caches" is not yet collected
             // and offers Add, while "%2" already is and offers Remove.
             EXPECT_EQ(rowDescription(screen->sidebar(), "Documents"),
                       "Can’t be deleted: Top-level system or user folder");
             EXPECT_EQ(rowDescription(screen->sidebar(), "Caches"),
                       "Add “Caches” to the Collector");
             EXPECT_EQ(rowDescription(screen->sidebar(), "%2"), "Remove “%2” from the Collector");
         }},
        {"main, safe to delete",
         [&]() -> QWidget* {
             // Marks "%2" and Caches/thumbnails as safe, then collects Caches. That puts
             // thumbnails inside a collected folder, which disables its toggle in the safe list.
             vm->setSafeSet(marksOn(*vm, {node("%2"), node("Caches/thumbnails")}));
             vm->collect(node("Caches"));
             vm->setSidebarTab(SidebarTab::safeToDelete);
             settle();
             return screen.get();
         },
         [&](QWidget*) {
             const std::vector<SafeRow*> rows = screen->sidebar()->safeList()->rows();
             ASSERT_EQ(rows.size(), 2u);
             QAbstractButton* inside = rows[0]->collectButton();
             // The disabled toggle still names the action it stands for, and its description gives
             // the reason it cannot be pressed.
             EXPECT_FALSE(inside->isEnabled());
             EXPECT_EQ(textOf(inside, QAccessible::Name), "Add “thumbnails” to the Collector");
             EXPECT_EQ(textOf(inside, QAccessible::Description),
                       "Inside “Caches”, which is already in the Collector");
             EXPECT_EQ(textOf(rows[1]->collectButton(), QAccessible::Name),
                       "Remove “%2” from the Collector");
         }},
        {"advisor sheet",
         [&]() -> QWidget* {
             // The node's name holds a line feed and the sheet is in its failed phase, parented to
             // the main screen.
             sheet = std::make_unique<AdvisorSheet>(
                 vm,
                 AdvisorState{node("line\nfeed"),
                              AdvisorState::Phase::failed(QStringLiteral("No answer"))},
                 screen.get());
             return sheet.get();
         },
         [&](QWidget* shown) {
             EXPECT_EQ(QAccessible::queryAccessibleInterface(shown)->role(), QAccessible::Dialog);
             // The line feed is shown as ↵, so the sheet's name stays on one line.
             EXPECT_EQ(textOf(shown, QAccessible::Name), "line↵feed");
             // The sheet is destroyed inside its own check. The loop calls the check last, so
             // nothing after it touches the sheet.
             sheet.reset();
         }},
        {"settings",
         [&]() -> QWidget* {
             for (const std::string& name : awkwardNames())
                 NeverSuggestStore::shared().add(QString::fromStdString(homePath + "/" + name));
             settings = std::make_unique<SettingsWindow>(NeverSuggestStore::shared());
             settings->show();
             return settings.get();
         },
         [](QWidget* shown) {
             QListWidget* list =
                 static_cast<SettingsWindow*>(shown)->view()->neverSuggest()->list();
             // Both the widget's accessibleName and the name the accessibility interface reports
             // are checked, since either could differ.
             EXPECT_EQ(list->accessibleName(), "Never Suggest Deleting");
             EXPECT_EQ(QAccessible::queryAccessibleInterface(list)->text(QAccessible::Name),
                       "Never Suggest Deleting");
             EXPECT_EQ(QAccessible::queryAccessibleInterface(shown)->role(), QAccessible::Window);
             EXPECT_EQ(textOf(shown, QAccessible::Name), "Never Suggest");
         }},
    };
    // For each screen: build it, show it, let pending events settle, run the common checks, then
    // the screen's own.
    for (const auto& s : screens) {
        SCOPED_TRACE(s.name);
        QWidget* shown = s.show();
        ASSERT_NE(shown, nullptr);
        shown->show();
        settle();
        // The message walks the tree a second time. Google Test evaluates a streamed message only
        // when the check fails, so that walk costs nothing otherwise.
        EXPECT_EQ(markupIn(shown), QStringList()) << markupIn(shown).join("\n").toStdString();
        EXPECT_EQ(unnamedControlsIn(shown), QStringList())
            << unnamedControlsIn(shown).join("\n").toStdString();
        if (s.check)
            s.check(shown);
    }
}
