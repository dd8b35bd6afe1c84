/*
 * Thin helpers that controls call instead of reaching into the application directly. Each helper
 * checks g_Application, and the device or texture manager it needs, and falls back to null, -1,
 * kStatusFail or a fixed default when that is missing. Screen quads take a fixed path:
 * CreateQuadBuffer makes a four-vertex buffer, WriteQuad fills it with a rectangle, and
 * QueueBufferQuad hands it with a texture to the application's batch as a two-triangle strip. The
 * other helpers turn a control's settings into state-image names, texture handles, text anchors
 * and sound calls.
 */
#include "gui/gui_support.h"

#include <cmath>
#include <cstring>

#include "core/application.h"
#include "core/status.h"
#include "core/vector3.h"
#include "image/animation_manager.h"
#include "image/font_manager.h"
#include "image/texture_manager.h"
#include "platform/files.h"
#include "platform/gfx_device.h"
#include "render/sprite_quad.h"

GuiManager* TheGuiManager() {
    return g_Application != nullptr ? &g_Application->GetGuiManager() : nullptr;
}
MouseCursor* TheMouseCursor() {
    return g_Application != nullptr ? &g_Application->GetMouseCursor() : nullptr;
}
TextureManager* TheTextureManager() {
    return g_Application != nullptr ? &g_Application->GetTextureManager() : nullptr;
}
FontManager* TheFontManager() {
    return g_Application != nullptr ? &g_Application->GetFontManager() : nullptr;
}
AnimationManager* TheAnimationManager() {
    return g_Application != nullptr ? &g_Application->GetAnimationManager() : nullptr;
}

std::unique_ptr<gfx::VertexBuffer> CreateQuadBuffer() {
    gfx::Device* device = g_Application != nullptr ? g_Application->GetDevice() : nullptr;
    if (device == nullptr) return nullptr;
    std::unique_ptr<gfx::VertexBuffer> buffer;
    // Four screen vertices, which is exactly what WriteQuad copies in and what the two-triangle
    // strip in QueueBufferQuad draws.
    constexpr uint32_t kLength = 4 * sizeof(VertexScreen);
    if (device->CreateVertexBuffer(kLength, gfx::kUsageWriteOnly, gfx::kFvfScreen, gfx::Pool::Managed,
                                   &buffer) >= 0 &&
        buffer != nullptr) {
        return buffer;
    }
    // A failed first call may still have set the pointer, so it is cleared before the default-pool
    // attempt writes into it.
    buffer.reset();
    if (device->CreateVertexBuffer(kLength, gfx::kUsageWriteOnly, gfx::kFvfScreen, gfx::Pool::Default,
                                   &buffer) >= 0 &&
        buffer != nullptr) {
        return buffer;
    }
    return nullptr;
}

uint32_t OpacityByte(float alpha) {
    // Written as !(alpha > 0) so that a NaN, which fails every comparison, also gives 0. Example:
    // 0.5 gives trunc(127.5) = 127.
    if (!(alpha > 0.0f)) return 0;
    if (alpha >= 1.0f) return 255;
    return static_cast<uint32_t>(255.0f * alpha);
}

int32_t WriteQuad(gfx::VertexBuffer* buffer, float left, float top, float right, float bottom, float uLeft,
                  float vTop, float uRight, float vBottom, uint32_t colour) {
    if (buffer == nullptr) return kStatusFail;
    uint8_t* data = nullptr;
    // Offset and size 0 are passed to Lock, and the whole four-vertex array is then copied to the
    // start of the data. The buffer must therefore hold at least four VertexScreen entries, as
    // CreateQuadBuffer's does.
    if (buffer->Lock(0, 0, &data, 0) < 0 || data == nullptr) return kStatusFail;
    const VertexScreen vertices[4] = {
        {left, bottom, 10.0f, 1.0f, colour, uLeft, vBottom},
        {left, top, 10.0f, 1.0f, colour, uLeft, vTop},
        {right, bottom, 10.0f, 1.0f, colour, uRight, vBottom},
        {right, top, 10.0f, 1.0f, colour, uRight, vTop},
    };
    std::memcpy(data, vertices, sizeof(vertices));
    buffer->Unlock();
    return kStatusOk;
}

void QueueBufferQuad(gfx::Texture* texture, gfx::VertexBuffer* buffer, int32_t statePreset,
                     uint32_t addressU) {
    if (g_Application == nullptr || buffer == nullptr) return;
    SpriteQuadPtr quad = NewSpriteQuad();
    if (quad == nullptr) return;
    quad->texture = texture;
    quad->vertexBuffer = buffer;
    quad->statePreset = statePreset;
    quad->primitiveType = gfx::PrimitiveType::TriangleStrip;
    // The two triangles of the strip, built from the four vertices WriteQuad writes, cover the
    // rectangle.
    quad->primitiveCount = 2;
    quad->addressU = addressU;
    g_Application->QueueQuad(std::move(quad));
}

bool StateImageName(const std::string& imageName, const char* suffix, std::string* out) {
    static const char* const kExtensions[] = {".JPG", ".JPEG", ".GIF", ".PNG", ".TGA", ".PCX", ".BMP"};
    // Matching runs on an upper-cased copy, so the result is upper case as well: "button.png" with
    // "_h" gives "BUTTON_H.PNG".
    std::string upper = imageName;
    for (char& c : upper) c = platform::AsciiUpper(c);
    // Extensions are tried in list order and may match anywhere in the name, not only at its end.
    for (const char* extension : kExtensions) {
        const size_t at = upper.find(extension);
        if (at == std::string::npos) continue;
        *out = upper.substr(0, at) + suffix + extension;
        return true;
    }
    return false;
}

int32_t FindOrAddTexture(const std::string& name, int32_t preload, int32_t releaseLevel, int32_t width,
                         int32_t height, int32_t powerOfTwo) {
    TextureManager* textures = TheTextureManager();
    if (textures == nullptr || name.empty()) return -1;
    const int32_t found = textures->FindByName(name.c_str());
    // An existing registration is returned as it is, even when it was added with other preload,
    // size or power-of-two arguments.
    if (found >= 0) return found;
    return textures->AddTexture(name.c_str(), preload, releaseLevel, nullptr, 1, width, height, nullptr,
                                powerOfTwo, 0, 1, 0);
}

gfx::Texture* DeviceTextureOf(int32_t handle) {
    TextureManager* textures = TheTextureManager();
    if (textures == nullptr || handle < 0) return nullptr;
    return textures->GetDeviceTexture(handle);
}

Texture* TextureOf(int32_t handle) {
    TextureManager* textures = TheTextureManager();
    if (textures == nullptr || handle < 0) return nullptr;
    return textures->GetTexture(handle);
}

bool GameFileExists(const std::string& name) {
    return g_Application != nullptr && g_Application->FileExists(name.c_str());
}

void TextAnchor(const int32_t* offset, int32_t alignH, int32_t alignV, int32_t width, int32_t height,
                int32_t* ax, int32_t* ay) {
    // An explicit offset wins over alignment. Otherwise, 0 anchors at 0, 2 at the full size and
    // any other value at the centre. For example, a width of 101 with alignH 1 gives 50 by integer
    // division.
    if (offset != nullptr) {
        *ax = offset[0];
        *ay = offset[1];
        return;
    }
    *ax = alignH == 0 ? 0 : (alignH == 2 ? width : width / 2);
    *ay = alignV == 0 ? 0 : (alignV == 2 ? height : height / 2);
}

void PlayControlSound(int32_t soundId, float x, float y) {
    if (g_Application == nullptr || soundId < 0) return;
    g_Application->PlaySound(soundId, Vector3(x, y, 0.0f), -1, -1, 0);
}

int32_t MaxTextureWidth() {
    gfx::Device* device = g_Application != nullptr ? g_Application->GetDevice() : nullptr;
    gfx::Caps caps;
    if (device == nullptr || device->GetDeviceCaps(&caps) < 0 || caps.maxTextureWidth == 0) return 2048;
    return static_cast<int32_t>(caps.maxTextureWidth);
}

uint32_t CaretBlinkTime() {
    // The desktop's default caret period; the platform layer offers no setting of its own.
    return 530;
}
