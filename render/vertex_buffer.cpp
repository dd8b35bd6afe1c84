#include "render/vertex_buffer.h"

#include "core/application.h"
#include "core/status.h"

namespace {

struct LayoutInfo {
    uint32_t fvf;
    int32_t size;
};

constexpr LayoutInfo kLayouts[kVertexLayoutCount] = {
    {0x112, 32}, {0x142, 24}, {0x144, 28}, {0x212, 40}, {0x244, 36}, {0x152, 36},
};

bool ValidLayout(int32_t layout) {
    return layout >= 0 && layout < kVertexLayoutCount;
}

}  // namespace

uint32_t VertexLayoutFvf(int32_t layout) {
    return ValidLayout(layout) ? kLayouts[layout].fvf : 0;
}
int32_t VertexLayoutSize(int32_t layout) {
    return ValidLayout(layout) ? kLayouts[layout].size : 0;
}

// ---- VertexBuffer ------------------------------------------------------------------------------

VertexBuffer::VertexBuffer(int32_t vertexCount, int32_t layout, int32_t preloadFlag, int32_t releaseLevel,
                           FillCallback fillCallback)
    : vertexCount(vertexCount),
      layout(layout),
      fillCallback(fillCallback),
      releaseLevel(releaseLevel),
      preloadFlag(preloadFlag) {}

VertexBuffer::~VertexBuffer() {
    VertexBuffer::Release();
}

int32_t VertexBuffer::Create() {
    if (deviceBuffer) Release();
    gfx::Device* device = g_Application != nullptr ? g_Application->GetDevice() : nullptr;
    if (device == nullptr) return kStatusFail;
    if (vertexCount < 1) return kStatusFail;
    int32_t status = kStatusOk;
    if (ValidLayout(layout)) {
        const uint32_t length =
            static_cast<uint32_t>(vertexCount) * static_cast<uint32_t>(kLayouts[layout].size);
        const uint32_t fvf = kLayouts[layout].fvf;
        status =
            device->CreateVertexBuffer(length, gfx::kUsageWriteOnly, fvf, gfx::Pool::Managed, &deviceBuffer);
        if (status < 0) {
            status = device->CreateVertexBuffer(length, gfx::kUsageWriteOnly, fvf, gfx::Pool::Default,
                                                &deviceBuffer);
            if (status < 0) {
                deviceBuffer.reset();
                return kStatusFail;
            }
        }
    }
    if (fillCallback != nullptr) fillCallback(this);
    return status;
}

int32_t VertexBuffer::Release() {
    deviceBuffer.reset();
    return kStatusOk;
}

int32_t VertexBuffer::Recreate() {
    if (!deviceBuffer) return kStatusOk;
    Release();
    return Create();
}

gfx::VertexBuffer* VertexBuffer::GetBuffer() {
    if (!deviceBuffer) Create();
    return deviceBuffer.get();
}

void VertexBuffer::SetVertexCount(int32_t count) {
    if (count == vertexCount || count < 0) return;
    vertexCount = count;
    Recreate();
}

void VertexBuffer::SetUsedCount(int32_t count) {
    if (count == usedCount || count < 0) return;
    usedCount = count;
}

void VertexBuffer::SetLayout(int32_t newLayout) {
    if (newLayout == layout) return;
    layout = newLayout;
    Recreate();
}

// ---- VertexBufferManager -----------------------------------------------------------------------

VertexBufferManager::VertexBufferManager() = default;

VertexBufferManager::~VertexBufferManager() {
    DeleteAll();
}

int32_t VertexBufferManager::CreateBuffer(int32_t vertexCount, int32_t layout, int32_t preloadFlag,
                                          int32_t releaseLevel, VertexBuffer::FillCallback fillCallback) {
    return buffers.Place(
        std::make_unique<VertexBuffer>(vertexCount, layout, preloadFlag, releaseLevel, fillCallback));
}

int32_t VertexBufferManager::CreateSceneBuffer(int32_t vertexCount, int32_t layout, int32_t preloadFlag,
                                               int32_t releaseLevel,
                                               VertexBuffer::FillCallback fillCallback) {
    auto buffer =
        std::make_unique<VertexBuffer>(vertexCount, layout, preloadFlag, releaseLevel, fillCallback);
    buffer->SetSceneOwned(1);
    return buffers.Place(std::move(buffer));
}

VertexBuffer* VertexBufferManager::GetVertexBuffer(int32_t handle) const {
    return buffers.Get(handle);
}

gfx::VertexBuffer* VertexBufferManager::GetDeviceBuffer(int32_t handle) {
    VertexBuffer* buffer = GetVertexBuffer(handle);
    return buffer != nullptr ? buffer->GetBuffer() : nullptr;
}

uint32_t VertexBufferManager::GetFvf(int32_t handle) const {
    VertexBuffer* buffer = GetVertexBuffer(handle);
    return buffer != nullptr ? buffer->GetFvf() : 0;
}

int32_t VertexBufferManager::InitDeviceObjects() {
    buffers.InitDeviceObjects();
    return kStatusOk;
}

int32_t VertexBufferManager::InvalidateDeviceObjects() {
    buffers.InvalidateDeviceObjects();
    return kStatusOk;
}

int32_t VertexBufferManager::RestoreDeviceObjects() {
    buffers.RestoreDeviceObjects();
    return kStatusOk;
}

int32_t VertexBufferManager::DeleteAll() {
    buffers.DeleteAll();
    return kStatusOk;
}

int32_t VertexBufferManager::DeleteSceneBuffers() {
    buffers.DeleteSceneBuffers();
    return kStatusOk;
}
