/*
 * Builds a fresh Scanner from the options on each call and runs its blocking scan with progress
 * and stop.
 */
#include "state/ScanFunction.h"

#include "core/Scanner.h"

std::shared_ptr<DiskCore::FileTree>
scanWithScanner(const std::string& path, const DiskCore::ScanOptions& options,
                const std::function<void(const DiskCore::ScanProgress&)>& progress,
                std::stop_token stop) {
    return DiskCore::Scanner(options).scan(path, progress, std::move(stop));
}
