// The generated book played on from saved progress (a "settings.dat" written beside the book):
// the last book's scenes played one by one from its chapter page, its end and the ending comics;
// the mini-game list's drawn thumbnail and replay of the shield solved before; the main menu's
// exit question and a second start that remembers the player, the finished game and the solved
// mini-game. The first book is played through in fixture_book_tutorial_test.cpp, the in-game
// menu's quit and the options in fixture_book_return_test.cpp.

#include "fixture_book_play_env.h"

#include "fixtures/fixture_book_story.h"
#include "flow/player_profile.h"
#include "leveldata/inventory.h"
#include "leveldata/screen_queries.h"
#include "leveldata/target_object.h"
#include "minigames/minigame.h"
#include "minigames/shield_minigame.h"
#include "scene/level_screen.h"
#include "leveldata/script_minigame.h"

namespace {

class FixtureBookStoryTest : public FixtureBookPlayEnv {
  protected:
    void SetUp() override {
        FixtureBookPlayEnv::SetUp();
        UseAdapterWithoutMultisampling();
    }
    PlayerProfile& Profile() { return *app->GetProfile(app->GetCurrentProfileIndex()); }
};

TEST_F(FixtureBookStoryTest, TheLastBooksEndShowsTheEndingAndTheListReplaysTheSolvedMinigame) {
    StoreReturningPlayer("Bea", 6, 1, bookgen::kMinigameIndex);  // the shield solved in the first book
    Application& application = StartToMainMenu();
    EXPECT_EQ(g_ScreenManager->FindScreen(kScreenCreatePlayer), nullptr) << "the player is known";
    // Play: the last book's comics, then its chapter page with its scenes.
    ClickMenuItem(0);
    ASSERT_TRUE(RunUntil([] { return g_ScreenManager->FindScreen(kScreenComics) != nullptr; }, 100)) << "the last book's comics";
    Screenshot("book6_comics");
    ASSERT_TRUE(RunUntil([] { return g_ScreenManager->GetScreenPhase(kScreenChapter) == kPhaseActive; }, 600))
        << "the last book's chapter page";
    const std::vector<uint32_t> page = Screenshot("book6_chapter");
    EXPECT_TRUE(Near(At(page, 8, 8), bookgen::kBookPageColours[6])) << std::hex << At(page, 8, 8);
    const std::vector<std::string> scenes = bookgen::BookSceneNames(6);
    ASSERT_EQ(g_GameWorld->levels.size(), scenes.size());
    for (size_t i = 0; i + 1 < scenes.size(); ++i) {
        FindEverything(scenes[i], static_cast<int32_t>(i));
        ASSERT_TRUE(RunUntil([] { return g_ScreenManager->GetScreenPhase(kScreenChapter) == kPhaseActive; }, 400))
            << "the closed scene leads back to the chapter page";
    }
    // The last scene ends the last book: the ending comics, then the main menu.
    FindEverything(scenes.back(), static_cast<int32_t>(scenes.size()) - 1);
    ASSERT_TRUE(RunUntil([] { return g_ScreenManager->FindScreen(kScreenComics) != nullptr; }, 300)) << "the ending comics";
    EXPECT_NE(g_ScreenManager->IsComicsEndingSequence(), 0) << "the ending's sequence";
    Screenshot("ending_comics");
    EXPECT_NE(Profile().Finished, 0);
    ASSERT_TRUE(RunUntil([] { return g_ScreenManager->GetScreenPhase(kScreenMainMenu) == kPhaseActive &&
                                     g_ScreenManager->GetScreenCount() == 1; }, 900))
        << "the ending leads to the main menu";

    // The mini-game list: the shield, solved, is on the third page; chosen, it is replayed in
    // the world, and Escape brings the list back.
    ClickMenuItem(1);
    ASSERT_TRUE(RunUntil([] { return g_ScreenManager->GetScreenPhase(kScreenMinigameList) == kPhaseActive; }, 300))
        << "the mini-game list";
    const float scale = static_cast<float>(application.GetWidth()) / 1024.0f;
    const auto layout = [&](float x, float y) { return std::pair{static_cast<int32_t>(x * scale), static_cast<int32_t>(y * scale)}; };
    for (int32_t page = 0; page < bookgen::kMinigameIndex / 6; ++page) {
        const auto [x, y] = layout(946.0f + 28.0f, 690.0f + 28.0f);
        Click(x, y);
        RunFrames(3);
    }
    const int32_t slot = bookgen::kMinigameIndex % 6;
    const auto [entryX, entryY] = layout(54.0f + 496.0f * static_cast<float>(slot / 3) + 210.0f,
                                         60.0f + 200.0f * static_cast<float>(slot % 3) + 100.0f);
    Move(entryX, entryY);
    RunFrames(3);
    const auto [thumbX, thumbY] = layout(138.0f + 496.0f * static_cast<float>(slot / 3) + 20.0f,
                                         80.0f + 200.0f * static_cast<float>(slot % 3) + 20.0f);
    // The entry is hovered: its sparkles, thrown at random over the whole entry, come and go over
    // the thumbnail, and a few together may hide a good part of any one patch of it for a frame.
    // Within a few frames the patch shows.
    const auto thumbnailShows = [&, thumbX = thumbX, thumbY = thumbY] {
        return ShareNear(BackBuffer(), thumbX - 10, thumbY - 10, thumbX + 10, thumbY + 10, bookgen::kThumbnailColour, 40) > 0.8;
    };
    const bool shows = thumbnailShows() || RunUntil(thumbnailShows, 60);
    const std::vector<uint32_t> list = Screenshot("minigame_list");
    EXPECT_TRUE(shows) << "the entry's thumbnail: " << std::hex << At(list, thumbX, thumbY) << std::dec << ", "
                       << ShareNear(list, thumbX - 10, thumbY - 10, thumbX + 10, thumbY + 10, bookgen::kThumbnailColour, 40);
    // On the cloth, the shield painted in the pots' red and blue, and the pots themselves.
    {
        const auto [left, top] = layout(138.0f + 496.0f * static_cast<float>(slot / 3), 80.0f + 200.0f * static_cast<float>(slot % 3));
        const auto [right, bottom] = layout(138.0f + 496.0f * static_cast<float>(slot / 3) + bookgen::kThumbnailWidth,
                                            80.0f + 200.0f * static_cast<float>(slot % 3) + bookgen::kThumbnailHeight);
        int32_t red = 0, blue = 0;
        for (int32_t y = top; y < bottom; ++y) {
            for (int32_t x = left; x < right; ++x) {
                red += Reddish(At(list, x, y)) ? 1 : 0;
                blue += Bluish(At(list, x, y)) ? 1 : 0;
            }
        }
        const int32_t area = (right - left) * (bottom - top);
        EXPECT_GT(red * 100, area * 3) << "the red paint in the thumbnail: " << red << " of " << area << " pixels";
        EXPECT_GT(blue * 100, area * 2) << "the blue paint in the thumbnail: " << blue << " of " << area << " pixels";
    }
    Click(entryX, entryY);
    ASSERT_TRUE(RunUntil([] { return g_GameWorld->minigameReplay != 0 && g_ScreenManager->GetScreenCount() == 0; }, 300))
        << "the shield is replayed";
    RunFrames(20);
    Screenshot("minigame_replay");
    Key(inputfix::Key::Escape);
    ASSERT_TRUE(RunUntil([] { return g_ScreenManager->GetScreenPhase(kScreenMinigameList) == kPhaseActive; }, 300))
        << "Escape brings the list back";
    Key(inputfix::Key::Escape);
    ASSERT_TRUE(RunUntil([] { return g_ScreenManager->GetScreenPhase(kScreenMainMenu) == kPhaseActive &&
                                     g_ScreenManager->GetScreenCount() == 1; }, 300))
        << "and Escape again the main menu";

    // Quit through the menu's exit question; a second start remembers the player, the finished
    // game and the solved mini-game.
    ClickMenuItem(3);
    ASSERT_TRUE(RunUntil([] { return g_ScreenManager->GetScreenPhase(kScreenExit) == kPhaseActive; }, 60)) << "the exit question";
    ClickButton("ExitMenuPanel01", "Button01");
    ASSERT_TRUE(RunUntil([&] { return application.GetQuitRequest() != 0; }, 10)) << "yes asks to quit";
    EXPECT_EQ(application.Run(), 0);
    app.reset();
    ResetGlobals();
    g_LowFpsPromptArmed = 0;
    Application& second = MakeApp();
    ASSERT_EQ(second.Create(), kStatusOk);
    ASSERT_TRUE(RunUntil([&] { return second.GetState() == kStateGame; }, 1200));
    ASSERT_TRUE(RunUntil([] { return g_ScreenManager->GetScreenPhase(kScreenMainMenu) == kPhaseActive; }, 400));
    EXPECT_EQ(g_ScreenManager->FindScreen(kScreenCreatePlayer), nullptr) << "the player is remembered";
    ASSERT_EQ(second.GetProfileCount(), 1);
    EXPECT_STREQ(second.GetProfile(0)->Name.c_str(), "Bea");
    EXPECT_NE(second.GetProfile(0)->Finished, 0) << "the finished game is remembered";
    EXPECT_EQ(second.GetProfile(0)->MinigameSolved[bookgen::kMinigameIndex], 1);
    Screenshot("second_start_menu");
}

}  // namespace
