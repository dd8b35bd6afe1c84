/*
 * Defines every handle declared in the header, each starting at -1 meaning not registered, and
 * ResetWorldImages, which puts all of them back to -1 together with the HUD table's image column
 * g_HudTextureIds.
 */
#include "scene/world_images.h"

#include <algorithm>
#include <iterator>

int32_t g_HintRingTextures[6] = {-1, -1, -1, -1, -1, -1};
int32_t g_HintGlowTextures[3] = {-1, -1, -1};
int32_t g_MagnifierTargetTexture = -1;
int32_t g_MagnifierOverlayTexture = -1;
int32_t g_MagnifierPictureTexture = -1;
int32_t g_TextPanelTexture = -1;
int32_t g_TextPanelCloseTexture = -1;
int32_t g_TextPanelRowTexture = -1;
int32_t g_TextPanelDividerTexture = -1;
int32_t g_HeroAvatarAnimation = -1;
int32_t g_AvatarAppearAnimation = -1;
int32_t g_TextBubbleTexture = -1;
int32_t g_GhostAvatarAnimation = -1;
int32_t g_BlackTexture = -1;
int32_t g_WhiteTexture = -1;
int32_t g_BurnFlameTexture = -1;
int32_t g_BurnFlickerAnimation = -1;
int32_t g_SmokePuffAnimation = -1;
int32_t g_InterfaceBallGlassScene = -1;
int32_t g_ReplayEnvironmentScene = -1;
int32_t g_ReplayTableScene = -1;

void ResetWorldImages() {
    // The HUD image column is declared in leveldata/texture_ids.h but is cleared here as well, so
    // a reset leaves no stale HUD handle behind.
    std::fill(std::begin(g_HudTextureIds), std::end(g_HudTextureIds), -1);
    std::fill(std::begin(g_HintRingTextures), std::end(g_HintRingTextures), -1);
    std::fill(std::begin(g_HintGlowTextures), std::end(g_HintGlowTextures), -1);
    // The single handles are reset through a list of their addresses, so one loop covers them all;
    // a handle added to the header must also be added to this list, or it keeps its old value
    // after a reset.
    for (int32_t* id : {&g_MagnifierTargetTexture, &g_MagnifierOverlayTexture, &g_MagnifierPictureTexture,
                        &g_TextPanelTexture, &g_TextPanelCloseTexture, &g_TextPanelRowTexture,
                        &g_TextPanelDividerTexture, &g_HeroAvatarAnimation, &g_AvatarAppearAnimation,
                        &g_TextBubbleTexture, &g_GhostAvatarAnimation, &g_BlackTexture, &g_WhiteTexture, &g_BurnFlameTexture,
                        &g_BurnFlickerAnimation, &g_SmokePuffAnimation, &g_InterfaceBallGlassScene,
                        &g_ReplayEnvironmentScene, &g_ReplayTableScene}) {
        *id = -1;
    }
}
