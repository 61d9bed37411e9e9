// Where the keyboard focus goes when the control that has it leaves: to the
// heir its list names, else the default button, else on in reading order;
// moved once however many controls leave, and scrolled into view.
#include "kit/FocusKeeper.h"
#include "kit/KeyButtons.h"
#include "kit/KeyedWidgets.h"
#include "kit/TabOrder.h"
#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <numeric>

namespace {

// Shows a window built for the test, its Tab order in reading order and its
// focus kept, as the active window.
bool showKept(QWidget& window, QSize size) {
    keepTabOrderInReadingOrder(&window);
    keepKeyboardFocus(&window);
    window.resize(size);
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

// A window of a button, a scrolled list of rows of two buttons ("tick n",
// "remove n") kept by KeyedWidgets, an optional default button and a last
// button, with its focus kept.
struct ListWindow {
    explicit ListWindow(int rows, bool withDefault) {
        auto* column = new QVBoxLayout(&window);
        before = new QPushButton("before");
        column->addWidget(before);
        scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFocusPolicy(Qt::NoFocus);
        auto* list = new QWidget;
        auto* rowsLayout = new QVBoxLayout(list);
        rowsLayout->addStretch(1);
        scroll->setWidget(list);
        column->addWidget(scroll, 1);
        if (withDefault) {
            byDefault = new QPushButton("default");
            bindDefaultKey(byDefault);
            column->addWidget(byDefault);
        }
        after = new QPushButton("after");
        column->addWidget(after);
        keyed = std::make_unique<KeyedWidgets>(
            rowsLayout, KeyedWidgets::Parts{[](KeyedWidgets::Key key) -> QWidget* {
                                                auto* row = new QWidget;
                                                auto* buttons = new QHBoxLayout(row);
                                                for (const char* part : {"tick ", "remove "})
                                                    buttons->addWidget(new QPushButton(
                                                        part + QString::number(key)));
                                                return row;
                                            },
                                            {}});
        keyed->update(keys(1, rows));
        EXPECT_TRUE(showKept(window, {300, 400}));
        QObject::connect(qApp, &QApplication::focusChanged, &window, [this] { ++moves; });
    }

    static std::vector<KeyedWidgets::Key> keys(int from, int to) {
        std::vector<KeyedWidgets::Key> made(std::size_t(std::max(0, to - from + 1)));
        std::iota(made.begin(), made.end(), from);
        return made;
    }
    // The button of a row ("tick" 0, "remove" 1) by its key.
    QPushButton* control(KeyedWidgets::Key key, int part) const {
        const auto& shown = keyed->keys();
        const auto at = std::find(shown.begin(), shown.end(), key);
        if (at == shown.end())
            return nullptr;
        return keyed->widgets()[std::size_t(at - shown.begin())]
            ->findChildren<QPushButton*>()
            .value(part);
    }
    // Whether the control lies wholly inside the list's visible part.
    bool inView(const QWidget* control) const {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QRect place(control->mapTo(scroll->viewport(), QPoint(0, 0)), control->size());
        return scroll->viewport()->rect().contains(place);
    }

    QWidget window;
    QPushButton* before = nullptr;
    QScrollArea* scroll = nullptr;
    QPushButton* byDefault = nullptr;
    QPushButton* after = nullptr;
    std::unique_ptr<KeyedWidgets> keyed;
    int moves = 0;
};

std::string nameOf(const QWidget* widget) {
    const auto* button = qobject_cast<const QPushButton*>(widget);
    return button ? button->text().toStdString() : widget ? "another widget" : "nothing";
}

} // namespace

TEST(FocusKeeper, TheFocusOfAControlThatLeavesMovesOnceByTheRule) {
    struct Case {
        const char* name;
        int rows;
        bool withDefault;
        // The control with the focus, and the change that takes it away.
        std::function<QWidget*(ListWindow&)> focused;
        std::function<void(ListWindow&)> change;
        std::function<QWidget*(ListWindow&)> expected;
    };
    const Case cases[] = {
        {"a row in the middle goes: the same control of the next row", 5, true,
         [](ListWindow& w) { return w.control(3, 1); },
         [](ListWindow& w) {
             w.keyed->update({1, 2, 4, 5});
         },
         [](ListWindow& w) { return w.control(4, 1); }},
        {"the last row goes: the row before", 5, true,
         [](ListWindow& w) { return w.control(5, 0); },
         [](ListWindow& w) {
             w.keyed->update({1, 2, 3, 4});
         },
         [](ListWindow& w) { return w.control(4, 0); }},
        {"a row made again: the same control of the new one", 3, false,
         [](ListWindow& w) { return w.control(2, 1); },
         [](ListWindow& w) {
             w.keyed->update({1, 3, 2});
         },
         [](ListWindow& w) { return w.control(2, 1); }},
        {"every row goes: the default button", 300, true,
         [](ListWindow& w) { return w.control(1, 0); }, [](ListWindow& w) { w.keyed->update({}); },
         [](ListWindow& w) { return w.byDefault; }},
        {"every row goes, no default: the next control", 300, false,
         [](ListWindow& w) { return w.control(1, 0); }, [](ListWindow& w) { w.keyed->update({}); },
         [](ListWindow& w) { return w.after; }},
        {"the list hides: the next control shown", 300, false,
         [](ListWindow& w) { return w.control(7, 1); }, [](ListWindow& w) { w.scroll->hide(); },
         [](ListWindow& w) { return w.after; }},
        {"a control is disabled: the next control", 3, false,
         [](ListWindow& w) { return w.control(3, 1); },
         [](ListWindow& w) { w.control(3, 1)->setEnabled(false); },
         [](ListWindow& w) { return w.after; }},
        {"every row's controls disabled together: the next control", 300, false,
         [](ListWindow& w) { return w.control(1, 0); },
         [](ListWindow& w) {
             std::vector<QWidget*> controls;
             for (QWidget* row : w.keyed->widgets()) {
                 for (QPushButton* button : row->findChildren<QPushButton*>())
                     controls.push_back(button);
             }
             focusLeaves(controls);
             for (QWidget* control : controls)
                 control->setEnabled(false);
         },
         [](ListWindow& w) { return w.after; }},
        {"the last control goes: round to the first", 1, false,
         [](ListWindow& w) { return w.after; }, [](ListWindow& w) { w.after->hide(); },
         [](ListWindow& w) { return w.before; }},
        {"the next row's control is disabled: the row before's", 5, true,
         [](ListWindow& w) { return w.control(3, 0); },
         [](ListWindow& w) {
             w.control(4, 0)->setEnabled(false);
             w.keyed->update({1, 2, 4, 5});
         },
         [](ListWindow& w) { return w.control(2, 0); }},
        {"a control greys out: the default button, before Qt passes it on", 3, true,
         [](ListWindow& w) { return w.control(2, 1); },
         [](ListWindow& w) { setEnabledKeepingFocus(w.control(2, 1), false); },
         [](ListWindow& w) { return w.byDefault; }},
        {"the list is disabled without a word: the default button", 300, true,
         [](ListWindow& w) { return w.control(7, 1); },
         [](ListWindow& w) { w.scroll->setEnabled(false); },
         [](ListWindow& w) { return w.byDefault; }},
        {"a control deleted outright: the next control", 5, false,
         [](ListWindow& w) { return w.control(3, 1); },
         [](ListWindow& w) { delete w.control(3, 1); },
         [](ListWindow& w) { return w.control(4, 0); }},
        {"its row deleted outright: the next row's first control", 5, false,
         [](ListWindow& w) { return w.control(3, 0); },
         [](ListWindow& w) { delete w.control(3, 0)->parentWidget(); },
         [](ListWindow& w) { return w.control(4, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListWindow w(c.rows, c.withDefault);
        QWidget* focused = c.focused(w);
        ASSERT_NE(focused, nullptr);
        focused->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), focused);
        w.moves = 0;
        c.change(w);
        QApplication::processEvents();
        QWidget* expected = c.expected(w);
        EXPECT_EQ(QApplication::focusWidget(), expected)
            << nameOf(QApplication::focusWidget()) << " has the focus, not " << nameOf(expected);
        EXPECT_EQ(w.moves, 1) << "the focus moved " << w.moves << " times";
    }
}

// A row at the bottom of a long list goes: the row after it takes the focus
// and is scrolled into view, and stays in view when the list grows shorter.
TEST(FocusKeeper, TheControlThatTakesTheFocusIsScrolledIntoViewAndStaysThere) {
    ListWindow w(60, false);
    w.control(1, 1)->setFocus(Qt::TabFocusReason);
    // The list moves on from the first row to the bottom; then the first goes.
    w.scroll->verticalScrollBar()->setValue(w.scroll->verticalScrollBar()->maximum());
    ASSERT_FALSE(w.inView(w.control(1, 1)));
    w.keyed->update(ListWindow::keys(2, 60));
    ASSERT_EQ(QApplication::focusWidget(), w.control(2, 1));
    EXPECT_TRUE(Testing::waitFor([&] { return w.inView(w.control(2, 1)); }));

    // At the bottom of the view, the list shrinks (a notice opens below it).
    w.control(60, 0)->setFocus(Qt::TabFocusReason);
    w.scroll->verticalScrollBar()->setValue(w.scroll->verticalScrollBar()->maximum());
    ASSERT_TRUE(w.inView(w.control(60, 0)));
    w.scroll->setMaximumHeight(w.scroll->height() - 80);
    EXPECT_TRUE(Testing::waitFor([&] { return w.inView(w.control(60, 0)); }));
}

// While the window is inactive its focus waits on the heir, and comes back
// there with the window.
TEST(FocusKeeper, AnInactiveWindowKeepsItsFocusOnTheHeir) {
    ListWindow w(5, false);
    w.control(2, 0)->setFocus(Qt::TabFocusReason);
    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));

    w.keyed->update({1, 3, 4, 5});
    EXPECT_EQ(w.window.focusWidget(), w.control(3, 0));
    // Deleted outright, it takes the focus with it unless the keeper moves it.
    QPushButton* next = w.control(3, 1);
    delete w.control(3, 0);
    EXPECT_EQ(w.window.focusWidget(), next);
    w.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
    EXPECT_TRUE(Testing::waitFor([&] { return QApplication::focusWidget() == next; }));
}

// A window that shows another page of a stack: the new page's default button,
// else its first control, takes the focus straight from the old page's
// control, once, and shown; no control of the page that goes takes it on the
// way, nor does the stack.
TEST(FocusKeeper, AnotherPageTakesTheFocusOnceFromTheOldPage) {
    std::vector<QWidget*> landed; // outlives the window, which moves the focus as it goes
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* pages = new QStackedWidget;
    column->addWidget(pages);
    std::vector<QPushButton*> buttons;
    const auto page = [&](bool withDefault) {
        auto* made = new QWidget;
        auto* row = new QHBoxLayout(made);
        for (int i = 0; i < 3; ++i) {
            buttons.push_back(new QPushButton(QString::number(buttons.size())));
            row->addWidget(buttons.back());
        }
        if (withDefault)
            bindDefaultKey(buttons.back());
        pages->addWidget(made);
        return made;
    };
    QWidget* plain = page(false);
    QWidget* withDefault = page(true);
    ASSERT_TRUE(showKept(window, {300, 100}));
    buttons[1]->setFocus(Qt::TabFocusReason);

    QObject::connect(qApp, &QApplication::focusChanged, &window,
                     [&](QWidget*, QWidget* now) { landed.push_back(now); });
    switchToPage(pages, withDefault);
    EXPECT_EQ(landed, std::vector<QWidget*>{buttons[5]});
    EXPECT_TRUE(buttons[5]->isVisible());
    EXPECT_FALSE(buttons[5]->size().isEmpty());
    landed.clear();
    switchToPage(pages, plain);
    EXPECT_EQ(landed, std::vector<QWidget*>{buttons[0]});
    EXPECT_EQ(pages->currentWidget(), plain);
    EXPECT_TRUE(withDefault->isHidden());
}
