// Walks a folder tree the way the scanner lists it and keeps nothing but
// counts: the least a scan of that tree can cost on this machine.
//
//   reference_walk PATH [--concurrency N] [--quiet]
//
// Every folder is opened by its whole path with the listing's open flags and
// read with getdents64 into a buffer of the listing's size, and every entry
// gets one statx with the listing's flags and mask. As many threads as the
// scanner starts (twice the processors this process may run on, unless
// --concurrency says otherwise) take the newest folder from one shared stack
// under one mutex and push the subfolders they find on the same device, the
// last one found on top. No names, tree or hard-link set are kept.
//
// Prints the entries, folders, allocated bytes of everything but folders
// (hard links counted each time), the time of the walk and the peak RSS;
// --quiet prints nothing (for timing runs).

#include "bench/BenchArguments.h"
#include "core/BufferPool.h"
#include "core/DirListing.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

using DiskCore::DirListing;

namespace {

struct Counts {
    std::int64_t entries = 0;
    std::int64_t folders = 0;
    std::int64_t unreadable = 0;
    std::uint64_t bytes = 0;

    void add(const Counts& other) {
        entries += other.entries;
        folders += other.folders;
        unreadable += other.unreadable;
        bytes += other.bytes;
    }
};

class Walk {
public:
    Walk(std::string root, unsigned rootMajor, unsigned rootMinor)
        : major_(rootMajor), minor_(rootMinor), stack_{std::move(root)} {}

    Counts run(std::size_t threadCount) {
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < threadCount; ++i)
            threads.emplace_back([this] { work(); });
        for (std::thread& thread : threads)
            thread.join();
        return total_;
    }

private:
    void work() {
        const auto buffer = std::make_unique<std::byte[]>(DiskCore::BufferPool::bufferSize);
        std::vector<std::string> subfolders;
        Counts counts;
        std::unique_lock lock(mutex_);
        for (;;) {
            ++idle_;
            jobReady_.wait(lock, [this] { return done_ || !stack_.empty(); });
            --idle_;
            if (done_)
                break;
            const std::string path = std::move(stack_.back());
            stack_.pop_back();
            ++listing_;
            lock.unlock();

            subfolders.clear();
            list(path, buffer.get(), subfolders, counts);

            lock.lock();
            for (std::string& subfolder : subfolders)
                stack_.push_back(std::move(subfolder));
            --listing_;
            if (stack_.empty() && listing_ == 0) {
                done_ = true;
                jobReady_.notify_all();
                continue;
            }
            const std::size_t wakeThreads = std::min(idle_, subfolders.size());
            const bool wakeAll = wakeThreads == idle_;
            if (wakeThreads > 0) {
                lock.unlock();
                if (wakeAll)
                    jobReady_.notify_all();
                else
                    for (std::size_t i = 0; i < wakeThreads; ++i)
                        jobReady_.notify_one();
                lock.lock();
            }
        }
        total_.add(counts);
    }

    void list(const std::string& path, std::byte* buffer, std::vector<std::string>& subfolders,
              Counts& counts) const {
        ++counts.folders;
        const int fd = ::open(path.c_str(), DirListing::openFlags);
        if (fd < 0) {
            ++counts.unreadable;
            return;
        }
        for (;;) {
            const long n = ::syscall(SYS_getdents64, fd, buffer, DiskCore::BufferPool::bufferSize);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                counts.unreadable += n < 0;
                break;
            }
            for (long offset = 0; offset < n;) {
                const auto* record = reinterpret_cast<const dirent64*>(buffer + offset);
                offset += record->d_reclen;
                const char* name = record->d_name;
                if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                    continue;
                struct statx info;
                if (::statx(fd, name, DirListing::statFlags, DirListing::statMask, &info) != 0)
                    continue;
                ++counts.entries;
                if (!S_ISDIR(info.stx_mode)) {
                    counts.bytes += info.stx_blocks * 512;
                    continue;
                }
                if (info.stx_dev_major != major_ || info.stx_dev_minor != minor_ ||
                    (info.stx_attributes & info.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT))
                    continue;
                std::string subfolder;
                subfolder.reserve(path.size() + 1 + std::strlen(name));
                subfolder.append(path);
                if (subfolder.back() != '/')
                    subfolder.push_back('/');
                subfolder.append(name);
                subfolders.push_back(std::move(subfolder));
            }
        }
        ::close(fd);
    }

    const unsigned major_, minor_;
    std::mutex mutex_;
    std::condition_variable jobReady_;
    std::vector<std::string> stack_;
    std::size_t idle_ = 0;
    std::size_t listing_ = 0;
    bool done_ = false;
    Counts total_;
};

} // namespace

int main(int argc, char** argv) {
    const auto line = parseBenchArguments(argc, argv, "reference_walk");
    if (!line.arguments)
        return line.status;
    const auto& arguments = line.arguments;
    const char* path = arguments->path;
    const bool quiet = arguments->quiet;
    const std::int64_t concurrency = arguments->concurrency;

    const auto start = std::chrono::steady_clock::now();
    char* resolved = ::realpath(path, nullptr);
    struct statx rootInfo;
    if (resolved == nullptr ||
        ::statx(AT_FDCWD, resolved, DirListing::statFlags, DirListing::statMask, &rootInfo) != 0) {
        std::fprintf(stderr, "reference_walk: %s: %s\n", path, std::strerror(errno));
        return 1;
    }
    Walk walk(resolved, rootInfo.stx_dev_major, rootInfo.stx_dev_minor);
    std::free(resolved);
    // The scanner's thread count: its default, or the given one within 1 to 256.
    const Counts counts =
        walk.run(static_cast<std::size_t>(std::clamp<std::int64_t>(concurrency, 1, 256)));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (quiet)
        return 0;

    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    std::printf("entries       %lld\n", static_cast<long long>(counts.entries));
    std::printf("folders       %lld\n", static_cast<long long>(counts.folders - 1));
    std::printf("bytes         %llu (hard links each time)\n",
                static_cast<unsigned long long>(counts.bytes));
    std::printf("unreadable    %lld\n", static_cast<long long>(counts.unreadable));
    std::printf("concurrency   %lld\n", static_cast<long long>(concurrency));
    std::printf("time          %.3f s\n", seconds);
    std::printf("peak RSS      %.1f MiB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
    return 0;
}
