#pragma once
// Shared set-up of the render tests: a recording device on the application, and empty managers
// and a default camera before and after each test.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/application.h"
#include "fixtures/render_managers.h"
#include "image/animation_manager.h"
#include "image/texture_manager.h"
#include "platform/gfx_device.h"
#include "platform/recording_device.h"
#include "render/camera.h"
#include "render/index_buffer.h"
#include "render/material.h"
#include "render/scene_loader.h"
#include "render/vertex_buffer.h"

class RenderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        device = gfx::CreateRecordingDevice();
        g_Application->SetDevice(device.get());
        ResetRenderManagers();
        device->ClearCallLog();
    }
    void TearDown() override {
        ResetRenderManagers();
        g_Application->SetDevice(nullptr);
        device.reset();
    }
    // The calls of the log with the given name, as "name(args)".
    std::vector<std::string> Calls(const std::string& name) const {
        std::vector<std::string> out;
        for (const auto& record : device->GetCallLog()) {
            if (record.name == name) out.push_back(record.Text());
        }
        return out;
    }
    // The calls whose name is one of the given ones, in order.
    std::vector<std::string> CallsOf(std::initializer_list<std::string> names) const {
        std::vector<std::string> out;
        for (const auto& record : device->GetCallLog()) {
            for (const std::string& name : names) {
                if (record.name == name) out.push_back(record.Text());
            }
        }
        return out;
    }

    std::unique_ptr<gfx::Device> device;
};

// The bytes of a device buffer (a copy).
template <typename Buffer>
std::vector<uint8_t> BufferBytes(Buffer* buffer) {
    std::vector<uint8_t> bytes;
    if (buffer == nullptr) return bytes;
    uint8_t* data = nullptr;
    typename std::remove_reference_t<decltype(*buffer)>* b = buffer;
    auto desc = [&] {
        if constexpr (std::is_same_v<Buffer, gfx::VertexBuffer>) {
            gfx::VertexBufferDesc d;
            b->GetDesc(&d);
            return d.size;
        } else {
            gfx::IndexBufferDesc d;
            b->GetDesc(&d);
            return d.size;
        }
    }();
    if (b->Lock(0, 0, &data, gfx::kLockReadOnly) < 0) return bytes;
    bytes.assign(data, data + desc);
    b->Unlock();
    return bytes;
}

template <typename T>
std::vector<T> BufferAs(const std::vector<uint8_t>& bytes) {
    std::vector<T> out(bytes.size() / sizeof(T));
    if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * sizeof(T));
    return out;
}
