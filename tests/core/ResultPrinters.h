#pragma once

#include "core/Collector.h"
#include "core/SafeMarks.h"

#include <ostream>

namespace DiskCore {

// How the results of the collector and the AI marks show in failure messages.
inline void PrintTo(const Collector::AddResult& r, std::ostream* os) {
    static const char* const names[] = {"added", "rejected", "alreadyIncluded"};
    *os << names[static_cast<int>(r.kind)] << "(replaced " << r.replaced << ", \"" << r.reason
        << "\")";
}

inline void PrintTo(const SafeSet::InsertResult& r, std::ostream* os) {
    static const char* const names[] = {"added", "rejected", "alreadyCovered"};
    *os << names[static_cast<int>(r.kind)] << "(replaced " << r.replaced << ", \"" << r.reason
        << "\")";
}

} // namespace DiskCore
