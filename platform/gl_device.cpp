#include "platform/gl_device.h"

namespace gfx {
int32_t CreateGlDevice(const DeviceCreateInfo&, std::unique_ptr<Device>* device) {
    if (device) device->reset();
    return kErrNotAvailable;
}
GlDeviceHooks* GetGlDeviceHooks(Device*) { return nullptr; }
}  // namespace gfx
