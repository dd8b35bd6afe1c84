#pragma once
// The display system: the adapters of the machine with their display modes and device types,
// capability and format queries, and device creation.
//
// By default it describes the SDL display (one adapter: the desktop mode, the usual window
// sizes that fit on it, a HAL device drawing with OpenGL and a REF device that cannot render
// in a window) and creates GlDevice objects. Tests replace the adapter list and the device
// factory through the static hooks below; the hooks apply to display systems created after
// the call.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx_device.h"
#include "platform/gfx_types.h"

namespace gfx {

// One device type of an adapter.
struct DeviceTypeInfo {
    DeviceType type = DeviceType::Hal;
    Caps caps;
};

// Everything the display system answers about one adapter.
struct AdapterInfo {
    AdapterIdentifier identifier;
    DisplayMode desktopMode;
    // As enumerated: may hold the same size and format at several refresh rates.
    std::vector<DisplayMode> modes;
    std::vector<DeviceTypeInfo> deviceTypes;
    // Formats CheckDeviceFormat accepts, by use.
    std::vector<Format> textureFormats;
    std::vector<Format> renderTargetFormats;
    std::vector<Format> depthFormats;
    std::vector<Format> indexFormats;
    // Largest multisample type CheckDeviceMultiSampleType accepts (types 2..this).
    uint32_t maxMultiSampleType = 4;
};

// What a device factory receives.
struct DeviceCreateInfo {
    uint32_t adapter = 0;
    DeviceType type = DeviceType::Hal;
    void* focusWindow = nullptr;
    uint32_t behaviorFlags = 0;
    PresentParameters params;  // sizes and formats already filled in
    Caps caps;
    DisplayMode displayMode;
    uint32_t maxMultiSampleType = 4;
};

using DeviceFactory =
    std::function<int32_t(const DeviceCreateInfo& info, std::unique_ptr<Device>* device)>;

class DisplaySystem {
public:
    DisplaySystem();
    ~DisplaySystem();
    DisplaySystem(const DisplaySystem&) = delete;
    DisplaySystem& operator=(const DisplaySystem&) = delete;

    uint32_t GetAdapterCount() const;
    int32_t GetAdapterIdentifier(uint32_t adapter, uint32_t flags, AdapterIdentifier* id) const;
    uint32_t GetAdapterModeCount(uint32_t adapter) const;
    int32_t EnumAdapterModes(uint32_t adapter, uint32_t mode, DisplayMode* displayMode) const;
    int32_t GetAdapterDisplayMode(uint32_t adapter, DisplayMode* displayMode) const;
    // kErrNotAvailable when the adapter has no device of that type.
    int32_t GetDeviceCaps(uint32_t adapter, DeviceType type, Caps* caps) const;
    // kOk when a device of the type can show the back-buffer format on the display format.
    int32_t CheckDeviceType(uint32_t adapter, DeviceType type, Format displayFormat,
                            Format backBufferFormat, bool windowed) const;
    // kOk when a resource of the type and usage can have the format (kErrNotAvailable else).
    int32_t CheckDeviceFormat(uint32_t adapter, DeviceType type, Format adapterFormat,
                              uint32_t usage, ResourceType resourceType, Format format) const;
    int32_t CheckDepthStencilMatch(uint32_t adapter, DeviceType type, Format adapterFormat,
                                   Format renderTargetFormat, Format depthStencilFormat) const;
    int32_t CheckDeviceMultiSampleType(uint32_t adapter, DeviceType type, Format surfaceFormat,
                                       bool windowed, uint32_t multiSampleType) const;
    // Fills in a zero back-buffer size (the window's client size) and an unknown back-buffer
    // format (the desktop format), then asks the device factory.
    int32_t CreateDevice(uint32_t adapter, DeviceType type, void* focusWindow,
                         uint32_t behaviorFlags, PresentParameters* params,
                         std::unique_ptr<Device>* device);

    // ---- Test hooks ----------------------------------------------------------------------------
    // Replaces the adapter list of display systems created from now on (nullopt: the real one).
    static void SetTestAdapters(std::optional<std::vector<AdapterInfo>> adapters);
    // Replaces the device factory (null: GlDevice).
    static void SetDeviceFactory(DeviceFactory factory);
    // A typical adapter: the desktop mode, every usual size up to it in X8R8G8B8, a HAL device
    // with hardware transform and lighting that renders windowed, and a REF device that does
    // not; textures in the 32- and 16-bit formats, D32 and D16, both index formats.
    static AdapterInfo StandardAdapter(const DisplayMode& desktop);
    // Caps of a device type as the standard adapter gives them.
    static Caps StandardCaps(DeviceType type);

    const std::vector<AdapterInfo>& Adapters() const { return adapters; }
    // With no adapter: why the display gave none, in SDL's words when SDL said why ("" when it
    // did not, or for a test's list).
    const std::string& UnavailableReason() const { return unavailableReason; }

private:
    const AdapterInfo* Adapter(uint32_t adapter) const;
    const DeviceTypeInfo* FindType(uint32_t adapter, DeviceType type) const;

    std::vector<AdapterInfo> adapters;
    std::string unavailableReason;
};

}  // namespace gfx
