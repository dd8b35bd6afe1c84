// The generated book installed as "data.grp" beside the executable: the real application on the
// offscreen driver starts on it through the logos and the staged loading to the main menu, which
// asks a new player for a name, typed in; Play runs the opening comics straight into the first
// scene, where a click on the key while the scene opens takes nothing and the tutorial begins.
// Screenshots of the steps are written and read at known pixels. The tutorial, the scenes and the
// books beyond are played in fixture_book_*_test.cpp.
// The main menu is also played on a 4:3 and a wide (1280 x 720) window, its words told from
// bars by the holes of their letters.

#include "fixture_book_play_env.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/application.h"
#include "core/game_options.h"
#include "fixtures/app_fixture.h"
#include "fixtures/disk_audio.h"
#include "fixtures/fixture_book.h"
#include "fixtures/picture_files.h"
#include "fixtures/texture_files.h"
#include "fixtures/wav_analysis.h"
#include "flow/after_loading_screen.h"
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
#include "platform/gfx_display.h"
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

constexpr int32_t kScreenMinigameList = 11;
// Where the main menu places its first item (Play), in 1024-wide menu coordinates.
constexpr float kPlayAnchorX = 251.0f;
constexpr float kPlayAnchorY = 270.0f;

class FixtureBookPlayTest : public FixtureBookPlayEnv {};

TEST_F(FixtureBookPlayTest, TheGeneratedPackStartsTheGameToTheMainMenu) {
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
    // The loading ends in the flight out of the loading corridor, never a black screen: above
    // the trapdoor the floor and the door fill the picture, once the door has slid open the lit
    // hall shows in the middle, then its light floods the picture.
    const auto flight = [] { return dynamic_cast<AfterLoadingScreen*>(g_ScreenManager->FindScreen(kScreenAfterLoading)); };
    const auto lightness = [](uint32_t rgb) { return ((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF); };
    ASSERT_TRUE(RunUntil([&] { return flight() != nullptr && flight()->progress >= 0.1f; }, 100)) << "the flight starts";
    {
        const std::vector<uint32_t> shot = Screenshot("flight_start");
        for (const auto& [x, y] : {std::pair{width / 2, height / 2}, std::pair{16u, 16u}, std::pair{width - 16, height / 2}})
            EXPECT_GT(lightness(At(shot, x, y)), 45u) << "the corridor at " << x << "," << y << ": " << std::hex << At(shot, x, y);
    }
    ASSERT_TRUE(RunUntil([&] { return flight() != nullptr && flight()->progress >= 0.45f; }, 200)) << "the door opens";
    {
        const std::vector<uint32_t> shot = Screenshot("flight_hall");
        const uint32_t hall = At(shot, width / 2, height / 2);
        const uint32_t r = (hall >> 16) & 0xFF, g = (hall >> 8) & 0xFF, b = hall & 0xFF;
        EXPECT_TRUE(r > 0xA0 && r >= g && g > b + 0x30) << "the lit hall through the open door: " << std::hex << hall;
        EXPECT_GT(lightness(At(shot, 16u, height / 2)), 60u) << "the shaft's wall: " << std::hex << At(shot, 16u, height / 2);
    }
    ASSERT_TRUE(RunUntil([&] { return flight() != nullptr && flight()->progress >= 0.92f; }, 200)) << "the light floods in";
    EXPECT_GT(lightness(At(Screenshot("flight_light"), width / 2, height / 2)), 3u * 0xE0) << "the light at the middle";
    ASSERT_TRUE(RunUntil([&] { return g_ScreenManager->FindScreen(kScreenMainMenu) != nullptr; }, 400))
        << "the intro hands over to the main menu";
    // The world's first scene lies unopened under the fading-in menu, black: the menu is read
    // once it is fully shown.
    ASSERT_TRUE(RunUntil([] { return g_ScreenManager->GetScreenPhase(kScreenMainMenu) == kPhaseActive; }, 100));
    const std::vector<uint32_t> menu = Screenshot("main_menu");
    ASSERT_FALSE(menu.empty());
    for (const auto& [x, y] : {std::pair{8u, 8u}, std::pair{width - 8, 8u}, std::pair{8u, height - 8}})
        EXPECT_TRUE(Near(At(menu, x, y), bookgen::kMenuColour)) << x << "," << y << " " << std::hex << At(menu, x, y);
    // The background shows the items where the menu takes their clicks: Play's plate, in
    // 1024-wide coordinates.
    const auto playPlateX = static_cast<uint32_t>((kPlayAnchorX + 4.0f) * width / 1024.0f);
    const auto playPlateY = static_cast<uint32_t>((kPlayAnchorY + bookgen::kMenuItemHeight / 2.0f) * width / 1024.0f);
    EXPECT_TRUE(Near(At(menu, playPlateX, playPlateY), bookgen::kMenuItemPaintColour))
        << std::hex << At(menu, playPlateX, playPlateY);

    // A new player is asked for a name: typed into the panel and taken with Enter.
    ASSERT_TRUE(RunUntil([] { return g_ScreenManager->FindScreen(kScreenCreatePlayer) != nullptr; }, 100))
        << "the menu asks a new player for a name";
    for (int32_t i = 0; i < 20; ++i) ASSERT_EQ(Frame(60), kStatusOk);
    Type("Bea");
    ASSERT_EQ(Frame(60), kStatusOk);
    {
        // The name shows in the field, on its frame, in white letters.
        const std::vector<uint32_t> named = Screenshot("player_name");
        const Control* panel = application.GetGuiManager().FindControl("CreatePlayerMenuPanel01");
        const Control* frame = panel != nullptr ? panel->FindChild("PanelEdit01") : nullptr;
        const Control* field = panel != nullptr ? panel->FindChild("Edit01") : nullptr;
        ASSERT_NE(frame, nullptr);
        ASSERT_NE(field, nullptr);
        const auto frameX = static_cast<uint32_t>(frame->GetAbsX() + 4);
        const auto frameY = static_cast<uint32_t>(frame->GetAbsY() + 4);
        EXPECT_TRUE(Near(At(named, frameX, frameY), bookgen::kNameFieldColour)) << std::hex << At(named, frameX, frameY);
        EXPECT_TRUE(ShowsLetter(named, field->GetAbsX(), field->GetAbsY(), field->GetAbsX() + field->GetWidth(),
                                field->GetAbsY() + field->GetHeight(), 8, Light))
            << "the typed name is drawn in letters";
    }
    Key(inputfix::Key::Enter);
    ASSERT_TRUE(RunUntil([] { return g_ScreenManager->FindScreen(kScreenCreatePlayer) == nullptr; }, 100))
        << "the name panel closes";
    ASSERT_EQ(application.GetProfileCount(), 1);
    EXPECT_STREQ(application.GetProfile(0)->Name.c_str(), "Bea");
    for (int32_t i = 0; i < 10; ++i) ASSERT_EQ(Frame(60), kStatusOk);

    // Play: a new player sees the opening comics; once the first page is read and the skip is
    // offered (after five seconds), a click moves on to the first scene, where the tutorial's
    // first step shows over the backdrop.
    ClickMenuItem(0);
    ASSERT_TRUE(RunUntil([] { return g_ScreenManager->GetScreenPhase(kScreenComics) == kPhaseActive; }, 100))
        << "Play opens the opening comics";
    RunFrames(110);
    Click(static_cast<int32_t>(application.GetWidth()) / 2, static_cast<int32_t>(application.GetHeight()) / 2);
    ASSERT_TRUE(RunUntil([] { return g_ScreenManager->GetScreenCount() == 0; }, 100)) << "the click ends the comics";
    EXPECT_EQ(application.GetProfile(0)->ComicPending, 0) << "the comics are seen";
    ASSERT_NE(g_GameWorld, nullptr);
    ASSERT_EQ(g_GameWorld->levels.size(), 2u) << "the book's two scenes are loaded";
    ASSERT_NE(CurrentLevel(), nullptr);
    Level& hall = *CurrentLevel();
    EXPECT_EQ(hall.Name, bookgen::HallSceneName());
    // A click on the key while the scene opens takes nothing: once the tutorial begins, the key
    // still lies where it was, grey steel on the brown planks.
    ASSERT_TRUE(RunUntil([&] { return hall.Status == kLevelOpening3D && hall.Transition >= 0.9f && g_GameWorld->turning == 0; }, 200))
        << "the scene's opening ends";
    const auto [keyX, keyY] = ScreenPointOf("Key");
    Click(keyX, keyY);
    ASSERT_EQ(hall.Status, kLevelOpening3D) << "the click while the scene opens";
    ASSERT_NE(WaitForStep(1), nullptr) << "the tutorial begins";
    MovePointerAway();
    const std::vector<uint32_t> shot = Screenshot("key_clicked_in_opening");
    int32_t steel = 0;
    for (int32_t dy = -10; dy <= 10; ++dy) {
        for (int32_t dx = -30; dx <= 30; ++dx) {
            const uint32_t rgb = At(shot, keyX + dx, keyY + dy);
            steel += (rgb & 0xFF) > 16 && (rgb & 0xFF) >= ((rgb >> 16) & 0xFF) ? 1 : 0;
        }
    }
    EXPECT_GT(steel, 400) << "the key's steel around " << keyX << "," << keyY;
}

// The main menu as a new player first meets it, on a 4:3 window (1024 x 768) and on a wide
// one (a 1280 x 800 desktop gives 1280 x 720): the backdrop fills the screen with the items'
// plates where the menu takes their clicks, their captions and the greeting read as letters, the
// name typed into the name panel shows in letters, and Play's highlight lights on its plate.
TEST_F(FixtureBookPlayTest, TheMainMenuReadsOnA4To3AndAWideWindow) {
    ASSERT_TRUE(bookgen::WritePack(folders.ExeFolder()));
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "wide" : "4:3");
        const std::string aspect = wide ? "wide" : "4x3";
        app.reset();
        ResetGlobals();
        ResetOptions();
        if (wide) {
            UseWideScreen();
        } else {
            UseScreen(1024, 768);
        }
        g_LowFpsPromptArmed = 0;
        Application& application = MakeApp();
        ASSERT_EQ(application.Create(), kStatusOk);
        ASSERT_EQ(application.IsWideScreen() != 0, wide);
        ASSERT_TRUE(RunUntil([&] { return application.GetState() == kStateGame; }, 800)) << "the logos and the loading end";
        ASSERT_TRUE(RunUntil([] { return g_ScreenManager->FindScreen(kScreenMainMenu) != nullptr; }, 400));
        ASSERT_TRUE(RunUntil([] { return g_ScreenManager->FindScreen(kScreenCreatePlayer) != nullptr; }, 100));
        for (int32_t i = 0; i < 20; ++i) ASSERT_EQ(Frame(60), kStatusOk);
        const std::vector<uint32_t> asked = Screenshot("menu_" + aspect + "_new_player");
        ASSERT_FALSE(asked.empty());
        EXPECT_EQ(width, wide ? 1280u : 1024u);
        EXPECT_EQ(height, wide ? 720u : 768u);

        // Menu layout units to pixels, as the menus map them.
        const float sx = wide ? width / 1280.0f * 0.9375f : width / 1024.0f;
        const float sy = wide ? height / 720.0f * 0.9375f : sx;
        const float ox = wide ? width * 320.0f / 2560.0f : 0.0f;
        const auto px = [&](float x) { return static_cast<int32_t>(x * sx + ox); };
        const auto py = [&](float y) { return static_cast<int32_t>(y * sy); };

        // A new player names themself: "Otto" shows in the field in letters, and Enter takes it.
        Type("Otto");
        ASSERT_EQ(Frame(60), kStatusOk);
        const std::vector<uint32_t> named = Screenshot("menu_" + aspect + "_name");
        const Control* panel = application.GetGuiManager().FindControl("CreatePlayerMenuPanel01");
        const Control* field = panel != nullptr ? panel->FindChild("Edit01") : nullptr;
        ASSERT_NE(field, nullptr);
        EXPECT_TRUE(ShowsLetter(named, field->GetAbsX(), field->GetAbsY(), field->GetAbsX() + field->GetWidth(),
                                field->GetAbsY() + field->GetHeight(), 10, Light))
            << "the typed name in letters";
        EXPECT_TRUE(ShowsLetter(named, panel->GetAbsX() + 28, panel->GetAbsY() + 8, panel->GetAbsX() + 578,
                                panel->GetAbsY() + 48, 10, Light))
            << "the panel's question in letters";
        Key(inputfix::Key::Enter);
        ASSERT_TRUE(RunUntil([] { return g_ScreenManager->FindScreen(kScreenCreatePlayer) == nullptr; }, 100));
        for (int32_t i = 0; i < 20; ++i) ASSERT_EQ(Frame(60), kStatusOk);

        const std::vector<uint32_t> menu = Screenshot("menu_" + aspect);
        // The backdrop fills the screen, margins of the wide one included.
        for (const auto& [x, y] : {std::pair{8u, 8u}, std::pair{width - 8, 8u}, std::pair{8u, height - 8},
                                   std::pair{width - 8, height - 8}})
            EXPECT_TRUE(Near(At(menu, x, y), bookgen::kMenuColour)) << x << "," << y << " " << std::hex << At(menu, x, y);
        // Each item's plate where the menu places it, its caption in letters on it.
        for (const auto& [x, y] : bookgen::kMenuItemAnchors) {
            const auto plateX = static_cast<uint32_t>(px(x + 4.0f));
            const auto plateY = static_cast<uint32_t>(py(y + bookgen::kMenuItemHeight / 2.0f));
            EXPECT_TRUE(Near(At(menu, plateX, plateY), bookgen::kMenuItemPaintColour))
                << "the item at " << x << "," << y << ": " << std::hex << At(menu, plateX, plateY);
            EXPECT_TRUE(ShowsLetter(menu, px(x), py(y), px(x + bookgen::kMenuItemWidth), py(y + bookgen::kMenuItemHeight),
                                    10, Light))
                << "the caption of the item at " << x << "," << y;
        }
        // The greeting, centred at (527, 176): "Welcome, Otto".
        EXPECT_TRUE(ShowsLetter(menu, px(527.0f - 230.0f), py(176.0f - 18.0f), px(527.0f + 230.0f), py(176.0f + 18.0f), 10,
                                Light))
            << "the greeting in letters";
        // Nothing but the backdrop's own colour between the greeting and the items.
        EXPECT_TRUE(Near(At(menu, static_cast<uint32_t>(px(700.0f)), static_cast<uint32_t>(py(400.0f))), bookgen::kMenuColour));
        // The candle left of the items burns: a white-hot flame above its wick that flickers from
        // frame to frame, and a warm glow around it.
        const auto flame = [&](const std::vector<uint32_t>& shot) {
            std::vector<uint32_t> pixels;
            for (float y = 195.0f; y < 270.0f; y += 1.0f) {
                for (float x = 84.0f; x < 120.0f; x += 1.0f) pixels.push_back(At(shot, px(x), py(y)));
            }
            return pixels;
        };
        const std::vector<uint32_t> burning = flame(menu);
        EXPECT_TRUE(std::any_of(burning.begin(), burning.end(), [](uint32_t rgb) {
            return ((rgb >> 16) & 0xFF) > 0xF0 && ((rgb >> 8) & 0xFF) > 0xF0 && (rgb & 0xFF) > 0xD0;
        })) << "the flame";
        bool flickers = false;
        for (int32_t later : {7, 13}) {
            for (int32_t i = 0; i < later; ++i) ASSERT_EQ(Frame(60), kStatusOk);
            const std::vector<uint32_t> next = flame(BackBuffer());
            for (size_t i = 0; i < burning.size() && i < next.size(); ++i) flickers = flickers || !Near(burning[i], next[i], 40);
        }
        EXPECT_TRUE(flickers) << "the flame flickers";
        const uint32_t glow = At(menu, px(160.0f), py(237.0f));
        EXPECT_GT((glow >> 16) & 0xFF, ((bookgen::kMenuColour >> 16) & 0xFF) + 20) << "the glow: " << std::hex << glow;

        // The pointer over Play lights its highlight, a frame on the plate's edge.
        Move(px(kPlayAnchorX + bookgen::kMenuItemWidth / 2.0f), py(kPlayAnchorY + bookgen::kMenuItemHeight / 2.0f));
        for (int32_t i = 0; i < 5; ++i) ASSERT_EQ(Frame(60), kStatusOk);
        const std::vector<uint32_t> lit = Screenshot("menu_" + aspect + "_play_lit");
        const auto edgeX = static_cast<uint32_t>(px(kPlayAnchorX + bookgen::kMenuItemWidth / 2.0f));
        const auto edgeY = static_cast<uint32_t>(py(kPlayAnchorY + 1.0f));
        const uint32_t before = At(menu, edgeX, edgeY);
        const uint32_t after = At(lit, edgeX, edgeY);
        EXPECT_GT((after >> 16) & 0xFF, ((before >> 16) & 0xFF) + 40) << "the highlight: " << std::hex << before << " -> " << after;

        // Mini-games opens the list on its own page, the back button painted on it with its
        // caption; the button takes the player back to the menu.
        const float itemX = bookgen::kMenuItemAnchors[1].first + bookgen::kMenuItemWidth / 2.0f;
        const float itemY = bookgen::kMenuItemAnchors[1].second + bookgen::kMenuItemHeight / 2.0f;
        Click(px(itemX), py(itemY));
        ASSERT_TRUE(RunUntil([] { return g_ScreenManager->GetScreenPhase(kScreenMinigameList) == kPhaseActive; }, 200))
            << "the mini-game list opens";
        for (int32_t i = 0; i < 5; ++i) ASSERT_EQ(Frame(60), kStatusOk);
        const std::vector<uint32_t> list = Screenshot("menu_" + aspect + "_minigames");
        for (const auto& [x, y] : {std::pair{8u, 8u}, std::pair{width - 8, height / 2}})
            EXPECT_TRUE(Near(At(list, x, y), bookgen::kMinigameMenuColour)) << x << "," << y << " " << std::hex << At(list, x, y);
        EXPECT_TRUE(ShowsLetter(list, px(657.0f), py(679.0f), px(857.0f), py(743.0f), 10, Light)) << "the back button's caption";
        Click(px(757.0f), py(711.0f));
        ASSERT_TRUE(RunUntil([] { return g_ScreenManager->FindScreen(kScreenMinigameList) == nullptr &&
                                         g_ScreenManager->GetScreenPhase(kScreenMainMenu) == kPhaseActive; }, 200))
            << "back to the menu";
    }
}

}  // namespace
