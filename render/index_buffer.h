#pragma once
// Index buffers of 16- or 32-bit indices, and the application's pool of them.
//
// Like the vertex buffers, an IndexBuffer keeps what it needs to build its device buffer again
// and creates it lazily; its fill callback (when set) writes the indices after every creation.
// Buffers are addressed by handle: an index into the pool's list, -1 for none.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx_device.h"
#include "render/buffer_slots.h"

class IndexBuffer {
  public:
    // Called after every successful creation of the device buffer. It may change the count,
    // which rebuilds the buffer and runs the callback again.
    using FillCallback = void (*)(IndexBuffer* buffer);

    // Stores the values; creates no device buffer.
    IndexBuffer(int32_t indexCount, int32_t uses32Bit, int32_t preloadFlag, int32_t releaseLevel,
                FillCallback fillCallback);
    virtual ~IndexBuffer();
    IndexBuffer(const IndexBuffer&) = delete;
    IndexBuffer& operator=(const IndexBuffer&) = delete;

    // Builds the device buffer: 32-bit indices when wanted and the device supports them (the
    // flag is cleared for good otherwise), managed pool first, then default; then runs the fill
    // callback. 0x80004005 without a device, with a count below 1 or when both pools fail.
    virtual int32_t Create();
    virtual int32_t Release();
    // Rebuilds an existing device buffer; does nothing (0) when there is none.
    virtual int32_t Recreate();

    // The device buffer, created first when absent; null when creation fails.
    gfx::IndexBuffer* GetBuffer();
    int32_t HasBuffer() const { return deviceBuffer ? 1 : 0; }
    // After a creation: the width of the indices actually stored (1 = 32-bit).
    int32_t Uses32BitIndices() const { return uses32Bit; }
    int32_t IsSceneOwned() const { return sceneOwned; }
    int32_t GetIndexCount() const { return indexCount; }
    int32_t GetHandle() const { return handle; }

    // A new non-negative count is stored and an existing device buffer rebuilt at that size.
    void SetIndexCount(int32_t count);
    void SetUses32BitIndices(int32_t flag);
    void SetSceneOwned(int32_t flag) { sceneOwned = flag; }
    void SetHandle(int32_t newHandle) { handle = newHandle; }
    int32_t GetReleaseLevel() const { return releaseLevel; }
    int32_t GetPreloadFlag() const { return preloadFlag; }

  private:
    int32_t sceneOwned = 0;
    int32_t handle = -1;
    std::unique_ptr<gfx::IndexBuffer> deviceBuffer;
    int32_t indexCount = 0;
    int32_t uses32Bit = 0;
    FillCallback fillCallback = nullptr;
    int32_t releaseLevel = -1;
    int32_t preloadFlag = 0;
};

class IndexBufferPool {
  public:
    IndexBufferPool();
    virtual ~IndexBufferPool();
    IndexBufferPool(const IndexBufferPool&) = delete;
    IndexBufferPool& operator=(const IndexBufferPool&) = delete;

    // Places a new scene-owned buffer in the first empty slot (or appends it); returns its handle.
    int32_t CreateSceneBuffer(int32_t indexCount, int32_t uses32Bit, int32_t preloadFlag,
                              int32_t releaseLevel, IndexBuffer::FillCallback fillCallback);
    int32_t CreateBuffer(int32_t indexCount, int32_t uses32Bit, int32_t preloadFlag, int32_t releaseLevel,
                         IndexBuffer::FillCallback fillCallback);
    // Null for a negative handle, one past the slots, or an empty slot.
    IndexBuffer* GetIndexBuffer(int32_t handle) const;
    int32_t GetCount() const { return buffers.Count(); }
    gfx::IndexBuffer* GetDeviceBuffer(int32_t handle);

    int32_t InitDeviceObjects();
    int32_t InvalidateDeviceObjects();
    int32_t RestoreDeviceObjects();
    int32_t DeleteAll();
    int32_t DeleteSceneBuffers();

  private:
    BufferSlots<IndexBuffer> buffers;
};
