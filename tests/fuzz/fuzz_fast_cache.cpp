// Reads "_fast" texel caches on a recording device with a small maximum texture size: the raw
// input as a plain and as a mip cache, and caches shaped from the input (sizes, level count and
// surface format taken from its first bytes, texels from the rest) so that every fill path is
// reached; then tests the opacity of what was filled.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/application.h"
#include "fixtures/game_folders.h"
#include "fixtures/texture_files.h"
#include "image/texture.h"
#include "platform/gfx_device.h"
#include "platform/gfx_display.h"
#include "platform/recording_device.h"

namespace {

std::vector<uint32_t> Texels(const uint8_t* data, size_t size, int32_t count) {
    std::vector<uint32_t> texels(static_cast<size_t>(count));
    for (size_t i = 0; i < texels.size(); ++i) {
        uint32_t v = 0;
        for (size_t b = 0; b < 4 && size > 0; ++b) v |= static_cast<uint32_t>(data[(i * 4 + b) % size]) << (8 * b);
        texels[i] = v;
    }
    return texels;
}

void Exercise(Texture& texture) {
    texture.CreateDeviceTexture();
    texture.IsPixelOpaque(3, 3);
    texture.IsPixelOpaque(texture.GetWidth() - 1, texture.GetHeight() - 1);
    texture.IsAreaOpaque(5.5f, 5.5f, 4.0f, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static GameFolders folders;  // a fresh executable and per-user folder for the run
    static std::unique_ptr<gfx::Device> device = [] {
        gfx::Caps caps = gfx::DisplaySystem::StandardCaps(gfx::DeviceType::Hal);
        caps.maxTextureWidth = 128;
        caps.maxTextureHeight = 128;
        return gfx::CreateRecordingDevice(gfx::PresentParameters{}, caps);
    }();
    if (size > 1 << 16) return 0;
    g_Application->SetDevice(device.get());
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    folders.WriteExe("DATA/PLAIN.PNG_fast", bytes);
    folders.WriteExe("DATA/MIP.PNG_fast", bytes);

    // Shaped caches.
    const auto byte = [&](size_t i) { return size > i ? data[i] : uint8_t{0}; };
    const int32_t w = 1 + byte(0) % 200;
    const int32_t h = 1 + byte(1) % 200;
    texfix::PlainCache plain;
    plain.width = w;
    plain.height = h;
    plain.texels = Texels(data, size, w * h);
    folders.WriteExe("DATA/SHAPED.PNG_fast", plain.Build());
    texfix::MipCache mip;
    mip.count = 1 + byte(2) % 4;
    mip.width = w;
    mip.height = h;
    for (int32_t i = 0; i < mip.count; ++i) {
        const int32_t lw = std::max(1, w >> i);
        const int32_t lh = std::max(1, h >> i);
        mip.levels.push_back(texfix::CacheLevel{lw, lh, Texels(data, size, lw * lh)});
    }
    folders.WriteExe("DATA/SHAPEDMIP.PNG_fast", mip.Build());
    // Surface format: A8R8G8B8, A4R4G4B4, A1R5G5B5, R8G8B8 or the R5G6B5 fallback.
    const std::vector<uint32_t> refused[] = {
        {}, {21}, {21, 26}, {21, 26, 25, 29, 22, 24, 30}, {21, 26, 25, 29, 22, 24, 30, 20}};
    g_Application->SetUnsupportedFormats(refused[byte(3) % 5]);

    const int32_t force = byte(4) & 1;
    const int32_t nearest = (byte(4) >> 1) & 1;
    Texture raw("data\\plain.png", 0, -1, nullptr, 1, 0, 0, nullptr, force, 0, 0, nearest);
    Exercise(raw);
    MipFileTexture rawMip("data\\mip.png", 3, 0, -1, nullptr, 0, 0, nullptr, nearest);
    Exercise(rawMip);
    Texture shaped("data\\shaped.png", 0, -1, nullptr, 1, 0, 0, nullptr, force, 0, 0, nearest);
    Exercise(shaped);
    MipFileTexture shapedMip("data\\shapedmip.png", 1, 0, -1, nullptr, 0, 0, nullptr, nearest);
    Exercise(shapedMip);

    device->ClearCallLog();
    g_Application->SetUnsupportedFormats({});
    g_Application->SetDevice(nullptr);
    return 0;
}
