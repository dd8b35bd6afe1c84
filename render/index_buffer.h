#pragma once
// Index buffers of 16- or 32-bit indices, and the application's pool of them.
//
// Like the vertex buffers, an IndexBuffer rebuilds its device buffer from its count and index
// width (see device_buffer.h); its fill callback (when set) writes the indices after every
// creation and may change the count, which rebuilds the buffer and runs the callback again.
// Buffers are addressed by handle: an index into the pool's list, -1 for none.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx_device.h"
#include "render/buffer_slots.h"
#include "render/device_buffer.h"

class IndexBuffer : public DeviceBackedBuffer<IndexBuffer, gfx::IndexBuffer> {
  public:
    // Stores the values; creates no device buffer.
    IndexBuffer(int32_t indexCount, int32_t uses32Bit, int32_t preloadFlag, int32_t releaseLevel,
                FillCallback fillCallback);

    // After a creation: the width of the indices actually stored (1 = 32-bit).
    int32_t Uses32BitIndices() const { return uses32Bit; }
    int32_t GetIndexCount() const { return Count(); }

    // A new non-negative count is stored and an existing device buffer rebuilt at that size.
    void SetIndexCount(int32_t count) { SetCount(count); }
    void SetUses32BitIndices(int32_t flag);

  protected:
    // 32-bit indices when wanted and the device supports them; the flag is cleared for good
    // otherwise.
    bool PrepareDeviceBuffer() override;
    int32_t CreateDeviceBuffer(gfx::Device* device, gfx::Pool pool,
                               std::unique_ptr<gfx::IndexBuffer>* out) override;

  private:
    int32_t uses32Bit = 0;
};

class IndexBufferPool : public BufferSlots<IndexBuffer> {
  public:
    // Null for a negative handle, one past the slots, or an empty slot.
    IndexBuffer* GetIndexBuffer(int32_t handle) const { return Get(handle); }
};
