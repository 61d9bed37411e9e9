#pragma once

#include "core/NodeTypes.h"
#include "model/FolderAdvice.h"

#include <QString>

#include <utility>

// What the "Ask AI" sheet shows: the node asked about and how far the answer
// has come. The sheet is presented per node.
struct AdvisorState {
    // Done with the answer, failed with the text to show, or loading. Each case
    // uses only its own payload.
    struct Phase {
        enum class Kind { done, failed, loading };

        Kind kind = Kind::loading;
        FolderAdvice advice; // done
        QString message;     // failed

        static Phase done(FolderAdvice advice) {
            Phase phase;
            phase.kind = Kind::done;
            phase.advice = std::move(advice);
            return phase;
        }
        static Phase failed(QString message) {
            Phase phase;
            phase.kind = Kind::failed;
            phase.message = std::move(message);
            return phase;
        }
        static Phase loading() { return {}; }

        bool isLoading() const { return kind == Kind::loading; }

        // Compares the case and its payload only.
        bool operator==(const Phase& other) const {
            if (kind != other.kind)
                return false;
            switch (kind) {
            case Kind::done:
                return advice == other.advice;
            case Kind::failed:
                return message == other.message;
            case Kind::loading:
                return true;
            }
            return true;
        }
    };

    DiskCore::NodeIndex node = 0; // fixed for one presentation of the sheet
    Phase phase;

    bool operator==(const AdvisorState&) const = default;
};
