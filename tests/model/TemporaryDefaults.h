#pragma once

#include <QSettings>
#include <QTemporaryDir>

// Points the application's user defaults (QSettings) at a private folder for
// the life of a test, so that no test reads or writes the real settings.
class TemporaryDefaults {
public:
    TemporaryDefaults() {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.path());
        QSettings().clear();
    }
    ~TemporaryDefaults() { QSettings().clear(); }
    TemporaryDefaults(const TemporaryDefaults&) = delete;
    TemporaryDefaults& operator=(const TemporaryDefaults&) = delete;

private:
    QTemporaryDir dir_;
};
