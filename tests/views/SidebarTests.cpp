#include "kit/TabOrder.h"
#include "model/Formatting.h"
#include "model/NeverSuggestStore.h"
#include "tests/model/ClaudeStandIn.h"
#include "tests/platform/TrashSandbox.h"
#include "tests/support/ScreenShots.h"
#include "tests/views/FocusMoves.h"
#include "tests/views/MainScreenFixture.h"
#include "tests/views/WidgetNames.h"
#include "views/CollectorBar.h"
#include "views/ContentsList.h"
#include "views/SafeRow.h"
#include "views/SafeToDeleteList.h"
#include "views/SegmentButton.h"
#include "views/Sidebar.h"
#include "views/TriageBanner.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

using namespace std::chrono_literals;
using DiskCore::NodeIndex;

namespace {

QStringList labelTexts(const QWidget* widget) {
    QStringList texts;
    for (const QLabel* label : widget->findChildren<QLabel*>()) {
        if (label->isVisibleTo(widget->window()))
            texts << label->text();
    }
    return texts;
}

template <class Button = QPushButton>
Button* buttonNamed(const QWidget* widget, const QString& text) {
    for (Button* button : widget->findChildren<Button*>()) {
        if (button->text() == text && button->isVisibleTo(widget->window()))
            return button;
    }
    return nullptr;
}

// The contrast of two colours as the accessibility guidelines measure it,
// from 1 (the same) to 21 (black on white).
double contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

class SidebarTest : public ScreenTest {
protected:
    void show(const std::shared_ptr<MainViewModel>& model) {
        ScreenTest::show(model);
        sidebar = screen->sidebar();
    }
    SafeToDeleteList* safe() const { return sidebar->safeList(); }
    QStringList rowNames() const {
        QStringList names;
        for (const SafeRow* row : safe()->rows())
            names << QString::fromStdString(vm->tree().name(row->mark().node));
        return names;
    }
    // Marks as the review accepts them, with the given confidence each.
    DiskCore::SafeSet marks(const std::vector<std::pair<std::string, std::string>>& folders) {
        DiskCore::SafeSet set;
        for (const auto& [path, confidence] : folders) {
            const NodeIndex n = node(path);
            set.insert({n, "cache", "Rebuilt when needed", confidence}, {n}, vm->tree(),
                       vm->policy(), {});
        }
        return set;
    }

    // Three folders large enough for the review, answered by a stand-in
    // `claude` that marks the first folder of its batch once let go.
    void showReviewableFolders(ClaudeStandIn& tool) {
        tool.install(R"(input=$(cat)
while [ -e "$HOME/hold" ]; do sleep 0.02; done
if [ -e "$HOME/answer" ]; then cat "$HOME/answer"; exit 0; fi
id=$(printf '%s\n' "$input" | sed -n 's/^\[\([0-9]*\)\] .*/\1/p' | head -n 1)
printf '{"is_error":false,"structured_output":{"items":[{"id":%s,"category":"cache","reason":"Rebuilt on demand","confidence":"high"}]}}' "$id")");
        using namespace TestTree;
        constexpr std::uint64_t MiB = 1 << 20;
        auto built = build({dir("a", {file("blob", 90 * MiB)}), dir("b", {file("blob", 70 * MiB)}),
                            dir("c", {file("blob", 60 * MiB)})},
                           "/data/scan");
        show(modelOf(built));
        vm->setClaudeOptions(tool.options());
    }

    Sidebar* sidebar = nullptr;
};

} // namespace

TEST_F(SidebarTest, TheSwitchFollowsTheTabAndNamesTheMarks) {
    show(home());
    EXPECT_TRUE(sidebar->contentsButton()->isChecked());
    EXPECT_EQ(safe(), nullptr);
    EXPECT_EQ(sidebar->safeButton()->text(), "Safe to Delete");

    QTest::mouseClick(sidebar->safeButton(), Qt::LeftButton);
    EXPECT_EQ(vm->sidebarTab(), SidebarTab::safeToDelete);
    ASSERT_NE(safe(), nullptr);
    EXPECT_TRUE(safe()->isVisible());
    EXPECT_FALSE(sidebar->contents()->isVisible());

    vm->setSafeSet(
        marks({{"Caches", "high"}, {"Projects/marrowin/build", "high"}, {"Photos/2023", "high"}}));
    EXPECT_EQ(sidebar->safeButton()->text(),
              "Safe to Delete (3 · " + formattedByteCount(vm->safeSet().totalSize(vm->tree())) +
                  ")");

    vm->setSidebarTab(SidebarTab::contents);
    EXPECT_TRUE(sidebar->contentsButton()->isChecked());
    EXPECT_EQ(safe(), nullptr);
    EXPECT_TRUE(sidebar->contents()->isVisible());
}

// Assistive tools choose a segment through its accessibility actions, which
// toggle it without a click: however a segment is chosen, the page shown is
// the chosen segment's, and the model's tab says the same.
TEST_F(SidebarTest, EveryWayOfChoosingASegmentShowsItsPage) {
    show(home());
    SegmentButton* contents = sidebar->contentsButton();
    SegmentButton* safeToDelete = sidebar->safeButton();
    const auto agree = [&] {
        const bool safeChosen = safeToDelete->isChecked();
        return contents->isChecked() != safeChosen &&
               (vm->sidebarTab() == SidebarTab::safeToDelete) == safeChosen &&
               (safe() != nullptr && safe()->isVisible()) == safeChosen &&
               sidebar->contents()->isVisible() != safeChosen;
    };
    struct Way {
        QString name;
        std::function<void(SegmentButton*)> choose;
        bool chooses = true; // else it only has to leave the two in agreement
    };
    std::vector<Way> ways = {
        {"a click", [](SegmentButton* part) { QTest::mouseClick(part, Qt::LeftButton); }},
        {"an arrow key",
         [&](SegmentButton* part) {
             SegmentButton* other = part == contents ? safeToDelete : contents;
             QTest::keyClick(other, part == contents ? Qt::Key_Left : Qt::Key_Right);
         }},
        {"the model's tab",
         [&](SegmentButton* part) {
             vm->setSidebarTab(part == contents ? SidebarTab::contents : SidebarTab::safeToDelete);
         }},
    };
    QAccessibleActionInterface* actions =
        QAccessible::queryAccessibleInterface(contents)->actionInterface();
    ASSERT_NE(actions, nullptr);
    const QStringList names = actions->actionNames();
    EXPECT_TRUE(names.contains(QAccessibleActionInterface::toggleAction()) ||
                names.contains(QAccessibleActionInterface::pressAction()))
        << names.join(", ").toStdString();
    for (const QString& name : names) {
        const bool chooses = name == QAccessibleActionInterface::toggleAction() ||
                             name == QAccessibleActionInterface::pressAction();
        ways.push_back(
            {"the accessibility action " + name,
             [name](SegmentButton* part) {
                 QAccessible::queryAccessibleInterface(part)->actionInterface()->doAction(name);
             },
             chooses});
    }

    for (const Way& way : ways) {
        for (SegmentButton* part : {safeToDelete, contents}) {
            SCOPED_TRACE(way.name.toStdString() + " on " + part->text().toStdString());
            vm->setSidebarTab(part == contents ? SidebarTab::safeToDelete : SidebarTab::contents);
            settle();
            ASSERT_FALSE(part->isChecked());
            way.choose(part);
            // A pressed button clicks a moment later.
            if (way.chooses) {
                EXPECT_TRUE(waitFor([&] { return part->isChecked(); }));
            }
            settle();
            EXPECT_TRUE(agree());
        }
    }
}

// The tab changed by the model (a review that starts, the results opened)
// while the focus is inside the page that goes: the chosen part of the
// switch takes the focus, straight from there.
TEST_F(SidebarTest, APageThatGoesWithTheFocusHandsItToTheChosenSegmentOnce) {
    show(home());
    screen->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    FocusMoves listener(screen.get());
    // The focus on `inPage`, the tab changed to `tab`: `segment` takes it.
    const auto handsOver = [&](QWidget* inPage, SidebarTab tab, QWidget* segment) {
        ASSERT_NE(inPage, nullptr);
        inPage->setFocus(Qt::TabFocusReason);
        listener.reset();
        vm->setSidebarTab(tab);
        settle();
        EXPECT_EQ(QApplication::focusWidget(), segment)
            << describeWidget(QApplication::focusWidget());
        EXPECT_TRUE(listener.movedInSight(1));
    };
    handsOver(sidebar->contents()->view(), SidebarTab::safeToDelete, sidebar->safeButton());
    handsOver(buttonNamed(safe(), "Find Junk with AI"), SidebarTab::contents,
              sidebar->contentsButton());
}

// While the Safe to Delete page shows, the hidden contents list shows
// nothing to assistive tools: no row of it is showing or focused. Back on
// its page, its rows are there again.
TEST_F(SidebarTest, AHiddenPageShowsNothingToAssistiveTools) {
    show(home());
    const auto reachable = [](QAccessibleInterface* root) {
        QList<QAccessibleInterface*> found{root};
        for (qsizetype i = 0; i < found.size(); ++i) {
            for (int c = 0; c < found[i]->childCount(); ++c) {
                if (QAccessibleInterface* child = found[i]->child(c))
                    found.append(child);
            }
        }
        return found;
    };
    QAbstractItemView* list = sidebar->contents()->view();
    const auto rowsShowing = [&] {
        int showing = 0;
        for (QAccessibleInterface* object :
             reachable(QAccessible::queryAccessibleInterface(sidebar->contents()))) {
            if (object->role() == QAccessible::Cell && !object->state().invisible)
                ++showing;
        }
        return showing;
    };
    list->setFocus();
    ASSERT_GT(rowsShowing(), 0);

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        vm->setSidebarTab(SidebarTab::safeToDelete);
        settle();
        ASSERT_FALSE(list->isVisible());
        for (QAccessibleInterface* object :
             reachable(QAccessible::queryAccessibleInterface(sidebar->contents()))) {
            SCOPED_TRACE(object->text(QAccessible::Name).toStdString());
            EXPECT_TRUE(object->state().invisible);
            EXPECT_FALSE(object->state().focused);
        }
        vm->setSidebarTab(SidebarTab::contents);
        settle();
        EXPECT_GT(rowsShowing(), 0);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(list)->text(QAccessible::Name), "Contents");
    }
}

TEST_F(SidebarTest, TheSafeListTicksFoldersIntoTheCollectorAndShowsThemOnTheChart) {
    show(home());
    vm->setSafeSet(marks(
        {{"Photos/2023", "high"}, {"Caches", "medium"}, {"Projects/marrowin/build", "high"}}));
    vm->setSidebarTab(SidebarTab::safeToDelete);
    ASSERT_NE(safe(), nullptr);
    EXPECT_EQ(rowNames(), (QStringList{"Caches", "build", "2023"})) << "largest first";
    const auto sizeOf = [&](std::initializer_list<const char*> paths) {
        std::uint64_t total = 0;
        for (const char* path : paths)
            total += vm->tree().size(node(path));
        return formattedByteCount(total);
    };
    EXPECT_EQ(safe()->chosenSizeLabel()->text(),
              sizeOf({"Caches", "Projects/marrowin/build", "Photos/2023"}));
    // "less sure" for the one of medium confidence only.
    EXPECT_TRUE(labelTexts(safe()->rows()[0]).contains("less sure"));
    EXPECT_FALSE(labelTexts(safe()->rows()[1]).contains("less sure"));

    // Unticking every row: nothing chosen; ticking one back enables the button.
    for (SafeRow* row : safe()->rows())
        row->tick()->setChecked(false);
    EXPECT_EQ(safe()->chosenSizeLabel()->text(), formattedByteCount(0));
    EXPECT_FALSE(safe()->addAllButton()->isEnabled());
    safe()->rows()[2]->tick()->setChecked(true);
    EXPECT_TRUE(safe()->addAllButton()->isEnabled());

    // A collected mark cannot be ticked and is not counted.
    safe()->rows()[0]->tick()->setChecked(true);
    vm->collect(node("Caches"));
    EXPECT_FALSE(safe()->rows()[0]->tick()->isEnabled());
    EXPECT_EQ(safe()->chosen(), std::vector<NodeIndex>{node("Photos/2023")});
    QTest::mouseClick(safe()->addAllButton(), Qt::LeftButton);
    EXPECT_EQ(vm->collector().items(),
              (std::vector<NodeIndex>{node("Caches"), node("Photos/2023")}));
    EXPECT_EQ(vm->notice(), "Added 1 item (" + sizeOf({"Photos/2023"}) + ") to the Collector");

    // Switching away and back ticks every row again.
    vm->setSidebarTab(SidebarTab::contents);
    vm->setSidebarTab(SidebarTab::safeToDelete);
    for (const SafeRow* row : safe()->rows())
        EXPECT_TRUE(row->tick()->isChecked());

    // A click on a row shows the folder on the chart: its parent focused, itself selected.
    SafeRow* photos = safe()->rows()[2];
    QTest::mouseClick(photos, Qt::LeftButton, {}, QPoint(photos->width() / 2, 6));
    EXPECT_EQ(vm->focus(), node("Photos"));
    EXPECT_EQ(vm->selection(), node("Photos/2023"));
}

TEST_F(SidebarTest, AnUntickedBoxHasAnOutlineThatReadsOnTheList) {
    show(home());
    vm->setSafeSet(marks({{"Caches", "high"}, {"Photos/2023", "high"}}));
    vm->setSidebarTab(SidebarTab::safeToDelete);
    settle();
    ASSERT_EQ(safe()->rows().size(), 2u);
    QCheckBox* tick = safe()->rows()[0]->tick();
    tick->setChecked(false);
    QWidget* list = safe()->rows()[0]->parentWidget();
    for (const bool dark : {true, false}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        useAppearance(dark);
        settle();
        QStyleOptionButton option;
        option.initFrom(tick);
        const QRect box =
            tick->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, tick);
        const QImage picture = list->grab().toImage();
        const QPoint middle = tick->mapTo(list, QPoint(box.left(), box.center().y()));
        const QColor outline = picture.pixelColor(middle);
        const QColor around = picture.pixelColor(middle - QPoint(3, 0));
        EXPECT_EQ(around, list->palette().color(QPalette::Base));
        EXPECT_GE(contrast(outline, around), 3.0)
            << outline.name().toStdString() << " on " << around.name().toStdString();
    }
    useAppearance(false);
}

TEST_F(SidebarTest, TheNeverSuggestFooterAndRowButtonFollowTheList) {
    show(home());
    vm->setSafeSet(marks({{"Caches", "high"}, {"Photos/2023", "high"}}));
    vm->setSidebarTab(SidebarTab::safeToDelete);
    EXPECT_EQ(safe()->neverSuggestLabel()->text(),
              "Folders you never want suggested go to Settings.");

    // "Don't suggest this folder again" on a row drops its mark.
    QTest::mouseClick(safe()->rows()[0]->neverButton(), Qt::LeftButton);
    EXPECT_EQ(rowNames(), QStringList{"2023"});
    EXPECT_EQ(safe()->neverSuggestLabel()->text(), "Never suggested: 1 item");
    vm->neverSuggest().save({});
    EXPECT_EQ(safe()->neverSuggestLabel()->text(),
              "Folders you never want suggested go to Settings.");

    // "Manage…" opens the settings without choosing a tab.
    for (QAbstractButton* button : safe()->findChildren<QAbstractButton*>()) {
        if (button->text() == "Manage…")
            QTest::mouseClick(button, Qt::LeftButton);
    }
    EXPECT_EQ(settingsOpened, std::vector<int>{-1});
}

// A row shows its folder's size as it is now: once items inside the folder
// went to the Trash, the row shows the smaller size. The folder stays the
// largest, so only its size tells the list to make its row again.
TEST_F(SidebarTest, ASafeRowShowsItsFoldersSizeAfterItemsInsideWentToTheTrash) {
    TrashSandbox trash;
    show(home());
    vm->setSafeSet(marks({{"Caches", "high"}, {"Photos/2023", "high"}}));
    vm->setSidebarTab(SidebarTab::safeToDelete);
    settle();
    const std::uint64_t before = vm->tree().size(node("Caches"));

    vm->collect(node("Caches/fonts.cache"));
    vm->requestDeletion();
    vm->confirmDeletion();
    ASSERT_TRUE(waitFor([&] { return vm->deletionReport().has_value(); }));
    const std::uint64_t after = vm->tree().size(node("Caches"));
    ASSERT_LT(after, before);
    EXPECT_EQ(rowNames(), (QStringList{"Caches", "2023"})) << "still the largest";
    EXPECT_EQ(safe()->rows()[0]->size(), after);
    EXPECT_TRUE(labelTexts(safe()->rows()[0]).contains(formattedByteCount(after)));
}

TEST_F(SidebarTest, TheBannerAndEmptyStatesFollowAStandInReview) {
    ClaudeStandIn tool;
    showReviewableFolders(tool);
    vm->setSidebarTab(SidebarTab::safeToDelete);
    EXPECT_TRUE(labelTexts(safe()).contains("Let Claude find caches, build folders and logs you "
                                            "can delete without losing anything."));
    QPushButton* find = buttonNamed(safe(), "Find Junk with AI");
    ASSERT_NE(find, nullptr);

    tool.writeData("hold", {});
    QTest::mouseClick(find, Qt::LeftButton);
    ASSERT_TRUE(vm->triage().isRunning());
    ASSERT_TRUE(waitFor([&] {
        return labelTexts(safe()).contains(
            QString("Claude is reviewing folders… 0 of %1").arg(vm->triage().total));
    }));
    EXPECT_TRUE(labelTexts(safe()).contains(
        "Nothing marked yet — results appear here as Claude reviews the folders."));
    ASSERT_NE(safe()->findChild<QProgressBar*>(), nullptr);
    EXPECT_EQ(safe()->findChild<QProgressBar*>()->maximum(),
              std::max<std::int64_t>(1, vm->triage().total));
    EXPECT_NE(buttonNamed(safe(), "Stop"), nullptr);

    QFile::remove(tool.homePath("hold"));
    ASSERT_TRUE(waitFor([&] { return !vm->triage().isRunning(); }));
    settle();
    EXPECT_EQ(vm->triage(), TriageStatus::finished(0));
    EXPECT_TRUE(labelTexts(safe()).contains("Review finished."));
    EXPECT_EQ(rowNames(), QStringList{"a"});
    EXPECT_NE(buttonNamed(safe(), "Run Again"), nullptr);

    // A signed-out tool: the review fails with its message and offers Retry.
    tool.writeData("answer", R"({"is_error":true,"result":"Please run /login"})");
    QTest::mouseClick(buttonNamed(safe(), "Run Again"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return vm->triage().kind == TriageStatus::Kind::failed; }));
    settle();
    EXPECT_TRUE(labelTexts(safe()).contains("AI review failed"));
    EXPECT_TRUE(labelTexts(safe()).contains(vm->triage().message));
    EXPECT_NE(buttonNamed(safe(), "Retry"), nullptr);
    EXPECT_TRUE(safe()->rows().empty());
}

// A control of the review pressed from the keyboard hands the focus to the
// banner's next form, or to the list: never to a control that would start a
// new review and drop the marks.
TEST_F(SidebarTest, TheReviewsControlsKeepTheKeyboardFocusInTheBannerOrTheList) {
    ClaudeStandIn tool;
    showReviewableFolders(tool);
    vm->setSidebarTab(SidebarTab::safeToDelete);
    screen->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    FocusMoves listener(screen.get());
    // Each press moves the focus once.
    const auto press = [&](const QString& text) {
        QPushButton* button = buttonNamed(safe(), text);
        ASSERT_NE(button, nullptr) << text.toStdString();
        button->setFocus(Qt::TabFocusReason);
        listener.reset();
        QTest::keyClick(button, Qt::Key_Space);
        settle();
        EXPECT_TRUE(listener.movedInSight(1)) << text.toStdString();
    };
    const auto focused = [] {
        auto* button = qobject_cast<QPushButton*>(QApplication::focusWidget());
        return button ? button->text() : QString();
    };

    tool.writeData("hold", {});
    press("Find Junk with AI");
    ASSERT_TRUE(vm->triage().isRunning());
    EXPECT_EQ(focused(), "Stop");
    // The review ends by itself while Stop holds the focus: the first row
    // takes it, not "Run Again".
    listener.reset();
    QFile::remove(tool.homePath("hold"));
    ASSERT_TRUE(waitFor([&] { return !vm->triage().isRunning(); }));
    settle();
    ASSERT_EQ(rowNames(), QStringList{"a"});
    EXPECT_EQ(QApplication::focusWidget(), safe()->rows()[0]->tick());
    EXPECT_TRUE(listener.movedInSight(1));

    tool.writeData("hold", {});
    press("Run Again");
    ASSERT_TRUE(vm->triage().isRunning());
    EXPECT_EQ(focused(), "Stop");
    // Stopped with no marks: no row is left, and the list offers only "Find
    // Junk with AI", the next control where "Stop" stood.
    press("Stop");
    EXPECT_FALSE(vm->triage().isRunning());
    QWidget* now = QApplication::focusWidget();
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now, buttonNamed(safe(), "Find Junk with AI")) << describeWidget(now);
    QFile::remove(tool.homePath("hold"));
}

// The switch is one Tab stop, the chosen part, from either side; the arrows
// choose the part beside it, as in a group of radio buttons.
TEST_F(SidebarTest, TabReachesTheChosenSegmentAndTheArrowsChooseTheOther) {
    show(home());
    screen->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    SegmentButton* contents = sidebar->contentsButton();
    SegmentButton* safeToDelete = sidebar->safeButton();
    const auto isSegment = [](QWidget* w) { return qobject_cast<SegmentButton*>(w) != nullptr; };
    // The stops shown just before and after the switch, in the window's reading order.
    const auto besideTheSwitch = [&] {
        QList<QWidget*> stops = tabStopsInReadingOrder(screen.get());
        stops.removeIf(
            [&](QWidget* w) { return !w->isVisibleTo(screen.get()) || !w->isEnabled(); });
        const auto first = std::find_if(stops.begin(), stops.end(), isSegment);
        EXPECT_NE(first, stops.end());
        EXPECT_NE(first, stops.begin());
        const auto after = std::find_if_not(first, stops.end(), isSegment);
        EXPECT_NE(after, stops.end());
        return std::pair{*(first - 1), *after};
    };
    const auto pressOn = [](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        settle();
    };

    for (const SidebarTab tab : {SidebarTab::safeToDelete, SidebarTab::contents}) {
        vm->setSidebarTab(tab);
        settle();
        SegmentButton* chosen = tab == SidebarTab::contents ? contents : safeToDelete;
        const auto [before, after] = besideTheSwitch();
        before->setFocus(Qt::TabFocusReason);
        pressOn(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), chosen) << "Tab";
        if (tab == SidebarTab::safeToDelete)
            saveScreens(*sidebar, "sidebar-switch-focus");
        after->setFocus(Qt::BacktabFocusReason);
        pressOn(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), chosen) << "Shift+Tab";
        pressOn(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), after) << "one stop";
    }

    // The arrows choose and focus the part beside, and stop at the ends.
    contents->setFocus(Qt::TabFocusReason);
    const struct {
        Qt::Key key;
        SidebarTab tab;
    } presses[] = {{Qt::Key_Right, SidebarTab::safeToDelete},
                   {Qt::Key_Right, SidebarTab::safeToDelete},
                   {Qt::Key_Left, SidebarTab::contents},
                   {Qt::Key_Left, SidebarTab::contents}};
    for (const auto& p : presses) {
        pressOn(p.key);
        EXPECT_EQ(vm->sidebarTab(), p.tab);
        EXPECT_EQ(QApplication::focusWidget(),
                  p.tab == SidebarTab::contents ? contents : safeToDelete);
    }
}

// "Don't suggest again" pressed from the keyboard leaves the focus on the
// same control of the row now in the pressed row's place, or of the row before
// when it was the last. "Add All to Collector", which collects every row and
// disables itself, hands it to the next control, "Manage…" below the list:
// never back up to a row the list may have scrolled far away from.
TEST_F(SidebarTest, AfterAnActionInTheListTheFocusGoesToTheSameControlOfTheNextRow) {
    ClaudeStandIn tool;
    showReviewableFolders(tool);
    QStringList items;
    for (const char* name : {"a", "b", "c"}) {
        items << QString(R"({"id":%1,"category":"cache","reason":"Rebuilt","confidence":"high"})")
                     .arg(node(name));
    }
    tool.writeData(
        "answer",
        (R"({"is_error":false,"structured_output":{"items":[)" + items.join(',') + "]}}").toUtf8());
    vm->setSidebarTab(SidebarTab::safeToDelete);
    vm->startTriage();
    ASSERT_TRUE(waitFor([&] { return !vm->triage().isRunning(); }));
    settle();
    ASSERT_EQ(rowNames(), (QStringList{"a", "b", "c"}));
    ASSERT_NE(buttonNamed(safe(), "Run Again"), nullptr);
    screen->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    const auto pressSpace = [&](QWidget* control) {
        control->setFocus(Qt::TabFocusReason);
        QTest::keyClick(control, Qt::Key_Space);
        settle();
    };
    const auto focusIs = [](QWidget* expected) {
        QWidget* now = QApplication::focusWidget();
        return now == expected ? ::testing::AssertionSuccess()
                               : ::testing::AssertionFailure()
                                     << describeWidget(now) << " has the focus, not "
                                     << describeWidget(expected);
    };

    // The middle row: the row after it takes its place and the focus.
    pressSpace(safe()->rows()[1]->neverButton());
    ASSERT_EQ(rowNames(), (QStringList{"a", "c"}));
    EXPECT_TRUE(focusIs(safe()->rows()[1]->neverButton()));
    // The last row: the row before it.
    pressSpace(safe()->rows()[1]->neverButton());
    ASSERT_EQ(rowNames(), QStringList{"a"});
    EXPECT_TRUE(focusIs(safe()->rows()[0]->neverButton()));
    // "Add All": disabled once it has collected the row.
    pressSpace(safe()->addAllButton());
    EXPECT_EQ(vm->collector().items(), std::vector<NodeIndex>{node("a")});
    EXPECT_FALSE(safe()->addAllButton()->isEnabled());
    EXPECT_TRUE(focusIs(buttonNamed<QAbstractButton>(safe(), "Manage…")));
}

// Changes of the marks and the Collector link only the controls they add into
// the Tab order: after each of them, Tab still goes through every control of
// the safe list and the collector bar in reading order.
TEST_F(SidebarTest, TheTabOrderFollowsReadingOrderAsRowsAndChipsComeAndGo) {
    show(home());
    vm->setSidebarTab(SidebarTab::safeToDelete);
    screen->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    QWidget* window = screen.get();
    const auto ours = [&](const QWidget* stop) {
        return safe()->isAncestorOf(stop) || screen->collectorBar()->isAncestorOf(stop);
    };
    const auto readingOrder = [&] {
        std::vector<QWidget*> stops;
        for (QWidget* stop : tabStopsInReadingOrder(window)) {
            if (ours(stop) && stop->isVisibleTo(window) && stop->isEnabled())
                stops.push_back(stop);
        }
        return stops;
    };
    // Those of them that Tab visits, once round the window from the first.
    const auto tabCycle = [&](QWidget* first) {
        std::vector<QWidget*> stops{first};
        first->setFocus(Qt::TabFocusReason);
        for (int press = 0; press < 300; ++press) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* now = QApplication::focusWidget();
            if (now == first)
                break;
            if (ours(now))
                stops.push_back(now);
        }
        return stops;
    };
    const auto described = [](const std::vector<QWidget*>& stops) {
        std::vector<std::string> texts;
        for (const QWidget* stop : stops)
            texts.push_back(describeWidget(stop));
        return texts;
    };
    const auto some = [&](std::initializer_list<const char*> folders) {
        std::vector<std::pair<std::string, std::string>> marked;
        for (const char* folder : folders)
            marked.emplace_back(folder, "high");
        return marks(marked);
    };
    const struct {
        const char* change;
        std::function<void()> make;
    } changes[] = {
        {"the first marks",
         [&] {
             vm->setSafeSet(some({"Caches", "Photos/2023"}));
         }},
        {"a mark between them",
         [&] {
             vm->setSafeSet(some({"Caches", "Projects/marrowin/build", "Photos/2023"}));
         }},
        {"two chips",
         [&] {
             vm->collect(node("movie.mov"));
             vm->collect(node("%2"));
         }},
        {"a chip removed", [&] { vm->removeFromCollector(node("movie.mov")); }},
        {"a row removed", [&] { vm->dontSuggestAgain(node("Projects/marrowin/build")); }},
        {"Add All", [&] { safe()->addAllButton()->click(); }},
        {"no marks", [&] { vm->setSafeSet({}); }},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.change);
        change.make();
        settle();
        const std::vector<QWidget*> expected = readingOrder();
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(described(tabCycle(expected.front())), described(expected));
    }
}
