// Reading every entry of a pack through the file layer (lookup, stream, BytesLeft, FileReader,
// CloseFile) against one pread per entry of the same bytes from the pack file. Two packs: 1500
// entries of 1 to 128 KiB (about 64 KiB on average, 100 MB in all) and 5000 entries of 1 to 16 KiB.
// Argument 0 is the big-entry pack, 1 the small-entry one.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/application.h"
#include "core/file_reader.h"
#include "fixtures/pack_builder.h"
#include "platform/files.h"

namespace {

// Each entry's size is minSize plus a value below sizeSpread. For the big pack that is 1024 plus 0
// to 130047 bytes, so from 1 KiB up to one byte under 128 KiB.
struct PackLayout {
    const char* fileName;
    int entries;
    size_t minSize;
    size_t sizeSpread;
};

// The benchmark argument indexes this array directly: 0 is the big pack and 1 the small one.
constexpr PackLayout kLayouts[] = {
    {"big.grp", 1500, 1024, 127 * 1024},
    {"small.grp", 5000, 1024, 15 * 1024},
};

// names, offsets and sizes are parallel and indexed by entry. totalBytes is the sum of the entry
// sizes, which is the byte count one benchmark iteration reads.
struct PackData {
    std::string path;
    std::vector<std::string> names;
    std::vector<uint64_t> offsets;
    std::vector<uint64_t> sizes;
    uint64_t totalBytes = 0;
};

// Builds both packs once in a fresh temporary folder. It points the data home and the executable
// folder there, so the application opens these packs and nothing from the real environment.
struct BenchPacks {
    BenchPacks() {
        // mkdtemp rewrites the trailing XXXXXX inside the string's own buffer. If it fails, no
        // benchmark can run, so the process aborts.
        std::string templ = (std::filesystem::temp_directory_path() / "vm_benchXXXXXX").string();
        if (::mkdtemp(templ.data()) == nullptr) std::abort();
        root = templ;
        std::filesystem::create_directories(root / "exe");
        std::filesystem::create_directories(root / "xdg");
        ::setenv("XDG_DATA_HOME", (root / "xdg").c_str(), 1);
        platform::SetExecutableFolderForTesting((root / "exe").string());

        // The seed is fixed and the generator is a plain linear congruential step, so the sizes
        // are the same on every run. The seed is not reset between layouts, so the small pack's
        // sizes follow on from the big pack's draws.
        uint32_t seed = 12345;
        for (const PackLayout& layout : kLayouts) {
            PackBuilder builder;
            PackData data;
            for (int i = 0; i < layout.entries; ++i) {
                seed = seed * 214013u + 2531011u;
                // The shift drops the low bits of the seed before the modulo. For the small pack
                // this gives 1024 + x % 15360, which is 1 to 16 KiB.
                const size_t size = layout.minSize + (seed >> 8) % layout.sizeSpread;
                // Each entry is stored in upper case under DATA and filled with one letter,
                // cycling a to z. The lookup name kept below is lower case and has no DATA prefix,
                // so the reads depend on the file layer resolving that form to this record.
                builder.Add("DATA\\BENCH\\FILE" + std::to_string(i) + ".BIN",
                            std::string(size, static_cast<char>('a' + i % 26)));
                data.names.push_back("bench\\file" + std::to_string(i) + ".bin");
                data.totalBytes += size;
            }
            // Offsets and sizes come from the builder's own records. This gives the pread baseline
            // exactly the byte range of each entry that the file layer reads.
            for (size_t i = 0; i < data.names.size(); ++i) {
                data.offsets.push_back(builder.DataOffset(i));
                data.sizes.push_back(builder.Records()[i].bytes.size());
            }
            data.path = builder.Write(root / "exe" / layout.fileName).string();
            packs.push_back(std::move(data));
        }
        // Every entry is under 128 KiB, so one buffer of this size holds any single read in both
        // benchmarks.
        buffer.resize(128 * 1024);
    }
    // The executable-folder override is cleared before the folder tree is deleted.
    ~BenchPacks() {
        platform::SetExecutableFolderForTesting("");
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    // The layout's pack, made the application's pack. Other benchmarks move the executable
    // folder, so it is set again before opening.
    const PackData& Use(int64_t layout) {
        // The pack is reopened only when the layout changes. openLayout starts at -1, so the first
        // call always opens a pack.
        if (layout != openLayout) {
            platform::SetExecutableFolderForTesting((root / "exe").string());
            app.OpenPack(kLayouts[layout].fileName);
            openLayout = layout;
        }
        return packs[static_cast<size_t>(layout)];
    }

    std::filesystem::path root;
    std::vector<PackData> packs;
    std::vector<uint8_t> buffer;
    int64_t openLayout = -1;
    // This application is separate from g_Application. The file-layer benchmark swaps it in while
    // it runs.
    Application app;
};

// A function-local static, built on the first benchmark call and shared by both benchmarks, so the
// packs are generated only once.
BenchPacks& Packs() {
    static BenchPacks packs;
    return packs;
}

void BM_PackReadThroughFileLayer(benchmark::State& state) {
    BenchPacks& packs = Packs();
    const PackData& pack = packs.Use(state.range(0));
    // The readers reach the file layer of the game's application.
    Application* const saved = g_Application;
    g_Application = &packs.app;
    for (auto _ : state) {
        for (const std::string& name : pack.names) {
            FILE* stream = packs.app.OpenFile(name.c_str(), "rb", 0);
            if (stream == nullptr) {
                state.SkipWithError("entry not found");
                g_Application = saved;
                return;
            }
            // The bytes left in a freshly opened stream are taken as the entry's size for the
            // reader.
            const uint64_t size = packs.app.BytesLeft(stream);
            FileReader reader(stream, size);
            reader.ReadBytes(packs.buffer.data(), size);
            benchmark::DoNotOptimize(packs.buffer.data());
            packs.app.CloseFile(stream);
        }
    }
    g_Application = saved;
    // For the big pack, each iteration reads about 100 MB.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * pack.totalBytes));
}
BENCHMARK(BM_PackReadThroughFileLayer)->ArgName("small")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The baseline uses one descriptor opened outside the timed loop and one pread per entry at its
// recorded offset. It does no name lookup and creates no stream.
void BM_PackReadPerEntryPread(benchmark::State& state) {
    BenchPacks& packs = Packs();
    const PackData& pack = packs.Use(state.range(0));
    const int fd = ::open(pack.path.c_str(), O_RDONLY | O_CLOEXEC);
    for (auto _ : state) {
        for (size_t i = 0; i < pack.names.size(); ++i) {
            // A failed pread marks the run as errored, but the loop still goes on.
            if (::pread(fd, packs.buffer.data(), pack.sizes[i], static_cast<off_t>(pack.offsets[i])) < 0) {
                state.SkipWithError("pread failed");
            }
            benchmark::DoNotOptimize(packs.buffer.data());
        }
    }
    ::close(fd);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * pack.totalBytes));
}
BENCHMARK(BM_PackReadPerEntryPread)->ArgName("small")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
