#pragma once
// What vertex and index buffers share. A buffer keeps what it needs to build its device buffer
// again at any time (count, its kind's own values, flags, fill callback) and creates the device
// buffer lazily, at the first request: managed pool first, then the default pool.

#include <cstdint>
#include <memory>

#include "platform/gfx_device.h"

// Self is the buffer class (VertexBuffer, IndexBuffer), DeviceObject the device buffer it
// builds (gfx::VertexBuffer, gfx::IndexBuffer).
template <typename Self, typename DeviceObject>
class DeviceBackedBuffer {
  public:
    // Called after every successful creation of the device buffer, to write the contents again.
    using FillCallback = void (*)(Self* buffer);
    using DeviceType = DeviceObject;

    virtual ~DeviceBackedBuffer();
    DeviceBackedBuffer(const DeviceBackedBuffer&) = delete;
    DeviceBackedBuffer& operator=(const DeviceBackedBuffer&) = delete;

    // Builds the device buffer and runs the fill callback. 0x80004005 without a device, with a
    // count below 1 or when both pools fail.
    virtual int32_t Create();
    // Drops the device buffer. Returns 0.
    virtual int32_t Release();
    // Rebuilds an existing device buffer; does nothing (0) when there is none.
    virtual int32_t Recreate();

    // The device buffer, created first when absent; null when creation fails.
    DeviceObject* GetBuffer();
    int32_t HasBuffer() const { return deviceBuffer ? 1 : 0; }
    int32_t GetHandle() const { return handle; }
    int32_t IsSceneOwned() const { return sceneOwned; }
    int32_t GetReleaseLevel() const { return releaseLevel; }
    int32_t GetPreloadFlag() const { return preloadFlag; }
    void SetSceneOwned(int32_t flag) { sceneOwned = flag; }
    void SetHandle(int32_t newHandle) { handle = newHandle; }

  protected:
    // Stores the values; creates no device buffer.
    DeviceBackedBuffer(int32_t count, int32_t preloadFlag, int32_t releaseLevel, FillCallback fillCallback);

    // Settles what the device buffer is made of before the pools are tried; false makes no
    // device buffer (Create still runs the fill callback and succeeds).
    virtual bool PrepareDeviceBuffer() = 0;
    // Asks the device for the buffer in one pool.
    virtual int32_t CreateDeviceBuffer(gfx::Device* device, gfx::Pool pool,
                                       std::unique_ptr<DeviceObject>* out) = 0;

    int32_t Count() const { return count; }
    // A new non-negative count is stored and an existing device buffer rebuilt at that size.
    void SetCount(int32_t newCount);

  private:
    int32_t sceneOwned = 0;
    int32_t handle = -1;
    std::unique_ptr<DeviceObject> deviceBuffer;
    int32_t count = 0;
    FillCallback fillCallback = nullptr;
    int32_t releaseLevel = -1;
    int32_t preloadFlag = 0;
};
