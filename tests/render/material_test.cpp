// Materials: texture name resolution, colour words, applying with and without fade.
#include <gtest/gtest.h>

#include "render/material.h"
#include "render_env.h"

namespace {

using MaterialTest = RenderTest;

TextureManager& Textures() { return g_Application->GetTextureManager(); }
AnimationManager& Animations() { return g_Application->GetAnimationManager(); }
MaterialManager& Materials() { return g_Application->GetMaterialManager(); }

int32_t AddPlainTexture(const char* name) {
    return Textures().AddTexture(name, 0, -1, nullptr, 1, 0, 0, nullptr, 1, 0, 0, 1);
}

int32_t AddAnimation(const char* name) { return Animations().AddSpriteSheetAnimation(name, 1, 0, -1, 0, 1, 1, 1); }

TEST_F(MaterialTest, NameResolutionTriesJpgFirstThenTheNamesAsGiven) {
    struct Case {
        const char* what;
        std::vector<const char*> textures;
        std::vector<const char*> animations;
        const char* expectTexture;    // name of the texture chosen (null: none)
        const char* expectAnimation;  // name of the animation chosen (null: none)
    };
    // Together the cases give the lookup order: animations, then the bare name as JPG, then the
    // folder path as JPG, then the bare name as given, then the folder path as given. When nothing
    // matches, the folder path is registered as a new texture.
    const Case cases[] = {
        {"nothing registered: the file is registered under the folder path", {}, {}, "scenes\\rock.tga", nullptr},
        {"the bare name as JPG", {"ROCK.JPG", "SCENES\\ROCK.JPG"}, {}, "ROCK.JPG", nullptr},
        {"the folder path as JPG before the names as given", {"rock.tga", "SCENES\\ROCK.JPG"}, {}, "SCENES\\ROCK.JPG",
         nullptr},
        {"the name as given", {"scenes\\rock.tga", "rock.tga"}, {}, "rock.tga", nullptr},
        {"animations before textures", {"ROCK.JPG"}, {"scenes\\rock.tga"}, nullptr, "scenes\\rock.tga"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetRenderManagers();
        for (const char* name : c.textures) AddPlainTexture(name);
        for (const char* name : c.animations) AddAnimation(name);
        const int32_t texturesBefore = Textures().GetCount();
        Material material("rock.tga", "scenes\\");
        if (c.expectAnimation != nullptr) {
            EXPECT_EQ(material.GetAnimationIndex(), Animations().FindByName(c.expectAnimation));
            // When an animation is chosen, no texture index is set.
            EXPECT_EQ(material.GetTextureIndex(), -1);
        } else {
            EXPECT_EQ(material.GetAnimationIndex(), -1);
            ASSERT_GE(material.GetTextureIndex(), 0);
            EXPECT_EQ(material.GetTextureIndex(), Textures().FindByName(c.expectTexture));
        }
        // The texture count grows by one only in the case where nothing was registered; every
        // other case reuses an existing entry.
        EXPECT_EQ(Textures().GetCount(), texturesBefore + (c.textures.empty() && c.animations.empty() ? 1 : 0));
    }
}

TEST_F(MaterialTest, NamesWithoutAKnownExtensionOrFolder) {
    const int32_t handle = AddPlainTexture("wood.dds");
    // With a null folder, the name as given is found.
    Material bare("wood.dds", nullptr);
    EXPECT_EQ(bare.GetTextureIndex(), handle);
    // A null name gives neither a texture nor an animation.
    Material none(nullptr, "scenes\\");
    EXPECT_EQ(none.GetTextureIndex(), -1);
    EXPECT_EQ(none.GetAnimationIndex(), -1);
    // ".PNG" is looked for first, then ".BMP", then ".TGA".
    const int32_t jpg = AddPlainTexture("LEAF.JPG");
    Material png("leaf.png", nullptr);
    // "leaf.png" resolves to the registered "LEAF.JPG", the JPG lookup being tried first as for
    // ".tga".
    EXPECT_EQ(png.GetTextureIndex(), jpg);
}

TEST_F(MaterialTest, AlphaTagRegistersAnAlphaTexture) {
    // The tag is matched with its case: "[B]" makes an alpha texture, "[b]" a plain one. Both
    // names are new, so both register textures.
    Material alpha("glass[B].tga", nullptr);
    Material plain("pane[b].tga", nullptr);
    ASSERT_GE(alpha.GetTextureIndex(), 0);
    ASSERT_GE(plain.GetTextureIndex(), 0);
    EXPECT_EQ(Textures().GetTexture(alpha.GetTextureIndex())->GetKind(), kTextureKindAlpha);
    EXPECT_EQ(Textures().GetTexture(plain.GetTextureIndex())->GetKind(), kTextureKindPlain);
}

TEST_F(MaterialTest, ColourWords) {
    Material material(nullptr, nullptr);
    // A material with no keyframes gives white diffuse and zero specular.
    EXPECT_EQ(material.GetDiffuseColorAtTime(0.3f), 0xFFFFFFFFu);
    EXPECT_EQ(material.GetSpecularColorAtIndex(2), 0u);
    struct Case {
        float channel;
        uint32_t byte;
    };
    // The channel is multiplied by 255, truncated toward zero and cut to its low byte: 1.5 → 382.5
    // → 382 → 126, 0.5 → 127, and -0.5 → -127 → 0x81.
    for (const Case& c : {Case{1.5f, 126}, Case{0.5f, 127}, Case{1.0f, 255}, Case{0.0f, 0}, Case{-0.5f, 0x81}}) {
        EXPECT_EQ(ColorChannelByte(c.channel), c.byte) << c.channel;
    }
    gfx::Material own = g_Application->GetDefaultMaterial();
    own.diffuse = {1.5f, 0.0f, 1.0f, 0.5f};
    material.SetMaterial(&own);
    // The word is ARGB: a = 0.5 → 0x7F, r = 1.5 → 0x7E, g = 0 → 0x00, b = 1.0 → 0xFF.
    EXPECT_EQ(material.GetDiffuseColorAtTime(0.0f), 0x7F7E00FFu);
    gfx::Material copy;
    material.GetMaterialAtTime(&copy, 0.5f);  // always the default material
    EXPECT_EQ(copy.diffuse.r, 1.0f);
    material.SetMaterial(nullptr);
    // With the own material removed, the default material's white applies again.
    EXPECT_EQ(material.GetDiffuseColorAtIndex(0), 0xFFFFFFFFu);
    // A bad index gives the default material's colours.
    EXPECT_EQ(Materials().GetDiffuseColorAtTime(5, 0.0f), 0xFFFFFFFFu);
    EXPECT_EQ(Materials().GetSpecularColorAtTime(-1, 0.0f), 0u);
}

TEST_F(MaterialTest, FrameIndexToTime) {
    Material material(nullptr, nullptr);
    // With no keyframes, and with a single one, every index maps to time 0.
    EXPECT_EQ(material.GetTimeAtIndex(3), 0.0f);
    material.AddKeyframe(g_Application->GetDefaultMaterial());
    EXPECT_EQ(material.GetTimeAtIndex(3), 0.0f);
    for (int i = 0; i < 4; ++i) material.AddKeyframe(g_Application->GetDefaultMaterial());
    // With five keyframes, time is index / 4, clamped to 0..1: index 2 gives 0.5, index 7 gives
    // 1.0 and index -3 gives 0.
    EXPECT_EQ(material.GetTimeAtIndex(7), 1.0f);
    EXPECT_EQ(material.GetTimeAtIndex(-3), 0.0f);
    EXPECT_EQ(material.GetTimeAtIndex(2), 0.5f);
}

TEST_F(MaterialTest, FadeScalesEveryValue) {
    const int32_t index = Materials().Add(nullptr, nullptr);
    // With factor 2, colour values are held at 1.0, so the default white stays 1.0.
    Materials().ApplyAtTimeFaded(index, 0.0f, device.get(), 2.0f);
    gfx::Material applied;
    device->GetMaterial(&applied);
    EXPECT_EQ(applied.diffuse.r, 1.0f);
    EXPECT_EQ(applied.ambient.a, 1.0f);
    gfx::Material own = g_Application->GetDefaultMaterial();
    own.power = 8.0f;
    Materials().SetMaterial(index, &own);
    // With factor 0.5, diffuse green goes from 1.0 to 0.5, and power from 8 to 4.
    Materials().ApplyAtIndexFaded(index, 0, device.get(), 0.5f);
    device->GetMaterial(&applied);
    EXPECT_EQ(applied.diffuse.g, 0.5f);
    EXPECT_EQ(applied.power, 4.0f);
    // A negative factor takes every value to 0, power included (8 × -1 is held at 0).
    Materials().ApplyAtTimeFaded(index, 0.0f, device.get(), -1.0f);
    device->GetMaterial(&applied);
    EXPECT_EQ(applied.diffuse.r, 0.0f);
    EXPECT_EQ(applied.diffuse.a, 0.0f);
    EXPECT_EQ(applied.power, 0.0f);
    // The stored material is unchanged.
    EXPECT_EQ(Materials().GetDiffuseColorAtTime(index, 0.0f), 0xFFFFFFFFu);
}

TEST_F(MaterialTest, BadIndexAppliesTheDefaultAndReportsFailure) {
    gfx::Material odd;
    odd.diffuse = {0.2f, 0.2f, 0.2f, 1.0f};
    device->SetMaterial(odd);
    // A bad index fails, yet it still sets the default material on the device (diffuse red goes
    // from 0.2 back to 1.0) and unbinds texture stage 0.
    EXPECT_EQ(Materials().ApplyAtTime(3, 0.0f, device.get()), kStatusFail);
    gfx::Material applied;
    device->GetMaterial(&applied);
    EXPECT_EQ(applied.diffuse.r, 1.0f);
    EXPECT_EQ(Calls("SetTexture"), std::vector<std::string>{"SetTexture(0, null)"});
    EXPECT_EQ(Materials().ApplyDefault(nullptr), kStatusFail);
    const int32_t index = Materials().Add(nullptr, nullptr);
    // With a null device the call reports success.
    EXPECT_EQ(Materials().ApplyAtTime(index, 0.0f, nullptr), kStatusOk);  // no device: nothing done
    EXPECT_EQ(Materials().SetMaterial(9, nullptr), kStatusFail);
    // SetOverrideTexture returns the previous override: -1 for a bad material index, -1 when none
    // was set yet, and then the 4 set by the call before it.
    EXPECT_EQ(Materials().SetOverrideTexture(9, 1), -1);
    EXPECT_EQ(Materials().SetOverrideTexture(index, 4), -1);
    EXPECT_EQ(Materials().SetOverrideTexture(index, -1), 4);
}

TEST_F(MaterialTest, AnimationWinsOverTheOverrideTexture) {
    const int32_t texture = Textures().AddTexture("BLANK", 0, -1, nullptr, 0, 4, 4, nullptr, 1, 0, 0, 0);
    // The device texture is created so that there is a real texture to compare with what gets
    // bound.
    Textures().GetTexture(texture)->CreateDeviceTexture();
    const int32_t index = Materials().Add("anim.tga", nullptr);
    Material* material = Materials().GetMaterial(index);
    // No animation named "anim.tga" exists, so the name registers a texture.
    ASSERT_GE(material->GetTextureIndex(), 0);  // registered as a texture: no animation
    material->SetOverrideTexture(texture);
    device->ClearCallLog();
    // With no animation, the override texture is what ends up bound on stage 0.
    material->ApplyAtTime(0.0f, device.get());
    gfx::Texture* bound = nullptr;
    device->GetTexture(0, &bound);
    EXPECT_EQ(bound, Textures().GetDeviceTexture(texture));

    // With an animation (own or override) the override texture does not show.
    const int32_t animation = AddAnimation("SPIN");
    // The override animation's texture at time 0 replaces the override texture on stage 0.
    material->SetOverrideAnimation(animation);
    material->ApplyAtTime(0.0f, device.get());
    device->GetTexture(0, &bound);
    EXPECT_EQ(bound, Animations().GetDeviceTextureAt(animation, 0.0f));
    EXPECT_NE(bound, Textures().GetDeviceTexture(texture));
}

}  // namespace
