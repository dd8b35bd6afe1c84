// Loading 100 generated 512 x 512 textures through the texture manager: PNG decode and the texel
// fill, against the same textures read from their "_fast" caches. The device is the recording
// device, so the figures hold the CPU side of the upload (the copy into the locked level) and
// not a driver's transfer.
//
// The heap is kept warm (freed blocks stay with the process and one load of every texture runs
// before timing), so that the figures show the loading work and not the first touch of fresh
// pages, which costs more than the work itself on some virtual machines.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "core/application.h"
#include "fixtures/game_folders.h"
#include "fixtures/texture_files.h"
#include "image/texture_manager.h"
#include "platform/gfx_device.h"
#include "platform/recording_device.h"

namespace {

constexpr int kTextureCount = 100;
constexpr int32_t kSide = 512;

std::string Name(const char* stem, int i) {
    char name[64];
    std::snprintf(name, sizeof name, "data\\%s%03d.png", stem, i);
    return name;
}

// One generated picture, written as PNG under 100 names, and as "_fast" caches beside 100 more.
class BenchData {
public:
    BenchData() {
        texfix::Picture picture(kSide, kSide);
        uint32_t seed = 1;
        for (int32_t y = 0; y < kSide; ++y) {
            for (int32_t x = 0; x < kSide; ++x) {
                seed = seed * 214013u + 2531011u;
                const uint32_t noise = (seed >> 16) & 0x1F;
                picture.At(x, y) = 0xFF000000u | (static_cast<uint32_t>((x + noise) & 0xFF) << 16) |
                                   (static_cast<uint32_t>((y * 2) & 0xFF) << 8) | ((x ^ y) & 0xFF);
            }
        }
        const std::filesystem::path data = folders.ExeFolder() / "DATA";
        const std::filesystem::path first = data / "plain000.png";
        ok = texfix::WriteWithMagick(first, picture, false);
        const std::string cache = texfix::MakePlainCache(picture).Build();
        for (int i = 0; i < kTextureCount && ok; ++i) {
            char plain[32];
            char cached[32];
            std::snprintf(plain, sizeof plain, "plain%03d.png", i);
            std::snprintf(cached, sizeof cached, "cached%03d.png", i);
            if (i > 0) std::filesystem::copy_file(first, data / plain);
            std::filesystem::copy_file(first, data / cached);
            folders.WriteExe(std::string("DATA/") + cached + "_fast", cache);
        }
        device = gfx::CreateRecordingDevice();
        device->EnableCallLog(false);
        g_Application->SetDevice(device.get());
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
        TextureManager& textures = g_Application->GetTextureManager();
        for (const char* stem : {"plain", "cached"}) {
            for (int i = 0; i < kTextureCount; ++i) {
                textures.GetDeviceTexture(
                    textures.AddTexture(Name(stem, i).c_str(), 0, -1, nullptr, 1, 0, 0, nullptr, 0, 0, 0, 0));
            }
        }
        textures.DeleteAll();
    }
    bool ok = false;

private:
    GameFolders folders;
    std::unique_ptr<gfx::Device> device;
};

BenchData& Data() {
    static BenchData data;
    return data;
}

void LoadAll(benchmark::State& state, const char* stem) {
    if (!Data().ok) {
        state.SkipWithError("could not write the pictures");
        return;
    }
    TextureManager& textures = g_Application->GetTextureManager();
    for (auto _ : state) {
        for (int i = 0; i < kTextureCount; ++i) {
            const int32_t handle =
                textures.AddTexture(Name(stem, i).c_str(), 0, -1, nullptr, 1, 0, 0, nullptr, 0, 0, 0, 0);
            if (textures.GetDeviceTexture(handle) == nullptr) state.SkipWithError("a texture did not load");
        }
        state.PauseTiming();
        textures.DeleteAll();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kTextureCount);
}

void BM_LoadTexturesDecoded(benchmark::State& state) { LoadAll(state, "plain"); }
void BM_LoadTexturesFromFastCaches(benchmark::State& state) { LoadAll(state, "cached"); }

BENCHMARK(BM_LoadTexturesDecoded)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LoadTexturesFromFastCaches)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
