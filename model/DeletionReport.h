#pragma once

#include <QString>
#include <QUuid>

#include <cstdint>
#include <vector>

// The result of one run of moves to the Trash, shown as an alert.
struct DeletionReport {
    struct Failure {
        QString path;    // the item's file-system path
        QString message; // the system's description of the error
        bool operator==(const Failure&) const = default;
    };

    QUuid id = QUuid::createUuid(); // fresh for every report; identifies its alert
    std::int64_t trashed = 0;
    std::int64_t alreadyMissing = 0;
    std::uint64_t freed = 0; // scanned sizes of the trashed items only
    std::vector<Failure> failures;
    std::int64_t autoExcluded = 0; // failed items whose path joined the never-suggest list
};
