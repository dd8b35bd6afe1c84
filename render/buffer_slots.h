#pragma once
// The handle-addressed list shared by the vertex and index buffer managers. A handle is an index
// into the list; deleting a scene's buffers leaves empty slots that later buffers fill first.

#include <cstdint>
#include <memory>
#include <vector>

template <typename Buffer>
class BufferSlots {
  public:
    BufferSlots() { slots.reserve(1000); }

    // Puts the buffer in the first empty slot (or appends it), tells it its handle and returns it.
    int32_t Place(std::unique_ptr<Buffer> buffer) {
        Buffer* raw = buffer.get();
        int32_t handle = -1;
        for (size_t i = 0; i < slots.size(); ++i) {
            if (!slots[i]) {
                slots[i] = std::move(buffer);
                handle = static_cast<int32_t>(i);
                break;
            }
        }
        if (handle < 0) {
            slots.push_back(std::move(buffer));
            handle = static_cast<int32_t>(slots.size() - 1);
        }
        raw->SetHandle(handle);
        return handle;
    }

    // Null for a negative handle, one past the slots, or an empty slot.
    Buffer* Get(int32_t handle) const {
        if (handle < 0 || handle >= Count()) return nullptr;
        return slots[static_cast<size_t>(handle)].get();
    }
    int32_t Count() const { return static_cast<int32_t>(slots.size()); }

    // Creates the device buffers of preloaded buffers (release level 0 or below) and drops
    // those of buffers with a positive release level.
    void InitDeviceObjects() {
        for (auto& buffer : slots) {
            if (!buffer) continue;
            if (buffer->GetReleaseLevel() <= 0) {
                if (!buffer->HasBuffer() && buffer->GetPreloadFlag() != 0) buffer->Create();
            } else {
                buffer->Release();
            }
        }
    }
    void InvalidateDeviceObjects() {
        for (auto& buffer : slots) {
            if (buffer) buffer->Release();
        }
    }
    void RestoreDeviceObjects() {
        for (auto& buffer : slots) {
            if (buffer) buffer->Recreate();
        }
    }
    void DeleteAll() {
        InvalidateDeviceObjects();
        slots.clear();
    }
    void DeleteSceneBuffers() {
        for (auto& buffer : slots) {
            if (buffer && buffer->IsSceneOwned() != 0) {
                buffer->Release();
                buffer.reset();
            }
        }
    }

  private:
    std::vector<std::unique_ptr<Buffer>> slots;
};
