#pragma once

#include <QMetaMethod>
#include <QObject>

#include <functional>
#include <string>
#include <utility>
#include <vector>

// Records the signals of observable objects in the order they fire: a name
// for each, or what a description gives at the moment it fires. The
// connections end with the recorder.
class SignalRecorder {
public:
    SignalRecorder() = default;
    SignalRecorder(const SignalRecorder&) = delete;
    SignalRecorder& operator=(const SignalRecorder&) = delete;

    template <typename Sender, typename... Args>
    void watch(const Sender& sender, void (Sender::*signal)(Args...),
               std::function<std::string()> describe) {
        QObject::connect(&sender, signal, &context_,
                         [this, describe = std::move(describe)] { names.push_back(describe()); });
    }
    template <typename Sender, typename... Args>
    void watch(const Sender& sender, void (Sender::*signal)(Args...), std::string name) {
        watch(sender, signal, [name = std::move(name)] { return name; });
    }

    // Change signals, each under the name of the property it announces:
    // focusChanged as "focus".
    template <typename Sender, typename... Signals>
    void watchChanges(const Sender& sender, Signals... changes) {
        (watch(sender, changes, propertyName(QMetaMethod::fromSignal(changes))), ...);
    }

    void clear() { names.clear(); }

    std::vector<std::string> names;

private:
    static std::string propertyName(const QMetaMethod& signal) {
        std::string name = signal.name().toStdString();
        if (name.ends_with("Changed"))
            name.resize(name.size() - std::char_traits<char>::length("Changed"));
        return name;
    }

    QObject context_;
};
