#pragma once

#include <QString>
#include <QUuid>

// The alert the window shows. Every alert is a new one: two alerts with the
// same texts still differ by their id, so the window shows both.
struct AppAlert {
    QUuid id;
    QString title;
    QString message;

    static AppAlert make(QString title, QString message) {
        return {QUuid::createUuid(), std::move(title), std::move(message)};
    }

    bool operator==(const AppAlert&) const = default;
};
