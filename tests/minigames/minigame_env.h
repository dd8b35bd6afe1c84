#pragma once
// Shared set-up of the mini-game tests: the scene environment (recording device at 800 x 600, a
// game world of the test's own with a current level) plus the HUD images written as PNGs with
// transparent corners, main-table texts, a font 3 of a chosen line height, a player profile, and
// probes that note the sounds a mini-game plays.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <cctype>
#include <map>

#include "../render/sprite_fixture.h"
#include "core/game_options.h"
#include "fixtures/sprite_sheet_builder.h"
#include "image/animation_manager.h"
#include "core/text_list.h"
#include "flow/game_flow.h"
#include "fixtures/font_file_builder.h"
#include "flow/player_profile.h"
#include "image/font_manager.h"
#include "leveldata/minigame_hud_assets.h"
#include "minigames/minigame.h"
#include "scene/scene_env.h"
#include "sound/sound_ids.h"

// A sound a probe noted: the well-known id and the screen point.
struct PlayedSound {
    int32_t sound = -1;
    float x = 0.0f;
    float y = 0.0f;
};

// A mini-game class that notes its sounds instead of playing them.
template <typename Base>
class Probe : public Base {
  public:
    using Base::Base;
    void PlayAt(int32_t sound, float x, float y) override { sounds.push_back({sound, x, y}); }

    // The ids noted, in order.
    std::vector<int32_t> Ids() const {
        std::vector<int32_t> ids;
        for (const PlayedSound& s : sounds) ids.push_back(s.sound);
        return ids;
    }

    std::vector<PlayedSound> sounds;
};

class MinigameTest : public SceneTest {
  protected:
    // HUD image sizes: close and rules 40 x 40 and hint 36 x 36, each with a transparent 4 x 4
    // top-left corner; the skip bar pieces 10 x 30, 8 x 30 and 10 x 30 with a transparent
    // top-left pixel on the left piece and a transparent 2 x 2 top-right corner on the right.
    static constexpr int32_t kButtonSize = 40;
    static constexpr int32_t kHintSize = 36;
    static constexpr int32_t kSkipEnd = 10;
    static constexpr int32_t kSkipMiddle = 8;
    static constexpr int32_t kSkipHeight = 30;

    void SetUp() override {
        SceneTest::SetUp();
        // The book's levels are found by name in name order.
        CurrentLevel().Name = "Current";
        for (int32_t& id : g_MinigameHudTextures) id = -1;
        g_HintRechargeAnimation = g_SolvedEffectAnimation = g_BlackOverlayTexture = -1;
        savedTexts.swap(g_Application->TextTable());
        g_Application->GetFontManager().DeleteAll();
        world.hintRechargeTime = 0.0f;
        world.hintRechargePeriod = 30.0f;
        savedBook = g_CurrentBook;
        savedReload = g_BookReloadFlag;
        savedOptions = g_GameOptions;
    }
    void TearDown() override {
        g_Application->TextTable().swap(savedTexts);
        g_Application->GetFontManager().DeleteAll();
        g_Application->Profiles().clear();
        g_Application->SelectProfile(-1);
        g_CurrentBook = savedBook;
        g_BookReloadFlag = savedReload;
        g_GameOptions = savedOptions;
        for (int32_t& id : g_MinigameHudTextures) id = -1;
        g_HintRechargeAnimation = g_SolvedEffectAnimation = g_BlackOverlayTexture = -1;
        SceneTest::TearDown();
    }

    // Writes the HUD pictures (alpha textures: the first level file "<name>_mm00.png"), the
    // frame pieces and the fade overlay, and registers them.
    void WriteHud() {
        WriteButton("back", kButtonSize);
        WriteButton("rules", kButtonSize);
        WriteButton("mg_hint", kHintSize);
        texfix::Picture left(kSkipEnd, kSkipHeight, 0xFF2040A0u);
        left.At(0, 0) = 0;
        WritePng("Interface_Test_1/Button_Skip_01_mm00.png", left);
        WritePng("Interface_Test_1/Button_Skip_02_mm00.png", texfix::Picture(kSkipMiddle, kSkipHeight, 0xFF2040A0u));
        texfix::Picture right(kSkipEnd, kSkipHeight, 0xFF2040A0u);
        right.FillRect(kSkipEnd - 2, 0, kSkipEnd, 2, 0);
        WritePng("Interface_Test_1/Button_Skip_03_mm00.png", right);
        for (int32_t i = 1; i <= 12; ++i) {
            WritePng("Interface_Test_1/Border_" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "_mm00.png",
                     texfix::Picture(20 + i, 10, 0xFF806040u));
        }
        WritePng("black01.png", texfix::Picture(4, 4, 0xFF000000u));
        RegisterMinigameHudAssets();
    }

    // A main-table text.
    static void AddText(int32_t number, const std::string& text) {
        auto entry = std::make_unique<TextListEntry>();
        entry->number = number;
        entry->hasText = true;
        entry->text = text;
        g_Application->TextTable().push_back(std::move(entry));
    }

    // Fonts 0 to 3, all with glyphs `advance` wide and `lineHeight` high.
    void UseFonts(int32_t advance, int32_t lineHeight) {
        FontManager& fonts = g_Application->GetFontManager();
        fonts.DeleteAll();
        WriteData("hud_font.dat", FontFileBuilder::Uniform("hud_font.png", advance, lineHeight).Build());
        WritePng("hud_font_mm00.png", texfix::Picture(16 * advance, 14 * lineHeight, 0xFFFFFFFFu));
        for (int32_t i = 0; i < 4; ++i) ASSERT_EQ(fonts.AddFontFile(nullptr, "hud_font.dat"), i);
    }

    // The skip bar of the tests: label text 37 "Skip" in fonts of 10 x `lineHeight` glyphs.
    void UseSkipLabel(int32_t lineHeight = 16) {
        AddText(Minigame::kSkipBarText, "Skip");
        UseFonts(10, lineHeight);
    }

    // A current profile; its solved flags.
    PlayerProfile& UseProfile() {
        g_Application->AddProfile("Tester");
        g_Application->SelectProfile(g_Application->GetProfileCount() - 1);
        return *g_Application->GetProfile(g_Application->GetCurrentProfileIndex());
    }

    static int32_t LayoutX() { return Minigame::LayoutX(); }
    static int32_t LayoutY() { return Minigame::LayoutY(); }

    // A one-frame sprite-sheet animation of a size x size white picture under `name`
    // ("data\fx\name.png"); its handle.
    int32_t AddAnimation(const std::string& name, int32_t size) {
        SpriteSheetBuilder layout;
        layout.frameWidth = size;
        layout.frameHeight = size;
        layout.parts.push_back(SpriteSheetPart{{SpriteSheetFrameEntry{0, 0, 0}}, std::nullopt});
        WriteData("fx/" + name + ".DAT", layout.Build());
        WritePng("fx/" + name + "_part00.png", texfix::Picture(size, size, 0xFFFFFFFFu));
        return g_Application->GetAnimationManager().AddSpriteSheetAnimation(("data\\fx\\" + name + ".png").c_str(),
                                                                            1, 0, -1, 0, 1, 0, 0);
    }

    // The immediate quads drawn since the log was cleared: the file stem of the texture bound
    // (without folder and extension, lower case), "+" when drawn additively.
    std::vector<std::string> DrawList() const {
        TextureManager& textures = g_Application->GetTextureManager();
        std::map<std::string, std::string> byArg;
        for (int32_t handle = 0; handle < textures.GetCount(); ++handle) {
            Texture* texture = textures.GetTexture(handle);
            gfx::Texture* deviceTexture = texture != nullptr && texture->IsLoaded() ? textures.GetDeviceTexture(handle)
                                                                                    : nullptr;
            if (deviceTexture == nullptr) continue;
            std::string name = texture->GetName();
            name = name.substr(name.find_last_of("\\/") + 1);
            name = name.substr(0, name.find('.'));
            for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            byArg["0, tex" + std::to_string(deviceTexture->Id())] = name;
        }
        std::vector<std::string> out;
        std::string bound;
        bool additive = false;
        for (const auto& record : device->GetCallLog()) {
            if (record.name == "SetTexture" && record.args.rfind("0, ", 0) == 0) bound = record.args;
            if (record.name == "SetRenderState" && record.args.rfind("DestBlend, ", 0) == 0)
                additive = record.args == "DestBlend, 2";
            if (record.name == "DrawPrimitive") {
                const auto found = byArg.find(bound);
                out.push_back((found != byArg.end() ? found->second : "?") + (additive ? "+" : ""));
            }
        }
        return out;
    }

    // The last immediate quad: left, top, width and height in pixels.
    static std::array<float, 4> LastQuad() {
        const auto quad = ReadQuadBuffer<VertexScreen>(GetScreenRenderer()->GetScreenQuadBuffer());
        float left = quad[0].x;
        float top = quad[0].y;
        float right = quad[0].x;
        float bottom = quad[0].y;
        for (const VertexScreen& v : quad) {
            left = std::min(left, v.x);
            top = std::min(top, v.y);
            right = std::max(right, v.x);
            bottom = std::max(bottom, v.y);
        }
        return {left + 0.5f, top + 0.5f, right - left, bottom - top};
    }

  private:
    // A button picture of the size, opaque but for its 4 x 4 top-left corner.
    void WriteButton(const std::string& name, int32_t size) {
        texfix::Picture picture(size, size, 0xFFC0C0C0u);
        picture.FillRect(0, 0, 4, 4, 0);
        WritePng("Interface_Test_1/" + name + "_mm00.png", picture);
    }

    std::vector<std::unique_ptr<TextListEntry>> savedTexts;
    int32_t savedBook = 0;
    int32_t savedReload = 0;
    GameOptions savedOptions;
};
