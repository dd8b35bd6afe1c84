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

IndexBuffer::~IndexBuffer() { IndexBuffer::Release(); }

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
    int32_t status = device->CreateIndexBuffer(length, gfx::kUsageWriteOnly, format, gfx::Pool::Managed, &deviceBuffer);
    if (status < 0) {
        status = device->CreateIndexBuffer(length, gfx::kUsageWriteOnly, format, gfx::Pool::Default, &deviceBuffer);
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

IndexBufferPool::IndexBufferPool() { buffers.reserve(1000); }

IndexBufferPool::~IndexBufferPool() { DeleteAll(); }

int32_t IndexBufferPool::Place(std::unique_ptr<IndexBuffer> buffer) {
    IndexBuffer* raw = buffer.get();
    int32_t handle = -1;
    for (size_t i = 0; i < buffers.size(); ++i) {
        if (!buffers[i]) {
            buffers[i] = std::move(buffer);
            handle = static_cast<int32_t>(i);
            break;
        }
    }
    if (handle < 0) {
        buffers.push_back(std::move(buffer));
        handle = static_cast<int32_t>(buffers.size() - 1);
    }
    raw->SetHandle(handle);
    return handle;
}

int32_t IndexBufferPool::CreateSceneBuffer(int32_t indexCount, int32_t uses32Bit, int32_t preloadFlag,
                                           int32_t releaseLevel, IndexBuffer::FillCallback fillCallback) {
    auto buffer = std::make_unique<IndexBuffer>(indexCount, uses32Bit, preloadFlag, releaseLevel, fillCallback);
    buffer->SetSceneOwned(1);
    return Place(std::move(buffer));
}

int32_t IndexBufferPool::CreateBuffer(int32_t indexCount, int32_t uses32Bit, int32_t preloadFlag,
                                      int32_t releaseLevel, IndexBuffer::FillCallback fillCallback) {
    return Place(std::make_unique<IndexBuffer>(indexCount, uses32Bit, preloadFlag, releaseLevel, fillCallback));
}

IndexBuffer* IndexBufferPool::GetIndexBuffer(int32_t handle) const {
    if (handle < 0 || handle >= GetCount()) return nullptr;
    return buffers[static_cast<size_t>(handle)].get();
}

gfx::IndexBuffer* IndexBufferPool::GetDeviceBuffer(int32_t handle) {
    IndexBuffer* buffer = GetIndexBuffer(handle);
    return buffer != nullptr ? buffer->GetBuffer() : nullptr;
}

int32_t IndexBufferPool::InitDeviceObjects() {
    for (auto& buffer : buffers) {
        if (!buffer) continue;
        if (buffer->GetReleaseLevel() <= 0) {
            if (!buffer->HasBuffer() && buffer->GetPreloadFlag() != 0) buffer->Create();
        } else {
            buffer->Release();
        }
    }
    return kStatusOk;
}

int32_t IndexBufferPool::InvalidateDeviceObjects() {
    for (auto& buffer : buffers) {
        if (buffer) buffer->Release();
    }
    return kStatusOk;
}

int32_t IndexBufferPool::RestoreDeviceObjects() {
    for (auto& buffer : buffers) {
        if (buffer) buffer->Recreate();
    }
    return kStatusOk;
}

int32_t IndexBufferPool::DeleteAll() {
    InvalidateDeviceObjects();
    for (auto& buffer : buffers) buffer.reset();
    buffers.clear();
    return kStatusOk;
}

int32_t IndexBufferPool::DeleteSceneBuffers() {
    for (auto& buffer : buffers) {
        if (buffer && buffer->IsSceneOwned() != 0) {
            buffer->Release();
            buffer.reset();
        }
    }
    return kStatusOk;
}
