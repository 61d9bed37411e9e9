#pragma once

#include <QString>

class QFontMetricsF;

// A name or path as it is shown on one line, every character it holds
// visible: line breaks show as "↵", tabs as "⇥", direction controls as their
// standard abbreviations ("‹RLO›", "‹RLM›", …) and other control characters
// as "�" (the interface's fonts have these glyphs). A text holding
// right-to-left letters or digits is isolated, so it cannot reorder the text
// it is put in. Apply it once, to the name itself or to a whole text quoting
// it: its own isolation would show as controls the second time.
QString oneLine(const QString& text);

// A text of several lines quoting names or paths (an alert's message): each
// line as oneLine shows it, the line breaks kept.
QString eachLine(const QString& text);

// A one-line text (as oneLine shows it) shortened with "…" to a width, in the
// middle, at the end or at the start. It cuts only between characters as the
// reader sees them: a letter with its combining marks, a pair of surrogates
// and a direction control's mark ("‹RLO›") are each kept whole or left out
// whole, and a text's isolation stays around what is left of it.
QString elidedLine(const QString& text, const QFontMetricsF& metrics, Qt::TextElideMode mode,
                   qreal width);

// Text for a tooltip (and, through it, the description assistive tools read),
// plain text shown as written: never as markup, on one line unless it is
// wider than the screen (or holds line feeds). An empty text gives an empty
// tooltip, which shows none.
QString plainToolTip(const QString& text);

// The tooltip of a name or path: plainToolTip of the name as oneLine shows it.
QString nameToolTip(const QString& text);

// Rich text for a label from a text whose parts between double asterisks are
// bold; everything else is escaped, and an unpaired "**" stays as written.
QString inlineBold(const QString& text);
