#pragma once

#include "platform/MountWatcher.h"
#include "state/AppState.h"
#include "tests/model/ModelFixture.h"
#include "tests/state/ScanStandIn.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

// An application state whose scans, volume list, access probe, AI availability
// and folder panel are stand-ins the test controls, with private defaults.
// Mount and unmount reports come from a watcher that watches nothing: tests
// emit its signals themselves. Models get the private defaults and fixed home
// folder of the model tests.
class AppStateTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        state = makeState(scans.function());
    }
    void TearDown() override {
        scans.close();
        state.reset();
    }

    std::unique_ptr<AppState> makeState(ScanFunction scan) {
        AppState::Services services;
        services.scan = std::move(scan);
        services.volumes = [this] {
            ++volumeReads;
            return volumeList;
        };
        services.fullDiskAccess = [this] {
            ++accessProbes;
            return fullDiskAccess;
        };
        services.aiRequiresNewerSystem = [this] { return aiUnavailable; };
        services.folderPanel = [this](const FolderPanelRequest& request) {
            panelRequests.push_back(request);
            return panelAnswer;
        };
        services.watchMounts = false;
        auto made = std::make_unique<AppState>(std::move(services));
        made->observe(watcher);
        return made;
    }

    // Scans with DiskCore::Scanner from here on.
    void useRealScanner() {
        scans.close();
        state = makeState({});
    }

    static Platform::VolumeInfo volume(const QString& path, const QString& name) {
        return {QUrl::fromLocalFile(path), name, 1000, 400, 400, false};
    }
    static Platform::ScanTarget folder(const QString& path) {
        const QUrl url = QUrl::fromLocalFile(path);
        return {url, folderDisplayName(url), std::nullopt};
    }
    static Platform::ScanTarget volumeTarget(const QString& path, const QString& name) {
        return Platform::ScanTarget::forVolume(volume(path, name));
    }

    static std::shared_ptr<DiskCore::FileTree> treeAt(const std::string& path) {
        using namespace TestTree;
        return build({dir("sub", {file("a.bin", 4096)}), file("b.bin", 100)}, path).tree;
    }
    static ScanStandIn::Ending treeEnding(const std::string& path,
                                          std::vector<DiskCore::ScanProgress> reports = {}) {
        return {std::move(reports), [path] { return treeAt(path); }};
    }

    bool waitForScansToEnd() {
        return waitFor([this] { return state->runningScans() == 0; });
    }

    // Starts a stand-in scan of the target and lets it finish with a small tree
    // (or the one the given ending builds for the scanned path).
    std::shared_ptr<MainViewModel>
    scanToResult(const Platform::ScanTarget& target, bool ai = false,
                 const std::function<ScanStandIn::Ending(const std::string&)>& ending = {}) {
        const std::size_t index = scans.callCount();
        state->startScan(target, ai);
        EXPECT_TRUE(scans.waitForCalls(index + 1));
        const std::string path = scans.call(index).path;
        scans.finish(index, ending ? ending(path) : treeEnding(path));
        EXPECT_TRUE(waitForScansToEnd());
        return state->main();
    }

    QList<Platform::VolumeInfo> volumeList{volume("/", "System"), volume("/media/usb", "Stick")};
    int volumeReads = 0;
    bool fullDiskAccess = true;
    int accessProbes = 0;
    bool aiUnavailable = false;
    std::vector<FolderPanelRequest> panelRequests;
    std::optional<FolderChoice> panelAnswer;

    Platform::MountWatcher watcher{QStringLiteral("/nonexistent/mountinfo")};
    ScanStandIn scans; // outlives the state, whose destructor waits for its scans
    std::unique_ptr<AppState> state;
};

// The names of the state's change signals in the order they fire.
class ChangeCounter : public SignalRecorder {
public:
    explicit ChangeCounter(AppState& state) {
        watchChanges(state, &AppState::screenChanged, &AppState::volumesChanged,
                     &AppState::hasFullDiskAccessChanged, &AppState::progressChanged,
                     &AppState::targetChanged, &AppState::mainChanged, &AppState::alertChanged,
                     &AppState::recentChanged);
    }
};
