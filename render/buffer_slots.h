#pragma once
// The handle-addressed list behind the vertex buffer manager and the index buffer pool. A handle
// is an index into the list; deleting a scene's buffers leaves empty slots that later buffers
// fill first.

#include <cstdint>
#include <functional>
#include <memory>
#include <queue>
#include <vector>

#include "core/status.h"

// Buffer is VertexBuffer or IndexBuffer: built from (count, its kind's value, preload flag,
// release level, fill callback).
template <typename Buffer>
class BufferSlots {
  public:
    BufferSlots() { slots.reserve(1000); }
    virtual ~BufferSlots() { DeleteAll(); }
    BufferSlots(const BufferSlots&) = delete;
    BufferSlots& operator=(const BufferSlots&) = delete;

    // Places a new buffer in the first empty slot (or appends it) and returns its handle.
    // No device buffer is created here.
    int32_t CreateBuffer(int32_t count, int32_t kindValue, int32_t preloadFlag, int32_t releaseLevel,
                         typename Buffer::FillCallback fillCallback) {
        return Place(std::make_unique<Buffer>(count, kindValue, preloadFlag, releaseLevel, fillCallback));
    }
    // The same, marking the buffer as owned by a scene.
    int32_t CreateSceneBuffer(int32_t count, int32_t kindValue, int32_t preloadFlag, int32_t releaseLevel,
                              typename Buffer::FillCallback fillCallback) {
        auto buffer = std::make_unique<Buffer>(count, kindValue, preloadFlag, releaseLevel, fillCallback);
        buffer->SetSceneOwned(1);
        return Place(std::move(buffer));
    }

    // Number of slots, empty ones included.
    int32_t GetCount() const { return static_cast<int32_t>(slots.size()); }
    // The device buffer of the handle's buffer (created when absent); null without one.
    typename Buffer::DeviceType* GetDeviceBuffer(int32_t handle) {
        Buffer* buffer = Get(handle);
        return buffer != nullptr ? buffer->GetBuffer() : nullptr;
    }

    // Creates the device buffers of preloaded buffers (release level 0 or below) and drops
    // those of buffers with a positive release level.
    int32_t InitDeviceObjects() {
        for (auto& buffer : slots) {
            if (!buffer) continue;
            if (buffer->GetReleaseLevel() <= 0) {
                if (!buffer->HasBuffer() && buffer->GetPreloadFlag() != 0) buffer->Create();
            } else {
                buffer->Release();
            }
        }
        return kStatusOk;
    }
    // Drops every device buffer.
    int32_t InvalidateDeviceObjects() {
        for (auto& buffer : slots) {
            if (buffer) buffer->Release();
        }
        return kStatusOk;
    }
    // Rebuilds the device buffers that exist; absent ones come back at their next request.
    int32_t RestoreDeviceObjects() {
        for (auto& buffer : slots) {
            if (buffer) buffer->Recreate();
        }
        return kStatusOk;
    }
    // Drops and deletes every buffer and empties the list.
    int32_t DeleteAll() {
        InvalidateDeviceObjects();
        slots.clear();
        emptySlots = {};
        return kStatusOk;
    }
    // Drops and deletes the handle's buffer, leaving its slot empty for the next buffer made;
    // kStatusFail when the handle names no buffer.
    int32_t DeleteBuffer(int32_t handle) {
        if (Get(handle) == nullptr) return kStatusFail;
        auto& slot = slots[static_cast<size_t>(handle)];
        slot->Release();
        slot.reset();
        emptySlots.push(handle);
        return kStatusOk;
    }
    // Deletes the scene-owned buffers, leaving their slots empty.
    int32_t DeleteSceneBuffers() {
        for (size_t i = 0; i < slots.size(); ++i) {
            auto& buffer = slots[i];
            if (buffer && buffer->IsSceneOwned() != 0) {
                buffer->Release();
                buffer.reset();
                emptySlots.push(static_cast<int32_t>(i));
            }
        }
        return kStatusOk;
    }

  protected:
    // Null for a negative handle, one past the slots, or an empty slot.
    Buffer* Get(int32_t handle) const {
        if (handle < 0 || handle >= GetCount()) return nullptr;
        return slots[static_cast<size_t>(handle)].get();
    }

  private:
    // Puts the buffer in the first empty slot (or appends it), tells it its handle and returns it.
    int32_t Place(std::unique_ptr<Buffer> buffer) {
        Buffer* raw = buffer.get();
        int32_t handle = -1;
        if (!emptySlots.empty()) {
            handle = emptySlots.top();
            emptySlots.pop();
            slots[static_cast<size_t>(handle)] = std::move(buffer);
        } else {
            slots.push_back(std::move(buffer));
            handle = static_cast<int32_t>(slots.size() - 1);
        }
        raw->SetHandle(handle);
        return handle;
    }

    std::vector<std::unique_ptr<Buffer>> slots;
    // Indices of the empty slots, lowest on top.
    std::priority_queue<int32_t, std::vector<int32_t>, std::greater<int32_t>> emptySlots;
};
