#pragma once

#include "core/ScanOptions.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

// How every benchmark reads its command line. "--help" (or "-h") prints the
// usage on standard output and ends the program with status 0. A wrong line
// (an unknown option, a malformed or out-of-range number, an argument too
// many or too few) prints what is wrong and the usage on standard error and
// ends it with status 2. The programs' mains return that status, so what they
// made before (temporary folders) is cleaned up as usual.
struct BenchUsage {
    const char* program;
    const char* synopsis; // the arguments, as "PATH [--quiet]"; empty for none

    std::string line() const {
        return "usage: " + std::string(program) + (*synopsis ? " " : "") + synopsis + "\n";
    }
    int help() const {
        std::fputs(line().c_str(), stdout);
        return 0;
    }
    int refuse(const std::string& problem) const {
        std::fprintf(stderr, "%s: %s\n%s", program, problem.c_str(), line().c_str());
        return 2;
    }
};

// What a benchmark runs with, or, when `arguments` is none, the status its
// main returns at once.
template <class Arguments> struct BenchLine {
    std::optional<Arguments> arguments;
    int status = 0;

    static BenchLine end(int status) { return {std::nullopt, status}; }
};

// True when any argument is "--help" or "-h".
inline bool benchHelpAsked(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            return true;
    }
    return false;
}

// A whole decimal number from min to max and nothing else.
inline std::optional<std::int64_t> parseBenchNumber(const char* text, std::int64_t min,
                                                    std::int64_t max) {
    const char* end = text + std::strlen(text);
    std::int64_t value = 0;
    const auto [stop, error] = std::from_chars(text, end, value);
    if (error != std::errc() || stop != end || value < min || value > max)
        return std::nullopt;
    return value;
}

// An argument that starts like an option ("-x", "--x"), not like a negative number.
inline bool looksLikeBenchOption(const char* text) {
    return text[0] == '-' && !(text[1] >= '0' && text[1] <= '9');
}

inline std::string notABenchNumber(const char* text, std::int64_t min, std::int64_t max) {
    return "not a whole number from " + std::to_string(min) + " to " + std::to_string(max) + ": " +
           text;
}

// The arguments of a benchmark that takes only numbers, each from min to max:
// at most `most` of them, or none.
inline BenchLine<std::vector<std::int64_t>>
parseBenchNumbers(int argc, char** argv, const BenchUsage& usage, std::int64_t min,
                  std::int64_t max, std::size_t most = std::numeric_limits<std::size_t>::max()) {
    std::vector<std::int64_t> numbers;
    if (benchHelpAsked(argc, argv))
        return BenchLine<std::vector<std::int64_t>>::end(usage.help());
    for (int i = 1; i < argc; ++i) {
        if (looksLikeBenchOption(argv[i]))
            return BenchLine<std::vector<std::int64_t>>::end(
                usage.refuse("unknown option " + std::string(argv[i])));
        if (numbers.size() == most)
            return BenchLine<std::vector<std::int64_t>>::end(
                usage.refuse("unexpected argument " + std::string(argv[i])));
        const std::optional<std::int64_t> number = parseBenchNumber(argv[i], min, max);
        if (!number)
            return BenchLine<std::vector<std::int64_t>>::end(
                usage.refuse(notABenchNumber(argv[i], min, max)));
        numbers.push_back(*number);
    }
    return {numbers};
}

// The command line of the scanning benchmarks: PATH [--concurrency N] [--quiet].
struct BenchArguments {
    const char* path = nullptr;
    bool quiet = false;
    std::int64_t concurrency = DiskCore::ScanOptions().maxConcurrency;
};

inline BenchLine<BenchArguments> parseBenchArguments(int argc, char** argv, const char* program) {
    constexpr std::int64_t mostThreads = 4096;
    const BenchUsage usage{program, "PATH [--concurrency N] [--quiet]"};
    using Line = BenchLine<BenchArguments>;
    if (benchHelpAsked(argc, argv))
        return Line::end(usage.help());
    BenchArguments arguments;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--concurrency") {
            if (i + 1 == argc)
                return Line::end(usage.refuse("--concurrency needs a number"));
            const std::optional<std::int64_t> n = parseBenchNumber(argv[++i], 1, mostThreads);
            if (!n)
                return Line::end(
                    usage.refuse("--concurrency: " + notABenchNumber(argv[i], 1, mostThreads)));
            arguments.concurrency = *n;
        } else if (argument == "--quiet") {
            arguments.quiet = true;
        } else if (looksLikeBenchOption(argv[i])) {
            return Line::end(usage.refuse("unknown option " + argument));
        } else if (arguments.path != nullptr) {
            return Line::end(usage.refuse("unexpected argument " + argument));
        } else {
            arguments.path = argv[i];
        }
    }
    if (arguments.path == nullptr)
        return Line::end(usage.refuse("no PATH given"));
    return {arguments};
}
