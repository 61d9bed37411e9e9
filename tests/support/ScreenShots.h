#pragma once

#include <QPalette>
#include <QString>

#include <functional>

class QWidget;

// The two appearances the screens are drawn in: the style's own light palette
// and a dark one shaped like a dark desktop's.
QPalette lightPalette();
QPalette darkPalette();

// Applies an appearance to the whole application and lets widgets catch up.
void useAppearance(bool dark);

// Draws a widget in the light and the dark appearance and writes
// screens/<name>-light.png and screens/<name>-dark.png into the build folder.
// The widget is shown (offscreen) and laid out first. The application returns
// to the light appearance afterwards.
void saveScreens(QWidget& widget, const QString& name);

// The same for a widget built anew for each appearance.
void saveScreens(const std::function<QWidget*()>& make, const QString& name);

// Where the pictures go.
QString screensFolder();
