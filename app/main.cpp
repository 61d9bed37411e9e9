#include "kit/Symbols.h"
#include "model/NeverSuggestStore.h"
#include "state/AppState.h"
#include "views/FolderDialogs.h"
#include "views/MainWindow.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Marrowin"));
    QApplication::setApplicationDisplayName(QStringLiteral("Marrowin"));
    QApplication::setOrganizationDomain(QStringLiteral("marrowin.app"));
    QApplication::setDesktopFileName(QStringLiteral("marrowin"));
    installIconTheme();

    AppState state;
    MainWindow window(state, NeverSuggestStore::shared());
    state.setFolderPanel(folderPanelOver(&window));
    window.show();
    const int status = QApplication::exec();
    state.setFolderPanel({});
    return status;
}
