#include "kit/ElidedLabel.h"
#include "kit/PlainText.h"
#include "kit/SymbolButton.h"
#include "model/Formatting.h"
#include "model/NodeDrag.h"
#include "tests/support/DrawnTexts.h"
#include "tests/views/CollectorFixture.h"
#include "views/CollectorBar.h"
#include "views/CollectorChip.h"
#include "views/ContentsList.h"
#include "views/ContentsModel.h"
#include "views/DeleteConfirmation.h"
#include "views/Sidebar.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QLabel>
#include <QMimeData>
#include <QScreen>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>
#include <QTreeWidget>

using DiskCore::NodeIndex;

TEST_F(CollectorTest, TheBarShowsTheHintOrTheCollectedItemsAsPlainChips) {
    RevealRecorder reveals;
    show(home());
    EXPECT_EQ(bar->tray()->symbol(), Symbol::tray);
    EXPECT_TRUE(bar->hint()->isVisible());
    EXPECT_EQ(bar->hint()->text(), "Drag segments or rows you want to delete here");
    EXPECT_FALSE(bar->deleteButton()->isEnabled());
    EXPECT_EQ(bar->total()->text(), formattedByteCount(0));

    std::vector<NodeIndex> items;
    for (const std::string& name : ScreenTest::awkwardNames()) {
        items.push_back(node(name));
        vm->collect(items.back());
    }
    EXPECT_EQ(bar->tray()->symbol(), Symbol::trayFull);
    EXPECT_FALSE(bar->hint()->isVisible());
    EXPECT_TRUE(bar->deleteButton()->isEnabled());
    EXPECT_EQ(bar->total()->text(), formattedByteCount(vm->collector().totalSize(vm->tree())));
    const std::vector<CollectorChip*> shown = chips();
    ASSERT_EQ(shown.size(), items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(shown[i]->node(), items[i]);
        const QString name = QString::fromStdString(vm->tree().name(items[i]));
        const ElidedLabel* label = shown[i]->findChild<ElidedLabel*>();
        EXPECT_EQ(label->text(), name);
        EXPECT_LE(label->width(), 160);
        // The help text is the full path, also over a name cut short.
        EXPECT_EQ(shown[i]->toolTip(), nameToolTip(QString::fromStdString(homePath) + "/" + name));
        EXPECT_TRUE(label->toolTip().isEmpty()) << name.toStdString();
        EXPECT_EQ(shown[i]->removeButton()->accessibleName(),
                  "Remove “" + oneLine(name) + "” from the Collector");
    }
    // Over a name cut short, the pointer still finds the path.
    ElidedLabel* longest = shown[4]->findChild<ElidedLabel*>();
    ASSERT_EQ(longest->text(), QString(255, 'L'));
    EXPECT_TRUE(longest->isElided());
    const QPoint middle = longest->rect().center();
    QHelpEvent help(QEvent::ToolTip, middle, longest->mapToGlobal(middle));
    QApplication::sendEvent(longest, &help);
    EXPECT_EQ(QToolTip::text(), shown[4]->toolTip());
    QToolTip::hideText();

    // A chip's double click shows its item; its button takes it out, silently.
    QTest::mouseDClick(shown[0], Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !reveals.opened().isEmpty(); }));
    QTest::mouseClick(shown[1]->removeButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(vm->collector().items().size(), items.size() - 1);
    EXPECT_FALSE(vm->collector().contains(items[1]));
    EXPECT_EQ(chips().size(), items.size() - 1);
    EXPECT_EQ(vm->notice(), std::nullopt);
}

// A chip's help text shows its path as written, markup and spaces included,
// and a path that fits the screen on one line.
TEST_F(CollectorTest, AChipsHelpTextShowsItsPathAsWrittenOnOneLine) {
    show(home());
    for (const std::string& name : ScreenTest::awkwardNames())
        vm->collect(node(name));
    const std::vector<CollectorChip*> shown = chips();
    ASSERT_EQ(shown.size(), ScreenTest::awkwardNames().size());
    const QFontMetrics tipMetrics(QToolTip::font());
    const int screenWidth = shown[0]->screen()->geometry().width();
    int oneLiners = 0;
    for (CollectorChip* chip : shown) {
        const QString path =
            oneLine(QString::fromStdString(homePath + "/" + vm->tree().name(chip->node())));
        SCOPED_TRACE(path.toStdString());
        const QPoint middle = chip->rect().center();
        QHelpEvent help(QEvent::ToolTip, middle, chip->mapToGlobal(middle));
        QApplication::sendEvent(chip, &help);
        ASSERT_TRUE(QToolTip::isVisible());
        const QLabel* tip = nullptr;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->inherits("QTipLabel") && window->isVisible())
                tip = qobject_cast<const QLabel*>(window);
        }
        ASSERT_NE(tip, nullptr);
        // What the tip shows is the path itself, never its markup.
        QTextDocument document;
        document.setHtml(tip->text());
        EXPECT_EQ((Qt::mightBeRichText(tip->text()) ? document.toPlainText() : tip->text())
                      .remove(QChar(0x2060)), // a word joiner keeps it plain text
                  path);
        if (tipMetrics.horizontalAdvance(path) + 20 < screenWidth) {
            EXPECT_LT(tip->height(), 2 * tip->fontMetrics().lineSpacing())
                << "wrapped at " << tip->width() << " × " << tip->height();
            ++oneLiners;
        }
        QToolTip::hideText();
    }
    EXPECT_EQ(oneLiners, int(shown.size()) - 1) << "all but the name of 255 characters fit";
}

// A name holding a right-to-left override must not read backwards anywhere:
// the override followed by "evil.txt" would show as "txt.live".
TEST_F(CollectorTest, ADisguisedNameShowsItsControlEverywhere) {
    show(home());
    const std::string evil = "\xe2\x80\xae"
                             "evil.txt";
    const NodeIndex item = node(evil);
    const QString path = QString::fromStdString(homePath + "/" + evil);
    const QString shownPath = QString::fromStdString(homePath) + "/‹RLO›evil.txt";
    const QString rlo(QChar(0x202E));

    // The contents list draws the control as its mark.
    QAbstractItemView* list = screen->sidebar()->contents()->view();
    const QModelIndex row = screen->sidebar()->contents()->rows()->index(
        *screen->sidebar()->contents()->rows()->rowOf(item));
    const QStringList drawn = DrawnTexts::of(list->viewport(), list->visualRect(row));
    EXPECT_TRUE(drawn.contains("‹RLO›evil.txt")) << drawn.join(" | ").toStdString();
    EXPECT_FALSE(drawn.join(QString()).contains(rlo));

    // The chip, its help text and the notice that names it.
    vm->collect(item);
    const std::vector<CollectorChip*> shown = chips();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->findChild<ElidedLabel*>()->shownText(), "‹RLO›evil.txt");
    EXPECT_EQ(shown[0]->toolTip(), nameToolTip(path));
    EXPECT_TRUE(shown[0]->toolTip().contains(shownPath));
    vm->collect(item);
    EXPECT_TRUE(bar->noticeText().startsWith("“‹RLO›evil.txt” is already in the Collector"))
        << bar->noticeText().toStdString();

    // The deletion confirmation lists the path with the mark, in its help text too.
    DeleteConfirmation* sheet = askToDelete();
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->items()->topLevelItemCount(), 1);
    const QTreeWidgetItem* listed = sheet->items()->topLevelItem(0);
    EXPECT_EQ(listed->text(0), shownPath);
    EXPECT_EQ(listed->toolTip(0), nameToolTip(path));
    EXPECT_FALSE(listed->toolTip(0).contains(rlo));
    const QStringList confirmDrawn = DrawnTexts::of(sheet->items()->viewport());
    EXPECT_TRUE(confirmDrawn.join(QString()).contains("‹RLO›evil.txt"))
        << confirmDrawn.join(" | ").toStdString();
    sheet->reject();
}

// Tab goes through the chips' remove buttons and then to "Delete…"; the chip
// row itself is no Tab stop. A chip removed from the keyboard hands the focus
// to the chip now in its place.
TEST_F(CollectorTest, TheChipsComeBeforeDeleteInTheTabOrder) {
    show(home());
    screen->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    for (const char* item : {"movie.mov", "Caches", "Projects"})
        vm->collect(node(item));
    settle();
    const auto removeButtons = [&] {
        std::vector<QWidget*> buttons;
        for (CollectorChip* chip : chips())
            buttons.push_back(chip->removeButton());
        return buttons;
    };
    const auto tabsFrom = [&](QWidget* start, Qt::KeyboardModifiers modifiers, int count) {
        start->setFocus(Qt::TabFocusReason);
        std::vector<QWidget*> stops{QApplication::focusWidget()};
        for (int i = 0; i < count; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
            stops.push_back(QApplication::focusWidget());
        }
        return stops;
    };
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        if (round == 2) {
            // A screen made for a Collector that already holds items.
            show(vm);
            screen->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
        }
        std::vector<QWidget*> order = removeButtons();
        ASSERT_EQ(order.size(), 3u + std::min(round, 1));
        order.push_back(bar->deleteButton());
        EXPECT_EQ(tabsFrom(order.front(), Qt::NoModifier, int(order.size()) - 1), order);
        std::reverse(order.begin(), order.end());
        EXPECT_EQ(tabsFrom(order.front(), Qt::ShiftModifier, int(order.size()) - 1), order);
        // Before the first chip: what comes before the bar, not the row around the chips.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
        EXPECT_FALSE(bar->isAncestorOf(QApplication::focusWidget()))
            << QApplication::focusWidget()->metaObject()->className();
        if (round == 0) {
            vm->collect(node("%2")); // a new chip joins the order
            settle();
        }
    }

    std::vector<QWidget*> buttons = removeButtons();
    buttons[1]->setFocus(Qt::TabFocusReason);
    QTest::keyClick(buttons[1], Qt::Key_Space);
    settle();
    ASSERT_EQ(chips().size(), 3u);
    EXPECT_EQ(vm->collector().items().size(), 3u);
    EXPECT_EQ(QApplication::focusWidget(), chips()[1]->removeButton());
}

TEST_F(CollectorTest, DropsAreTakenOnlyFromThisApplication) {
    show(home());
    const std::unique_ptr<QMimeData> photos = NodeDrag::mimeData(node("Photos"));
    EXPECT_TRUE(dropOnBar(*photos));
    EXPECT_EQ(vm->collector().items(), std::vector<NodeIndex>{node("Photos")});

    // The same node type without this process's token, or plain files: refused.
    QMimeData foreign;
    foreign.setData(NodeDrag::typeIdentifier(), QByteArray::number(node("movie.mov")));
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QString::fromStdString(homePath + "/movie.mov"))});
    for (const QMimeData* data : {&foreign, &files}) {
        EXPECT_FALSE(dropOnBar(*data));
        EXPECT_FALSE(bar->isTargeted());
        EXPECT_EQ(vm->collector().items(), std::vector<NodeIndex>{node("Photos")});
    }

    // A protected folder is refused by the Collector's rules, with the reason.
    EXPECT_TRUE(dropOnBar(*NodeDrag::mimeData(node("Documents"))));
    EXPECT_EQ(vm->collector().items(), std::vector<NodeIndex>{node("Photos")});
    ASSERT_TRUE(vm->notice().has_value());
    EXPECT_TRUE(vm->notice()->startsWith("“Documents” can’t be deleted: "));
    EXPECT_TRUE(bar->noticeBox()->isVisible());
    EXPECT_EQ(bar->noticeText(), oneLine(*vm->notice()));

    // The notice goes when the scan result clears it.
    vm->setNoticeDuration(std::chrono::milliseconds(10));
    vm->showNotice(QStringLiteral("Short"));
    ASSERT_TRUE(waitFor([&] { return bar->noticeBox()->isHidden(); }));
}
