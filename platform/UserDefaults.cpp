/*
 * Reads and writes the application's settings as single strings or string arrays, opening a fresh
 * QSettings for each call and syncing after each write. An array is stored as key/count beside
 * key/1 through key/n. The readers answer none rather than a wrong type whenever a value is
 * missing or is not a string.
 */
#include "platform/UserDefaults.h"

#include <QSettings>
#include <QVariant>

namespace Platform::UserDefaults {
namespace {

// The array is stored with its length beside it, so that an empty array and an
// array of one element read back as exactly what was written.
QString lengthKey(const QString& key) {
    return key + QStringLiteral("/count");
}
QString itemKey(const QString& key, qsizetype i) {
    // Elements are numbered from 1, so index 0 is stored under key/1.
    return key + QStringLiteral("/") + QString::number(i + 1);
}

} // namespace

std::optional<QStringList> stringArray(const QString& key) {
    QSettings settings;
    const QVariant length = settings.value(lengthKey(key));
    if (!length.isValid())
        return std::nullopt;
    bool ok = false;
    // toLongLong fails on a count that is not a number, and a negative count is refused as well.
    const qsizetype n = length.toLongLong(&ok);
    if (!ok || n < 0)
        return std::nullopt;
    QStringList list;
    list.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        const QVariant item = settings.value(itemKey(key, i));
        // A single missing or non-string element rejects the whole array rather than giving back
        // part of it.
        if (item.metaType().id() != QMetaType::QString)
            return std::nullopt;
        list.append(item.toString());
    }
    return list;
}

void setStringArray(const QString& key, const QStringList& value) {
    QSettings settings;
    // Removing the whole group first drops elements beyond the new length: writing two strings
    // over five leaves no key/3 to key/5 behind.
    settings.remove(key);
    settings.setValue(lengthKey(key), static_cast<qlonglong>(value.size()));
    for (qsizetype i = 0; i < value.size(); ++i)
        settings.setValue(itemKey(key, i), value[i]);
    settings.sync();
}

std::optional<QString> string(const QString& key) {
    QSettings settings;
    const QVariant v = settings.value(key);
    if (v.metaType().id() != QMetaType::QString)
        return std::nullopt;
    return v.toString();
}

void setString(const QString& key, const QString& value) {
    QSettings settings;
    settings.setValue(key, value);
    settings.sync();
}

} // namespace Platform::UserDefaults
