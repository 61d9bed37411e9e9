#pragma once

#include <QObject>

#include <utility>

// Writes a published property of an observable object and notifies its
// readers: the property's change signal fires on every write, also when the
// value is unchanged. Main thread only, like the objects that publish.
template <typename Object, typename Field, typename Value>
void publish(Object& object, Field& field, Value&& value, void (Object::*changed)()) {
    field = std::forward<Value>(value);
    emit(object.*changed)();
}
