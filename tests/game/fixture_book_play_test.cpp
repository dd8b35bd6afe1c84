// The generated book installed as "data.grp" beside the executable: the real application on the
// offscreen driver starts on it through the logos and the staged loading to the main menu, which
// asks a new player for a name, typed in; Play runs the opening comics straight into the first
// scene, where the tutorial begins. Screenshots of the steps are written and read at known
// pixels. The tutorial, the scenes and the books beyond are played in fixture_book_*_test.cpp.

#include "fixture_book_play_env.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/application.h"
#include "fixtures/app_fixture.h"
#include "fixtures/disk_audio.h"
#include "fixtures/fixture_book.h"
#include "fixtures/texture_files.h"
#include "fixtures/wav_analysis.h"
#include "flow/game_flow.h"
#include "flow/main_menu_screen.h"
#include "flow/player_profile.h"
#include "flow/screen.h"
#include "flow/screen_manager.h"
#include "game/frame.h"
#include "gui/control.h"
#include "gui/gui_manager.h"
#include "leveldata/screen_queries.h"
#include "platform/gfx_device.h"
#include "scene/game_world.h"
#include "leveldata/inventory.h"
#include "leveldata/object_state.h"
#include "leveldata/scene_object.h"
#include "leveldata/target_object.h"
#include "scene/level.h"
#include "scene/progress_copy_name.h"
#include "platform/messages.h"
#include "platform/window.h"

namespace {

// Where the main menu places its first item (Play), in 1024-wide menu coordinates.
constexpr float kPlayAnchorX = 251.0f;
constexpr float kPlayAnchorY = 270.0f;

class FixtureBookPlayTest : public FixtureBookPlayEnv {};

TEST_F(FixtureBookPlayTest, TheGeneratedPackStartsTheGameToTheMainMenu) {
    if (!std::filesystem::exists("/usr/bin/convert")) GTEST_SKIP() << "ImageMagick missing";
    ASSERT_TRUE(bookgen::WritePack(folders.ExeFolder()));
    g_LowFpsPromptArmed = 0;  // software GL is slow: no offer of the low-detail mode
    Application& application = MakeApp();
    ASSERT_EQ(application.Create(), kStatusOk);
    // Each logo is shown in full in the middle of the screen, then the loading picture.
    for (const uint32_t logo : bookgen::kLogoColours) {
        ASSERT_TRUE(RunUntil([&] { return Near(CentrePixel(), logo); }, 400)) << "the logo " << std::hex << logo;
        const std::vector<uint32_t> shown = Screenshot(logo == bookgen::kLogoColours[0] ? "logo1" : "logo2");
        EXPECT_TRUE(Near(At(shown, width / 2 - 390, height / 2 - 290), logo)) << "on its 800 x 600 panel";
        EXPECT_TRUE(Near(At(shown, 4, 4), 0)) << "black around it";
    }
    ASSERT_TRUE(RunUntil([&] { return application.GetState() == kStateLoading; }, 400)) << "the logos end";
    ASSERT_EQ(Frame(60), kStatusOk);
    const std::vector<uint32_t> loading = Screenshot("loading");
    const Control* loadingPanel = application.GetGuiManager().FindControl("LoadingPanel01");
    const Control* loadingPicture = loadingPanel != nullptr ? loadingPanel->FindChild("Loading01") : nullptr;
    ASSERT_NE(loadingPicture, nullptr);
    const auto pictureX = static_cast<uint32_t>(loadingPicture->GetAbsX() + 4);
    const auto pictureY = static_cast<uint32_t>(loadingPicture->GetAbsY() + 4);
    EXPECT_TRUE(Near(At(loading, pictureX, pictureY), bookgen::kLoadingColour))
        << "the loading picture: " << std::hex << At(loading, pictureX, pictureY);
    ASSERT_TRUE(RunUntil([&] { return application.GetState() == kStateGame; }, 100)) << "the loading ends";
    ASSERT_NE(g_ScreenManager, nullptr);
    // The pack's texts, localization and sound catalogue are in use.
    EXPECT_STREQ(application.GetText(28), "Loading %s");
    EXPECT_STREQ(application.GetText(95), "Look closely, then try the magnifier.");
    EXPECT_GE(application.FindSound("item_found"), 0);
    ASSERT_TRUE(RunUntil([&] { return g_ScreenManager->FindScreen(kScreenMainMenu) != nullptr; }, 400))
        << "the intro hands over to the main menu";
    // The world's first scene lies unopened under the fading-in menu, black: the menu is read
    // once it is fully shown.
    ASSERT_TRUE(RunUntil([] { return g_ScreenManager->GetScreenPhase(kScreenMainMenu) == kPhaseActive; }, 100));
    const std::vector<uint32_t> menu = Screenshot("main_menu");
    ASSERT_FALSE(menu.empty());
    for (const auto& [x, y] : {std::pair{8u, 8u}, std::pair{width - 8, 8u}, std::pair{8u, height - 8}})
        EXPECT_TRUE(Near(At(menu, x, y), bookgen::kMenuColour)) << x << "," << y << " " << std::hex << At(menu, x, y);
    // The background shows the items where the menu takes their clicks: Play, in 1024-wide
    // coordinates.
    const auto playMiddleX = static_cast<uint32_t>((kPlayAnchorX + bookgen::kMenuItemWidth / 2.0f) * width / 1024.0f);
    const auto playMiddleY = static_cast<uint32_t>((kPlayAnchorY + bookgen::kMenuItemHeight / 2.0f) * width / 1024.0f);
    EXPECT_TRUE(Near(At(menu, playMiddleX, playMiddleY), bookgen::kMenuItemPaintColour))
        << std::hex << At(menu, playMiddleX, playMiddleY);

    // A new player is asked for a name: typed into the panel and taken with Enter.
    ASSERT_TRUE(RunUntil([] { return g_ScreenManager->FindScreen(kScreenCreatePlayer) != nullptr; }, 100))
        << "the menu asks a new player for a name";
    for (int32_t i = 0; i < 20; ++i) ASSERT_EQ(Frame(60), kStatusOk);
    for (const char ch : std::string("Bea")) application.HandleMessage(nullptr, platform::MessageKind::Char, ch, 0);
    ASSERT_EQ(Frame(60), kStatusOk);
    {
        // The name shows in the field, on its frame: three glyph blocks of the white text.
        const std::vector<uint32_t> named = Screenshot("player_name");
        const Control* panel = application.GetGuiManager().FindControl("CreatePlayerMenuPanel01");
        const Control* frame = panel != nullptr ? panel->FindChild("PanelEdit01") : nullptr;
        const Control* field = panel != nullptr ? panel->FindChild("Edit01") : nullptr;
        ASSERT_NE(frame, nullptr);
        ASSERT_NE(field, nullptr);
        const auto frameX = static_cast<uint32_t>(frame->GetAbsX() + 4);
        const auto frameY = static_cast<uint32_t>(frame->GetAbsY() + 4);
        EXPECT_TRUE(Near(At(named, frameX, frameY), bookgen::kNameFieldColour)) << std::hex << At(named, frameX, frameY);
        int32_t white = 0;
        for (int32_t y = field->GetAbsY(); y < field->GetAbsY() + field->GetHeight(); ++y) {
            for (int32_t x = field->GetAbsX(); x < field->GetAbsX() + field->GetWidth(); ++x)
                white += Near(At(named, static_cast<uint32_t>(x), static_cast<uint32_t>(y)), 0xFFFFFFu) ? 1 : 0;
        }
        EXPECT_GT(white, 3 * 8 * 10) << "the typed name is drawn";
    }
    application.HandleMessage(nullptr, platform::MessageKind::KeyDown, kKeyEnter, 0);
    ASSERT_TRUE(RunUntil([] { return g_ScreenManager->FindScreen(kScreenCreatePlayer) == nullptr; }, 100))
        << "the name panel closes";
    ASSERT_EQ(application.GetProfileCount(), 1);
    EXPECT_STREQ(application.GetProfile(0)->Name.c_str(), "Bea");
    for (int32_t i = 0; i < 10; ++i) ASSERT_EQ(Frame(60), kStatusOk);

    // Play: a new player sees the opening comics, which open the first scene at once, where the
    // tutorial's first step shows over the backdrop.
    ClickMenuItem(0);
    ASSERT_TRUE(RunUntil([] { return g_ScreenManager->FindScreen(kScreenComics) != nullptr; }, 20))
        << "Play opens the opening comics";
    ASSERT_TRUE(RunUntil([] { return g_ScreenManager->GetScreenCount() == 0; }, 400)) << "the comics end";
    EXPECT_EQ(application.GetProfile(0)->ComicPending, 0) << "the comics are seen";
    ASSERT_NE(g_GameWorld, nullptr);
    ASSERT_EQ(g_GameWorld->levels.size(), 2u) << "the book's two scenes are loaded";
    ASSERT_NE(CurrentLevel(), nullptr);
    EXPECT_EQ(CurrentLevel()->Name, bookgen::Scene2DName());
    ASSERT_NE(WaitForStep(1), nullptr) << "the tutorial begins";
}

}  // namespace
