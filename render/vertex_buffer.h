#pragma once
// Vertex buffers of the six fixed vertex layouts, and the application's registry of them.
//
// A VertexBuffer rebuilds its device buffer from its count and layout (see device_buffer.h).
// Buffers are addressed by handle: an index into the manager's list, -1 for none.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx_device.h"
#include "render/buffer_slots.h"
#include "render/device_buffer.h"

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

class VertexBuffer : public DeviceBackedBuffer<VertexBuffer, gfx::VertexBuffer> {
  public:
    // Stores the values; creates no device buffer.
    VertexBuffer(int32_t vertexCount, int32_t layout, int32_t preloadFlag, int32_t releaseLevel,
                 FillCallback fillCallback);

    uint32_t GetFvf() const { return VertexLayoutFvf(layout); }
    int32_t GetVertexSize() const { return VertexLayoutSize(layout); }
    int32_t GetVertexCount() const { return Count(); }
    int32_t GetUsedCount() const { return usedCount; }
    int32_t GetLayout() const { return layout; }

    // A new non-negative count is stored and an existing device buffer rebuilt at that size.
    void SetVertexCount(int32_t count) { SetCount(count); }
    // The number of primitives the owner draws; negative values are ignored.
    void SetUsedCount(int32_t count);
    // A new layout is stored (unchecked) and an existing device buffer rebuilt.
    void SetLayout(int32_t newLayout);

  protected:
    // A layout outside 0..5 makes no device buffer.
    bool PrepareDeviceBuffer() override;
    int32_t CreateDeviceBuffer(gfx::Device* device, gfx::Pool pool,
                               std::unique_ptr<gfx::VertexBuffer>* out) override;

  private:
    int32_t layout = 0;
    int32_t usedCount = 0;
};

class VertexBufferManager : public BufferSlots<VertexBuffer> {
  public:
    // Null for a negative handle, one past the slots, or an empty slot.
    VertexBuffer* GetVertexBuffer(int32_t handle) const { return Get(handle); }
    uint32_t GetFvf(int32_t handle) const;
};
