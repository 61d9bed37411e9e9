/*
 * Writes pictures of widgets in a light and a dark palette into a folder under the build folder.
 * useAppearance sets the application palette, then write shows, grabs and saves a widget. Both
 * saveScreens overloads draw light first, then dark, and end back in light, so later tests see the
 * light palette.
 */
#include "tests/support/ScreenShots.h"

#include "tests/support/BuildFolder.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QStyle>
#include <QWidget>

#include <memory>

QPalette lightPalette() {
    return QApplication::style()->standardPalette();
}

QPalette darkPalette() {
    // Roles not set here keep the default palette's colors. The disabled group gets its own grey
    // text, button and highlight, so disabled widgets look different from enabled ones.
    QPalette p;
    const QColor window(0x32, 0x32, 0x32);
    const QColor base(0x1E, 0x1E, 0x1E);
    const QColor text(0xE6, 0xE6, 0xE6);
    const QColor button(0x45, 0x45, 0x45);
    const QColor disabledText(0x80, 0x80, 0x80);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(0x28, 0x28, 0x28));
    p.setColor(QPalette::ToolTipBase, QColor(0x3C, 0x3C, 0x3C));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, disabledText);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Light, button.lighter(150));
    p.setColor(QPalette::Midlight, button.lighter(125));
    p.setColor(QPalette::Mid, button.darker(125));
    p.setColor(QPalette::Dark, button.darker(200));
    p.setColor(QPalette::Shadow, Qt::black);
    p.setColor(QPalette::Highlight, QColor(0x0A, 0x84, 0xFF));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(0x41, 0x9C, 0xFF));
    p.setColor(QPalette::LinkVisited, QColor(0xB0, 0x7C, 0xFF));
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabledText);
    p.setColor(QPalette::Disabled, QPalette::Button, window);
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x50, 0x50, 0x50));
    return p;
}

void useAppearance(bool dark) {
    QApplication::setPalette(dark ? darkPalette() : lightPalette());
    // Processing events lets widgets take in the palette change before they are grabbed.
    QApplication::processEvents();
}

QString screensFolder() {
    const QString folder = Testing::inBuildFolder(MARROWIN_SCREENS_DIR);
    // Made on each call; mkpath also succeeds when the folder already exists.
    QDir().mkpath(folder);
    return folder;
}

namespace {

void write(QWidget& widget, const QString& name, bool dark) {
    // The widget is shown if needed and given events, so its layout and palette are applied before
    // the grab.
    if (!widget.isVisible())
        widget.show();
    QApplication::processEvents();
    const QPixmap picture = widget.grab();
    // For name "editor" in the dark appearance, the file is editor-dark.png.
    picture.save(QDir(screensFolder()).filePath(name + (dark ? "-dark.png" : "-light.png")));
}

} // namespace

void saveScreens(QWidget& widget, const QString& name) {
    for (const bool dark : {false, true}) {
        useAppearance(dark);
        write(widget, name, dark);
    }
    useAppearance(false);
}

void saveScreens(const std::function<QWidget*()>& make, const QString& name) {
    for (const bool dark : {false, true}) {
        useAppearance(dark);
        // Built after the palette is set, so it starts in that appearance; the unique_ptr deletes
        // it after each picture.
        const std::unique_ptr<QWidget> widget(make());
        write(*widget, name, dark);
    }
    useAppearance(false);
}
