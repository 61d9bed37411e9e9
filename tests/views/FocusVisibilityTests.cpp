// Every screen, walked with the Tab key as a keyboard user would: each Tab
// stop shows that it holds the focus, and the stops come in reading order.
#include "kit/TabOrder.h"
#include "model/NeverSuggestStore.h"
#include "tests/core/ScanFixture.h"
#include "tests/model/ClaudeStandIn.h"
#include "tests/support/ScreenShots.h"
#include "tests/views/WindowFixture.h"
#include "views/AdvisorSheet.h"
#include "views/DeleteConfirmation.h"
#include "views/MainScreen.h"
#include "views/SettingsWindow.h"

#include <QAbstractButton>
#include <QDir>
#include <QImage>
#include <QTest>

#include <functional>
#include <iostream>
#include <vector>

namespace {

QRect placeIn(QWidget* window, QWidget* widget) {
    return {widget->mapTo(window, QPoint()), widget->size()};
}

// What the window shows inside a widget's own rectangle.
QImage looks(QWidget* window, QWidget* widget) {
    return window->grab(placeIn(window, widget)).toImage();
}

QString describe(QWidget* widget) {
    QString text = QString::fromLatin1(widget->metaObject()->className());
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        text += QStringLiteral(" “") + button->text() + QStringLiteral("”");
    if (!widget->accessibleName().isEmpty())
        text += QStringLiteral(" (") + widget->accessibleName() + QStringLiteral(")");
    return text;
}

// Presses Tab as the user does: the key goes to the widget with the focus.
void pressTab(QWidget* window) {
    QApplication::processEvents();
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus && focus->window() == window ? focus : window, Qt::Key_Tab);
    QApplication::processEvents();
}

// Each stop comes below the one before it, or on the same line after it.
bool readsAfter(const QRect& before, const QRect& next) {
    const bool sameLine = next.top() < before.bottom() && next.bottom() > before.top();
    return sameLine ? next.left() >= before.right() - 1 : next.top() >= before.bottom() - 1;
}

// Tabs through the window until the focus comes back to the first stop;
// checks that each stop changes what it shows between holding the focus and
// handing it on to the next, and against no control holding it, and that the
// stops follow in reading order. Writes a picture of the
// window at each stop into the screens folder.
std::vector<QWidget*> tabThrough(QWidget* window, const QString& name, bool dark) {
    std::vector<QWidget*> stops;
    std::vector<QImage> focused;
    std::vector<QImage> unfocused; // once the focus has moved on
    // From nowhere, Tab starts at the window's first stop.
    if (QWidget* focus = QApplication::focusWidget())
        focus->clearFocus();
    for (int press = 0; press < 200; ++press) {
        pressTab(window);
        QWidget* now = QApplication::focusWidget();
        if (!now || now->window() != window) {
            ADD_FAILURE()
                << "Tab left the window after "
                << (stops.empty() ? QString("nothing") : describe(stops.back())).toStdString();
            return stops;
        }
        if (!stops.empty() && now != stops.back())
            unfocused.push_back(looks(window, stops.back()));
        if (!stops.empty() && now == stops.front())
            break;
        if (std::find(stops.begin(), stops.end(), now) != stops.end()) {
            ADD_FAILURE() << describe(now).toStdString() << " came twice before the cycle ended";
            return stops;
        }
        stops.push_back(now);
        focused.push_back(looks(window, now));
        window->grab().save(QDir(screensFolder())
                                .filePath(QStringLiteral("focus-%1-%2-%3.png")
                                              .arg(name)
                                              .arg(stops.size(), 2, 10, QLatin1Char('0'))
                                              .arg(dark ? "dark" : "light")));
    }
    // And once no control holds the focus (a default button that holds it
    // must show more than its default look).
    std::vector<QImage> idle;
    if (QWidget* focus = QApplication::focusWidget())
        focus->clearFocus();
    QApplication::processEvents();
    for (QWidget* stop : stops)
        idle.push_back(looks(window, stop));
    // A window of one stop: without the focus, nothing holds it.
    if (stops.size() == 1)
        unfocused.push_back(idle.front());
    // Each stop without the focus, against the same stop with it.
    EXPECT_EQ(unfocused.size(), stops.size());
    for (std::size_t i = 0; i < std::min(stops.size(), unfocused.size()); ++i) {
        EXPECT_NE(unfocused[i], focused[i])
            << describe(stops[i]).toStdString() << " shows nothing of the focus";
        EXPECT_NE(idle[i], focused[i])
            << describe(stops[i]).toStdString() << " looks the same with the focus and without";
    }
    // Going round, Tab goes back up once: from the last stop to the first.
    QStringList backwards;
    for (std::size_t i = 0; i < stops.size(); ++i) {
        QWidget* next = stops[(i + 1) % stops.size()];
        if (!readsAfter(placeIn(window, stops[i]), placeIn(window, next)))
            backwards << describe(stops[i]) + QStringLiteral(" → ") + describe(next);
    }
    EXPECT_EQ(backwards.size(), 1) << "Tab goes back against reading order: "
                                   << backwards.join(QStringLiteral("; ")).toStdString();
    return stops;
}

QByteArray adviceAnswer() {
    return R"({"is_error":false,"structured_output":{"what":"Build output","owner":"The )"
           R"(compiler","verdict":"caution","consequences":"It is rebuilt","recreated":"Yes",)"
           R"("advice":"Clean it","confidence":"medium"}})";
}

class FocusVisibilityTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // Answers once let go: the review waits while "hold" exists.
        claude.install("cat > /dev/null; while [ -e \"$HOME/hold\" ]; do sleep 0.02; done; cat "
                       "\"$HOME/answer\"");
        claude.writeData(QStringLiteral("answer"), adviceAnswer());
    }

    MainScreen* mainScreen() const { return pageAs<MainScreen>(); }
    std::shared_ptr<MainViewModel> vm() const { return state->main(); }
    DiskCore::NodeIndex sub() const { return ScanFixture::findNode(vm()->tree(), "sub"); }

    void TearDown() override {
        QFile::remove(claude.homePath(QStringLiteral("hold")));
        for (const auto& [key, model] : state->recent())
            EXPECT_TRUE(waitFor([m = model] { return !m->triage().isRunning(); }));
        WindowTest::TearDown();
    }

    ClaudeStandIn claude;
    FolderFixture folders;
};

} // namespace

TEST_F(FocusVisibilityTest, EveryTabStopShowsTheFocusAndTheStopsFollowReadingOrder) {
    NeverSuggestStore::shared().add(QFile::decodeName(folders.make("kept")));
    std::size_t scanCall = 0;
    std::unique_ptr<SettingsWindow> settings;
    const auto activated = [](QWidget* window) {
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        return window;
    };
    const struct {
        const char* name;
        std::function<QWidget*()> show;
    } screens[] = {
        {"start", [&] { return &openWindow(); }},
        {"scanning",
         [&]() -> QWidget* {
             scanCall = scans.callCount();
             state->startScan(folder("/data/scan"), false);
             EXPECT_TRUE(scans.waitForCalls(scanCall + 1));
             return window.get();
         }},
        {"contents",
         [&]() -> QWidget* {
             scans.finish(scanCall, treeEnding(scans.call(scanCall).path));
             EXPECT_TRUE(waitForScansToEnd());
             EXPECT_NE(mainScreen(), nullptr);
             vm()->collect(ScanFixture::findNode(vm()->tree(), "b.bin"));
             return window.get();
         }},
        {"safe-to-delete",
         [&]() -> QWidget* {
             vm()->setSafeSet(marksOn(*vm(), {sub()}));
             vm()->setSidebarTab(SidebarTab::safeToDelete);
             // Chips and crumbs made after the list keep their places.
             vm()->collect(sub());
             vm()->zoomIn(sub());
             return window.get();
         }},
        {"confirmation",
         [&]() -> QWidget* {
             vm()->setShowDeleteConfirmation(true);
             QApplication::processEvents();
             EXPECT_NE(mainScreen()->confirmation(), nullptr);
             return activated(mainScreen()->confirmation());
         }},
        {"advisor",
         [&]() -> QWidget* {
             mainScreen()->confirmation()->reject();
             vm()->setClaudeOptions(claude.options());
             vm()->askAI(sub(), false);
             EXPECT_TRUE(waitFor([&] {
                 return vm()->advisor() &&
                        vm()->advisor()->phase.kind == AdvisorState::Phase::Kind::done;
             }));
             auto* sheet = window->findChild<AdvisorSheet*>();
             EXPECT_NE(sheet, nullptr);
             activated(sheet);
             // The sheet opens on one of its buttons, not on its text.
             EXPECT_NE(qobject_cast<QAbstractButton*>(QApplication::focusWidget()), nullptr);
             return sheet;
         }},
        {"settings",
         [&]() -> QWidget* {
             if (auto* sheet = window->findChild<AdvisorSheet*>())
                 sheet->reject();
             settings = std::make_unique<SettingsWindow>(NeverSuggestStore::shared());
             settings->show();
             return activated(settings.get());
         }},
        {"reviewing",
         [&]() -> QWidget* {
             settings.reset();
             claude.writeData(QStringLiteral("hold"), {});
             const std::size_t call = scans.callCount();
             state->startScan(folder("/data/review"), true);
             EXPECT_TRUE(scans.waitForCalls(call + 1));
             scans.finish(call,
                          {{}, [path = scans.call(call).path] {
                               using namespace TestTree;
                               constexpr std::uint64_t MiB = 1 << 20;
                               return std::shared_ptr<DiskCore::FileTree>(
                                   build({dir("cache", {file("blob", 200 * MiB)})}, path).tree);
                           }});
             EXPECT_TRUE(waitForScansToEnd());
             EXPECT_EQ(state->screen(), AppState::Screen::reviewing);
             return activated(window.get());
         }},
    };
    for (const auto& screen : screens) {
        SCOPED_TRACE(screen.name);
        if (screen.name == std::string("reviewing") && ClaudeStandIn::realToolAtSystemPlaces()) {
            std::cout << "reviewing screen not walked: a real claude is installed where the "
                         "review would find it\n";
            continue;
        }
        QWidget* shown = screen.show();
        ASSERT_NE(shown, nullptr);
        for (const bool dark : {false, true}) {
            SCOPED_TRACE(dark ? "dark" : "light");
            useAppearance(dark);
            const std::vector<QWidget*> stops = tabThrough(shown, screen.name, dark);
            EXPECT_GE(stops.size(), 1u);
            // Every Tab stop of the window's reading order was visited.
            for (QWidget* stop : tabStopsInReadingOrder(shown)) {
                if (stop->isVisibleTo(shown) && stop->isEnabled()) {
                    EXPECT_NE(std::find(stops.begin(), stops.end(), stop), stops.end())
                        << describe(stop).toStdString() << " was never reached";
                }
            }
        }
        useAppearance(false);
    }
}
