#pragma once
// A graphics device for unit tests: it keeps the same state and CPU copies of resources as the
// OpenGL device, draws nothing and records every call with its arguments (GetCallLog).
// Clear fills the render target's CPU copy, so ReadBackBuffer shows the clear colour.

#include <memory>

#include "platform/gfx_device.h"
#include "platform/gfx_display.h"

namespace gfx {

// A back buffer of 0 x 0 becomes 640 x 480; an unknown back-buffer format X8R8G8B8.
std::unique_ptr<Device> CreateRecordingDevice(const PresentParameters& params = PresentParameters{},
                                              const Caps& caps = DisplaySystem::StandardCaps(DeviceType::Hal));

// A device factory for DisplaySystem::SetDeviceFactory that makes recording devices.
DeviceFactory RecordingDeviceFactory();

}  // namespace gfx
