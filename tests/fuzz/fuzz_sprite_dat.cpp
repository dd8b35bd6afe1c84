// Reads arbitrary bytes as a sprite-sheet ".DAT" layout, registers the parts and asks for
// frames, rectangles and textures by index and by fraction.

#include <cstdint>
#include <string>

#include "core/application.h"
#include "fixtures/game_folders.h"
#include "image/animation.h"
#include "image/animation_manager.h"
#include "image/texture_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static GameFolders folders;  // a fresh executable and per-user folder for the run
    if (size > 1 << 16) return 0;
    folders.WriteExe("DATA/SHEET.DAT", std::string(reinterpret_cast<const char*>(data), size));

    AnimationManager& animations = g_Application->GetAnimationManager();
    const int32_t handle = animations.AddSpriteSheetAnimation("data\\sheet.png", 1, 0, -1, size % 3, 1, 0, 0);
    SpriteSheetAnimation* sheet = animations.GetAnimation(handle);
    if (sheet != nullptr) {
        const int32_t frames = sheet->GetFrameCount();
        for (float t : {-1.0f, 0.0f, 0.3f, 0.999f, 1.0f, 2.0f}) {
            gfx::Rect rect;
            animations.GetFrameTextureAt(handle, t, &rect);
            animations.GetFrameAt(handle, t);
            sheet->IsPixelOpaqueAt(t, 1, 1);
            sheet->IsAreaOpaqueAt(t, 1.0f, 1.0f, 2.0f);
        }
        for (int32_t i : {-1, 0, frames / 2, frames - 1, frames}) {
            animations.GetFrame(handle, i);
            animations.GetTexture(handle, i);
        }
        sheet->EnsureLoaded();
        sheet->Release();
    }
    animations.DeleteAll();
    g_Application->GetTextureManager().DeleteAll();
    return 0;
}
