#pragma once

#include <QLocale>

#include <cstdlib>
#include <optional>
#include <string>

// Sets an environment variable for one scope and gives the old value back.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name))
            saved_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment() {
        if (saved_)
            setenv(name_, saved_->c_str(), 1);
        else
            unsetenv(name_);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* name_;
    std::optional<std::string> saved_;
};

// Formats in US English for one scope, so texts can be compared exactly.
class ScopedEnglishLocale {
public:
    ScopedEnglishLocale() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    ~ScopedEnglishLocale() { QLocale::setDefault(saved_); }
    ScopedEnglishLocale(const ScopedEnglishLocale&) = delete;
    ScopedEnglishLocale& operator=(const ScopedEnglishLocale&) = delete;

private:
    QLocale saved_;
};
