/*
 * Maps the 1024-wide menu design frame onto the back buffer and wraps the application's texts,
 * font measuring, texture sizes and pixel tests, sounds and cursor position for the menu screens.
 * Each wrapper checks g_Application first and answers zero, null or false without it, so the
 * screens can call them before or after the application exists.
 */
#include "flow/menu_frame.h"

#include "core/application.h"
#include "core/vector3.h"
#include "gui/mouse_cursor.h"
#include "image/font_manager.h"
#include "image/texture.h"
#include "image/texture_manager.h"
#include "render/index_buffer.h"
#include "render/vertex_buffer.h"
#include "sound/sound_ids.h"

// The wide case has its own scale and a left margin. For 1920 x 1080 wide: sx = 1920 / 1280 *
// 0.9375 = 1.40625, sy = 1080 / 720 * 0.9375 = 1.40625, offset = 1920 * 320 / 2560 = 240. For an
// 800-wide normal buffer: sx = sy = 800 / 1024 = 0.78125 and offset 0.
MenuFrame CurrentMenuFrame() {
    MenuFrame frame;
    if (g_Application == nullptr) return frame;
    const auto width = static_cast<float>(g_Application->GetWidth());
    const auto height = static_cast<float>(g_Application->GetHeight());
    frame.sx = width / 1024.0f;
    frame.sy = frame.sx;
    if (g_Application->IsWideScreen() != 0) {
        frame.wide = 1;
        frame.sx = width / 1280.0f * 0.9375f;
        frame.offset = width * 320.0f / 2560.0f;
        frame.sy = height / 720.0f * 0.9375f;
    }
    return frame;
}

void ReleaseDeviceBuffers() {
    if (g_Application == nullptr) return;
    g_Application->GetVertexBufferManager().InvalidateDeviceObjects();
    g_Application->GetIndexBufferPool().InvalidateDeviceObjects();
}

const char* MenuText(int32_t number) { return g_Application != nullptr ? g_Application->GetText(number) : nullptr; }

// Both outputs are zeroed before any check, so a null text or a missing application reads as a 0 x
// 0 size.
void MeasureMenuText(const char* text, float* width, float* height) {
    *width = 0.0f;
    *height = 0.0f;
    if (g_Application == nullptr || text == nullptr) return;
    const FontManager& fonts = g_Application->GetFontManager();
    *width = static_cast<float>(fonts.GetTextWidth(0, text));
    *height = static_cast<float>(fonts.GetTextHeight(0, text));
}

bool MenuPictureSize(const char* name, int32_t* width, int32_t* height) {
    const Texture* picture = g_Application != nullptr ? g_Application->GetTextureManager().FindTexture(name) : nullptr;
    if (picture == nullptr) return false;
    *width = picture->GetWidth();
    *height = picture->GetHeight();
    return true;
}

bool IsMenuPictureOpaque(const char* name, int32_t x, int32_t y) {
    Texture* picture = g_Application != nullptr ? g_Application->GetTextureManager().FindTexture(name) : nullptr;
    return picture != nullptr && picture->IsPixelOpaque(x, y);
}

// wellKnownSound is an index into g_SoundIds, not a sound id itself.
void PlayMenuSoundAt(int32_t wellKnownSound, const Vector3& at) {
    if (g_Application != nullptr) g_Application->PlaySound(g_SoundIds[wellKnownSound], at);
}

void MenuCursor(int32_t* x, int32_t* y) {
    *x = 0;
    *y = 0;
    if (g_Application == nullptr) return;
    *x = g_Application->GetMouseCursor().GetX();
    *y = g_Application->GetMouseCursor().GetY();
}
