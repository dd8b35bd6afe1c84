// The asset stage of the start-up: every well-known slot gets its handle, the scenes only when
// their files exist, the groups read by offset stay consecutive, and the images found later by
// name carry the kind and levels they need.

#include <gtest/gtest.h>

#include <string>

#include "fixtures/scene3d_writer.h"
#include "fixtures/sprite_sheet_builder.h"
#include "flow/game_flow.h"
#include "flow/startup_assets.h"
#include "image/animation.h"
#include "image/animation_manager.h"
#include "image/texture.h"
#include "image/texture_manager.h"
#include "leveldata/minigame_hud_assets.h"
#include "leveldata/texture_ids.h"
#include "leveldata/well_known_assets.h"
#include "render/scene_frame.h"
#include "render/scene_loader.h"
#include "render/sprite_renderer.h"
#include "scene/level_decorations.h"
#include "screen_probes.h"

namespace {

using StartupAssetTest = ScreenTest;

// The scene kinds are read from scene files, so without data their slots keep -1.
bool IsSceneKind(AssetKind kind) {
    return kind == AssetKind::Scene || kind == AssetKind::EffectScene || kind == AssetKind::SceneMaterial;
}

std::string Name(const char* text) {
    // Upper-cases the path, matching the upper-case names the texture manager reports, as the
    // literals below show.
    std::string upper = text;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

TEST_F(StartupAssetTest, WithNoDataEveryImageSlotHasAHandleAndEverySceneSlotStaysEmpty) {
    // With no data files the stage still succeeds. Rows without a slot are skipped, and every
    // other row is checked by kind: scenes stay -1, sprite sheets and frame files get an animation
    // found again by name, and all others get a texture named by the upper-cased path with the
    // row's preload flag.
    ASSERT_EQ(RegisterStartupAssets(), kStatusOk);
    TextureManager& textures = app->GetTextureManager();
    AnimationManager& animations = app->GetAnimationManager();
    int32_t slots = 0;
    for (const AssetTable& table : {GetCommonImageRows(), GetMinigameImageRows(), GetEffectAssetRows()}) {
        for (int32_t i = 0; i < table.count; ++i) {
            const AssetRow& row = table.rows[i];
            if (row.slot == nullptr) continue;
            ++slots;
            if (IsSceneKind(row.kind)) {
                EXPECT_EQ(*row.slot, -1) << row.name;
            } else if (row.kind == AssetKind::SpriteSheet || row.kind == AssetKind::FrameFile) {
                ASSERT_NE(animations.GetAnimation(*row.slot), nullptr) << row.name;
                EXPECT_EQ(animations.FindByName(row.name), *row.slot) << row.name;
            } else {
                const Texture* texture = textures.GetTexture(*row.slot);
                ASSERT_NE(texture, nullptr) << row.name;
                EXPECT_EQ(texture->GetName(), Name(row.name));
                EXPECT_EQ(texture->GetPreload(), row.preload) << row.name;
            }
        }
    }
    // More than 200 slots shows the tables were walked and are not empty.
    EXPECT_GT(slots, 200);
    for (int32_t entry = 0; entry < 100; ++entry) {
        // Of the first 100 HUD entries, 18, 19, 33 to 39, 52 to 59 and 81 onward are unused and
        // stay -1; each other entry holds a handle.
        const bool unused = entry == 18 || entry == 19 || (entry >= 33 && entry <= 39) ||
                            (entry >= 52 && entry <= 59) || entry >= 81;
        if (unused) {
            EXPECT_EQ(g_HudTextureIds[entry], -1) << entry;
        } else {
            EXPECT_GE(g_HudTextureIds[entry], 0) << entry;
        }
    }
    // These come from scene files, so they stay -1 without data.
    EXPECT_EQ(g_TextureIds.SceneEffect02Material, -1);
    EXPECT_EQ(g_GlowSphereMaterial, -1);
    EXPECT_EQ(g_FlameSphereScene, -1);
}

// Some users pick an image by an offset from the first of its group.
TEST_F(StartupAssetTest, GroupsPickedByOffsetAreConsecutiveInTheirOrder) {
    RegisterStartupAssets();
    TextureManager& textures = app->GetTextureManager();
    struct Group {
        const int32_t* ids;
        int32_t count;
        const char* first;
        const char* last;
    };
    // Each group gives its handle array, its length and the file names of its first and last
    // member.
    const Group groups[] = {
        {g_TextureIds.TexMainMenu, 8, "data\\menu\\Main_Menu_00.jpg", "data\\menu\\Main_Menu_03_wide.jpg"},
        {g_TextureIds.TexWin, 15, "data\\menu_win\\small.png", "data\\menu_win\\big_right_blur.png"},
        {g_TextureIds.TexCandleGlow, 5, "data\\menu\\Candle_Glow.jpg", "data\\menu\\Add_for_Buttons_04.png"},
        {g_TextureIds.TexOldMov, 5, "data\\effect\\old_mov01.png", "data\\effect\\old_mov05.png"},
        {g_TextureIds.TexLevelState, 4, "data\\menu\\level_state00.png", "data\\menu\\level_state03.png"},
        {g_PageGlyphTextures, 10, "data\\effect\\symbols01.png", "data\\effect\\symbols10.png"},
        {g_TextureIds.TexHamletMinigame, 16, "data\\hamlet_minigame\\Bar_01.png",
         "data\\hamlet_minigame\\mogila.png"},
    };
    for (const Group& group : groups) {
        EXPECT_EQ(textures.GetTexture(group.ids[0])->GetName(), Name(group.first));
        EXPECT_EQ(textures.GetTexture(group.ids[group.count - 1])->GetName(), Name(group.last));
        // Each handle must be the first plus its offset, so code that adds an index to the first
        // handle reaches the right image.
        for (int32_t i = 1; i < group.count; ++i) EXPECT_EQ(group.ids[i], group.ids[0] + i) << group.first << " " << i;
    }
    // The archery group mixes a crossbow animation into its textures, all in table order.
    EXPECT_EQ(textures.GetTexture(g_TextureIds.TexIvanhoeRobin[0])->GetName(),
              Name("data\\ivanhoe_minigame\\robin_Background.jpg"));
    // Index 5 of the archery group is an animation handle, found through the animation manager,
    // while indices 0 and 15 are textures.
    EXPECT_EQ(app->GetAnimationManager().FindByName("data\\ivanhoe_minigame\\robin_crossbow.png"),
              g_TextureIds.TexIvanhoeRobin[5]);
    EXPECT_EQ(textures.GetTexture(g_TextureIds.TexIvanhoeRobin[15])->GetName(),
              Name("data\\ivanhoe_minigame\\robin_Shield.png"));
    // The 28 mini-game screens run from MG01 at index 0 to MG28 at index 27.
    EXPECT_EQ(textures.GetTexture(g_MinigameScreenIds[0])->GetName(), "DATA\\MENU\\MG01_SCREEN.PNG");
    EXPECT_EQ(textures.GetTexture(g_MinigameScreenIds[27])->GetName(), "DATA\\MENU\\MG28_SCREEN.PNG");
}

TEST_F(StartupAssetTest, NamesAreFoundWhateverTheirCaseAndKindsCarryTheirLevels) {
    RegisterStartupAssets();
    TextureManager& textures = app->GetTextureManager();
    // Both spellings find the same handle, so lookups ignore case.
    EXPECT_EQ(textures.FindByName("DATA\\MENU\\LIGHT01.JPG"), g_TextureIds.TexLight01);
    EXPECT_EQ(textures.FindByName("data\\menu\\light01.jpg"), g_TextureIds.TexLight01);

    struct Mip {
        const char* name;
        int32_t levels;
        int32_t preload;
    };
    // Each name must be a mip-file texture with the listed requested levels and preload flag; the
    // names mix cases and some have no folder.
    const Mip mips[] = {
        {"env_wl01.jpg", 4, 1},
        {"env_fl01.jpg", 2, 1},
        {"Text_01.jpg", 4, 1},
        {"data\\gulliver01\\Floor_03.jpg", 4, 0},
        {"data\\holmes01\\paints.jpg", 2, 0},
        {"data\\warandpeace01\\ID_2_512.jpg", 2, 0},
        {"data\\fish\\FISH02_PART00.PNG", 2, 0},
        {"data\\controls\\check_box02_e.png", 1, 1},
    };
    for (const Mip& mip : mips) {
        auto* texture = dynamic_cast<MipFileTexture*>(textures.FindTexture(mip.name));
        ASSERT_NE(texture, nullptr) << mip.name;
        EXPECT_EQ(texture->GetRequestedLevels(), mip.levels) << mip.name;
        EXPECT_EQ(texture->GetPreload(), mip.preload) << mip.name;
    }
    // The magnifier is a render target with no file, still found by its plain name.
    const Texture* target = textures.GetTexture(g_MagnifierTextureId);
    ASSERT_NE(target, nullptr);
    EXPECT_TRUE(target->IsRenderTarget());
    EXPECT_EQ(target->GetFileName(), nullptr) << "the render target reads no file";
    EXPECT_EQ(textures.FindByName("MagnifierTexture"), g_MagnifierTextureId);
    EXPECT_EQ(textures.GetTexture(BlankTextureId)->GetName(), "BLANK.BMP");
    // The find lists and the inventory take their images from the HUD table.
    EXPECT_EQ(g_FindCellTexture, g_HudTextureIds[11]);
    EXPECT_EQ(g_FindCounterJoinedTexture, g_HudTextureIds[62]);
    EXPECT_EQ(g_FindCounterDigitTextures[9], g_HudTextureIds[29]);
    EXPECT_EQ(g_FindTickAnimation, g_HudTextureIds[60]);
    EXPECT_EQ(g_HeldItemBackgroundTexture, g_HudTextureIds[75]);
    // HUD entry 60 is an animation, so the HUD table holds animation handles as well as textures.
    EXPECT_EQ(app->GetAnimationManager().FindByName("data\\Interface_Test_1\\check01.png"), g_HudTextureIds[60]);
}

// The mini-game window looks its images up by name after the asset stage: it takes the handles
// registered there instead of registering its own.
TEST_F(StartupAssetTest, TheMinigameWindowTakesTheRegisteredImages) {
    RegisterStartupAssets();
    // The counts taken before RegisterMinigameHudAssets must be unchanged after it, so it adds no
    // texture or animation.
    const int32_t textures = app->GetTextureManager().GetCount();
    const int32_t animations = app->GetAnimationManager().GetCount();
    RegisterMinigameHudAssets();
    EXPECT_EQ(app->GetTextureManager().GetCount(), textures);
    EXPECT_EQ(app->GetAnimationManager().GetCount(), animations);
    // Each mini-game HUD image matches a HUD table entry or a well-known id.
    EXPECT_EQ(g_MinigameHudTextures[kHudClose], g_HudTextureIds[30]);
    EXPECT_EQ(g_MinigameHudTextures[kHudHint], g_HudTextureIds[69]);
    EXPECT_EQ(g_MinigameHudTextures[kHudBorderLast], g_HudTextureIds[51]);
    EXPECT_EQ(g_HintRechargeAnimation, g_HudTextureIds[70]);
    EXPECT_EQ(g_SolvedEffectAnimation, g_TextureIds.AnimMgEffect);
    EXPECT_EQ(g_BlackOverlayTexture, g_TextureIds.TexBlack01);
}

class StartupAssetFilesTest : public StartupAssetTest {
  protected:
    // Writes a scene with one group, one default material and one box-mesh node named child under
    // the executable's DATA folder.
    void WriteScene(const std::string& path, const std::string& child) {
        scene3d::SceneDesc desc;
        scene3d::GroupDesc group;
        group.materials.push_back(scene3d::MaterialDesc{});
        group.nodes.push_back(scene3d::MeshNode(child, scene3d::BoxMesh({-1, -1, -1}, {1, 1, 1})));
        desc.groups.push_back(group);
        folders.WriteExe("DATA/" + path, scene3d::WriteScene(desc));
    }
    // -2 marks a missing scene or child, so it can't be mistaken for a material handle or the -1
    // of an empty slot.
    int32_t ChildMaterial(int32_t scene, const char* child) {
        SceneFrame* root = app->GetSceneLoader().GetScene(scene);
        if (root == nullptr) return -2;
        const SceneFrame* frame = root->GetChild(root->FindChildIndexByName(child));
        return frame != nullptr ? frame->GetMaterial() : -2;
    }
};

TEST_F(StartupAssetFilesTest, EffectScenesGiveTheMaterialOfTheirNamedChild) {
    // The sphere names its child GeoSphere01[C], the planar scene names it Other and effect03
    // names it Box08[C]; butterfly02 and the no_mat picture complete the set.
    WriteScene("effect_sphere01.3D", "GeoSphere01[C]");
    WriteScene("effect_planar01.3D", "Other");
    WriteScene("effect/effect03.3D", "Box08[C]");
    WriteScene("butterfly02.3D", "Wing");
    WriteScene("holmes02/picture03_no_mat.3D", "Picture");
    RegisterStartupAssets();

    ASSERT_GE(g_GlowSphereScene, 0);
    EXPECT_EQ(g_FlameSphereScene, g_GlowSphereScene) << "the fires use the same sphere";
    EXPECT_GE(g_GlowSphereMaterial, 0);
    EXPECT_EQ(g_GlowSphereMaterial, ChildMaterial(g_GlowSphereScene, "GeoSphere01[C]"));
    EXPECT_GE(g_FlatQuadScene, 0);
    EXPECT_EQ(g_FlatQuadMaterial, -1) << "the planar scene has no \"Box01\"";
    EXPECT_EQ(g_PageOverlaySceneB, -1);
    // Scene B stays empty while scene A loads, and the effect material comes from A's child
    // Box08[C].
    ASSERT_GE(g_PageOverlaySceneA, 0);
    EXPECT_EQ(g_TextureIds.SceneEffect02Material, ChildMaterial(g_PageOverlaySceneA, "Box08[C]"));
    // Only butterfly02 is written; it fills index 1 and leaves index 0 empty.
    EXPECT_EQ(g_ButterflyScenes[0], -1);
    EXPECT_GE(g_ButterflyScenes[1], 0);

    // The scene is found by its data path with backslashes and must carry the tag.
    const int32_t noMaterial = app->GetSceneLoader().FindSceneByName("data\\holmes02\\picture03_no_mat.3D");
    ASSERT_GE(noMaterial, 0);
    EXPECT_TRUE(app->GetSceneLoader().GetScene(noMaterial)->IsNmTagged());
}

TEST_F(StartupAssetFilesTest, AMissingSphereLeavesBothSlotsEmptyAndTheRestGoesOn) {
    // Only the planar scene and a snowflake exist. The missing sphere leaves its scene and
    // material at -1, yet the planar material is still found through its Box01 child.
    WriteScene("effect_planar01.3D", "Box01");
    WriteScene("snowflake04.3D", "Flake");
    RegisterStartupAssets();
    EXPECT_EQ(g_GlowSphereScene, -1);
    EXPECT_EQ(g_GlowSphereMaterial, -1);
    EXPECT_GE(g_FlatQuadMaterial, 0);
    EXPECT_GE(g_TextureIds.SceneSnowflake04, 0);
    EXPECT_GE(g_TextureIds.TexTutShadow03, 0) << "the last registration still happens";
}

// The fish part textures are registered first with two levels; each fish sheet then uses its
// first part instead of registering a one-level texture of its own.
TEST_F(StartupAssetFilesTest, FishSheetsUseTheirTwoLevelPartTextures) {
    // The sheet has two parts of 16 by 16 frames: the first with two frames, the second with one.
    SpriteSheetBuilder layout;
    layout.frameWidth = 16;
    layout.frameHeight = 16;
    layout.parts.push_back({{{0, 0, 0}, {16, 0, 0}}, std::nullopt});
    layout.parts.push_back({{{0, 0, 0}}, std::nullopt});
    folders.WriteExe("DATA/fish/fish01.DAT", layout.Build());
    RegisterStartupAssets();
    TextureManager& textures = app->GetTextureManager();
    const SpriteSheetAnimation* fish = app->GetAnimationManager().GetAnimation(g_FishAnimations[0]);
    ASSERT_NE(fish, nullptr);
    // The animation's first handle is the two-level texture registered for part 00, found by its
    // upper-case name.
    EXPECT_EQ(fish->GetFirstTextureHandle(), textures.FindByName("data\\fish\\FISH01_PART00.PNG"));
    auto* first = dynamic_cast<MipFileTexture*>(textures.GetTexture(fish->GetFirstTextureHandle()));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetRequestedLevels(), 2);
    // Part 01 is a separate one-level texture, found here by a lower-case name.
    auto* second = dynamic_cast<MipFileTexture*>(textures.FindTexture("data\\fish\\fish01_part01.png"));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetRequestedLevels(), 1);
}

}  // namespace
