/*
 * Implements the index-specific hooks of DeviceBackedBuffer. The device's format check can turn a
 * 32-bit request into 16-bit, CreateDeviceBuffer sizes a write-only buffer from the count and the
 * width, and changing the width rebuilds the buffer.
 */
#include "render/index_buffer.h"

#include "core/application.h"

// ---- IndexBuffer -------------------------------------------------------------------------------

IndexBuffer::IndexBuffer(int32_t indexCount, int32_t uses32Bit, int32_t preloadFlag, int32_t releaseLevel,
                         FillCallback fillCallback)
    : DeviceBackedBuffer(indexCount, preloadFlag, releaseLevel, fillCallback), uses32Bit(uses32Bit) {}

bool IndexBuffer::PrepareDeviceBuffer() {
    // Only exactly 1 counts as 32-bit, here and in CreateDeviceBuffer.
    if (uses32Bit == 1 &&
        g_Application->IsFormatSupported(static_cast<uint32_t>(gfx::Format::Index32),
                                         static_cast<uint32_t>(gfx::ResourceType::IndexBuffer), 0) == 0) {
        uses32Bit = 0;
    }
    return true;
}

int32_t IndexBuffer::CreateDeviceBuffer(gfx::Device* device, gfx::Pool pool,
                                        std::unique_ptr<gfx::IndexBuffer>* out) {
    const bool wide = uses32Bit == 1;
    // E.g. 1000 indices need 4000 bytes at 32 bits and 2000 at 16.
    const uint32_t length = static_cast<uint32_t>(Count()) * (wide ? 4u : 2u);
    const gfx::Format format = wide ? gfx::Format::Index32 : gfx::Format::Index16;
    return device->CreateIndexBuffer(length, gfx::kUsageWriteOnly, format, pool, out);
}

void IndexBuffer::SetUses32BitIndices(int32_t flag) {
    // An unchanged flag skips the rebuild.
    if (flag == uses32Bit) return;
    uses32Bit = flag;
    Recreate();
}
