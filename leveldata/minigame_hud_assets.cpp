#include "leveldata/minigame_hud_assets.h"

#include "core/application.h"
#include "core/status.h"
#include "image/animation_manager.h"
#include "image/texture_manager.h"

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
int32_t g_WhiteTexture = -1;
int32_t g_ArcheryImages[kArcheryImageCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
const char* const kArcheryImageNames[kArcheryImageCount] = {
    "data\\ivanhoe_minigame\\robin_Background.jpg",   "data\\ivanhoe_minigame\\robin_arrow.png",
    "data\\ivanhoe_minigame\\robin_arrowstuck01.png", "data\\ivanhoe_minigame\\robin_arrowstuck02.png",
    "data\\ivanhoe_minigame\\robin_arrowstuck03.png", "data\\ivanhoe_minigame\\robin_crossbow.png",
    "data\\ivanhoe_minigame\\robin_Fencingback.png",  "data\\ivanhoe_minigame\\robin_tree01.png",
    "data\\ivanhoe_minigame\\robin_tree02.png",       "data\\ivanhoe_minigame\\robin_tree03.png",
    "data\\ivanhoe_minigame\\robin_tree04.png",       "data\\ivanhoe_minigame\\robin_Target.png",
    "data\\ivanhoe_minigame\\robin_Bush.png",         "data\\ivanhoe_minigame\\robin_Deer.png",
    "data\\ivanhoe_minigame\\robin_Pine.png",         "data\\ivanhoe_minigame\\robin_Shield.png",
};

namespace {

int32_t Animation(AnimationManager& animations, const char* name, int32_t frames = 1) {
    const int32_t handle = animations.FindByName(name);
    return handle >= 0 ? handle : animations.AddSpriteSheetAnimation(name, frames, 0, -1, 2, 1, 0, 0);
}

int32_t AlphaId(TextureManager& textures, const char* name) {
    const int32_t handle = textures.FindByName(name);
    return handle >= 0 ? handle : textures.AddAlphaTexture(name, 1, 0, -1, nullptr, 0, 0, nullptr, 0);
}

int32_t PlainId(TextureManager& textures, const char* name) {
    const int32_t handle = textures.FindByName(name);
    return handle >= 0 ? handle : textures.AddTexture(name, 0, -1, nullptr, 1, 0, 0, nullptr, 0, 0, 0, 0);
}

}  // namespace

int32_t FindOrAddAlphaTexture(const char* name) {
    return g_Application != nullptr ? AlphaId(g_Application->GetTextureManager(), name) : -1;
}

int32_t FindOrAddPlainTexture(const char* name) {
    return g_Application != nullptr ? PlainId(g_Application->GetTextureManager(), name) : -1;
}

int32_t RegisterMinigameHudAssets() {
    if (g_Application == nullptr) return kStatusOk;
    TextureManager& textures = g_Application->GetTextureManager();
    for (int32_t i = 0; i < kHudImageCount; ++i) g_MinigameHudTextures[i] = AlphaId(textures, kMinigameHudImageNames[i]);
    g_BlackOverlayTexture = PlainId(textures, "black01.png");
    g_WhiteTexture = PlainId(textures, "white01.png");
    AnimationManager& animations = g_Application->GetAnimationManager();
    for (int32_t i = 0; i < kArcheryImageCount; ++i) {
        const char* name = kArcheryImageNames[i];
        if (i == kArcheryCrossbowSlot) {
            g_ArcheryImages[i] = Animation(animations, name, 6);
        } else if (i == 0) {
            g_ArcheryImages[i] = PlainId(textures, name);
        } else {
            g_ArcheryImages[i] = AlphaId(textures, name);
        }
    }
    g_HintRechargeAnimation = Animation(animations, "data\\Interface_Test_1\\small_03_disabled.png");
    g_SolvedEffectAnimation = Animation(animations, "data\\effect\\mg_effect.png");
    return kStatusOk;
}
