#pragma once

#include "model/DeletionReport.h"

#include <QString>

// The alert that ends a run of moves to the Trash: its title, and the message
// that counts what was moved, what was already gone and what failed.
namespace DeletionReportText {

QString title(const DeletionReport& report);
// Lines joined by line feeds. Paths and messages are shown on one line each
// (line breaks and other control characters in them made visible).
QString summary(const DeletionReport& report);

} // namespace DeletionReportText
