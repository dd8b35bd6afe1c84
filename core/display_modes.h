#pragma once
// What the display system offers, as the application lists it at creation: the accepted
// adapters, on each the device types, and on each device the display modes it can run in.
// The current choice is three indices into these lists and the full-screen flag.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx_types.h"

// One display mode a device accepts, with what creating the device in it takes.
struct ModeRecord {
    uint32_t width = 0;
    uint32_t height = 0;
    gfx::Format format = gfx::Format::Unknown;
    // Vertex-processing creation flags for this mode.
    uint32_t behaviorFlags = 0;
    gfx::Format depthStencilFormat = gfx::Format::Unknown;
};

// One accepted device type of an adapter.
struct DeviceRecord {
    gfx::DeviceType deviceType = gfx::DeviceType::Hal;
    gfx::Caps caps;
    std::string name;  // "HAL Device" or "REF Device"
    // 1 when one of its modes uses the desktop format and the device renders in a window.
    int32_t canRunWindowed = 0;
    std::vector<std::unique_ptr<ModeRecord>> modes;
};

struct AdapterRecord {
    gfx::AdapterIdentifier identifier;
    gfx::DisplayMode desktopMode;
    std::vector<std::unique_ptr<DeviceRecord>> devices;
};

// A size wider than 3:2: width / height as a 32-bit float above 1.5 (exactly 1.5 is not wide).
inline bool IsWideRatio(int32_t width, int32_t height) {
    return height > 0 && static_cast<float>(width) / static_cast<float>(height) > 1.5f;
}

struct DisplayChoice {
    int32_t adapter = 0;
    int32_t device = 0;
    int32_t mode = 0;
    int32_t fullScreen = 0;
};
