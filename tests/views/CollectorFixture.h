/*
 * Test fixtures for the main screen's collector bar and for deleting to the trash. CollectorTest
 * keeps the bar of the screen it shows, sends a drag-enter and a drop onto the bar's drop area,
 * and clicks "Delete…" to get the confirmation sheet. `show` has to run before any other helper,
 * because until then `bar` is null. DeletionScreenTest adds a sandboxed home trash and reports
 * whether a name reached it or is still under the scanned folder. Its `confirmAndWait` presses the
 * sheet's move button and waits for the report alert.
 */
#pragma once

#include "kit/Alert.h"
#include "kit/SymbolLabel.h"
#include "tests/platform/TrashSandbox.h"
#include "tests/views/MainScreenFixture.h"
#include "views/CollectorBar.h"
#include "views/CollectorChip.h"
#include "views/DeleteConfirmation.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QPushButton>
#include <QTest>

#include <string>
#include <vector>

// The main screen with its collector bar at hand.
class CollectorTest : public ScreenTest {
protected:
    void show(const std::shared_ptr<MainViewModel>& model) {
        ScreenTest::show(model);
        // The bar is fetched again on every show, so it always belongs to the screen currently in
        // use.
        bar = screen->collectorBar();
    }
    std::vector<CollectorChip*> chips() const { return bar->chips(); }
    // Sends a drag over the bar and drops it; answers whether the bar took it.
    bool dropOnBar(const QMimeData& data) {
        QWidget* target = bar->dropArea();
        const QPoint at = target->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        // When the enter event is refused no drop follows, and the helper answers false without
        // sending one.
        if (!enter.isAccepted())
            return false;
        // While the drag hovers, the bar is targeted and its tray symbol takes the accent colour.
        // After the drop both go back.
        EXPECT_TRUE(bar->isTargeted());
        EXPECT_EQ(bar->tray()->color(), UiColor::accent);
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        EXPECT_FALSE(bar->isTargeted());
        settle(); // the dropped nodes arrive on the next turn of the loop
        return drop.isAccepted();
    }
    DeleteConfirmation* askToDelete() {
        QTest::mouseClick(bar->deleteButton(), Qt::LeftButton);
        settle();
        return screen->confirmation();
    }

    CollectorBar* bar = nullptr;
};

class DeletionScreenTest : public CollectorTest {
protected:
    TrashSandbox sandbox;
    std::string scanPath = disk / "scan";

    bool inTrash(const std::string& name) const {
        const QByteArray trash = sandbox.homeTrash();
        // An item counts as trashed only when both entries exist: the item under files/ and its
        // record under info/, with ".trashinfo" appended to the same name.
        return pathExists(trash + "/files/" + QByteArray::fromStdString(name)) &&
               pathExists(trash + "/info/" + QByteArray::fromStdString(name) + ".trashinfo");
    }
    bool onDisk(const std::string& relative) const {
        return pathExists(QByteArray::fromStdString(scanPath + "/" + relative));
    }
    // Runs the confirmed moves to their end; answers the report's message.
    QString confirmAndWait(DeleteConfirmation* sheet) {
        EXPECT_NE(sheet, nullptr);
        // With no sheet there is nothing to press, so an empty message is returned.
        if (!sheet)
            return {};
        QTest::mouseClick(sheet->moveButton(), Qt::LeftButton);
        // The report is an alert shown when the moves finish. Its absence after the wait fails the
        // test and gives an empty string.
        EXPECT_TRUE(waitFor([&] { return screen->report() != nullptr; }));
        return screen->report() ? alertMessage(screen->report()) : QString();
    }
};
