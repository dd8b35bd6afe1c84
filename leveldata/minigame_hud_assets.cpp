/*
 * Looks up or registers the mini-game HUD's textures, the fade overlay and two animations in the
 * application's managers, and stores their handles in globals that start at -1.
 * RegisterMinigameHudAssets walks the name table in index order, so each slot of
 * g_MinigameHudTextures gets the handle of the name at the same index. The overlay is added as a
 * plain texture, and the two effects are added as sprite-sheet animations.
 */
#include "leveldata/minigame_hud_assets.h"

#include "core/application.h"
#include "core/status.h"
#include "image/animation_manager.h"
#include "image/texture_manager.h"

// One handle per MinigameHudImage id, 19 in all: seven buttons and skip pieces, then twelve frame
// pieces.
int32_t g_MinigameHudTextures[kHudImageCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                                 -1, -1, -1, -1, -1, -1, -1, -1};
const char* const kMinigameHudImageNames[kHudImageCount] = {
    "data\\Interface_Test_1\\back.png",          "data\\Interface_Test_1\\rules.png",
    "data\\Interface_Test_1\\rotate.png",        "data\\Interface_Test_1\\mg_hint.png",
    "data\\Interface_Test_1\\Button_Skip_01.png", "data\\Interface_Test_1\\Button_Skip_02.png",
    "data\\Interface_Test_1\\Button_Skip_03.png", "data\\Interface_Test_1\\Border_01.png",
    "data\\Interface_Test_1\\Border_02.png",     "data\\Interface_Test_1\\Border_03.png",
    "data\\Interface_Test_1\\Border_04.png",     "data\\Interface_Test_1\\Border_05.png",
    "data\\Interface_Test_1\\Border_06.png",     "data\\Interface_Test_1\\Border_07.png",
    "data\\Interface_Test_1\\Border_08.png",     "data\\Interface_Test_1\\Border_09.png",
    "data\\Interface_Test_1\\Border_10.png",     "data\\Interface_Test_1\\Border_11.png",
    "data\\Interface_Test_1\\Border_12.png",
};
int32_t g_HintRechargeAnimation = -1;
int32_t g_SolvedEffectAnimation = -1;
int32_t g_BlackOverlayTexture = -1;

namespace {

// Returns the handle already registered under name, or registers the name as a sprite-sheet
// animation, so repeated calls reuse the first entry.
int32_t Animation(AnimationManager& animations, const char* name) {
    const int32_t handle = animations.FindByName(name);
    return handle >= 0 ? handle : animations.AddSpriteSheetAnimation(name, 1, 0, -1, 2, 1, 0, 0);
}

}  // namespace

int32_t RegisterMinigameHudAssets() {
    // Without an application nothing is registered and every handle stays -1, yet the caller still
    // gets kStatusOk.
    if (g_Application == nullptr) return kStatusOk;
    TextureManager& textures = g_Application->GetTextureManager();
    for (int32_t i = 0; i < kHudImageCount; ++i) {
        const char* name = kMinigameHudImageNames[i];
        int32_t handle = textures.FindByName(name);
        // A name not found yet is added as an alpha texture; a found handle is reused unchanged.
        if (handle < 0) handle = textures.AddAlphaTexture(name, 1, 0, -1, nullptr, 0, 0, nullptr, 0);
        g_MinigameHudTextures[i] = handle;
    }
    // Unlike the HUD images, the overlay is found or added as a plain texture, not an alpha one.
    g_BlackOverlayTexture = textures.FindByName("black01.png");
    if (g_BlackOverlayTexture < 0)
        g_BlackOverlayTexture = textures.AddTexture("black01.png", 0, -1, nullptr, 1, 0, 0, nullptr, 0, 0, 0, 0);
    AnimationManager& animations = g_Application->GetAnimationManager();
    g_HintRechargeAnimation = Animation(animations, "data\\Interface_Test_1\\small_03_disabled.png");
    g_SolvedEffectAnimation = Animation(animations, "data\\effect\\mg_effect.png");
    return kStatusOk;
}
