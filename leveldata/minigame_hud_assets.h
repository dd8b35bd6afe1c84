#pragma once
// Well-known textures and animations of the mini-game window: its HUD buttons, skip bar,
// frame pieces, fade overlay and solved effect. Each is -1 until registered; a missing one is
// neither drawn nor hit.

#include <cstdint>

// The HUD images of the 800 x 600 layout, in this order: close "back.png", rules "rules.png",
// rotate "rotate.png", hint "mg_hint.png", the skip bar pieces "Button_Skip_01.png" to
// "Button_Skip_03.png", and the frame pieces "Border_01.png" to "Border_12.png" (9 to 12 for
// wide screens, laid out in 1024 x 768), all under "data\Interface_Test_1\".
enum MinigameHudImage : int32_t {
    kHudClose,
    kHudRules,
    kHudRotate,
    kHudHint,
    kHudSkipLeft,
    kHudSkipMiddle,
    kHudSkipRight,
    kHudBorderFirst,
    kHudBorderLast = kHudBorderFirst + 11,
    kHudImageCount,
};

extern int32_t g_MinigameHudTextures[kHudImageCount];
// The file names, indexed like the ids.
extern const char* const kMinigameHudImageNames[kHudImageCount];
// The hint recharge animation "data\Interface_Test_1\small_03_disabled.png", the solved effect
// "data\effect\mg_effect.png" and the fade overlay "black01.png" (a texture).
extern int32_t g_HintRechargeAnimation;
extern int32_t g_SolvedEffectAnimation;
extern int32_t g_BlackOverlayTexture;

// Registers every id above that is not registered yet (by name); 0.
int32_t RegisterMinigameHudAssets();
