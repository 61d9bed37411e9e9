#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace Platform {

// The application's user defaults, stored with QSettings under the
// application's own name (~/.config/<organisation>/<application>.conf).
// Values are read and written on the main thread.
namespace UserDefaults {

// The string array under key; none when the key is missing or does not hold strings.
// A stored array of one entry or none reads back as a list of one or none.
std::optional<QStringList> stringArray(const QString& key);
void setStringArray(const QString& key, const QStringList& value);

std::optional<QString> string(const QString& key);
void setString(const QString& key, const QString& value);

} // namespace UserDefaults
} // namespace Platform
