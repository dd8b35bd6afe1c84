// Reading every entry of a large pack through the file layer (lookup, stream, BytesLeft,
// FileReader, CloseFile) against reading the same bytes straight from the pack file.
#include <benchmark/benchmark.h>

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

constexpr int kEntries = 1500;

struct BenchPack {
    BenchPack() {
        std::string templ = (std::filesystem::temp_directory_path() / "vm_benchXXXXXX").string();
        if (::mkdtemp(templ.data()) == nullptr) std::abort();
        root = templ;
        std::filesystem::create_directories(root / "exe");
        std::filesystem::create_directories(root / "xdg");
        ::setenv("XDG_DATA_HOME", (root / "xdg").c_str(), 1);
        platform::SetExecutableFolderForTesting((root / "exe").string());

        // Sizes from 1 KiB to 128 KiB, about 64 KiB on average: around 100 MB in all.
        PackBuilder builder;
        uint32_t seed = 12345;
        for (int i = 0; i < kEntries; ++i) {
            seed = seed * 214013u + 2531011u;
            const size_t size = 1024 + (seed >> 8) % (127 * 1024);
            std::string name = "DATA\\BENCH\\FILE" + std::to_string(i) + ".BIN";
            builder.Add(name, std::string(size, static_cast<char>('a' + i % 26)));
            names.push_back("bench\\file" + std::to_string(i) + ".bin");
            totalBytes += size;
        }
        for (size_t i = 0; i < names.size(); ++i) {
            offsets.push_back(builder.DataOffset(i));
            sizes.push_back(builder.Records()[i].bytes.size());
        }
        packPath = builder.Write(root / "exe" / "data.grp").string();
        app.OpenPack("data.grp");
        buffer.resize(128 * 1024);
    }
    ~BenchPack() {
        platform::SetExecutableFolderForTesting("");
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    std::filesystem::path root;
    std::string packPath;
    std::vector<std::string> names;
    std::vector<uint64_t> offsets;
    std::vector<uint64_t> sizes;
    uint64_t totalBytes = 0;
    std::vector<uint8_t> buffer;
    Application app;
};

BenchPack& Pack() {
    static BenchPack pack;
    return pack;
}

void BM_PackReadThroughFileLayer(benchmark::State& state) {
    BenchPack& pack = Pack();
    for (auto _ : state) {
        for (const std::string& name : pack.names) {
            FILE* stream = pack.app.OpenFile(name.c_str(), "rb", 0);
            if (stream == nullptr) {
                state.SkipWithError("entry not found");
                return;
            }
            const uint64_t size = pack.app.BytesLeft(stream);
            FileReader reader(stream, size);
            reader.ReadBytes(pack.buffer.data(), size);
            benchmark::DoNotOptimize(pack.buffer.data());
            pack.app.CloseFile(stream);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * pack.totalBytes));
}
BENCHMARK(BM_PackReadThroughFileLayer)->Unit(benchmark::kMillisecond);

void BM_PackReadStraightFromFile(benchmark::State& state) {
    BenchPack& pack = Pack();
    for (auto _ : state) {
        FILE* file = std::fopen(pack.packPath.c_str(), "rb");
        for (size_t i = 0; i < pack.names.size(); ++i) {
            ::fseeko(file, static_cast<off_t>(pack.offsets[i]), SEEK_SET);
            std::fread(pack.buffer.data(), 1, pack.sizes[i], file);
            benchmark::DoNotOptimize(pack.buffer.data());
        }
        std::fclose(file);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * pack.totalBytes));
}
BENCHMARK(BM_PackReadStraightFromFile)->Unit(benchmark::kMillisecond);

}  // namespace
