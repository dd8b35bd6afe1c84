// Adapters, device types and display modes of the display system, and the choice among them.

#include <algorithm>
#include <utility>

#include "core/application.h"
#include "core/colour.h"
#include "core/game_options.h"
#include "platform/gfx_device.h"
#include "platform/gfx_display.h"

namespace {

using gfx::DeviceType;
using gfx::Format;

// Holds, for one format of one device type, the vertex processing flags and depth format found for
// it. Enumerate joins the modes of that format to it.
struct DepthTriple {
    Format format = Format::Unknown;
    Format depth = Format::Unknown;
    uint32_t behaviorFlags = 0;
};

// Orders by width, then height, then format number.
bool ModeLess(const gfx::DisplayMode& a, const gfx::DisplayMode& b) {
    if (a.width != b.width) return a.width < b.width;
    if (a.height != b.height) return a.height < b.height;
    return static_cast<uint32_t>(a.format) < static_cast<uint32_t>(b.format);
}

}  // namespace

// Accepts modes of at least 800x600 with 16 or more bits per pixel: 640x480 is refused, while
// 800x600 at 16 bits is kept. A null mode is refused.
int32_t Application::AcceptDisplayMode(const gfx::DisplayMode* mode) {
    if (mode == nullptr) return 0;
    return mode->width >= 800 && mode->height >= 600 &&
                   GetFormatBitsPerPixel(static_cast<uint32_t>(mode->format)) >= 16
               ? 1
               : 0;
}

// Refuses any flags that include the pure device bit and accepts the rest. Caps and format are not
// looked at.
int32_t Application::AcceptDevice(const gfx::Caps* /*caps*/, uint32_t behaviorFlags, gfx::Format /*format*/) {
    return (behaviorFlags & gfx::kCreatePureDevice) != 0 ? 0 : 1;
}

// Tries D32, then D16. Each must pass as a depth-stencil format and match with format passed for
// both formats. The first that passes is written to depth and 1 is returned; otherwise the result
// is 0 and depth is untouched.
int32_t Application::FindDepthFormat(uint32_t adapter, gfx::DeviceType type, gfx::Format format,
                                     gfx::Format* depth) const {
    if (displaySystem == nullptr || depth == nullptr) return 0;
    for (Format candidate : {Format::D32, Format::D16}) {
        if (displaySystem->CheckDeviceFormat(adapter, type, format, gfx::kUsageDepthStencil,
                                             gfx::ResourceType::Surface, candidate) == gfx::kOk &&
            displaySystem->CheckDepthStencilMatch(adapter, type, format, format, candidate) == gfx::kOk) {
            *depth = candidate;
            return 1;
        }
    }
    return 0;
}

int32_t Application::Enumerate() {
    // Starts from an empty list, so a failed run leaves no adapters.
    FreeEnumeration();
    if (displaySystem == nullptr) return kStatusFail;
    gfx::DisplaySystem& display = *displaySystem;
    const uint32_t adapterCount = display.GetAdapterCount();
    for (uint32_t ordinal = 0; ordinal < adapterCount; ++ordinal) {
        auto adapter = std::make_unique<AdapterRecord>();
        display.GetAdapterIdentifier(ordinal, 0, &adapter->identifier);
        display.GetAdapterDisplayMode(ordinal, &adapter->desktopMode);

        // The accepted modes (refresh rates are not told apart) and the formats seen.
        std::vector<gfx::DisplayMode> modes;
        // The reserves only set capacity; more modes or formats still fit.
        modes.reserve(200);
        std::vector<Format> formats;
        formats.reserve(100);
        // The desktop format is tested even when no accepted mode uses it, and the list holds each
        // format only once.
        formats.push_back(adapter->desktopMode.format);
        const uint32_t modeCount = display.GetAdapterModeCount(ordinal);
        for (uint32_t i = 0; i < modeCount; ++i) {
            gfx::DisplayMode mode;
            if (display.EnumAdapterModes(ordinal, i, &mode) != gfx::kOk) continue;
            // Modes that differ only in refresh rate collapse to the first one reported.
            const bool listed = std::any_of(modes.begin(), modes.end(), [&](const gfx::DisplayMode& m) {
                return m.width == mode.width && m.height == mode.height && m.format == mode.format;
            });
            if (listed || AcceptDisplayMode(&mode) == 0) continue;
            modes.push_back(mode);
            if (std::find(formats.begin(), formats.end(), mode.format) == formats.end()) {
                formats.push_back(mode.format);
            }
        }
        std::stable_sort(modes.begin(), modes.end(), ModeLess);

        // HAL comes first, then the reference device. A type whose caps cannot be read is skipped.
        for (DeviceType type : {DeviceType::Hal, DeviceType::Ref}) {
            auto device = std::make_unique<DeviceRecord>();
            device->deviceType = type;
            device->name = type == DeviceType::Hal ? "HAL Device" : "REF Device";
            if (display.GetDeviceCaps(ordinal, type, &device->caps) != gfx::kOk) continue;

            std::vector<DepthTriple> triples;
            triples.reserve(100);
            for (Format format : formats) {
                if (display.CheckDeviceType(ordinal, type, format, format, false) != gfx::kOk) continue;
                uint32_t flags = 0;
                // Flags are tried in the order pure hardware, hardware, then mixed. Software is
                // tried only when none of these was accepted or the device lacks hardware
                // transform and lighting. A format with no accepted flags is dropped.
                if ((device->caps.devCaps & gfx::kDevCapsHwTransformAndLight) != 0) {
                    const uint32_t pure = gfx::kCreateHardwareVertexProcessing | gfx::kCreatePureDevice;
                    if ((device->caps.devCaps & gfx::kDevCapsPureDevice) != 0 &&
                        AcceptDevice(&device->caps, pure, format) != 0) {
                        flags = pure;
                    } else if (AcceptDevice(&device->caps, gfx::kCreateHardwareVertexProcessing, format) !=
                               0) {
                        flags = gfx::kCreateHardwareVertexProcessing;
                    } else if (AcceptDevice(&device->caps, gfx::kCreateMixedVertexProcessing, format) != 0) {
                        flags = gfx::kCreateMixedVertexProcessing;
                    }
                }
                if (flags == 0 &&
                    AcceptDevice(&device->caps, gfx::kCreateSoftwareVertexProcessing, format) != 0) {
                    flags = gfx::kCreateSoftwareVertexProcessing;
                }
                Format depth = Format::Unknown;
                // A format is kept only with both flags and a depth format, so formats that fail
                // here give no modes.
                if (flags != 0 && FindDepthFormat(ordinal, type, format, &depth) != 0) {
                    triples.push_back({format, depth, flags});
                }
            }

            // Since each format has at most one triple, every mode yields at most one record, and
            // the records keep the sorted order.
            for (const gfx::DisplayMode& mode : modes) {
                for (const DepthTriple& triple : triples) {
                    if (triple.format != mode.format) continue;
                    auto record = std::make_unique<ModeRecord>();
                    record->width = mode.width;
                    record->height = mode.height;
                    record->format = mode.format;
                    record->behaviorFlags = triple.behaviorFlags;
                    record->depthStencilFormat = triple.depth;
                    device->modes.push_back(std::move(record));
                    // Window use needs a mode in the desktop format and the render-windowed
                    // capability.
                    if (mode.format == adapter->desktopMode.format &&
                        (device->caps.caps2 & gfx::kCaps2CanRenderWindowed) != 0) {
                        device->canRunWindowed = 1;
                    }
                }
            }
            // Devices without modes and adapters without devices are dropped, so every kept record
            // can be indexed down to a mode.
            if (!device->modes.empty()) adapter->devices.push_back(std::move(device));
        }
        if (!adapter->devices.empty()) adapters.push_back(std::move(adapter));
    }
    return adapters.empty() ? kStatusFail : kStatusOk;
}

void Application::FreeEnumeration() {
    adapters.clear();
}

// Searches in four passes, for A8R8G8B8, X8R8G8B8, R5G6B5, then each adapter's desktop format, for
// a mode of exactly width by height. In window mode, devices that cannot run windowed are skipped.
// The first hit fills choice, and a miss leaves it untouched. choice must not be null.
int32_t Application::FindMode(DisplayChoice* choice) const {
    const Format passes[3] = {Format::A8R8G8B8, Format::X8R8G8B8, Format::R5G6B5};
    for (int32_t pass = 0; pass < 4; ++pass) {
        for (size_t a = 0; a < adapters.size(); ++a) {
            const AdapterRecord& adapter = *adapters[a];
            const Format wanted = pass < 3 ? passes[pass] : adapter.desktopMode.format;
            for (size_t d = 0; d < adapter.devices.size(); ++d) {
                const DeviceRecord& device = *adapter.devices[d];
                if (fullScreen == 0 && device.canRunWindowed == 0) continue;
                for (size_t m = 0; m < device.modes.size(); ++m) {
                    const ModeRecord& mode = *device.modes[m];
                    if (mode.width != static_cast<uint32_t>(width) ||
                        mode.height != static_cast<uint32_t>(height) || mode.format != wanted) {
                        continue;
                    }
                    choice->adapter = static_cast<int32_t>(a);
                    choice->device = static_cast<int32_t>(d);
                    choice->mode = static_cast<int32_t>(m);
                    choice->fullScreen = fullScreen != 0 ? 1 : 0;
                    return 1;
                }
            }
        }
    }
    return 0;
}

int32_t Application::ChooseDisplayMode(DisplayChoice* choice) {
    if (choice == nullptr) return 0;
    // A wide request that finds no mode falls back to a 4:3 size and clears wideScreen. For
    // example, a 1280x720 screen has a height below 768 and gets 800x600.
    if (wideScreen != 0) {
        if (FindMode(choice) != 0) return 1;
        // No wide mode: the usual size, or the smallest on a screen below it.
        if (screenWidth < 1024 || screenHeight < 768) {
            width = 800;
            height = 600;
        } else {
            width = 1024;
            height = 768;
        }
        wideScreen = 0;
    }
    // The second search runs with whatever size was set, so a miss returns 0 with width and height
    // already changed.
    return FindMode(choice);
}

// Each stored index is checked against the enumeration before any is used. Once all are valid,
// choice is filled even if 0 is returned, which happens when the stored mode's size differs from
// width and height.
int32_t Application::LoadDisplaySettings(DisplayChoice* choice) {
    if (choice == nullptr) return 0;
    const GameOptions& options = g_GameOptions;
    if (options.adapter < 0 || options.adapter >= static_cast<int32_t>(adapters.size())) return 0;
    const AdapterRecord& adapter = *adapters[static_cast<size_t>(options.adapter)];
    if (options.device < 0 || options.device >= static_cast<int32_t>(adapter.devices.size())) return 0;
    const DeviceRecord& device = *adapter.devices[static_cast<size_t>(options.device)];
    if (options.mode < 0 || options.mode >= static_cast<int32_t>(device.modes.size())) return 0;
    choice->adapter = options.adapter;
    choice->device = options.device;
    choice->mode = options.mode;
    choice->fullScreen = options.fullScreen != 0 ? 1 : 0;
    // A device that cannot run windowed is forced to full screen.
    if (choice->fullScreen == 0 && device.canRunWindowed == 0) choice->fullScreen = 1;
    const ModeRecord& mode = *device.modes[static_cast<size_t>(options.mode)];
    return mode.width == static_cast<uint32_t>(width) && mode.height == static_cast<uint32_t>(height) ? 1 : 0;
}

// Out-of-range indices give 0 instead of a lookup.
int32_t Application::CanRunWindowed(int32_t adapter, int32_t device) const {
    if (adapter < 0 || adapter >= static_cast<int32_t>(adapters.size())) return 0;
    const AdapterRecord& record = *adapters[static_cast<size_t>(adapter)];
    if (device < 0 || device >= static_cast<int32_t>(record.devices.size())) return 0;
    return record.devices[static_cast<size_t>(device)]->canRunWindowed != 0 ? 1 : 0;
}

// Returns null for an index out of range, which CreateDevice checks before use.
const DeviceRecord* Application::CurrentDevice() const {
    if (adapterIndex < 0 || adapterIndex >= static_cast<int32_t>(adapters.size())) return nullptr;
    const AdapterRecord* adapter = adapters[static_cast<size_t>(adapterIndex)].get();
    if (adapter == nullptr || deviceIndex < 0 ||
        deviceIndex >= static_cast<int32_t>(adapter->devices.size())) {
        return nullptr;
    }
    return adapter->devices[static_cast<size_t>(deviceIndex)].get();
}

// Returns null when the device or mode index is out of range.
const ModeRecord* Application::CurrentMode() const {
    const DeviceRecord* device = CurrentDevice();
    if (device == nullptr || modeIndex < 0 || modeIndex >= static_cast<int32_t>(device->modes.size()))
        return nullptr;
    return device->modes[static_cast<size_t>(modeIndex)].get();
}

gfx::Format Application::GetDisplayFormat() const {
    const ModeRecord* mode = CurrentMode();
    // A8R8G8B8 is returned when no mode is selected.
    return mode != nullptr ? mode->format : Format::A8R8G8B8;
}

uint32_t Application::GetMultiSampleType() const {
    // Holds whatever CreateDevice or SetDevice last set in presentParams.
    return presentParams.multiSampleType;
}

// Format, resource type and usage arrive as plain numbers and are cast to the display system's
// types.
int32_t Application::IsFormatSupported(uint32_t format, uint32_t resourceType, uint32_t usage) const {
    if (displaySystem == nullptr) {
        // Tests that draw through a device of their own: every format but the refused ones.
        if (device == nullptr) return 0;
        return std::find(unsupportedFormats.begin(), unsupportedFormats.end(), format) ==
                       unsupportedFormats.end()
                   ? 1
                   : 0;
    }
    // The check runs against adapter 0 with the current device type, or HAL when none is selected,
    // and with the current display format.
    const DeviceRecord* current = CurrentDevice();
    const DeviceType type = current != nullptr ? current->deviceType : DeviceType::Hal;
    return displaySystem->CheckDeviceFormat(0, type, GetDisplayFormat(), usage,
                                            static_cast<gfx::ResourceType>(resourceType),
                                            static_cast<Format>(format)) == gfx::kOk
               ? 1
               : 0;
}

int32_t Application::GetDisplaySettings(int32_t* full, int32_t* adapter, int32_t* deviceOut,
                                        int32_t* mode) const {
    // Null outputs are skipped, and the call always succeeds.
    if (full != nullptr) *full = fullScreen;
    if (adapter != nullptr) *adapter = adapterIndex;
    if (deviceOut != nullptr) *deviceOut = deviceIndex;
    if (mode != nullptr) *mode = modeIndex;
    return kStatusOk;
}
