#pragma once
// Shared set-up of the sprite and batch tests: a recording device (800 x 600 back buffer) on
// the application, blank textures of known sizes, and readers of the queued and drawn quads.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/application.h"
#include "image/texture.h"
#include "image/texture_manager.h"
#include "platform/gfx_device.h"
#include "platform/gfx_display.h"
#include "platform/recording_device.h"
#include "render/sprite_quad.h"
#include "render/sprite_renderer.h"
#include "render/state_block_pool.h"
#include "render/vertex_buffer.h"

// The first four vertices of a vertex buffer of the application's manager.
template <typename Vertex>
std::array<Vertex, 4> ReadQuadBuffer(int32_t handle) {
    std::array<Vertex, 4> out{};
    VertexBuffer* buffer = g_Application->GetVertexBufferManager().GetVertexBuffer(handle);
    if (buffer == nullptr || buffer->HasBuffer() == 0) {
        ADD_FAILURE() << "no device buffer for handle " << handle;
        return out;
    }
    gfx::VertexBuffer* deviceBuffer = buffer->GetBuffer();
    uint8_t* data = nullptr;
    EXPECT_EQ(deviceBuffer->Lock(0, 0, &data, 0), 0);
    std::memcpy(out.data(), data, sizeof out);
    deviceBuffer->Unlock();
    return out;
}

class SpriteTest : public ::testing::Test {
  protected:
    static constexpr uint32_t kWidth = 800;
    static constexpr uint32_t kHeight = 600;

    void SetUp() override { UseDevice(gfx::DisplaySystem::StandardCaps(gfx::DeviceType::Hal)); }

    void TearDown() override {
        Reset();
        device.reset();
    }

    // Replaces the device by a recording device with these caps.
    void UseDevice(const gfx::Caps& caps) {
        Reset();
        gfx::PresentParameters params;
        params.backBufferWidth = kWidth;
        params.backBufferHeight = kHeight;
        params.enableAutoDepthStencil = 1;
        params.autoDepthStencilFormat = gfx::Format::D32;
        device = gfx::CreateRecordingDevice(params, caps);
        g_Application->SetDevice(device.get());
        g_Application->SetFrameForTesting(static_cast<int32_t>(kWidth), static_cast<int32_t>(kHeight), -1);
    }

    // A caps record whose textures must have power-of-two sizes.
    static gfx::Caps PowerOfTwoCaps() {
        gfx::Caps caps = gfx::DisplaySystem::StandardCaps(gfx::DeviceType::Hal);
        caps.textureCaps = gfx::kTextureCapsPow2;
        return caps;
    }

    void Reset() {
        g_Application->FreeQuadBatch();
        g_Application->GetStateBlockPool().DeleteAll();
        g_Application->GetVertexBufferManager().DeleteAll();
        g_Application->GetTextureManager().DeleteAll();
        g_Application->SetScreenRenderer(nullptr);
        g_Application->SetDeviceLost(0);
        BlankTextureId = -1;
        textures.clear();
    }

    // A texture without file of the image size, its device texture made.
    Texture* MakeTexture(int32_t width, int32_t height) {
        textures.push_back(
            std::make_unique<Texture>(nullptr, 0, -1, nullptr, 0, width, height, nullptr, 0, 0, 0, 0));
        Texture* texture = textures.back().get();
        EXPECT_EQ(texture->CreateDeviceTexture(), 0);
        return texture;
    }

    // The calls of the log with the given name, as "name(args)".
    std::vector<std::string> Calls(const std::string& name) const {
        std::vector<std::string> out;
        for (const auto& record : device->GetCallLog()) {
            if (record.name == name) out.push_back(record.Text());
        }
        return out;
    }
    size_t CountCalls(const std::string& name) const { return Calls(name).size(); }

    // The state, preset and draw calls of the log, as "name(args)".
    std::vector<std::string> StateAndDrawCalls() const {
        std::vector<std::string> out;
        for (const auto& record : device->GetCallLog()) {
            const bool keep = record.name.rfind("Set", 0) == 0 || record.name.rfind("Draw", 0) == 0 ||
                              record.name == "ApplyStateBlock";
            if (!keep) continue;
            out.push_back(record.Text());
        }
        return out;
    }

    static const SpriteQuad& LastQueued() { return *g_Application->GetQueuedQuads().back(); }
    static size_t QueuedCount() { return g_Application->GetQueuedQuads().size(); }

    // The four vertices the last immediate draw wrote into the renderer's screen quad buffer.
    static std::array<VertexScreen, 4> ScreenQuadContents(const SpriteRenderer& renderer) {
        return BufferContents<VertexScreen>(renderer.GetScreenQuadBuffer());
    }

    template <typename Vertex>
    static std::array<Vertex, 4> BufferContents(int32_t handle) {
        return ReadQuadBuffer<Vertex>(handle);
    }

    uint32_t RenderStateOf(gfx::RenderState state) const {
        uint32_t value = 0;
        device->GetRenderState(state, &value);
        return value;
    }
    uint32_t StageStateOf(uint32_t stage, gfx::StageState state) const {
        uint32_t value = 0;
        device->GetTextureStageState(stage, state, &value);
        return value;
    }

    std::unique_ptr<gfx::Device> device;
    std::vector<std::unique_ptr<Texture>> textures;
};

// Expected position and texture coordinate of one vertex.
struct VertexExpectation {
    float x;
    float y;
    float u;
    float v;
};

inline void ExpectVertices(const VertexScreen* vertices, const std::array<VertexExpectation, 4>& expected,
                           float tolerance = 1e-4f) {
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE("vertex " + std::to_string(i));
        EXPECT_NEAR(vertices[i].x, expected[i].x, tolerance);
        EXPECT_NEAR(vertices[i].y, expected[i].y, tolerance);
        EXPECT_NEAR(vertices[i].u, expected[i].u, 1e-6f);
        EXPECT_NEAR(vertices[i].v, expected[i].v, 1e-6f);
    }
}
