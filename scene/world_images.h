#pragma once
// Handles of the well-known images, animations and scenes the world's drawing uses without
// naming files: the HUD column, the hint pointers, the magnifier, the text log, the balloons, the
// page burn and the replay background. Each is -1 until the start-up registers it; drawing skips
// what is missing.

#include <cstdint>

#include "leveldata/texture_ids.h"

// The HUD layout table's image column is `g_HudTextureIds` (leveldata/texture_ids.h): a texture
// handle, or an animation handle for the entries drawn as animations (68, 76, 77, 78).
inline constexpr int32_t kHudEntryCount = 100;

// Textures: the rings "data\effect\Mistik_01.jpg" .. "Mistik_06" and the glows
// "data\effect\mistik_back01.png" .. "mistik_back03.png" around a hinted object or item.
extern int32_t g_HintRingTextures[6];
extern int32_t g_HintGlowTextures[3];
// Magnifier: the 256 x 256 render target "MagnifierTexture", the lens overlay "magnifier02.png"
// and the magnifier picture "magnifier01.png".
extern int32_t g_MagnifierTargetTexture;
extern int32_t g_MagnifierOverlayTexture;
extern int32_t g_MagnifierPictureTexture;
// Text log: the panel "data\menu\text_panel01.png", its close button
// "data\menu\close_button01.png", the highlighted row "data\menu\text_panel01_sel.png", the row
// divider; the hero's portrait animation "data\avatar\avatar02.png".
extern int32_t g_TextPanelTexture;
extern int32_t g_TextPanelCloseTexture;
extern int32_t g_TextPanelRowTexture;
extern int32_t g_TextPanelDividerTexture;
extern int32_t g_HeroAvatarAnimation;
// Balloons: the portrait's appearing animation "data\avatar\avatar01.png" and the speech bubble
// "data\avatar\text_bubble01.png"; the black "black01.png" (also the scene fades) and the white
// "white01.png".
extern int32_t g_AvatarAppearAnimation;
extern int32_t g_TextBubbleTexture;
// The ghost's portrait "data\avatar\ghost.png", the speaker of the click penalty's notice.
extern int32_t g_GhostAvatarAnimation;
extern int32_t g_BlackTexture;
extern int32_t g_WhiteTexture;
// Page burn: the flame tile "data\effect\env_fl01.png", the flicker animation
// "data\effect\env_fl02.jpg" and the smoke animation "data\effect\smoke01.png".
extern int32_t g_BurnFlameTexture;
extern int32_t g_BurnFlickerAnimation;
extern int32_t g_SmokePuffAnimation;
// Scenes: the rotation ball's glass "data\interface_ball02.3D" and the replay background
// "data\environment01.3D" and "data\table01.3D".
extern int32_t g_InterfaceBallGlassScene;
extern int32_t g_ReplayEnvironmentScene;
extern int32_t g_ReplayTableScene;

// Every handle above back to -1.
void ResetWorldImages();
