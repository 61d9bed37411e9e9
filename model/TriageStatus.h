#pragma once

#include <QString>

#include <cstdint>
#include <utility>

// The state of a scan's AI review: running with the batches answered or
// failed so far out of all, finished with the number of failed batches,
// failed with the text to show, or idle. Each case uses only its own payload.
struct TriageStatus {
    enum class Kind { running, finished, failed, idle };

    Kind kind = Kind::idle;
    std::int64_t done = 0;          // running
    std::int64_t total = 0;         // running
    std::int64_t failedBatches = 0; // finished
    QString message;                // failed

    static TriageStatus running(std::int64_t done, std::int64_t total) {
        TriageStatus status;
        status.kind = Kind::running;
        status.done = done;
        status.total = total;
        return status;
    }
    static TriageStatus finished(std::int64_t failedBatches) {
        TriageStatus status;
        status.kind = Kind::finished;
        status.failedBatches = failedBatches;
        return status;
    }
    static TriageStatus failed(QString message) {
        TriageStatus status;
        status.kind = Kind::failed;
        status.message = std::move(message);
        return status;
    }
    static TriageStatus idle() { return {}; }

    bool isIdle() const { return kind == Kind::idle; }
    bool isRunning() const { return kind == Kind::running; }

    // Compares the case and its payload only.
    bool operator==(const TriageStatus& other) const {
        if (kind != other.kind)
            return false;
        switch (kind) {
        case Kind::running:
            return done == other.done && total == other.total;
        case Kind::finished:
            return failedBatches == other.failedBatches;
        case Kind::failed:
            return message == other.message;
        case Kind::idle:
            return true;
        }
        return true;
    }
};
