#pragma once

#include "core/Scanner.h"
#include "model/MainViewModel.h"
#include "tests/core/ScanFixture.h"
#include "tests/state/AppStateFixture.h"
#include "views/MainScreen.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <string>

#include <unistd.h>

// The main screen's tests work on real scans of small folders on disk, with
// the real scan result and application state. The standard folder, "Home",
// is also the user's home folder while a test runs, so its "Documents" is
// protected; it holds the awkward names every screen must show as written.
class ScreenTest : public AppStateTest {
protected:
    ScanFixture::TempDir disk;
    std::string homePath = disk / "Home";
    ScopedEnvironment homeHere{"HOME", homePath};

    static constexpr std::size_t KB = 1000;

    static std::vector<std::string> awkwardNames() {
        return {"<b>x",
                "%2",
                "\xff\xfe bad utf8",
                "line\nfeed",
                std::string(255, 'L'),
                "\xe2\x80\x8f\xd7\x9e\xd7\xa1\xd7\x9e\xd7\x9a.txt" /* RLM + Hebrew */,
                "\xe2\x80\xae"
                "evil.txt" /* RLO: would read "txt.live" */};
    }

    // A folder name long enough to make the path scroll.
    static std::string tripName() {
        return "Iceland and the Faroe Islands, a summer with the whole family";
    }

    // The standard folder: photos deep down, a project with a build folder,
    // caches, protected documents, a large file and the awkward names.
    static void buildHome(const std::string& root) {
        using namespace ScanFixture;
        const std::string trip = tripName();
        for (const std::string& folder : std::vector<std::string>{
                 "", "/Photos", "/Photos/2024", "/Photos/2024/Trips", "/Photos/2024/Trips/" + trip,
                 "/Photos/2023", "/Projects", "/Projects/marrowin", "/Projects/marrowin/build",
                 "/Projects/marrowin/src", "/Caches", "/Caches/thumbnails", "/Documents", "/%2"})
            makeDir(root + folder);
        writeFile(root + "/Photos/2024/Trips/" + trip + "/IMG_0001.jpg", 900 * KB);
        writeFile(root + "/Photos/2024/Trips/" + trip + "/IMG_0002.jpg", 700 * KB);
        writeFile(root + "/Photos/2024/Trips/beach.jpg", 300 * KB);
        writeFile(root + "/Photos/2023/party.jpg", 500 * KB);
        writeFile(root + "/Projects/marrowin/build/app.o", 600 * KB);
        writeFile(root + "/Projects/marrowin/src/main.cpp", 40 * KB);
        writeFile(root + "/Caches/thumbnails/t.db", 800 * KB);
        writeFile(root + "/Caches/fonts.cache", 120 * KB);
        writeFile(root + "/Documents/report.pdf", 300 * KB);
        writeFile(root + "/movie.mov", 1500 * KB);
        writeFile(root + "/.hidden", 8 * KB);
        writeFile(root + "/%2/inside.txt", 12 * KB);
        makeSymlink("movie.mov", root + "/link");
        for (const std::string& name : awkwardNames()) {
            if (name != "%2")
                writeFile(root + "/" + name, 20 * KB);
        }
    }

    // A complete scan of the folder, as the application makes it.
    static std::shared_ptr<MainViewModel> scanned(const std::string& path) {
        std::shared_ptr<DiskCore::FileTree> tree = DiskCore::Scanner().scan(path);
        const QUrl url = QUrl::fromLocalFile(QString::fromStdString(path));
        return MainViewModel::make(std::move(tree),
                                   Platform::ScanTarget{url, folderDisplayName(url), {}});
    }

    std::shared_ptr<MainViewModel> home() {
        buildHome(homePath);
        return scanned(homePath);
    }

    static DiskCore::NodeIndex nodeAt(const MainViewModel& vm, const std::string& relative) {
        const DiskCore::NodeIndex node = ScanFixture::findNode(vm.tree(), relative);
        EXPECT_GE(node, 0) << relative;
        return node;
    }

    std::unique_ptr<MainScreen> screenOf(const std::shared_ptr<MainViewModel>& model) {
        auto made = std::make_unique<MainScreen>(
            *state, model, [this](int tab) { settingsOpened.push_back(tab); });
        made->resize(1180, 720);
        return made;
    }

    // Shows the main screen of a scan result; vm and screen hold them.
    void show(const std::shared_ptr<MainViewModel>& model) {
        vm = model;
        screen = screenOf(vm);
        screen->show();
        settle();
    }
    DiskCore::NodeIndex node(const std::string& relative) const { return nodeAt(*vm, relative); }

    static void settle() { QApplication::processEvents(); }

    std::vector<int> settingsOpened;
    std::shared_ptr<MainViewModel> vm;
    std::unique_ptr<MainScreen> screen;
};

// Reveals in the file manager go to a stand-in: no session bus answers, so
// the parent folder is opened through an "xdg-open" that notes its argument.
class RevealRecorder {
public:
    RevealRecorder() {
        const QString script = dir_.filePath(QStringLiteral("xdg-open"));
        QFile file(script);
        if (file.open(QIODevice::WriteOnly))
            file.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$(dirname \"$0\")/opened\"\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // What was opened so far, one URI a line.
    QString opened() const {
        QFile file(dir_.filePath(QStringLiteral("opened")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    QTemporaryDir dir_;
    ScopedEnvironment path_{"PATH", dir_.path().toStdString() + ":/usr/bin:/bin"};
    ScopedEnvironment bus_{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus"};
};
