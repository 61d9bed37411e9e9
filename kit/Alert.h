#pragma once

#include <QMessageBox>
#include <QString>

// An alert over a window, window-modal and not yet shown: the title, and a
// message shown as plain text that wraps over as many lines as it needs (also
// inside a word wider than the alert, such as a long path) and can be
// selected by mouse; one "OK", the default button.
QMessageBox* makeAlert(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                       const QString& message);

// The message an alert made by makeAlert shows.
QString alertMessage(const QMessageBox* alert);
