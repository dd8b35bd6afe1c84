// The mini-game assets registered by name: the board images beside the HUD keep their kinds
// (plain white picture and gallery background, the crossbow as an animation, the rest alpha
// textures), and a second registration finds them instead of adding them again.
#include "leveldata/minigame_hud_assets.h"

#include "image/texture.h"
#include "level_env.h"

namespace {

using MinigameAssetsTest = LevelTestWith<RecordingWorld>;

TEST_F(MinigameAssetsTest, BoardImagesAreRegisteredOnceWithTheirKinds) {
    TextureManager& textures = g_Application->GetTextureManager();
    AnimationManager& animations = g_Application->GetAnimationManager();
    ASSERT_EQ(RegisterMinigameHudAssets(), 0);
    ASSERT_NE(textures.GetTexture(g_WhiteTexture), nullptr);
    EXPECT_EQ(textures.FindByName("white01.png"), g_WhiteTexture);
    EXPECT_EQ(textures.GetTexture(g_WhiteTexture)->GetKind(), kTextureKindPlain);
    for (int32_t slot = 0; slot < kArcheryImageCount; ++slot) {
        SCOPED_TRACE(slot);
        if (slot == kArcheryCrossbowSlot) {
            ASSERT_NE(animations.GetAnimation(g_ArcheryImages[slot]), nullptr);
            EXPECT_EQ(animations.FindByName(kArcheryImageNames[slot]), g_ArcheryImages[slot]);
            continue;
        }
        Texture* texture = textures.GetTexture(g_ArcheryImages[slot]);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(textures.FindByName(kArcheryImageNames[slot]), g_ArcheryImages[slot]);
        EXPECT_EQ(texture->GetKind(), slot == 0 ? kTextureKindPlain : kTextureKindAlpha);
    }
    const int32_t count = textures.GetCount();
    const int32_t crossbow = g_ArcheryImages[kArcheryCrossbowSlot];
    ASSERT_EQ(RegisterMinigameHudAssets(), 0);
    EXPECT_EQ(textures.GetCount(), count);
    EXPECT_EQ(g_ArcheryImages[kArcheryCrossbowSlot], crossbow);
    EXPECT_EQ(FindOrAddPlainTexture("white01.png"), g_WhiteTexture);
    EXPECT_EQ(FindOrAddAlphaTexture(kArcheryImageNames[1]), g_ArcheryImages[1]);
    for (int32_t& id : g_ArcheryImages) id = -1;
    for (int32_t& id : g_MinigameHudTextures) id = -1;
    g_WhiteTexture = g_BlackOverlayTexture = g_HintRechargeAnimation = g_SolvedEffectAnimation = -1;
}

}  // namespace
