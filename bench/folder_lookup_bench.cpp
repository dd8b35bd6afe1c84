// Looking up names written in another letter case than the files (as the game's names usually
// are) in a folder of 5000 files: through the kept folder listings, against stat() on the exact
// names. "Kept" resolves from listings read once; "Cold" reads them anew every iteration.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files.h"

namespace {

// Each benchmark iteration resolves all kFiles names, and SetItemsProcessed multiplies the
// iteration count by this same number.
constexpr int kFiles = 5000;

// One temporary folder shared by the three benchmarks: a "Data" subfolder of files with mixed-case
// names, plus two lists in the same order, one of upper-case backslash names to resolve and one of
// exact paths for stat().
struct LookupFolder {
    LookupFolder() {
        std::string templ = (std::filesystem::temp_directory_path() / "vm_lookupXXXXXX").string();
        // mkdtemp overwrites the trailing XXXXXX inside the buffer, which is why templ is handed
        // over as mutable data; without the folder no benchmark can run, so failure aborts.
        if (::mkdtemp(templ.data()) == nullptr) std::abort();
        root = templ;
        std::filesystem::create_directories(root / "Data");
        for (int i = 0; i < kFiles; ++i) {
            const std::string file = "Picture_" + std::to_string(i) + ".Png";
            std::ofstream(root / "Data" / file) << 'x';
            exact.push_back((root / "Data" / file).string());
            // For i = 7 the file on disk is "Picture_7.Png" and the name looked up is
            // "DATA\PICTURE_7.PNG", which differs in letter case in every part and uses a
            // backslash separator.
            std::string name = "DATA\\PICTURE_" + std::to_string(i) + ".PNG";
            names.push_back(std::move(name));
        }
    }
    ~LookupFolder() {
        std::error_code ec;
        // The error_code overload keeps teardown from throwing.
        std::filesystem::remove_all(root, ec);
    }

    std::filesystem::path root;
    std::vector<std::string> names;
    std::vector<std::string> exact;
};

LookupFolder& Folder() {
    // Function-local static: the files are written once, on first use by any benchmark, and
    // removed at program exit.
    static LookupFolder folder;
    return folder;
}

void BM_FolderLookupKeptListings(benchmark::State& state) {
    LookupFolder& folder = Folder();
    // Made outside the timed loop, so listings read in the first iteration serve every later one.
    platform::FolderListings listings;
    const std::string base = folder.root.string();
    for (auto _ : state) {
        for (const std::string& name : folder.names) benchmark::DoNotOptimize(listings.Resolve(base, name));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kFiles);
}
BENCHMARK(BM_FolderLookupKeptListings)->Unit(benchmark::kMicrosecond);

void BM_FolderLookupColdListings(benchmark::State& state) {
    LookupFolder& folder = Folder();
    const std::string base = folder.root.string();
    for (auto _ : state) {
        // A fresh instance each iteration, so each iteration pays again for reading the listings.
        platform::FolderListings listings;
        for (const std::string& name : folder.names) benchmark::DoNotOptimize(listings.Resolve(base, name));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kFiles);
}
BENCHMARK(BM_FolderLookupColdListings)->Unit(benchmark::kMicrosecond);

void BM_FolderLookupStatExact(benchmark::State& state) {
    LookupFolder& folder = Folder();
    for (auto _ : state) {
        for (const std::string& path : folder.exact) {
            struct stat st {};
            benchmark::DoNotOptimize(::stat(path.c_str(), &st));
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kFiles);
}
BENCHMARK(BM_FolderLookupStatExact)->Unit(benchmark::kMicrosecond);

}  // namespace
