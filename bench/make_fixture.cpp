// Builds a deterministic folder tree for the scan benchmarks.
//
//   make_fixture large|medium|small DIR
//
// large: 1,080,000 entries under DIR: 80,000 folders, 970,000 files, 20,000
// further hard links and 10,000 symbolic links; about 5 % of the names begin
// with a dot, 2 % of the files are sparse, folders nest 13 levels deep (14
// with the files in the deepest ones), and four flat folders hold 8,000 to
// 30,000 files each. medium is a fifth of that, small a hundredth (for trying
// things out). Files hold a few bytes to a few KB. DIR must not exist yet;
// the same size always gives the same tree.

#include "bench/BenchArguments.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

struct Shape {
    int folders, files, hardLinks, symlinks;
    std::vector<int> flatFolderFiles;
};

// splitmix64: small, fast and the same everywhere.
struct Random {
    std::uint64_t state;
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
    bool chance(int percent) { return below(100) < percent; }
};

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "make_fixture: %s: %s\n", what.c_str(), std::strerror(errno));
    std::exit(1);
}

const char* const extensions[] = {".txt", ".log", ".json", ".o", ".png", ".cpp", ".h", ".dat", ""};

std::string entryName(Random& random, const char* stem, int number) {
    std::string name = random.chance(5) ? "." : "";
    name += stem;
    name += std::to_string(number);
    name += extensions[random.below(9)];
    return name;
}

struct Folder {
    int parent;
    int depth;
    std::string path;
};

void writeFile(int dir, const std::string& name, Random& random, std::vector<char>& content) {
    const int fd = ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        fail(name);
    if (random.chance(2)) {
        // Sparse: megabytes apparent, a few bytes allocated at the end.
        const off_t apparent = (1 + random.below(64)) * off_t{1} << 20;
        if (::pwrite(fd, "end", 3, apparent - 3) != 3)
            fail(name);
    } else {
        const std::size_t size = 1 + static_cast<std::size_t>(random.below(4000));
        if (::write(fd, content.data(), size) != static_cast<ssize_t>(size))
            fail(name);
    }
    ::close(fd);
}

} // namespace

int main(int argc, char** argv) {
    const BenchUsage usage{"make_fixture", "large|medium|small DIR"};
    if (benchHelpAsked(argc, argv))
        return usage.help();
    for (int i = 1; i < argc; ++i) {
        if (looksLikeBenchOption(argv[i]))
            return usage.refuse("unknown option " + std::string(argv[i]));
    }
    if (argc != 3)
        return usage.refuse(argc < 3 ? "too few arguments" : "too many arguments");
    const std::string size = argv[1];
    const std::string root = argv[2];
    Shape shape;
    if (size == "large")
        shape = {80000, 970000, 20000, 10000, {8000, 12000, 20000, 30000}};
    else if (size == "medium")
        shape = {16000, 194000, 4000, 2000, {8000, 10000, 12000, 15000}};
    else if (size == "small")
        shape = {800, 9700, 200, 100, {1000, 2000}};
    else
        return usage.refuse("unknown size " + size);

    if (::mkdir(root.c_str(), 0755) != 0)
        fail(root);
    Random random{0x4d6172726f77696eull};

    // Folders: a chain reaches the deepest level first; every further folder
    // picks a depth (1 to 13, most often the middle ones) and hangs below a
    // folder one level up, usually a recent one, which groups related folders.
    const int maxFolderDepth = 13;
    std::vector<Folder> folders{{-1, 0, root}};
    std::vector<std::vector<int>> atDepth(maxFolderDepth + 1);
    atDepth[0].push_back(0);
    for (int i = 1; i <= shape.folders; ++i) {
        const int depth = i <= maxFolderDepth ? i : 1 + random.below(7) + random.below(7);
        const std::vector<int>& candidates = atDepth[depth - 1];
        const int n = static_cast<int>(candidates.size());
        const int parent =
            candidates[random.chance(70) ? n - 1 - random.below(std::min(n, 40)) : random.below(n)];
        Folder folder{parent, depth, folders[parent].path + "/" + entryName(random, "dir", i)};
        if (::mkdir(folder.path.c_str(), 0755) != 0)
            fail(folder.path);
        atDepth[depth].push_back(i);
        folders.push_back(std::move(folder));
    }

    // Files per folder: the flat folders first, the rest spread at random.
    std::vector<int> filesIn(folders.size(), 0);
    int remaining = shape.files;
    for (std::size_t k = 0; k < shape.flatFolderFiles.size(); ++k) {
        const int folder = 1 + random.below(shape.folders);
        filesIn[folder] += shape.flatFolderFiles[k];
        remaining -= shape.flatFolderFiles[k];
    }
    for (int i = 0; i < remaining; ++i)
        filesIn[random.below(static_cast<int>(folders.size()))] += 1;
    std::vector<int> linksIn(folders.size(), 0), symlinksIn(folders.size(), 0);
    for (int i = 0; i < shape.hardLinks; ++i)
        linksIn[random.below(static_cast<int>(folders.size()))] += 1;
    for (int i = 0; i < shape.symlinks; ++i)
        symlinksIn[random.below(static_cast<int>(folders.size()))] += 1;

    std::vector<char> content(4096, 'x');
    std::vector<std::string> someFiles; // targets for hard links, from earlier folders
    int fileNumber = 0, linkNumber = 0;
    for (std::size_t f = 0; f < folders.size(); ++f) {
        const int dir = ::open(folders[f].path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir < 0)
            fail(folders[f].path);
        for (int i = 0; i < filesIn[f]; ++i) {
            const std::string name = entryName(random, "file", ++fileNumber);
            writeFile(dir, name, random, content);
            if (random.chance(3))
                someFiles.push_back(folders[f].path + "/" + name);
        }
        for (int i = 0; i < linksIn[f]; ++i) {
            const std::string name = entryName(random, "link", ++linkNumber);
            if (someFiles.empty()) {
                writeFile(dir, name, random, content); // the first folders have nothing to link to
                continue;
            }
            const std::string& target = someFiles[random.below(static_cast<int>(someFiles.size()))];
            if (::linkat(AT_FDCWD, target.c_str(), dir, name.c_str(), 0) != 0)
                fail(name);
        }
        for (int i = 0; i < symlinksIn[f]; ++i) {
            const std::string name = entryName(random, "sym", ++linkNumber);
            const char* const targets[] = {".", "..", "../../missing", "/tmp", name.c_str()};
            if (::symlinkat(targets[random.below(5)], dir, name.c_str()) != 0)
                fail(name);
        }
        ::close(dir);
    }
    const long entries = shape.folders + shape.files + shape.hardLinks + shape.symlinks;
    std::printf("%s: %ld entries (%d folders, %d files, %d hard links, %d symbolic links)\n",
                root.c_str(), entries, shape.folders, shape.files, shape.hardLinks, shape.symlinks);
    return 0;
}
