#include "model/NeverSuggestStore.h"

#include "core/SafeMarks.h"
#include "platform/UserDefaults.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <string>
#include <vector>

namespace {

DiskCore::SuggestionExclusions exclusionsOf(const QStringList& paths) {
    std::vector<std::string> list;
    list.reserve(static_cast<std::size_t>(paths.size()));
    for (const QString& path : paths)
        list.push_back(path.toStdString());
    return DiskCore::SuggestionExclusions(std::move(list));
}

// The file manager's order: case ignored, runs of digits by their value. The C
// locale's collation compares code points only, so it gets the root order.
QCollator fileNameCollator() {
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

} // namespace

NeverSuggestStore& NeverSuggestStore::shared() {
    static NeverSuggestStore store;
    return store;
}

NeverSuggestStore::NeverSuggestStore(QObject* parent)
    : QObject(parent),
      paths_(Platform::UserDefaults::stringArray(defaultsKey).value_or(QStringList())) {}

void NeverSuggestStore::add(const QString& path) {
    if (exclusionsOf(paths_).contains(path.toStdString()))
        return;
    const DiskCore::SuggestionExclusions added = exclusionsOf({path});
    QStringList list;
    for (const QString& entry : paths_) {
        if (!added.contains(entry.toStdString()))
            list.append(entry);
    }
    list.append(path);
    const QCollator collator = fileNameCollator();
    std::stable_sort(list.begin(), list.end(), [&](const QString& a, const QString& b) {
        return collator.compare(a, b) < 0;
    });
    save(list);
}

void NeverSuggestStore::remove(const QString& path) {
    QStringList list = paths_;
    list.removeAll(path);
    save(list);
}

void NeverSuggestStore::save(const QStringList& paths) {
    paths_ = paths;
    // Observers hear of the change first, then the defaults are written; the
    // copy keeps what they receive stable if one of them saves again.
    const QStringList current = paths_;
    emit pathsChanged(current);
    Platform::UserDefaults::setStringArray(defaultsKey, current);
}
