// The paper and the letter drawn on the OpenGL device (offscreen) at 1024 x 768 and read back: a
// covered scrap is darker than a free one at their centres, and a found line's letters are drawn
// in the highlight font, a Windows-1251 glyph among them, while the others keep the first font.

#include <gtest/gtest.h>

#include <memory>

#include "minigame_env.h"
#include "minigames/letter_minigame.h"
#include "minigames/paper_minigame.h"
#include "platform/cp1251.h"
#include "platform/gfx_test_support.h"

namespace {

// The title that the paper mini-game is built with.
static constexpr const auto& kPaper = "Мушкетеры. Найти бумагу"_cp1251;
static constexpr const auto& kLetter = "Мушкетеры. Написать письмо"_cp1251;
// A three-letter line whose first byte is checked below to be 0xC6 in Windows-1251.
static constexpr const auto& kCyrillicLine = "Жук"_cp1251;

constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;
// Opaque black; At masks the alpha off, so the background reads as 0x000000.
constexpr uint32_t kBackground = 0xFF000000u;

class PaperLetterGlTest : public MinigameTest {
  protected:
    void SetUp() override {
        MinigameTest::SetUp();
        // SetUp stops at the first failed assert, so a test never runs without a GL device.
        window = std::make_unique<gfxtest::TestWindow>(kWidth, kHeight);
        ASSERT_NE(window->get(), nullptr);
        ASSERT_EQ(gfxtest::CreateGl(window->get(), gfxtest::WindowedParams(kWidth, kHeight), &gl), gfx::kOk);
        // The application draws through the GL device from here on, so the screen renderer's
        // layers are rebuilt for it.
        g_Application->SetDevice(gl.get());
        GetScreenRenderer()->RecreateLayers();
        UseScreen(kWidth, kHeight);
    }
    void TearDown() override {
        // Textures, fonts and layers are released while the GL device is still alive and before
        // the application's own device is restored.
        g_Application->GetTextureManager().ReleaseAll();
        g_Application->GetFontManager().DeleteAll();
        GetScreenRenderer()->ReleaseLayers();
        g_Application->SetDevice(device.get());
        MinigameTest::TearDown();
        // The device is destroyed before the window it was created on.
        gl.reset();
        window.reset();
    }

    // One frame of the game, read back: the pixel at a screen point as 0xRRGGBB.
    gfxtest::Image DrawFrame(Minigame& game) {
        gfx::Device& d = *gl;
        d.BeginScene();
        // Each frame starts from a cleared black target, so any pixel that is not black was drawn
        // this frame.
        d.Clear(0, nullptr, gfx::kClearTarget | gfx::kClearZBuffer, kBackground, 1.0f, 0);
        d.SetRenderState(gfx::RenderState::ZEnable, 0);
        d.SetRenderState(gfx::RenderState::Lighting, 0);
        d.SetRenderState(gfx::RenderState::CullMode, gfx::kCullNone);
        // Texture colour times vertex colour, so a white texture shows the colour each draw gives
        // it.
        d.SetTextureStageState(0, gfx::StageState::ColorOp, gfx::kTopModulate);
        d.SetTextureStageState(0, gfx::StageState::ColorArg1, gfx::kTaTexture);
        d.SetTextureStageState(0, gfx::StageState::ColorArg2, gfx::kTaDiffuse);
        EXPECT_EQ(game.Draw(1.0f, gl.get()), 0);
        d.EndScene();
        return gfxtest::ReadBack(d);
    }
    static uint32_t At(const gfxtest::Image& image, float x, float y) {
        // The coordinates are truncated to whole pixels, and the alpha byte is dropped.
        return image.At(static_cast<uint32_t>(x), static_cast<uint32_t>(y)) & 0xFFFFFFu;
    }

    std::unique_ptr<gfxtest::TestWindow> window;
    std::unique_ptr<gfx::Device> gl;
};

TEST_F(PaperLetterGlTest, ACoveredScrapReadsBackDarkerThanAFreeOne) {
    // 60 x 134 white scraps: drawn at their own size, so scraps 87 apart cover without touching.
    for (int32_t image : {1, 2, 3, 5}) {
        // The "0" prefix suits these single-digit image numbers only.
        const std::string name = "data\\musk_minigame\\bumagi_mg0" + std::to_string(image) + ".png";
        ASSERT_TRUE(texfix::WriteAlphaTextureLevel(folders->ExeFolder() / "DATA", name,
                                                   texfix::Picture(60, 134, 0xFFFFFFFFu)));
    }
    PaperMinigame game(kPaper);
    game.Open();
    game.Update(0.5f, nullptr, nullptr);
    game.Update(0.01f, nullptr, nullptr);
    ASSERT_EQ(game.state, 2);
    std::vector<std::unique_ptr<PaperScrap>> list;
    for (const auto& [kind, x] :
         {std::pair{4, 700.0f}, std::pair{0, 200.0f}, std::pair{1, 287.0f}, std::pair{2, 500.0f}}) {
        auto scrap = std::make_unique<PaperScrap>();
        scrap->kind = kind;
        scrap->angle = 0.0f;
        scrap->position = Vector3(x, 200.0f, 0.0f);
        list.push_back(std::move(scrap));
    }
    game.scraps = std::move(list);
    game.LinkCovers(false);
    // The later scrap in the list lies on top, so scrap 1 is covered by scrap 2.
    ASSERT_EQ(game.scraps[1]->coveredBy, std::vector<int32_t>{2});
    const gfxtest::Image image = DrawFrame(game);
    const float ox = static_cast<float>(Minigame::BoardOriginX());
    const float oy = static_cast<float>(Minigame::BoardOriginY());
    const uint32_t covered = At(image, ox + 200.0f, oy + 200.0f);
    const uint32_t free = At(image, ox + 500.0f, oy + 200.0f);
    EXPECT_EQ(free, 0xFFFFFFu);
    // The covered scrap's blue channel is about 229, roughly 0.9 of full white.
    EXPECT_NEAR(static_cast<int32_t>(covered & 0xFF), 229, 2) << std::hex << covered;
    EXPECT_EQ(At(image, ox + 287.0f, oy + 200.0f), 0xFFFFFFu);
    // The 60-wide scraps reach 230 and 257, so x 243 between them is background.
    EXPECT_EQ(At(image, ox + 243.0f, oy + 200.0f), 0x000000u);  // between them
}

TEST_F(PaperLetterGlTest, AFoundLineIsDrawnInTheHighlightFontWithItsCyrillicGlyph) {
    // Font 0 draws green glyphs, font 4 red ones, all 10 x 20.
    FontManager& fonts = g_Application->GetFontManager();
    fonts.DeleteAll();
    WriteData("green.dat", FontFileBuilder::Uniform("green.png", 10, 20).Build());
    WritePng("green_mm00.png", texfix::Picture(160, 280, 0xFF00FF00u));
    WriteData("red.dat", FontFileBuilder::Uniform("red.png", 10, 20).Build());
    WritePng("red_mm00.png", texfix::Picture(160, 280, 0xFFFF0000u));
    for (int32_t i = 0; i < 4; ++i) ASSERT_EQ(fonts.AddFontFile(nullptr, "green.dat"), i);
    ASSERT_EQ(fonts.AddFontFile(nullptr, "red.dat"), 4);
    // Every line text id gives the same line, so every row holds the same three letters.
    for (int32_t id = 196; id <= 202; ++id) AddText(id, kCyrillicLine.str());
    LetterMinigame game(kLetter);
    game.Open();
    game.Update(0.5f, nullptr, nullptr);
    game.Update(0.01f, nullptr, nullptr);
    ASSERT_EQ(game.state, 2);
    // The first line row: three letters 10 wide with gaps of 8, centred in 120..637.
    const LetterRow* first = nullptr;
    for (const auto& row : game.rows) {
        if (!row->tiles.empty() && first == nullptr) first = row.get();
    }
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->tiles.size(), 3u);
    // Marking every tile of the first row as found makes that line draw in the highlight font.
    for (const auto& tile : first->tiles) tile->unfound = 0;
    const LetterTile& zhe = *first->tiles[0];
    EXPECT_EQ(static_cast<unsigned char>(zhe.text[0]), 0xC6u);
    // The line is 3 × 10 + 2 × 8 = 46 wide; centring it in the 517 pixels from 120 to 637 puts the
    // first letter at 235.5.
    EXPECT_FLOAT_EQ(zhe.position.x, (517.0f - 46.0f) / 2.0f + 120.0f);
    const gfxtest::Image image = DrawFrame(game);
    const float ox = static_cast<float>(Minigame::BoardOriginX());
    const float oy = static_cast<float>(Minigame::BoardOriginY());
    // Positions are rounded before sampling so that the offsets land on the glyph's pixels.
    const float x = RoundToNearest(ox + zhe.position.x);
    const float y = RoundToNearest(oy + zhe.position.y);
    // The middle of the first 10 × 20 glyph reads red, from the highlight font.
    EXPECT_EQ(At(image, x + 5.0f, y + 10.0f), 0xFF0000u);
    // 14 is inside the 8-pixel gap that follows a 10-wide glyph.
    EXPECT_EQ(At(image, x + 14.0f, y + 10.0f), 0x000000u);  // the gap
    // A line not found: the first font.
    const LetterRow* second = nullptr;
    for (const auto& row : game.rows) {
        if (!row->tiles.empty() && row.get() != first && second == nullptr) second = row.get();
    }
    ASSERT_NE(second, nullptr);
    const LetterTile& other = *second->tiles[0];
    // The second row is not found, so it keeps the green first font.
    EXPECT_EQ(At(image, RoundToNearest(ox + other.position.x) + 5.0f,
                 RoundToNearest(oy + other.position.y) + 10.0f),
              0x00FF00u);
}

}  // namespace
