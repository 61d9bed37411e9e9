#include <QApplication>
#include <QLabel>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Marrowin"));
    QApplication::setApplicationDisplayName(QStringLiteral("Marrowin"));
    QApplication::setOrganizationDomain(QStringLiteral("marrowin.app"));

    // The main window arrives with the views; until then the build proves the libraries link.
    QLabel label(QStringLiteral("Marrowin is built. Its window is not part of this build yet."));
    label.setWindowTitle(QStringLiteral("Marrowin"));
    label.setMargin(24);
    label.show();
    return QApplication::exec();
}
