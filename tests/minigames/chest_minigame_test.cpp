// The chest mini-game: the hosted 2D scene slaved to the chest's fades, the mouse and the
// look-ups handed to it, the world's hint countdown, a chest without scene, and scenes that host
// their own chest.

#include <gtest/gtest.h>

#include "fixtures/stand_ins.h"
#include "minigame_env.h"
#include "minigames/chest_minigame.h"

namespace {

using ChestProbe = Probe<ChestMinigame>;

class ChestMinigameTest : public MinigameTest {
  protected:
    void SetUp() override {
        MinigameTest::SetUp();
        WriteHud();
    }
    // A 2D level of the book with that name (the list kept in name order).
    Level& AddScene(const char* name) {
        // The vector holds the Level through a unique_ptr, so the reference taken before the move
        // stays valid through the push and however SortLevels reorders the list.
        auto level = std::make_unique<Level>(name);
        level->Is3D = 0;
        // Starting as an idle 2D level lets the cases watch Open and Close drive Status and
        // Running.
        level->Status = kLevelIdle2D;
        Level& added = *level;
        world.levels.push_back(std::move(level));
        world.SortLevels();
        return added;
    }
    // A mini-game shown inside the scene that takes presses and reports `target` as hovered.
    static StandInLevelMinigame& AddInner(Level& scene, SceneObject* target) {
        auto inner = std::make_unique<StandInLevelMinigame>();
        inner->title = "inner";
        inner->visible = 1;
        inner->takesPress = 1;
        inner->pressTarget = target;
        scene.Minigames.push_back(std::move(inner));
        // The last element is the one just pushed, so the downcast matches its real type.
        return static_cast<StandInLevelMinigame&>(*scene.Minigames.back());
    }
    // An int's address turned into a SceneObject pointer gives a non-null value that no real
    // object has. Here it is only compared, never used as an object.
    SceneObject* Marker() { return reinterpret_cast<SceneObject*>(&marker); }

    int marker = 0;
};

TEST_F(ChestMinigameTest, TheSceneFadesWithTheSquareOfTheChestsAlphaAndRunsOnlyWhileTheChestRuns) {
    Level& scene = AddScene("Chest scene");
    StandInLevelMinigame& inner = AddInner(scene, nullptr);
    ChestMinigame chest("Chest", "Chest scene");
    chest.Open();
    EXPECT_EQ(scene.Status, 1);
    EXPECT_EQ(scene.Running, 1);
    EXPECT_FLOAT_EQ(scene.Fade, 0.0f);
    // Counted after Open, so the checks below measure only the updates that the chest's Update
    // passes on.
    const int32_t updatesAtOpen = inner.updates;

    chest.Update(0.25f, nullptr, nullptr);
    EXPECT_EQ(chest.state, 1);
    EXPECT_EQ(scene.Status, 1);
    EXPECT_EQ(scene.Running, 1);
    EXPECT_FLOAT_EQ(scene.Fade, 0.25f);
    // Worked: 0.25 s into the opening, Transition is 0.5 and the scene's Fade is its square, 0.25.
    // Status 1 marks the opening.
    EXPECT_FLOAT_EQ(scene.Transition, 0.5f);
    EXPECT_EQ(inner.updates, updatesAtOpen);  // not updated while opening

    // After 0.25 + 0.25 + 0.1 s the chest is past its opening: input is on, the scene is fully
    // faded in, and the inner game has had exactly one update, against none while opening.
    chest.Update(0.25f, nullptr, nullptr);
    chest.Update(0.1f, nullptr, nullptr);
    EXPECT_EQ(chest.inputEnabled, 1);
    EXPECT_EQ(scene.Running, 1);
    EXPECT_FLOAT_EQ(scene.Fade, 1.0f);
    EXPECT_EQ(inner.updates, updatesAtOpen + 1);

    // Closing mirrors opening: Status is 2 while the alpha falls, and after 0.25 s the Fade is
    // again 0.25.
    chest.Close();
    chest.Update(0.25f, nullptr, nullptr);
    EXPECT_EQ(scene.Status, 2);
    EXPECT_EQ(scene.Running, 1);
    EXPECT_FLOAT_EQ(scene.Fade, 0.25f);
    // After 0.55 s of closing the chest is back in state 0 and the scene stops running. Status
    // returns to 0 only on the next update, and the inner game got no update while closing.
    chest.Update(0.3f, nullptr, nullptr);
    EXPECT_EQ(chest.state, 0);
    EXPECT_EQ(scene.Running, 0);
    chest.Update(0.1f, nullptr, nullptr);
    EXPECT_EQ(scene.Status, 0);
    EXPECT_EQ(scene.Running, 0);
    EXPECT_EQ(inner.updates, updatesAtOpen + 1);
}

// The chest draws its scene between the fade overlay and its frame: the scene's own mini-game
// is drawn with it.
TEST_F(ChestMinigameTest, TheChestDrawsItsScene) {
    Level& scene = AddScene("Chest scene");
    StandInLevelMinigame& inner = AddInner(scene, nullptr);
    ChestMinigame chest("Chest", "Chest scene");
    chest.Open();
    // Four 0.2 s frames (0.8 s) outlast an opening that is already finished by 0.6 s, so Draw runs
    // with the chest open and draws the inner game once.
    for (int i = 0; i < 4; ++i) chest.Update(0.2f, nullptr, nullptr);
    EXPECT_EQ(chest.Draw(1.0f, device.get()), 0);
    EXPECT_EQ(inner.draws, 1);
    chest.Close();
    // The same 0.8 s closes the chest fully: Draw still returns 0, but the inner draw count stays
    // at 1.
    for (int i = 0; i < 4; ++i) chest.Update(0.2f, nullptr, nullptr);
    EXPECT_EQ(chest.Draw(1.0f, device.get()), 0);
    EXPECT_EQ(inner.draws, 1) << "a closed chest draws nothing";
}

TEST_F(ChestMinigameTest, APressElsewhereGoesToTheSceneAndItsHoveredObjectsToTheHostingLevel) {
    Level& scene = AddScene("Chest scene");
    StandInLevelMinigame& inner = AddInner(scene, Marker());
    // The probe's Ids() gives back the sound ids the chest played, checked after the close press.
    ChestProbe chest("Chest", "Chest scene");
    chest.Open();
    // 0.5 s plus a short frame leaves the chest open with input enabled before the presses.
    chest.Update(0.5f, nullptr, nullptr);
    chest.Update(0.01f, nullptr, nullptr);
    SceneObject* hover = nullptr;
    SceneObject* highlight = Marker();
    // A press away from the buttons goes to the scene's inner game. hover receives the object that
    // game reports, the highlight output is cleared, and the chest stays unsolved.
    EXPECT_EQ(chest.OnMouseDown(400, 300, 0, &hover, &highlight), 1);
    EXPECT_EQ(inner.presses, 1);
    EXPECT_EQ(hover, Marker());
    EXPECT_EQ(highlight, nullptr);
    EXPECT_EQ(chest.solved, 0);

    // The close button closes the chest and the press does not reach the scene.
    EXPECT_EQ(chest.OnMouseDown(LayoutX() + 752 + 20, LayoutY() + 83 + 20, 0, &hover, &highlight), 1);
    EXPECT_EQ(inner.presses, 1);
    // State 3 after the close press, with one menu click as the only sound.
    EXPECT_EQ(chest.state, 3);
    EXPECT_EQ(chest.Ids(), std::vector<int32_t>{kSoundMenuClickMisc});
}

TEST_F(ChestMinigameTest, WhileAButtonIsHoveredTheUpdateLeavesTheOutputsAlone) {
    Level& scene = AddScene("Chest scene");
    AddInner(scene, nullptr);
    scene.HoverObject = Marker();
    ChestMinigame chest("Chest", "Chest scene");
    chest.Open();
    chest.Update(0.5f, nullptr, nullptr);
    SceneObject* hover = nullptr;
    // With closeActive set by hand the update writes nothing to hover. Once it is cleared, hover
    // receives the scene's HoverObject.
    chest.closeActive = 1;
    chest.Update(0.01f, &hover, nullptr);
    EXPECT_EQ(hover, nullptr);
    chest.closeActive = 0;
    chest.Update(0.01f, &hover, nullptr);
    EXPECT_EQ(hover, scene.HoverObject);
}

TEST_F(ChestMinigameTest, LookUpsReachTheScenesMiniGamesAndObjects) {
    Level& scene = AddScene("Chest scene");
    StandInLevelMinigame& inner = AddInner(scene, nullptr);
    SceneObject object;
    object.Name = "Key";
    inner.inner = &object;
    ChestMinigame chest("Chest", "Chest scene");
    EXPECT_EQ(chest.FindMinigame("inner"), &inner);
    EXPECT_EQ(chest.FindMinigame("other"), nullptr);
    EXPECT_EQ(chest.FindSceneObject("Key"), &object);
    // A chest naming an unknown scene answers both look-ups with nullptr.
    ChestMinigame lost("Chest", "No such scene");
    EXPECT_EQ(lost.FindMinigame("inner"), nullptr);
    EXPECT_EQ(lost.FindSceneObject("Key"), nullptr);
}

TEST_F(ChestMinigameTest, TheChestLeavesTheHintToTheWorldAndCountsTheWorldsRechargeDown) {
    // With no scene name the hint belongs to the world: UseHint returns a negative value and
    // HasOwnHint is 0.
    ChestMinigame chest("Chest", nullptr);
    EXPECT_LT(chest.UseHint(), 0);
    EXPECT_EQ(chest.HasOwnHint(), 0);
    chest.Open();
    chest.Update(0.5f, nullptr, nullptr);
    // Set after the opening frame. Worked: 0.3 - 0.1 leaves 0.2, the attention time is zeroed, and
    // the next 0.5 s step clamps the recharge at 0 instead of going negative.
    world.hintRechargeTime = 0.3f;
    world.hintAttentionTime = 4.0f;
    chest.Update(0.1f, nullptr, nullptr);
    EXPECT_NEAR(world.hintRechargeTime, 0.2f, 1e-6f);
    EXPECT_FLOAT_EQ(world.hintAttentionTime, 0.0f);
    chest.Update(0.5f, nullptr, nullptr);
    EXPECT_FLOAT_EQ(world.hintRechargeTime, 0.0f);
}

TEST_F(ChestMinigameTest, AChestWithoutItsSceneStillOpensFadesAndTakesPresses) {
    ChestMinigame chest("Chest", "No such scene");
    chest.Open();
    chest.Update(0.5f, nullptr, nullptr);
    chest.Update(0.01f, nullptr, nullptr);
    // State 2 shows the chest opened although the named scene does not exist.
    EXPECT_EQ(chest.state, 2);
    SceneObject* hover = Marker();
    // The press is taken (returns 1) and leaves hover untouched. With no device, Draw reports
    // kStatusFail.
    EXPECT_EQ(chest.OnMouseDown(400, 300, 0, &hover, nullptr), 1);
    EXPECT_EQ(hover, Marker());
    EXPECT_EQ(chest.OnMouseMove(400, 300), 1);
    EXPECT_EQ(chest.OnMouseUp(400, 300, 0), 1);
    EXPECT_EQ(chest.Draw(1.0f, device.get()), 0);
    EXPECT_EQ(chest.Draw(1.0f, nullptr), kStatusFail);
}

TEST_F(ChestMinigameTest, ACloneKeepsItsSceneAndTheBaseFields) {
    ChestMinigame chest("Chest", "Chest scene");
    chest.Open();
    chest.Update(0.2f, nullptr, nullptr);
    // Cloned 0.2 s into the opening: the copy keeps the scene name, state 1, the same fadeProgress
    // and skipBarShown at 0.
    const auto copy = chest.Clone();
    auto* same = dynamic_cast<ChestMinigame*>(copy.get());
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(same->GetSceneName(), "Chest scene");
    EXPECT_EQ(same->state, 1);
    EXPECT_FLOAT_EQ(same->fadeProgress, chest.fadeProgress);
    EXPECT_EQ(same->skipBarShown, 0);
}

// A scene that hosts a chest showing that same scene, and two chests whose scenes host each
// other: every operation returns.
TEST_F(ChestMinigameTest, ScenesThatHostTheirOwnChestDoNotRecurse) {
    Level& self = AddScene("Self");
    self.Minigames.push_back(std::make_unique<ChestMinigame>("Self chest", "Self"));
    // This chest is owned by the scene it names, so any step that reached into its scene and on
    // into its own chest would repeat without end.
    auto& selfChest = static_cast<ChestMinigame&>(*self.Minigames.back());

    Level& first = AddScene("First");
    Level& second = AddScene("Second");
    // First hosts a chest of Second and Second hosts one of First, a cycle of two.
    first.Minigames.push_back(std::make_unique<ChestMinigame>("To second", "Second"));
    second.Minigames.push_back(std::make_unique<ChestMinigame>("To first", "First"));
    auto& toSecond = static_cast<ChestMinigame&>(*first.Minigames.back());

    // Each chest goes through opening, look-ups, mouse, drawing and resources. The case passes
    // only if every one of these calls returns.
    for (ChestMinigame* chest : {&selfChest, &toSecond}) {
        chest->Open();
        for (int i = 0; i < 4; ++i) chest->Update(0.2f, nullptr, nullptr);
        EXPECT_EQ(chest->FindMinigame("missing"), nullptr);
        EXPECT_EQ(chest->FindSceneObject("missing"), nullptr);
        chest->OnMouseMove(400, 300);
        chest->OnMouseDown(400, 300, 0, nullptr, nullptr);
        chest->OnMouseUp(400, 300, 0);
        EXPECT_EQ(chest->Draw(1.0f, device.get()), 0);
        chest->LoadResources();
        chest->ReleaseResources();
    }
    // The levels' own look-ups must also return despite the chests inside them.
    EXPECT_EQ(self.FindMinigame("missing"), nullptr);
    EXPECT_EQ(first.FindObject("missing"), nullptr);
}

}  // namespace
