// Board pictures registered by name beside the mini-game HUD assets: plain or alpha textures of
// one level, found instead of added again.
#include "leveldata/minigame_hud_assets.h"

#include "image/texture.h"
#include "level_env.h"

namespace {

using MinigameAssetsTest = LevelTestWith<RecordingWorld>;

TEST_F(MinigameAssetsTest, BoardPicturesAreRegisteredOnceWithTheirKinds) {
    TextureManager& textures = g_Application->GetTextureManager();
    const int32_t plain = FindOrAddPlainTexture("data\\musk_minigame\\chess01.jpg");
    const int32_t alpha = FindOrAddAlphaTexture("data\\musk_minigame\\chess02.png");
    ASSERT_NE(textures.GetTexture(plain), nullptr);
    ASSERT_NE(textures.GetTexture(alpha), nullptr);
    EXPECT_EQ(textures.GetTexture(plain)->GetKind(), kTextureKindPlain);
    EXPECT_EQ(textures.GetTexture(alpha)->GetKind(), kTextureKindAlpha);
    const int32_t count = textures.GetCount();
    // Found by name in any letter case, whichever kind is asked for.
    EXPECT_EQ(FindOrAddAlphaTexture("DATA\\MUSK_MINIGAME\\CHESS01.JPG"), plain);
    EXPECT_EQ(FindOrAddPlainTexture("data\\musk_minigame\\chess02.png"), alpha);
    EXPECT_EQ(textures.GetCount(), count);
}

}  // namespace
