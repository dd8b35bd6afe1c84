// The magnifier: the lens mesh, its index call-back, the screen-space buffers the lens and the
// page burn share, and the lens drawn at the cursor.

#include "scene/magnifier.h"

#include <cmath>
#include <cstring>

#include "core/application.h"
#include "core/status.h"
#include "gui/mouse_cursor.h"
#include "image/texture_manager.h"
#include "render/index_buffer.h"
#include "render/sprite_renderer.h"
#include "render/vertex_buffer.h"
#include "scene/draw_support.h"
#include "scene/game_world.h"
#include "scene/screen_transition.h"
#include "scene/screen_vertex.h"
#include "scene/world_images.h"

// Generated lens tables: grid vertices row by row, then the rim by quadrant. Of each quadrant's
// two near-twin pairs on the rim one vertex stays unused, which leaves 200 triangles.
namespace {
// Each entry is an offset from the cursor followed by a texture coordinate (u, v in 0..1).
// DrawMagnifier copies the entries in this order into the screen vertex buffer every frame, so an
// entry's position here is the number kIndices uses for it. Reordering this table means
// renumbering kIndices.
constexpr std::array<LensVertex, kLensVertexCount> kVertices = {{
    {0.0f, -127.66f, 0.5f, 0.0f},
    {-76.6f, -102.13f, 0.2f, 0.1f},
    {-52.48f, -104.97f, 0.3f, 0.1f},
    {-26.73f, -106.92f, 0.4f, 0.1f},
    {0.0f, -107.61f, 0.5f, 0.1f},
    {26.73f, -106.92f, 0.6f, 0.1f},
    {52.48f, -104.97f, 0.7f, 0.1f},
    {76.6f, -102.13f, 0.8f, 0.1f},
    {-102.13f, -76.6f, 0.1f, 0.2f},
    {-79.69f, -79.69f, 0.2f, 0.2f},
    {-54.93f, -82.4f, 0.3f, 0.2f},
    {-28.1f, -84.29f, 0.4f, 0.2f},
    {0.0f, -84.98f, 0.5f, 0.2f},
    {28.1f, -84.29f, 0.6f, 0.2f},
    {54.93f, -82.4f, 0.7f, 0.2f},
    {79.69f, -79.69f, 0.8f, 0.2f},
    {102.13f, -76.6f, 0.9f, 0.2f},
    {-104.97f, -52.48f, 0.1f, 0.3f},
    {-82.4f, -54.93f, 0.2f, 0.3f},
    {-57.13f, -57.13f, 0.3f, 0.3f},
    {-29.36f, -58.71f, 0.4f, 0.3f},
    {0.0f, -59.29f, 0.5f, 0.3f},
    {29.36f, -58.71f, 0.6f, 0.3f},
    {57.13f, -57.13f, 0.7f, 0.3f},
    {82.4f, -54.93f, 0.8f, 0.3f},
    {104.97f, -52.48f, 0.9f, 0.3f},
    {-106.92f, -26.73f, 0.1f, 0.4f},
    {-84.29f, -28.1f, 0.2f, 0.4f},
    {-58.71f, -29.36f, 0.3f, 0.4f},
    {-30.27f, -30.27f, 0.4f, 0.4f},
    {0.0f, -30.62f, 0.5f, 0.4f},
    {30.27f, -30.27f, 0.6f, 0.4f},
    {58.71f, -29.36f, 0.7f, 0.4f},
    {84.29f, -28.1f, 0.8f, 0.4f},
    {106.92f, -26.73f, 0.9f, 0.4f},
    {-127.66f, 0.0f, 0.0f, 0.5f},
    {-107.61f, 0.0f, 0.1f, 0.5f},
    {-84.98f, 0.0f, 0.2f, 0.5f},
    {-59.29f, 0.0f, 0.3f, 0.5f},
    {-30.62f, 0.0f, 0.4f, 0.5f},
    {0.0f, 0.0f, 0.5f, 0.5f},
    {30.62f, 0.0f, 0.6f, 0.5f},
    {59.29f, 0.0f, 0.7f, 0.5f},
    {84.98f, 0.0f, 0.8f, 0.5f},
    {107.61f, 0.0f, 0.9f, 0.5f},
    {127.66f, 0.0f, 1.0f, 0.5f},
    {-106.92f, 26.73f, 0.1f, 0.6f},
    {-84.29f, 28.1f, 0.2f, 0.6f},
    {-58.71f, 29.36f, 0.3f, 0.6f},
    {-30.27f, 30.27f, 0.4f, 0.6f},
    {0.0f, 30.62f, 0.5f, 0.6f},
    {30.27f, 30.27f, 0.6f, 0.6f},
    {58.71f, 29.36f, 0.7f, 0.6f},
    {84.29f, 28.1f, 0.8f, 0.6f},
    {106.92f, 26.73f, 0.9f, 0.6f},
    {-104.97f, 52.48f, 0.1f, 0.7f},
    {-82.4f, 54.93f, 0.2f, 0.7f},
    {-57.13f, 57.13f, 0.3f, 0.7f},
    {-29.36f, 58.71f, 0.4f, 0.7f},
    {0.0f, 59.29f, 0.5f, 0.7f},
    {29.36f, 58.71f, 0.6f, 0.7f},
    {57.13f, 57.13f, 0.7f, 0.7f},
    {82.4f, 54.93f, 0.8f, 0.7f},
    {104.97f, 52.48f, 0.9f, 0.7f},
    {-102.13f, 76.6f, 0.1f, 0.8f},
    {-79.69f, 79.69f, 0.2f, 0.8f},
    {-54.93f, 82.4f, 0.3f, 0.8f},
    {-28.1f, 84.29f, 0.4f, 0.8f},
    {0.0f, 84.98f, 0.5f, 0.8f},
    {28.1f, 84.29f, 0.6f, 0.8f},
    {54.93f, 82.4f, 0.7f, 0.8f},
    {79.69f, 79.69f, 0.8f, 0.8f},
    {102.13f, 76.6f, 0.9f, 0.8f},
    {-76.6f, 102.13f, 0.2f, 0.9f},
    {-52.48f, 104.97f, 0.3f, 0.9f},
    {-26.73f, 106.92f, 0.4f, 0.9f},
    {0.0f, 107.61f, 0.5f, 0.9f},
    {26.73f, 106.92f, 0.6f, 0.9f},
    {52.48f, 104.97f, 0.7f, 0.9f},
    {76.6f, 102.13f, 0.8f, 0.9f},
    {0.0f, 127.66f, 0.5f, 1.0f},
    {25.5f, 125.5f, 0.6f, 0.99f},
    {15.5f, 127.27f, 0.56f, 1.0f},
    {44.46f, 122.16f, 0.68f, 0.98f},
    {83.56f, 99.59f, 0.83f, 0.89f},
    {80.06f, 101.61f, 0.82f, 0.9f},
    {76.35f, 103.75f, 0.8f, 0.91f},
    {50.88f, 118.46f, 0.7f, 0.97f},
    {112.58f, 65.0f, 0.95f, 0.76f},
    {102.96f, 76.47f, 0.9f, 0.8f},
    {101.97f, 77.65f, 0.9f, 0.8f},
    {127.02f, 25.35f, 1.0f, 0.6f},
    {126.99f, 25.4f, 1.0f, 0.6f},
    {117.69f, 50.97f, 0.96f, 0.7f},
    {-25.5f, 125.5f, 0.4f, 0.99f},
    {-15.5f, 127.27f, 0.44f, 1.0f},
    {-44.46f, 122.16f, 0.32f, 0.98f},
    {-83.56f, 99.59f, 0.17f, 0.89f},
    {-80.06f, 101.61f, 0.18f, 0.9f},
    {-76.35f, 103.75f, 0.2f, 0.91f},
    {-50.88f, 118.46f, 0.3f, 0.97f},
    {-112.58f, 65.0f, 0.05f, 0.76f},
    {-102.96f, 76.47f, 0.1f, 0.8f},
    {-101.97f, 77.65f, 0.1f, 0.8f},
    {-127.02f, 25.35f, 0.0f, 0.6f},
    {-126.99f, 25.4f, 0.0f, 0.6f},
    {-117.69f, 50.97f, 0.04f, 0.7f},
    {-25.5f, -125.5f, 0.4f, 0.01f},
    {-15.5f, -127.27f, 0.44f, 0.0f},
    {-44.46f, -122.16f, 0.32f, 0.02f},
    {-83.56f, -99.59f, 0.17f, 0.11f},
    {-80.06f, -101.61f, 0.18f, 0.1f},
    {-76.35f, -103.75f, 0.2f, 0.09f},
    {-50.88f, -118.46f, 0.3f, 0.03f},
    {-112.58f, -65.0f, 0.05f, 0.24f},
    {-102.96f, -76.47f, 0.1f, 0.2f},
    {-101.97f, -77.65f, 0.1f, 0.2f},
    {-127.02f, -25.35f, 0.0f, 0.4f},
    {-126.99f, -25.4f, 0.0f, 0.4f},
    {-117.69f, -50.97f, 0.04f, 0.3f},
    {25.5f, -125.5f, 0.6f, 0.01f},
    {15.5f, -127.27f, 0.56f, 0.0f},
    {44.46f, -122.16f, 0.68f, 0.02f},
    {83.56f, -99.59f, 0.83f, 0.11f},
    {80.06f, -101.61f, 0.82f, 0.1f},
    {76.35f, -103.75f, 0.8f, 0.09f},
    {50.88f, -118.46f, 0.7f, 0.03f},
    {112.58f, -65.0f, 0.95f, 0.24f},
    {102.96f, -76.47f, 0.9f, 0.2f},
    {101.97f, -77.65f, 0.9f, 0.2f},
    {127.02f, -25.35f, 1.0f, 0.4f},
    {126.99f, -25.4f, 1.0f, 0.4f},
    {117.69f, -50.97f, 0.96f, 0.3f},
}};
// Three entries per triangle, each a position in kVertices; the largest is 132, below
// kLensVertexCount. The values are already uint16_t, so FillLensIndices copies the array unchanged
// into a 16-bit buffer and widens it only for a 32-bit one.
constexpr std::array<uint16_t, kLensIndexCount> kIndices = {{
    1, 2, 9, 2, 10, 9, 2, 3, 10, 3, 11, 10, 3, 4, 11, 4, 12, 11, 4, 5, 12, 5, 13, 12, 5, 6, 13, 6, 14, 13,
    6, 7, 14, 7, 15, 14, 8, 9, 17, 9, 18, 17, 9, 10, 18, 10, 19, 18, 10, 11, 19, 11, 20, 19, 11, 12, 20,
    12, 21, 20, 12, 13, 21, 13, 22, 21, 13, 14, 22, 14, 23, 22, 14, 15, 23, 15, 24, 23, 15, 16, 24, 16, 25, 24,
    17, 18, 26, 18, 27, 26, 18, 19, 27, 19, 28, 27, 19, 20, 28, 20, 29, 28, 20, 21, 29, 21, 30, 29, 21, 22, 30,
    22, 31, 30, 22, 23, 31, 23, 32, 31, 23, 24, 32, 24, 33, 32, 24, 25, 33, 25, 34, 33, 26, 27, 36, 27, 37, 36,
    27, 28, 37, 28, 38, 37, 28, 29, 38, 29, 39, 38, 29, 30, 39, 30, 40, 39, 30, 31, 40, 31, 41, 40, 31, 32, 41,
    32, 42, 41, 32, 33, 42, 33, 43, 42, 33, 34, 43, 34, 44, 43, 36, 37, 46, 37, 47, 46, 37, 38, 47, 38, 48, 47,
    38, 39, 48, 39, 49, 48, 39, 40, 49, 40, 50, 49, 40, 41, 50, 41, 51, 50, 41, 42, 51, 42, 52, 51, 42, 43, 52,
    43, 53, 52, 43, 44, 53, 44, 54, 53, 46, 47, 55, 47, 56, 55, 47, 48, 56, 48, 57, 56, 48, 49, 57, 49, 58, 57,
    49, 50, 58, 50, 59, 58, 50, 51, 59, 51, 60, 59, 51, 52, 60, 52, 61, 60, 52, 53, 61, 53, 62, 61, 53, 54, 62,
    54, 63, 62, 55, 56, 64, 56, 65, 64, 56, 57, 65, 57, 66, 65, 57, 58, 66, 58, 67, 66, 58, 59, 67, 59, 68, 67,
    59, 60, 68, 60, 69, 68, 60, 61, 69, 61, 70, 69, 61, 62, 70, 62, 71, 70, 62, 63, 71, 63, 72, 71, 65, 66, 73,
    66, 74, 73, 66, 67, 74, 67, 75, 74, 67, 68, 75, 68, 76, 75, 68, 69, 76, 69, 77, 76, 69, 70, 77, 70, 78, 77,
    70, 71, 78, 71, 79, 78, 34, 45, 44, 44, 45, 54, 26, 36, 35, 36, 46, 35, 75, 76, 80, 76, 77, 80, 3, 0, 4,
    4, 0, 5, 26, 117, 119, 26, 119, 17, 17, 119, 114, 17, 114, 8, 8, 114, 116, 8, 116, 9, 9, 116, 110,
    9, 110, 111, 9, 111, 1, 1, 111, 112, 1, 112, 2, 2, 112, 113, 2, 113, 109, 2, 109, 3, 3, 109, 107,
    3, 107, 108, 3, 108, 0, 0, 121, 120, 0, 120, 5, 5, 120, 122, 5, 122, 126, 5, 126, 6, 6, 126, 125,
    6, 125, 7, 7, 125, 124, 7, 124, 123, 7, 123, 15, 15, 123, 129, 15, 129, 16, 16, 129, 127, 16, 127, 25,
    25, 127, 132, 25, 132, 34, 34, 132, 130, 34, 130, 45, 45, 91, 54, 54, 91, 93, 54, 93, 63, 63, 93, 88,
    63, 88, 72, 72, 88, 90, 72, 90, 71, 71, 90, 84, 71, 84, 85, 71, 85, 79, 79, 85, 86, 79, 86, 78, 78, 86, 87,
    78, 87, 83, 78, 83, 77, 77, 83, 81, 77, 81, 82, 77, 82, 80, 80, 95, 94, 80, 94, 75, 75, 94, 96, 75, 96, 100,
    75, 100, 74, 74, 100, 99, 74, 99, 73, 73, 99, 98, 73, 98, 97, 73, 97, 65, 65, 97, 103, 65, 103, 64,
    64, 103, 101, 64, 101, 55, 55, 101, 106, 55, 106, 46, 46, 106, 104, 46, 104, 35, 35, 117, 26,
}};
}  // namespace

// Returns the table itself, which lives for the whole program, so callers may keep the reference.
const std::array<LensVertex, kLensVertexCount>& LensVertices() {
    return kVertices;
}

// Returns the index table itself, with the same lifetime as the vertex table.
const std::array<uint16_t, kLensIndexCount>& LensIndices() {
    return kIndices;
}

// A null wrapper, or one without a device buffer, counts as success; in the second case the index
// count has still been set to 600 first. Only a failed lock, or one that yields no pointer,
// returns kStatusFail. CreateScreenBuffers passes this as the fill call-back and drops its result.
int32_t FillLensIndices(IndexBuffer* buffer) {
    if (buffer == nullptr) return kStatusOk;
    buffer->SetIndexCount(kLensIndexCount);
    gfx::IndexBuffer* device = buffer->GetBuffer();
    if (device == nullptr) return kStatusOk;
    uint8_t* data = nullptr;
    if (device->Lock(0, 0, &data, 0) < 0 || data == nullptr) return kStatusFail;
    // 32-bit buffers get each index widened and written at i*4 bytes, and memcpy avoids assuming
    // the locked pointer is aligned for uint32_t. The 16-bit branch copies 600*2 = 1200 bytes in
    // one call.
    if (buffer->Uses32BitIndices() != 0) {
        for (size_t i = 0; i < kIndices.size(); ++i) {
            const uint32_t index = kIndices[i];
            std::memcpy(data + i * 4, &index, 4);
        }
    } else {
        std::memcpy(data, kIndices.data(), kIndices.size() * 2);
    }
    device->Unlock();
    return kStatusOk;
}

// Each of the three buffers is created only while its handle is negative, so calling this again
// leaves existing buffers alone. Nothing checks whether creation succeeded; the result is
// kStatusFail only when there is no application.
int32_t GameWorld::CreateScreenBuffers() {
    if (g_Application == nullptr) return kStatusFail;
    if (lensIndexBuffer < 0) {
        lensIndexBuffer = g_Application->GetIndexBufferPool().CreateSceneBuffer(
            kLensIndexCount, 1, 0, -1, [](IndexBuffer* buffer) { FillLensIndices(buffer); });
    }
    if (screenVertexBuffer < 0) {
        VertexBufferManager& buffers = g_Application->GetVertexBufferManager();
        // Sized for all 133 lens vertices and created without a fill call-back, because
        // DrawMagnifier writes the vertices itself each frame. The used count is the triangle
        // count, 200, which DrawMagnifier passes as the primitive count.
        screenVertexBuffer = buffers.CreateBuffer(kLensVertexCount, 2, 0, -1, nullptr);
        if (VertexBuffer* buffer = buffers.GetVertexBuffer(screenVertexBuffer))
            buffer->SetUsedCount(kLensTriangleCount);
    }
    if (transitionIndexBuffer < 0) {
        // Two triangles per cell of the grid, three indices each. With 10 columns and 5 rows this
        // gives (2*10-2)*(5-1)*3 = 18*4*3 = 216 indices. FillTransitionGridIndices fills them
        // through the call-back.
        const int32_t count = (2 * transitionColumns - 2) * (transitionRows - 1) * 3;
        transitionIndexBuffer = g_Application->GetIndexBufferPool().CreateSceneBuffer(
            count, 1, 0, -1, [](IndexBuffer* buffer) { FillTransitionGridIndices(buffer); });
    }
    return kStatusOk;
}

// Only a missing device is an error. During a minigame replay, with the magnifier off, or with
// alpha not above zero (a NaN alpha also fails the test), nothing is drawn and the call succeeds.
// Otherwise the lens is drawn first, then the overlay and picture sprites on top of it at the
// cursor.
int32_t GameWorld::DrawMagnifier(float alpha, gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    if (minigameReplay != 0 || magnifierOn == 0 || !(alpha > 0.0f) || g_Application == nullptr)
        return kStatusOk;
    VertexBuffer* vertices = g_Application->GetVertexBufferManager().GetVertexBuffer(screenVertexBuffer);
    gfx::VertexBuffer* vertexData = nullptr;
    if (vertices != nullptr) {
        // The counts are reset every frame. The used count goes back to 200, and the vertex count
        // is raised to at least 133 but never lowered, so the draw call covers the whole table.
        vertices->SetUsedCount(kLensTriangleCount);
        if (vertices->GetVertexCount() < kLensVertexCount) vertices->SetVertexCount(kLensVertexCount);
        vertices->SetLayout(2);
        vertexData = vertices->GetBuffer();
    }
    const MouseCursor& cursor = g_Application->GetMouseCursor();
    const int32_t x = cursor.GetX();
    const int32_t y = cursor.GetY();
    if (vertexData != nullptr) {
        uint8_t* data = nullptr;
        // A failed lock returns before any render state has been changed.
        if (vertexData->Lock(0, 0, &data, 0) < 0 || data == nullptr) return kStatusFail;
        // Alpha is scaled to 0..255, truncated and placed in the top byte over white: alpha 0.5
        // gives 127, so the colour is 0x7FFFFFFF.
        const uint32_t colour = (static_cast<uint32_t>(static_cast<int32_t>(alpha * 255.0f)) & 0xFFu) << 24 | 0xFFFFFFu;
        for (size_t i = 0; i < kVertices.size(); ++i) {
            const LensVertex& lens = kVertices[i];
            // Every vertex sits at the cursor plus its table offset, with the shared colour and
            // the table's texture coordinate, and is written at i * sizeof(VertexScreen).
            const VertexScreen vertex = MakeScreenVertex(x, y, lens.dx, lens.dy, 10.0f, 1.0f, colour, lens.u, lens.v);
            std::memcpy(data + i * sizeof(VertexScreen), &vertex, sizeof(VertexScreen));
        }
        vertexData->Unlock();

        // Depth test, depth writes and alpha blending are switched off for the lens. They are
        // restored explicitly below, before the overlay sprites, so the sprites draw with the
        // states the caller had.
        SavedRenderState depth(device, gfx::RenderState::ZEnable, 0);
        SavedRenderState depthWrite(device, gfx::RenderState::ZWriteEnable, 0);
        SavedRenderState blending(device, gfx::RenderState::AlphaBlendEnable, 0);
        device->SetVertexShader(vertices->GetFvf());
        device->SetStreamSource(0, vertexData, static_cast<uint32_t>(vertices->GetVertexSize()));
        // Without the index buffer or its device buffer the lens is skipped, but the saved states
        // are still restored.
        IndexBuffer* indices = g_Application->GetIndexBufferPool().GetIndexBuffer(lensIndexBuffer);
        if (indices != nullptr) {
            indices->SetIndexCount(kLensIndexCount);
            if (gfx::IndexBuffer* indexData = indices->GetBuffer()) {
                // The lens samples the magnifier render target through the table's texture
                // coordinates.
                device->SetTexture(0, g_Application->GetTextureManager().GetDeviceTexture(g_MagnifierTargetTexture));
                device->SetIndices(indexData, 0);
                // Culling is off only for this draw, so the winding of the triangles in kIndices
                // does not matter.
                SavedRenderState cull(device, gfx::RenderState::CullMode, gfx::kCullNone);
                // The vertex range is the buffer's vertex count (at least 133), and the primitive
                // count is its used count: 200 triangles, which covers all 600 indices.
                device->DrawIndexedPrimitive(gfx::PrimitiveType::TriangleList, 0,
                                             static_cast<uint32_t>(vertices->GetVertexCount()), 0,
                                             static_cast<uint32_t>(vertices->GetUsedCount()));
            }
        }
        depth.Restore();
        depthWrite.Restore();
        blending.Restore();
    }

    // Angle and brightness come from the cursor's distance to the screen origin. acos(y/length)
    // lies in 0..pi and is negated when x > 0: (0, 100) gives 0, (100, 0) gives -pi/2, and (-100,
    // 0) gives pi/2.
    const float length = std::sqrt(static_cast<float>(x) * static_cast<float>(x) +
                                   static_cast<float>(y) * static_cast<float>(y));
    float angle = 0.0f;
    float shine = 0.0f;
    if (length > 0.00001f) {
        angle = std::acos(static_cast<float>(y) / length);
        if (x > 0) angle = -angle;
        // Shine is 1 within 200 units of the origin, falls linearly to 0 at 900 and is then
        // squared: at 550 it is 1 - 350/700 = 0.5, squared to 0.25. Exactly at the origin this
        // branch is skipped and shine stays 0.
        shine = length < 200.0f ? 1.0f : 1.0f - (length - 200.0f) / 700.0f;
        if (shine < 0.0f) shine = 0.0f;
        shine *= shine;
    }
    // Without a sprite renderer only the lens is drawn, and the call still succeeds.
    SpriteRenderer* sprites = WorldSprites();
    if (sprites == nullptr) return kStatusOk;
    const auto fx = static_cast<float>(x);
    const auto fy = static_cast<float>(y);
    // The overlay is drawn twice at the cursor with the same size and angle. The two passes differ
    // in their second argument (0, then 3) and in their last: 1 for the first pass, the shine
    // factor for the second.
    if (Texture* overlay = WorldTexture(g_MagnifierOverlayTexture)) {
        sprites->DrawTextureSprite(device, 0, fx, fy, 128.0f, angle, overlay, 255, 255, 255, 0, 1.0f);
        sprites->DrawTextureSprite(device, 3, fx, fy, 128.0f, angle, overlay, 255, 255, 255, 0, shine);
    }
    // The picture's top-left corner sits 136 units above and to the left of the cursor, with a
    // size of 370 by 416.
    if (Texture* picture = WorldTexture(g_MagnifierPictureTexture))
        sprites->DrawImage(device, 0, fx - 136.0f, fy - 136.0f, 370.0f, 416.0f, picture, 255, 255, 255, 1.0f, 0);
    return kStatusOk;
}
