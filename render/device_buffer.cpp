/*
 * Implements the shared lifetime of a device-backed buffer. Create gets the device from the
 * application and lets the subclass settle its contents through PrepareDeviceBuffer. It then asks
 * for the buffer in the managed pool, falls back to the default pool, and runs the fill callback.
 * GetBuffer creates on demand, while SetCount and Recreate rebuild only a buffer that already
 * exists.
 */
#include "render/device_buffer.h"

#include "core/application.h"
#include "core/status.h"
#include "render/index_buffer.h"
#include "render/vertex_buffer.h"

template <typename Self, typename DeviceObject>
DeviceBackedBuffer<Self, DeviceObject>::DeviceBackedBuffer(int32_t count, int32_t preloadFlag,
                                                           int32_t releaseLevel, FillCallback fillCallback)
    : count(count), fillCallback(fillCallback), releaseLevel(releaseLevel), preloadFlag(preloadFlag) {}

template <typename Self, typename DeviceObject>
DeviceBackedBuffer<Self, DeviceObject>::~DeviceBackedBuffer() {
    // The qualified call names the base Release; by this point the subclass part is already
    // destroyed.
    DeviceBackedBuffer::Release();
}

template <typename Self, typename DeviceObject>
int32_t DeviceBackedBuffer<Self, DeviceObject>::Create() {
    if (deviceBuffer) Release();
    gfx::Device* device = g_Application != nullptr ? g_Application->GetDevice() : nullptr;
    if (device == nullptr) return kStatusFail;
    if (count < 1) return kStatusFail;
    int32_t status = kStatusOk;
    // When PrepareDeviceBuffer declines, status stays kStatusOk and no buffer exists, yet the fill
    // callback below still runs.
    if (PrepareDeviceBuffer()) {
        status = CreateDeviceBuffer(device, gfx::Pool::Managed, &deviceBuffer);
        if (status < 0) {
            status = CreateDeviceBuffer(device, gfx::Pool::Default, &deviceBuffer);
            if (status < 0) {
                // Clears what the failed attempts left, so HasBuffer reports 0 and the fill
                // callback is skipped.
                deviceBuffer.reset();
                return kStatusFail;
            }
        }
    }
    if (fillCallback != nullptr) fillCallback(static_cast<Self*>(this));
    return status;
}

template <typename Self, typename DeviceObject>
int32_t DeviceBackedBuffer<Self, DeviceObject>::Release() {
    deviceBuffer.reset();
    return kStatusOk;
}

template <typename Self, typename DeviceObject>
int32_t DeviceBackedBuffer<Self, DeviceObject>::Recreate() {
    if (!deviceBuffer) return kStatusOk;
    Release();
    return Create();
}

template <typename Self, typename DeviceObject>
DeviceObject* DeviceBackedBuffer<Self, DeviceObject>::GetBuffer() {
    // Create's status is dropped; a failure shows only as a null return.
    if (!deviceBuffer) Create();
    return deviceBuffer.get();
}

template <typename Self, typename DeviceObject>
void DeviceBackedBuffer<Self, DeviceObject>::SetCount(int32_t newCount) {
    if (newCount == count || newCount < 0) return;
    count = newCount;
    Recreate();
}

template class DeviceBackedBuffer<VertexBuffer, gfx::VertexBuffer>;
template class DeviceBackedBuffer<IndexBuffer, gfx::IndexBuffer>;
