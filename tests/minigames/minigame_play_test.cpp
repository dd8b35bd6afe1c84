// Mini-games made by the factory for a level read from a level file and played through the
// level's and the world's own entries: a script opens the test mini-game, a press (also on the
// skip bar's area) solves it and its "IS_DONE" condition fires; the close button closes one
// unsolved; a chest hands its scene's hovered object to the hosting level; a replay ends on
// Escape with the mini-game list pushed.

#include <gtest/gtest.h>

#include <optional>

#include "fixtures/level_file.h"
#include "fixtures/chest_scene.h"
#include "fixtures/stand_ins.h"
#include "minigame_env.h"
#include "minigames/chest_minigame.h"
#include "minigames/minigame_factory.h"
#include "minigames/test_minigame.h"
#include "platform/cp1251.h"
#include "scene/world_flow.h"

namespace {

// The flow above the world: no screens, the real factory, and the screens pushed.
class FactoryFlow : public WorldFlow {
  public:
    FactoryFlow() : saved(g_WorldFlow) { g_WorldFlow = this; }
    ~FactoryFlow() override { g_WorldFlow = saved; }

    int32_t GetScreenCount() const override { return 0; }
    int32_t GetProcessCount() const override { return 0; }
    int32_t IsBlockOnClick() const override { return 0; }
    int32_t IsTutorialActive(const char*) const override { return 0; }
    int32_t PushScreen(int32_t id) override { return pushed.push_back(id), 1; }
    int32_t PushChapterScreen(int32_t) override { return 1; }
    int32_t PushEndingComics() override { return 1; }
    int32_t CompleteChapter(int32_t*) override { return -1; }
    void MarkChapterComplete() override {}
    int32_t IsProfileTutorialUnfinished() const override { return 0; }
    int32_t HasLookAlikeProfile(const char*) const override { return 0; }
    std::unique_ptr<LevelMinigame> CreateMinigame(const char* title) override { return ::CreateMinigame(title); }
    int32_t IsMinigameTitle(const char* title) const override { return FindMinigameFactoryRow(title) != nullptr ? 1 : 0; }

    std::vector<int32_t> pushed;

  private:
    WorldFlow* saved = nullptr;
};

class MinigamePlayTest : public MinigameTest {
  protected:
    void SetUp() override {
        MinigameTest::SetUp();
        WriteHud();
        UseSkipLabel();
        savedServices = g_LevelServices;
        g_LevelServices = &world;
    }
    void TearDown() override {
        g_LevelServices = savedServices;
        MinigameTest::TearDown();
    }

    // The current level read from a 2D level file whose triggers open `title` once and show
    // "Done!" once it is solved; left open and shown.
    Level& LoadLevel(const std::string& title) {
        const std::string bytes = levelfix::LevelFile(levelfix::MinigameLevel(title, "Done!"));
        Level& level = CurrentLevel();
        EXPECT_EQ(level.LoadFrom(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), false), 0);
        level.Status = kLevelOpen2D;
        level.Running = 1;
        return level;
    }
    // Frames of the level's update.
    static void Frames(Level& level, int count, float dt = 0.1f) {
        for (int i = 0; i < count; ++i) level.Update(dt);
    }
    std::vector<std::string> Balloons() const {
        std::vector<std::string> texts;
        for (const auto& balloon : world.textBalloons) texts.push_back(balloon->Text);
        return texts;
    }

    FactoryFlow flow;
    LevelServices* savedServices = nullptr;
};

TEST_F(MinigamePlayTest, AScriptOpensTheTestMiniGameAPressOnTheSkipBarAreaSolvesItAndIsDoneFires) {
    Level& level = LoadLevel("TestMinigame");
    ASSERT_EQ(level.Minigames.size(), 1u);
    auto* game = dynamic_cast<TestMinigame*>(level.Minigames[0].get());
    ASSERT_NE(game, nullptr);
    level.RunTriggerPass();
    EXPECT_EQ(game->state, 1);
    EXPECT_EQ(level.GetActiveMinigame(), game);
    Frames(level, 6);
    EXPECT_EQ(game->inputEnabled, 1);
    level.RunTriggerPass();
    EXPECT_TRUE(Balloons().empty());

    EXPECT_EQ(level.OnMouseDown(LayoutX() + 34 + 5, LayoutY() + 81 + 1, 0), 1);
    EXPECT_EQ(game->solved, 1);
    EXPECT_EQ(game->state, 3);
    EXPECT_EQ(game->skipBarActive, 0);  // solved by the board press, not skipped
    Frames(level, 6);
    EXPECT_EQ(game->visible, 0);
    EXPECT_EQ(level.GetActiveMinigame(), nullptr);
    level.RunTriggerPass();
    EXPECT_EQ(Balloons(), std::vector<std::string>{"Done!"});
}

TEST_F(MinigamePlayTest, TheCloseButtonClosesAMiniGameUnsolved) {
    Level& level = LoadLevel("A title nobody knows");
    ASSERT_EQ(level.Minigames.size(), 1u);
    Minigame& game = static_cast<Minigame&>(*level.Minigames[0]);
    level.RunTriggerPass();
    Frames(level, 6);
    EXPECT_EQ(level.OnMouseDown(LayoutX() + 752 + 20, LayoutY() + 83 + 20, 0), 1);
    EXPECT_EQ(game.state, 3);
    EXPECT_EQ(game.solved, 0);
    Frames(level, 6);
    level.RunTriggerPass();
    EXPECT_TRUE(Balloons().empty());
}

TEST_F(MinigamePlayTest, AChestHandsItsScenesHoveredObjectToTheHostingLevel) {
    static constexpr const auto& title = "Холмс. Сундук Холмса"_cp1251;
    static constexpr const auto& sceneName = "Холмс. 2D Сундук Холмса"_cp1251;
    Level& level = LoadLevel(title.str());
    int marker = 0;
    const ChestScene added = AddChestScene(world, sceneName, reinterpret_cast<SceneObject*>(&marker));
    StandInLevelMinigame& innerRef = *added.inner;
    Level& sceneRef = *added.level;

    auto* chest = dynamic_cast<ChestMinigame*>(level.FindMinigame(title));
    ASSERT_NE(chest, nullptr);
    level.RunTriggerPass();
    Frames(level, 6);
    EXPECT_FLOAT_EQ(sceneRef.Fade, 1.0f);
    EXPECT_EQ(level.OnMouseDown(400, 300, 0), 1);
    EXPECT_EQ(innerRef.presses, 1);
    EXPECT_EQ(level.ClickObject, reinterpret_cast<SceneObject*>(&marker));
    // The chest's close button stays the chest's.
    EXPECT_EQ(level.OnMouseDown(LayoutX() + 752 + 20, LayoutY() + 83 + 20, 0), 1);
    EXPECT_EQ(innerRef.presses, 1);
    EXPECT_EQ(chest->state, 3);
    EXPECT_LT(chest->UseHint(), 0);
}

// Records past the level's mini-games, of titles the factory makes other classes for, are read
// by throwaway mini-games and dropped: the level's own record and the second pass still load.
// A count past the records there are does not lose the second pass either: bytes of the second
// pass that read as a title are no row of the factory's table, so no test mini-game reads them
// as its record.
TEST_F(MinigamePlayTest, MinigameRecordsPastTheLevelsAreReadByTheFactorysMinigamesAndDropped) {
    static constexpr const auto& kChest = "Холмс. Сундук Холмса"_cp1251;
    static constexpr const auto& kGlass = "Ромео. Склеить стекло"_cp1251;
    const struct {
        const char* what;
        std::vector<std::string> titles;
        std::optional<int32_t> count;
        int32_t objects;
        int32_t states;
    } cases[] = {
        {"two records past the level's one",
         {std::string("TestMinigame"), std::string(kChest.view()), std::string(kGlass.view())},
         {},
         1,
         2},
        {"a count far past the one record there is", {std::string("TestMinigame")}, 0x7FFFFFFF, 1, 2},
        // The second pass's count 8 and the first object's 6 states and first index read as a
        // title of one byte 6.
        {"a count one past the one record, 8 objects of 6 states", {std::string("TestMinigame")}, 2, 8, 6},
    };
    for (const auto& c : cases) {
        levelfix::LevelDesc desc = levelfix::MinigameLevel("TestMinigame", "Done!");
        desc.objects.clear();
        std::vector<std::vector<int32_t>> pass;
        std::vector<int32_t> stored;
        for (int32_t i = 0; i < c.objects; ++i) {
            levelfix::ObjectDesc object;
            object.is2D = 1;
            object.name = "door" + std::to_string(i);
            pass.emplace_back();
            for (int32_t k = 0; k < c.states; ++k) {
                levelfix::StateDesc state;
                state.name = "state" + std::to_string(k);
                object.states.push_back(state);
                stored.push_back(100 + static_cast<int32_t>(stored.size()));
                pass.back().push_back(stored.back());
            }
            desc.objects.push_back(object);
        }
        for (const std::string& title : c.titles) {
            levelfix::MinigameDesc record;
            record.title = title;
            record.state = 2;
            record.visible = 1;
            record.solved = 1;
            desc.minigames.push_back(record);
        }
        desc.minigameCount = c.count;
        desc.secondPass = pass;
        const std::string bytes = levelfix::LevelFile(desc);
        Level& level = CurrentLevel();
        ASSERT_EQ(level.LoadFrom(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), false), 0) << c.what;
        ASSERT_EQ(level.Minigames.size(), 1u) << c.what;
        EXPECT_NE(dynamic_cast<TestMinigame*>(level.Minigames[0].get()), nullptr) << c.what;
        EXPECT_EQ(level.Minigames[0]->solved, 1) << c.what;
        EXPECT_EQ(level.Minigames[0]->visible, 0) << c.what;
        ASSERT_EQ(level.Objects.size(), static_cast<size_t>(c.objects)) << c.what;
        std::vector<int32_t> read;
        for (const auto& object : level.Objects) {
            for (const auto& state : object->States) read.push_back(state->ScreenIndex);
        }
        EXPECT_EQ(read, stored) << c.what;
    }
}

TEST_F(MinigamePlayTest, AReplayMadeByTheFactoryEndsOnEscapeWithTheListPushed) {
    static constexpr const auto& title = "Ромео. Склеить стекло"_cp1251;
    ASSERT_EQ(world.StartMinigameReplay(title), 0);
    ASSERT_NE(world.replayMinigame, nullptr);
    EXPECT_EQ(world.replayMinigame->title, title.view());
    EXPECT_EQ(world.replayMinigame->state, 1);
    EXPECT_EQ(world.GetActiveMinigame(), world.replayMinigame.get());
    world.OnKeyDown(27);
    EXPECT_EQ(flow.pushed, std::vector<int32_t>{11});
    world.minigameReplay = 0;
    world.replayMinigame.reset();
}

}  // namespace
