/*
 * Maps each of the six vertex layouts to its format bits and byte size through one table, and
 * supplies the VertexBuffer hooks that size a device buffer as vertex count times vertex size;
 * changing the layout rebuilds the buffer, while changing the used count does not.
 */
#include "render/vertex_buffer.h"

namespace {

// The format bits passed to the device, and the bytes per vertex.
struct LayoutInfo {
    uint32_t fvf;
    int32_t size;
};

// Indexed by layout number, and the sizes of layouts 0, 1, 2 and 5 agree with the header's
// static_assert.
constexpr LayoutInfo kLayouts[kVertexLayoutCount] = {
    {0x112, 32}, {0x142, 24}, {0x144, 28}, {0x212, 40}, {0x244, 36}, {0x152, 36},
};

bool ValidLayout(int32_t layout) {
    return layout >= 0 && layout < kVertexLayoutCount;
}

}  // namespace

uint32_t VertexLayoutFvf(int32_t layout) {
    // A layout outside 0 to 5 yields 0 rather than reading past the table.
    return ValidLayout(layout) ? kLayouts[layout].fvf : 0;
}
int32_t VertexLayoutSize(int32_t layout) {
    return ValidLayout(layout) ? kLayouts[layout].size : 0;
}

// ---- VertexBuffer ------------------------------------------------------------------------------

VertexBuffer::VertexBuffer(int32_t vertexCount, int32_t layout, int32_t preloadFlag, int32_t releaseLevel,
                           FillCallback fillCallback)
    : DeviceBackedBuffer(vertexCount, preloadFlag, releaseLevel, fillCallback), layout(layout) {}

bool VertexBuffer::PrepareDeviceBuffer() {
    // CreateDeviceBuffer indexes the table without a check of its own.
    return ValidLayout(layout);
}

int32_t VertexBuffer::CreateDeviceBuffer(gfx::Device* device, gfx::Pool pool,
                                         std::unique_ptr<gfx::VertexBuffer>* out) {
    // For example, 100 vertices of layout 2 take 100 × 28 = 2800 bytes.
    const uint32_t length = static_cast<uint32_t>(Count()) * static_cast<uint32_t>(kLayouts[layout].size);
    return device->CreateVertexBuffer(length, gfx::kUsageWriteOnly, kLayouts[layout].fvf, pool, out);
}

void VertexBuffer::SetUsedCount(int32_t count) {
    // Only the stored draw count changes, so no device buffer is rebuilt.
    if (count == usedCount || count < 0) return;
    usedCount = count;
}

void VertexBuffer::SetLayout(int32_t newLayout) {
    // Setting the same layout again skips the rebuild.
    if (newLayout == layout) return;
    layout = newLayout;
    Recreate();
}

// ---- VertexBufferManager -----------------------------------------------------------------------

uint32_t VertexBufferManager::GetFvf(int32_t handle) const {
    VertexBuffer* buffer = GetVertexBuffer(handle);
    // An unknown or empty handle yields 0, the same value as an invalid layout.
    return buffer != nullptr ? buffer->GetFvf() : 0;
}
