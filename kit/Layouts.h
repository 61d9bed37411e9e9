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
