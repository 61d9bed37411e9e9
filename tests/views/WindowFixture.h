#pragma once

#include "model/NeverSuggestStore.h"
#include "platform/ScanTarget.h"
#include "tests/state/AppStateFixture.h"
#include "tests/support/ScreenShots.h"
#include "tests/support/Waiting.h"
#include "views/MainWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include <sys/stat.h>

// Folder names that must show as plain text and never be substituted into
// another text. ("<b>x" rather than "<b>x</b>": a name cannot hold a slash.)
inline std::vector<QByteArray> awkwardFolderNames() {
    return {QByteArray("bad\xff\xfe name"),
            QByteArray("line\nfeed"),
            QByteArray(255, 'n'),
            QByteArray("\xe2\x80\x8f"
                       "right-to-left \xe2\x80\xae"
                       "mark"),
            QByteArray("<b>x"),
            QByteArray("%2")};
}

// Small folders on disk for real scans: each holds one file of the given size.
class FolderFixture {
public:
    FolderFixture() = default;
    FolderFixture(const FolderFixture&) = delete;
    FolderFixture& operator=(const FolderFixture&) = delete;
    // Names that are not UTF-8 are beyond QDir: the raw bytes go first.
    ~FolderFixture() {
        std::error_code ignored;
        std::filesystem::remove_all(root().toStdString(), ignored);
    }

    QByteArray root() const { return QFile::encodeName(dir_.path()); }

    // Makes root/relative (raw bytes, parents included) with a file inside.
    QByteArray make(const QByteArray& relative, qint64 fileSize = 10000) const {
        QByteArray path = root();
        for (const QByteArray& part : relative.split('/')) {
            path += '/' + part;
            ::mkdir(path.constData(), 0755);
        }
        // Raw names may not survive decoding: write through the C library.
        if (FILE* f = std::fopen((path + "/data.bin").constData(), "wb")) {
            const QByteArray bytes(fileSize, 'x');
            std::fwrite(bytes.constData(), 1, size_t(bytes.size()), f);
            std::fclose(f);
        }
        return path;
    }

private:
    QTemporaryDir dir_;
};

// The real window over the real application state, with the stand-in
// services of the state tests, the private defaults and a fixed home folder.
class WindowTest : public AppStateTest {
protected:
    void TearDown() override {
        closeWindow();
        AppStateTest::TearDown();
    }

    MainWindow& openWindow() {
        window = std::make_unique<MainWindow>(*state, NeverSuggestStore::shared());
        window->show();
        activate(window.get());
        return *window;
    }
    void closeWindow() {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static void activate(QWidget* widget) {
        widget->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(widget));
    }

    template <class Page> Page* pageAs() const { return qobject_cast<Page*>(window->page()); }

    // A folder target for a path in raw bytes.
    static Platform::ScanTarget folderAt(const QByteArray& path) {
        const QUrl url = Platform::fileURLFromPath(path);
        return {url, folderDisplayName(url), std::nullopt};
    }

    // Scans a folder for real (after useRealScanner) and waits for the outcome.
    std::shared_ptr<MainViewModel> scanFolder(const QByteArray& path, bool ai = false) {
        state->startScan(folderAt(path), ai);
        EXPECT_TRUE(waitFor([this] { return state->screen() != AppState::Screen::scanning; }));
        return state->main();
    }

    // Waits for n stand-in scans while the event loop runs (a key press clicks
    // its button a moment later).
    bool waitForScanCalls(std::size_t n) {
        return waitFor([this, n] { return scans.callCount() >= n; });
    }

    // Presses keys in the active window, as the user would: after everything
    // that waits in the event loop (widgets just added show there).
    static void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QApplication::processEvents();
        QWidget* target = QApplication::activeWindow();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, Qt::Key(key), modifiers);
    }

    std::unique_ptr<MainWindow> window;
};

// Moves the keyboard focus to a widget as the user would: its window made
// active (a sheet or alert must have the keyboard itself), then Tab, or a
// click for text that Tab passes by.
inline void moveFocusAsTheUserDoes(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    widget->window()->activateWindow();
    ASSERT_TRUE(Testing::waitFor(
        [&] { return QGuiApplication::focusWindow() == widget->window()->windowHandle(); }));
    if (widget->focusPolicy() & Qt::TabFocus) {
        // At least once: a focus that is already there without the keyboard
        // does not show.
        for (int tabs = 0; tabs < 40 && (tabs == 0 || QApplication::focusWidget() != widget);
             ++tabs) {
            QWidget* focused = QApplication::focusWidget();
            QTest::keyClick(focused ? focused : widget->window(), Qt::Key_Tab);
        }
    } else {
        QTest::mouseClick(widget, Qt::LeftButton);
    }
    ASSERT_EQ(QApplication::focusWidget(), widget);
}

// Answers the next modal dialog of type D from inside its own event loop;
// after a deadline any modal dialog is rejected so that a test cannot hang.
template <class D> void answerNextDialog(std::function<void(D&)> answer) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    const QDeadlineTimer deadline(Testing::waitLimit);
    QObject::connect(timer, &QTimer::timeout, [timer, deadline, answer = std::move(answer)] {
        if (auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            answer(*dialog);
        } else if (deadline.hasExpired()) {
            timer->stop();
            timer->deleteLater();
            if (auto* other = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                other->reject();
        }
    });
    timer->start();
}
