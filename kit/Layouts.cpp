/*
 * Builds column and row layouts through one template that sets the given spacing and margins,
 * replacing the style's defaults, and centres a widget in a column by nesting it between two equal
 * stretches.
 */
#include "kit/Layouts.h"

namespace {

template <typename Layout> Layout* made(QWidget* owner, int spacing, QMargins margins) {
    auto* layout = owner ? new Layout(owner) : new Layout;
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

QVBoxLayout* columnLayout(QWidget* owner, int spacing, QMargins margins) {
    return made<QVBoxLayout>(owner, spacing, margins);
}

QHBoxLayout* rowLayout(QWidget* owner, int spacing, QMargins margins) {
    return made<QHBoxLayout>(owner, spacing, margins);
}

void addCentred(QBoxLayout* column, QWidget* widget) {
    // Both stretches have factor 1, so the spare width splits evenly on either side.
    QHBoxLayout* row = rowLayout(nullptr);
    row->addStretch(1);
    row->addWidget(widget);
    row->addStretch(1);
    column->addLayout(row);
}
