#pragma once
// Vertex buffers of the six fixed vertex layouts, and the application's registry of them.
//
// A VertexBuffer keeps what it needs to build its device buffer again at any time (count,
// layout, flags, fill callback) and creates the device buffer lazily, at the first request.
// Buffers are addressed by handle: an index into the manager's list, -1 for none.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx_device.h"
#include "render/buffer_slots.h"

// Vertex layouts: 0 position, normal, uv (lit meshes); 1 position, colour, uv ("[C]" meshes);
// 2 screen position and rhw, colour, uv (2D quads); 3 position, normal, two uv pairs;
// 4 screen position and rhw, colour, two uv pairs; 5 position, normal, colour, uv ("[NM]").
constexpr int32_t kVertexLayoutCount = 6;

// The vertex format bits and the vertex size of a layout; 0 for a layout outside 0..5.
uint32_t VertexLayoutFvf(int32_t layout);
int32_t VertexLayoutSize(int32_t layout);

// One vertex of each layout the game fills, in the device's byte order.
struct VertexLit {  // layout 0
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float nx = 0.0f, ny = 0.0f, nz = 0.0f;
    float u = 0.0f, v = 0.0f;
};
struct VertexColoured {  // layout 1
    float x = 0.0f, y = 0.0f, z = 0.0f;
    uint32_t diffuse = 0;
    float u = 0.0f, v = 0.0f;
};
struct VertexScreen {  // layout 2
    float x = 0.0f, y = 0.0f, z = 0.0f, rhw = 0.0f;
    uint32_t diffuse = 0;
    float u = 0.0f, v = 0.0f;
};
struct VertexLitColoured {  // layout 5
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float nx = 0.0f, ny = 0.0f, nz = 0.0f;
    uint32_t diffuse = 0;
    float u = 0.0f, v = 0.0f;
};
static_assert(sizeof(VertexLit) == 32 && sizeof(VertexColoured) == 24 && sizeof(VertexScreen) == 28 &&
              sizeof(VertexLitColoured) == 36);

class VertexBuffer {
  public:
    // Called after every successful creation of the device buffer, to write the contents again.
    using FillCallback = void (*)(VertexBuffer* buffer);

    // Stores the values; creates no device buffer.
    VertexBuffer(int32_t vertexCount, int32_t layout, int32_t preloadFlag, int32_t releaseLevel,
                 FillCallback fillCallback);
    virtual ~VertexBuffer();
    VertexBuffer(const VertexBuffer&) = delete;
    VertexBuffer& operator=(const VertexBuffer&) = delete;

    // Builds the device buffer (managed pool first, then the default pool) and runs the fill
    // callback. 0x80004005 without a device, with a count below 1 or when both pools fail.
    virtual int32_t Create();
    // Drops the device buffer. Returns 0.
    virtual int32_t Release();
    // Rebuilds an existing device buffer; does nothing (0) when there is none.
    virtual int32_t Recreate();

    // The device buffer, created first when absent; null when creation fails.
    gfx::VertexBuffer* GetBuffer();
    int32_t HasBuffer() const { return deviceBuffer ? 1 : 0; }
    uint32_t GetFvf() const { return VertexLayoutFvf(layout); }
    int32_t GetVertexSize() const { return VertexLayoutSize(layout); }
    int32_t GetVertexCount() const { return vertexCount; }
    int32_t GetUsedCount() const { return usedCount; }
    int32_t GetLayout() const { return layout; }
    int32_t GetHandle() const { return handle; }
    int32_t IsSceneOwned() const { return sceneOwned; }
    int32_t GetReleaseLevel() const { return releaseLevel; }
    int32_t GetPreloadFlag() const { return preloadFlag; }

    // A new non-negative count is stored and an existing device buffer rebuilt at that size.
    void SetVertexCount(int32_t count);
    // The number of primitives the owner draws; negative values are ignored.
    void SetUsedCount(int32_t count);
    // A new layout is stored (unchecked) and an existing device buffer rebuilt.
    void SetLayout(int32_t newLayout);
    void SetSceneOwned(int32_t flag) { sceneOwned = flag; }
    void SetHandle(int32_t newHandle) { handle = newHandle; }

  private:
    int32_t sceneOwned = 0;
    int32_t handle = -1;
    std::unique_ptr<gfx::VertexBuffer> deviceBuffer;
    int32_t vertexCount = 0;
    int32_t layout = 0;
    FillCallback fillCallback = nullptr;
    int32_t usedCount = 0;
    int32_t releaseLevel = -1;
    int32_t preloadFlag = 0;
};

class VertexBufferManager {
  public:
    VertexBufferManager();
    virtual ~VertexBufferManager();
    VertexBufferManager(const VertexBufferManager&) = delete;
    VertexBufferManager& operator=(const VertexBufferManager&) = delete;

    // Places a new buffer in the first empty slot (or appends it) and returns its handle.
    // No device buffer is created here.
    int32_t CreateBuffer(int32_t vertexCount, int32_t layout, int32_t preloadFlag, int32_t releaseLevel,
                         VertexBuffer::FillCallback fillCallback);
    // The same, marking the buffer as owned by a scene.
    int32_t CreateSceneBuffer(int32_t vertexCount, int32_t layout, int32_t preloadFlag, int32_t releaseLevel,
                              VertexBuffer::FillCallback fillCallback);
    // Null for a negative handle, one past the slots, or an empty slot.
    VertexBuffer* GetVertexBuffer(int32_t handle) const;
    // Number of slots, empty ones included.
    int32_t GetCount() const { return buffers.Count(); }
    gfx::VertexBuffer* GetDeviceBuffer(int32_t handle);
    uint32_t GetFvf(int32_t handle) const;

    // Creates the device buffers of preloaded buffers (release level 0 or below) and drops
    // those of buffers with a positive release level.
    int32_t InitDeviceObjects();
    // Drops every device buffer.
    int32_t InvalidateDeviceObjects();
    // Rebuilds the device buffers that exist; absent ones come back at their next request.
    int32_t RestoreDeviceObjects();
    // Drops and deletes every buffer and empties the list.
    int32_t DeleteAll();
    // Deletes the scene-owned buffers, leaving their slots empty.
    int32_t DeleteSceneBuffers();

  private:
    BufferSlots<VertexBuffer> buffers;
};
