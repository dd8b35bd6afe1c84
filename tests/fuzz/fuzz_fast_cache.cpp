// Reads arbitrary bytes as "_fast" texel caches, plain and with mip levels, on a recording device
// with a small maximum texture size, and tests the opacity of what was filled.

#include <cstdint>
#include <memory>
#include <string>

#include "core/application.h"
#include "fixtures/game_folders.h"
#include "image/texture.h"
#include "platform/gfx_device.h"
#include "platform/gfx_display.h"
#include "platform/recording_device.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static GameFolders folders;  // a fresh executable and per-user folder for the run
    static std::unique_ptr<gfx::Device> device = [] {
        gfx::Caps caps = gfx::DisplaySystem::StandardCaps(gfx::DeviceType::Hal);
        caps.maxTextureWidth = 256;
        caps.maxTextureHeight = 256;
        return gfx::CreateRecordingDevice(gfx::PresentParameters{}, caps);
    }();
    if (size > 1 << 16) return 0;
    g_Application->SetDevice(device.get());
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    folders.WriteExe("DATA/PLAIN.PNG_fast", bytes);
    folders.WriteExe("DATA/MIP.PNG_fast", bytes);

    Texture plain("data\\plain.png", 0, -1, nullptr, 1, 0, 0, nullptr, size % 2, 0, 0, size % 3 == 0);
    plain.CreateDeviceTexture();
    plain.IsPixelOpaque(3, 3);
    plain.IsAreaOpaque(5.5f, 5.5f, 4.0f, nullptr);

    MipFileTexture mip("data\\mip.png", 3, 0, -1, nullptr, 0, 0, nullptr, 0);
    mip.CreateDeviceTexture();
    mip.IsPixelOpaque(1, 1);
    device->ClearCallLog();
    g_Application->SetDevice(nullptr);
    return 0;
}
