#pragma once

#include <QString>

// A name or path as it is shown on one line: line breaks show as "↵", tabs
// as "⇥" and other control characters as "�" (the interface's fonts have these
// glyphs), and a text holding direction controls is isolated so it cannot
// reorder the text around it.
QString oneLine(const QString& text);

// Text for a tooltip, shown as written (never as markup) and wrapping at
// spaces; an empty text gives an empty tooltip, which shows none.
QString plainToolTip(const QString& text);

// Rich text for a label from a text whose parts between double asterisks are
// bold; everything else is escaped, and an unpaired "**" stays as written.
QString inlineBold(const QString& text);
