// Scans one folder with the Marrowin scanner and prints what it found, how
// long the scan took and the peak memory of the process.
//
//   scan_bench PATH [--concurrency N] [--quiet]
//
// --quiet prints nothing (for hyperfine runs); the exit status is 0 on success.

#include "bench/BenchArguments.h"
#include "core/Scanner.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>

using namespace DiskCore;

int main(int argc, char** argv) {
    const auto line = parseBenchArguments(argc, argv, "scan_bench");
    if (!line.arguments)
        return line.status;
    const auto& arguments = line.arguments;
    const char* path = arguments->path;
    const bool quiet = arguments->quiet;
    ScanOptions options;
    options.maxConcurrency = arguments->concurrency;

    const auto start = std::chrono::steady_clock::now();
    std::shared_ptr<FileTree> tree;
    try {
        tree = Scanner(options).scan(path);
    } catch (const ScanError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (quiet)
        return 0;

    std::int64_t files = 0, folders = 0;
    for (NodeIndex i = 0; i < tree->count(); ++i)
        (tree->isDirectory(i) ? folders : files) += 1;
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    const double peakBytes = static_cast<double>(usage.ru_maxrss) * 1024.0;
    std::printf("path          %s\n", tree->rootPath().c_str());
    std::printf("entries       %lld\n", static_cast<long long>(tree->count() - 1));
    std::printf("files         %lld\n", static_cast<long long>(files));
    std::printf("folders       %lld\n", static_cast<long long>(folders - 1));
    std::printf("total bytes   %llu\n", static_cast<unsigned long long>(tree->totalSize()));
    std::printf("unreadable    %lld\n", static_cast<long long>(tree->noAccessCount()));
    std::printf("concurrency   %lld\n", static_cast<long long>(options.maxConcurrency));
    std::printf("time          %.3f s\n", seconds);
    std::printf("peak RSS      %.1f MiB (%.1f bytes per entry)\n", peakBytes / 1048576.0,
                peakBytes / static_cast<double>(std::max<std::int64_t>(1, tree->count())));
    return 0;
}
