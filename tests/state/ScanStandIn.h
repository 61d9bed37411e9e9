#pragma once

#include "core/ScanError.h"
#include "state/ScanFunction.h"
#include "tests/support/Waiting.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

// A scan function under the test's control. Every call is one scan that waits
// until the test ends it with finish(): it then sends the given progress
// reports and returns the tree or throws. A stop request ends a waiting scan
// with ScanCancelled, unless the test asked for scans that ignore it (to play
// a result that was already on its way when the scan was replaced).
class ScanStandIn {
public:
    struct Call {
        std::string path;
        DiskCore::ScanOptions options;
        std::stop_token stop;
    };

    struct Ending {
        std::vector<DiskCore::ScanProgress> reports;
        std::function<std::shared_ptr<DiskCore::FileTree>()> result;
    };

    ~ScanStandIn() { close(); }

    ScanFunction function() {
        return [this](const std::string& path, const DiskCore::ScanOptions& options,
                      const std::function<void(const DiskCore::ScanProgress&)>& progress,
                      std::stop_token stop) { return run(path, options, progress, stop); };
    }

    // Scans started from now on run until finish() or close(), whatever stop says.
    void ignoreStop(bool ignore) {
        std::lock_guard lock(mutex_);
        ignoreStop_ = ignore;
    }

    // Waits until at least n scans have started; false when that takes too long.
    bool waitForCalls(std::size_t n, std::chrono::milliseconds timeout = Testing::waitLimit) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return calls_.size() >= n; });
    }

    Call call(std::size_t i) {
        std::lock_guard lock(mutex_);
        return calls_.at(i);
    }

    std::size_t callCount() {
        std::lock_guard lock(mutex_);
        return calls_.size();
    }

    void finish(std::size_t i, Ending ending) {
        std::lock_guard lock(mutex_);
        endings_[i] = std::move(ending);
        changed_.notify_all();
    }

    // Ends every waiting scan as cancelled; call it before the state that runs them goes.
    void close() {
        std::lock_guard lock(mutex_);
        closed_ = true;
        changed_.notify_all();
    }

private:
    std::shared_ptr<DiskCore::FileTree>
    run(const std::string& path, const DiskCore::ScanOptions& options,
        const std::function<void(const DiskCore::ScanProgress&)>& progress, std::stop_token stop) {
        std::unique_lock lock(mutex_);
        const std::size_t index = calls_.size();
        calls_.push_back({path, options, stop});
        const bool ignoreStop = ignoreStop_;
        changed_.notify_all();

        const auto ended = [&] { return closed_ || endings_.contains(index); };
        if (ignoreStop)
            changed_.wait(lock, ended);
        else
            changed_.wait(lock, stop, ended);
        if (!endings_.contains(index))
            throw DiskCore::ScanCancelled();
        const Ending ending = endings_.at(index);
        lock.unlock();

        for (const DiskCore::ScanProgress& report : ending.reports)
            progress(report);
        return ending.result();
    }

    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::vector<Call> calls_;
    std::map<std::size_t, Ending> endings_;
    bool ignoreStop_ = false;
    bool closed_ = false;
};
