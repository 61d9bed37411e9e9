#pragma once

#include "core/FileTree.h"
#include "core/ScanOptions.h"

#include <functional>
#include <memory>
#include <stop_token>
#include <string>

// Scans one path into a tree, blocking its thread. Reports progress through the
// callback on its own threads; throws DiskCore::ScanError when the path cannot be
// scanned and DiskCore::ScanCancelled once stop has been requested.
using ScanFunction = std::function<std::shared_ptr<DiskCore::FileTree>(
    const std::string& path, const DiskCore::ScanOptions& options,
    const std::function<void(const DiskCore::ScanProgress&)>& progress, std::stop_token stop)>;

// The application's scan: DiskCore::Scanner with the given options.
std::shared_ptr<DiskCore::FileTree>
scanWithScanner(const std::string& path, const DiskCore::ScanOptions& options,
                const std::function<void(const DiskCore::ScanProgress&)>& progress,
                std::stop_token stop);
