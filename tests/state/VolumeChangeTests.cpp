/*
 * Tests how AppState reacts to the volume watcher's mounted and unmounted signals. Losing the
 * volume that holds the current target returns the state to the picker with a Disk Disconnected
 * alert and empties recent, whether it was scanning, showing a result or reviewing. Any other
 * change rereads the volume list, keeps the screen and main, and drops only the recent scans that
 * lie on the unmounted volume.
 */
#include "tests/state/AppStateFixture.h"

using Screen = AppState::Screen;
using Platform::ScanTarget;

namespace {

QUrl mountURL(const QString& path) {
    return QUrl::fromLocalFile(path);
}

// The expected alert text puts the target's name in curly quotes.
QString disconnected(const QString& name) {
    return "“" + name + "” is no longer available. The scan results were discarded.";
}

} // namespace

// Mounts and unmounts.

TEST_F(AppStateTest, LosingTheScannedVolumeDiscardsTheScanWithDiskDisconnected) {
    const QString composed = QString::fromUtf8("/media/Caf\u00e9");
    const QString decomposed = QString::fromUtf8("/media/Cafe\u0301");
    struct Case {
        const char* label;
        ScanTarget target;
        Screen screen; // where the state is when the disk goes
        QString unmounted;
    };
    // The trailing slash and the composed and decomposed pair show that the unmounted path is
    // matched in a normalized form.
    const Case cases[] = {
        {"while scanning", folder("/media/usb/photos"), Screen::scanning, "/media/usb"},
        {"result shown", folder("/media/usb/photos"), Screen::main, "/media/usb/"},
        {"while reviewing", folder("/media/usb/photos"), Screen::reviewing, "/media/usb"},
        {"the volume itself", volumeTarget("/media/usb", "Stick"), Screen::main, "/media/usb"},
        {"canonically equal", folder(decomposed + "/x"), Screen::main, composed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::size_t index = scans.callCount();
        if (c.screen == Screen::scanning) {
            state->startScan(c.target, false);
            ASSERT_TRUE(scans.waitForCalls(index + 1));
        } else {
            scanToResult(c.target, c.screen == Screen::reviewing);
            ASSERT_EQ(state->screen(), c.screen);
        }
        const int reads = volumeReads;

        // Each unmount rereads the volume list exactly once.
        emit watcher.unmounted(mountURL(c.unmounted));
        EXPECT_EQ(volumeReads, reads + 1);
        EXPECT_EQ(state->screen(), Screen::picker);
        EXPECT_EQ(state->main(), nullptr);
        EXPECT_EQ(state->target(), c.target);
        EXPECT_TRUE(state->recent().empty());
        // A stop is expected only when a scan was running; the other cases pass this check.
        EXPECT_TRUE(scans.call(index).stop.stop_requested() || c.screen != Screen::scanning);
        ASSERT_TRUE(state->alert().has_value());
        EXPECT_EQ(state->alert()->title, "Disk Disconnected");
        EXPECT_EQ(state->alert()->message, disconnected(c.target.name));

        ASSERT_TRUE(waitForScansToEnd());
        EXPECT_EQ(state->main(), nullptr);
        // Clears the alert so the next case starts without one.
        state->setAlert(std::nullopt);
    }
}

TEST_F(AppStateTest, OtherVolumeChangesRefreshTheListAndForgetScansOnLostDisks) {
    struct Case {
        const char* label;
        std::optional<QString> unmounted; // none: a disk was mounted
        bool onStartScreen;
        QStringList recentAfter;
    };
    // The result on screen is a scan of the root folder.
    const QStringList all{"/", "/media/card/b", "/media/usb/c"};
    // Unmounting "/" or a path that resolves to it, such as "/media/..", drops nothing, and
    // neither does a mount.
    const Case cases[] = {
        {"unrelated volume", "/media/usb", false, {"/", "/media/card/b"}},
        {"start screen", "/media/card", true, {"/", "/media/usb/c"}},
        {"mount", std::nullopt, false, all},
        {"the root", "/", false, all},
        {"a path that is the root", "/media/..", false, all},
        {"a volume nothing was scanned on", "/media/dvd", false, all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Scanning the root last makes it the result on screen, so unmounting the card or usb
        // volume never touches it.
        for (const QString& path : {all[1], all[2], all[0]})
            scanToResult(folder(path));
        const auto shown = state->main();
        if (c.onStartScreen)
            state->backToDisks();
        // A new volume is appended so that each case can check that volumes() was refreshed.
        volumeList.append(volume("/media/new", "New"));
        const Screen screen = state->screen();

        if (c.unmounted)
            emit watcher.unmounted(mountURL(*c.unmounted));
        else
            emit watcher.mounted();
        EXPECT_EQ(state->volumes(), volumeList);
        EXPECT_EQ(state->screen(), screen);
        EXPECT_FALSE(state->alert().has_value());
        // On the start screen main is already cleared by backToDisks; otherwise the shown result
        // survives.
        EXPECT_EQ(state->main(), c.onStartScreen ? nullptr : shown);
        QStringList keys;
        for (const auto& [key, model] : state->recent())
            keys << key;
        EXPECT_EQ(keys, c.recentAfter);
    }
}
