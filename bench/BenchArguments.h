#pragma once

#include "core/ScanOptions.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

// The command line of the scanning benchmarks: PATH [--concurrency N] [--quiet].
struct BenchArguments {
    const char* path = nullptr;
    bool quiet = false;
    std::int64_t concurrency = DiskCore::ScanOptions().maxConcurrency;
};

// None (after printing the usage with the program's name) when the line is wrong.
inline std::optional<BenchArguments> parseBenchArguments(int argc, char** argv,
                                                         const char* program) {
    BenchArguments arguments;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--concurrency") == 0 && i + 1 < argc)
            arguments.concurrency = std::atoll(argv[++i]);
        else if (std::strcmp(argv[i], "--quiet") == 0)
            arguments.quiet = true;
        else if (arguments.path == nullptr)
            arguments.path = argv[i];
        else
            arguments.path = nullptr, i = argc;
    }
    if (arguments.path == nullptr) {
        std::fprintf(stderr, "usage: %s PATH [--concurrency N] [--quiet]\n", program);
        return std::nullopt;
    }
    return arguments;
}
