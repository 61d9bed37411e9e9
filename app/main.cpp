#include "kit/Symbols.h"
#include "model/MainViewModel.h"
#include "model/NeverSuggestStore.h"
#include "platform/QuitSignals.h"
#include "platform/ThreadReaper.h"
#include "state/AppState.h"
#include "views/FolderDialogs.h"
#include "views/MainWindow.h"

#include <QAction>
#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Marrowin"));
    QApplication::setApplicationDisplayName(QStringLiteral("Marrowin"));
    QApplication::setOrganizationDomain(QStringLiteral("marrowin.app"));
    QApplication::setDesktopFileName(QStringLiteral("marrowin"));
    installIconTheme();

    // Handled until the process ends, so that a second request to quit while
    // the application ends cannot cut the ending short.
    Platform::QuitSignals quitSignals;
    int status = 0;
    {
        AppState state;
        MainWindow window(state, NeverSuggestStore::shared());
        state.setFolderPanel(folderPanelOver(&window));
        // A logout, `kill` or Ctrl+C in a terminal quits as the Quit command does.
        QObject::connect(&quitSignals, &Platform::QuitSignals::quitRequested, window.quitAction(),
                         &QAction::trigger);
        window.show();
        status = QApplication::exec();

        // The windows leave the screen before anything is waited for.
        for (QWidget* widget : QApplication::topLevelWidgets())
            widget->hide();
        QApplication::sync();
        state.setFolderPanel({});
    }
    // A move to the Trash that has begun runs to its end, as it would with the
    // window open, so that no item is left half moved.
    while (MainViewModel::runningDeletions() > 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // The scan results are gone and their AI requests told to end: wait until
    // their `claude` processes have ended too.
    Platform::ThreadReaper::waitUntilIdle();
    return status;
}
