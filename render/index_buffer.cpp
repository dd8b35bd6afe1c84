#include "render/index_buffer.h"

#include "core/application.h"
#include "core/status.h"

// ---- IndexBuffer -------------------------------------------------------------------------------

IndexBuffer::IndexBuffer(int32_t indexCount, int32_t uses32Bit, int32_t preloadFlag, int32_t releaseLevel,
                         FillCallback fillCallback)
    : indexCount(indexCount),
      uses32Bit(uses32Bit),
      fillCallback(fillCallback),
      releaseLevel(releaseLevel),
      preloadFlag(preloadFlag) {}

IndexBuffer::~IndexBuffer() {
    IndexBuffer::Release();
}

int32_t IndexBuffer::Create() {
    if (deviceBuffer) Release();
    gfx::Device* device = g_Application != nullptr ? g_Application->GetDevice() : nullptr;
    if (device == nullptr) return kStatusFail;
    if (indexCount < 1) return kStatusFail;
    gfx::Format format = gfx::Format::Index16;
    uint32_t length = static_cast<uint32_t>(indexCount) * 2u;
    if (uses32Bit == 1) {
        if (g_Application->IsFormatSupported(static_cast<uint32_t>(gfx::Format::Index32),
                                             static_cast<uint32_t>(gfx::ResourceType::IndexBuffer), 0) != 0) {
            format = gfx::Format::Index32;
            length *= 2u;
        } else {
            uses32Bit = 0;
        }
    }
    int32_t status =
        device->CreateIndexBuffer(length, gfx::kUsageWriteOnly, format, gfx::Pool::Managed, &deviceBuffer);
    if (status < 0) {
        status = device->CreateIndexBuffer(length, gfx::kUsageWriteOnly, format, gfx::Pool::Default,
                                           &deviceBuffer);
        if (status < 0) {
            deviceBuffer.reset();
            return kStatusFail;
        }
    }
    if (fillCallback != nullptr) fillCallback(this);
    return status;
}

int32_t IndexBuffer::Release() {
    deviceBuffer.reset();
    return kStatusOk;
}

int32_t IndexBuffer::Recreate() {
    if (!deviceBuffer) return kStatusOk;
    Release();
    return Create();
}

gfx::IndexBuffer* IndexBuffer::GetBuffer() {
    if (!deviceBuffer) Create();
    return deviceBuffer.get();
}

void IndexBuffer::SetIndexCount(int32_t count) {
    if (count == indexCount || count < 0) return;
    indexCount = count;
    Recreate();
}

void IndexBuffer::SetUses32BitIndices(int32_t flag) {
    if (flag == uses32Bit) return;
    uses32Bit = flag;
    Recreate();
}

// ---- IndexBufferPool ---------------------------------------------------------------------------

IndexBufferPool::IndexBufferPool() = default;

IndexBufferPool::~IndexBufferPool() {
    DeleteAll();
}

int32_t IndexBufferPool::CreateSceneBuffer(int32_t indexCount, int32_t uses32Bit, int32_t preloadFlag,
                                           int32_t releaseLevel, IndexBuffer::FillCallback fillCallback) {
    auto buffer =
        std::make_unique<IndexBuffer>(indexCount, uses32Bit, preloadFlag, releaseLevel, fillCallback);
    buffer->SetSceneOwned(1);
    return buffers.Place(std::move(buffer));
}

int32_t IndexBufferPool::CreateBuffer(int32_t indexCount, int32_t uses32Bit, int32_t preloadFlag,
                                      int32_t releaseLevel, IndexBuffer::FillCallback fillCallback) {
    return buffers.Place(
        std::make_unique<IndexBuffer>(indexCount, uses32Bit, preloadFlag, releaseLevel, fillCallback));
}

IndexBuffer* IndexBufferPool::GetIndexBuffer(int32_t handle) const {
    return buffers.Get(handle);
}

gfx::IndexBuffer* IndexBufferPool::GetDeviceBuffer(int32_t handle) {
    IndexBuffer* buffer = GetIndexBuffer(handle);
    return buffer != nullptr ? buffer->GetBuffer() : nullptr;
}

int32_t IndexBufferPool::InitDeviceObjects() {
    buffers.InitDeviceObjects();
    return kStatusOk;
}

int32_t IndexBufferPool::InvalidateDeviceObjects() {
    buffers.InvalidateDeviceObjects();
    return kStatusOk;
}

int32_t IndexBufferPool::RestoreDeviceObjects() {
    buffers.RestoreDeviceObjects();
    return kStatusOk;
}

int32_t IndexBufferPool::DeleteAll() {
    buffers.DeleteAll();
    return kStatusOk;
}

int32_t IndexBufferPool::DeleteSceneBuffers() {
    buffers.DeleteSceneBuffers();
    return kStatusOk;
}
