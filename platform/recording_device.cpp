#include "platform/recording_device.h"

#include "platform/gfx_shadow_device.h"

namespace gfx {
namespace {

// Draws nothing: the shared core keeps the states, the CPU copies and the call log; Clear and
// CopyRects work on the CPU copies.
class RecordingDevice final : public ShadowDevice {
public:
    explicit RecordingDevice(const DeviceCreateInfo& info) : ShadowDevice(info) { logging = true; }
};

}  // namespace

std::unique_ptr<Device> CreateRecordingDevice(const PresentParameters& params, const Caps& caps) {
    DeviceCreateInfo info;
    info.params = params;
    if (info.params.backBufferWidth == 0) info.params.backBufferWidth = 640;
    if (info.params.backBufferHeight == 0) info.params.backBufferHeight = 480;
    if (info.params.backBufferFormat == Format::Unknown) info.params.backBufferFormat = Format::X8R8G8B8;
    info.caps = caps;
    info.displayMode = DisplayMode{info.params.backBufferWidth, info.params.backBufferHeight, 60,
                                   info.params.backBufferFormat};
    return std::make_unique<RecordingDevice>(info);
}

DeviceFactory RecordingDeviceFactory() {
    return [](const DeviceCreateInfo& info, std::unique_ptr<Device>* device) -> int32_t {
        if (!device) return kErrInvalidCall;
        *device = std::make_unique<RecordingDevice>(info);
        return kOk;
    };
}

}  // namespace gfx
