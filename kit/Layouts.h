#pragma once

#include <QHBoxLayout>
#include <QMargins>
#include <QVBoxLayout>

class QWidget;

// Layouts with the interface's own numbers: the style's default margins and
// spacing are replaced by the ones given (none unless given). With an owner
// the layout is the owner's; without one it is meant to be nested.
QVBoxLayout* columnLayout(QWidget* owner, int spacing = 0, QMargins margins = {});
QHBoxLayout* rowLayout(QWidget* owner, int spacing = 0, QMargins margins = {});

// Adds a widget to a column, centred across the column's width. Unlike an
// alignment flag, this lets the column work out the widget's height for the
// width the widget really gets, so text wrapping inside it keeps every line.
void addCentred(QBoxLayout* column, QWidget* widget);
