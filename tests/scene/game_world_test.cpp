// The game world as the level data's services: texts, flight sparkles, the inventory look-ups and
// the held item, the current level's objects, find-list panels and the active mini-game.
#include <memory>
#include <string>
#include <vector>

#include "fixtures/script_records.h"
#include "leveldata/action.h"
#include "leveldata/fly_animation.h"
#include "leveldata/inventory.h"
#include "leveldata/object_state.h"
#include "leveldata/target_object.h"
#include "leveldata/trigger.h"
#include "platform/cp1251.h"
#include "scene/level_minigame.h"
#include "scene/sparkle_effect.h"
#include "scene/level_text_log.h"
#include "scene/text_balloons.h"
#include "scene_env.h"

namespace {

class WorldTest : public SceneTest {
  protected:
    void SetUp() override {
        SceneTest::SetUp();
        soundIds = std::make_unique<DistinctSoundIds>();
    }
    void TearDown() override {
        // The held item points into the inventory's items (the inventory test finds it at
        // Items[0]), so it is cleared before the inventory is reset and never left dangling.
        world.heldItem = nullptr;
        world.inventory.reset();
        world.replayMinigame.reset();
        world.minigameReplay = 0;
        world.ClearTextBalloons();
        // The distinct sound ids are dropped only after the world state is cleared, as the last
        // step before the base fixture tears down.
        soundIds.reset();
        SceneTest::TearDown();
    }

    // The catalogue names of the 2D sounds played so far, in order.
    std::vector<std::string> Sounds() const { return DistinctSoundIds::Names(world.log); }

    // A find list of the current level with one entry per name.
    TargetObject* AddList(const std::string& name, const std::vector<std::string>& entries) {
        // Each entry uses its name as both entry name and base name, so a list built here finds
        // scene objects whose plain name matches the entry, as the object-name test relies on.
        levelfix::FindListDesc desc;
        desc.name = name;
        for (const std::string& entry : entries) {
            levelfix::FindEntryDesc e;
            e.entryName = entry;
            e.baseName = entry;
            desc.entries.push_back(e);
        }
        const std::string bytes = levelfix::FindListRecord(desc);
        auto list = std::make_unique<TargetObject>();
        FileReader reader(bytes.data(), bytes.size());
        // A record that fails to load still gets pushed, but the failed expectation already marks
        // the test.
        EXPECT_EQ(list->Load(reader), kStatusOk);
        CurrentLevel().TargetObjects.push_back(std::move(list));
        return CurrentLevel().TargetObjects.back().get();
    }

  private:
    std::unique_ptr<DistinctSoundIds> soundIds;
};

// A mini-game that is neither the course nor the gears.
class PlainMinigame : public LevelMinigame {
  public:
    int32_t GetCoursePhase() const override { return -1; }
    int32_t Reset() override { return 0; }
};

TEST_F(WorldTest, TheWorldIsTheLevelDatasServicesWhileItLives) {
    // The global services pointer is saved and nulled so the check can see the local world set it
    // on construction and clear it on destruction; restoring it afterwards keeps the fixture's
    // world registered for the tests that follow.
    WorldServices* saved = g_WorldServices;
    g_WorldServices = nullptr;
    {
        GameWorld own;
        EXPECT_EQ(g_WorldServices, &own);
    }
    EXPECT_EQ(g_WorldServices, nullptr);
    g_WorldServices = saved;
}

TEST_F(WorldTest, AStateStartedAgainWhileItsTextShowsAddsNoSecondBalloon) {
    ObjectState state;
    state.HeroText = "A friend.";
    state.Start();
    // The second Start comes while the first balloon still shows, so the same text is refused
    // rather than stacked.
    state.Start();
    ASSERT_EQ(world.textBalloons.size(), 1u);
    EXPECT_EQ(world.textBalloons[0]->NpcFlag, 0);
    // The same text from an NPC is refused too; another text is not; a null text adds nothing.
    world.SetNpcText(3, "A friend.");
    world.SetNpcText(3, "Pass, friend.");
    world.SetHeroText(nullptr);
    ASSERT_EQ(world.textBalloons.size(), 2u);
    EXPECT_EQ(world.textBalloons[1]->Portrait, 3);
    // Both lines went into the current level's log once, with the first speaker.
    ASSERT_EQ(CurrentLevel().Log.size(), 2u);
    EXPECT_EQ(CurrentLevel().Log[0]->Text, "A friend.");
    // Speaker -1 marks the hero's line.
    EXPECT_EQ(CurrentLevel().Log[0]->Speaker, -1);
    EXPECT_EQ(CurrentLevel().Log[1]->Text, "Pass, friend.");
}

// "SET_HERO_TEXT" read from a level file: a missing argument (count 0) is a null text, which
// shows nothing and logs nothing; a text shows a hero balloon and goes into the level's log.
TEST_F(WorldTest, AHeroTextActionWithoutItsTextShowsNoBalloon) {
    struct Case {
        const char* argument;
        size_t balloons;
    };
    // The empty argument is written as a missing one, so the first case expects no balloon and no
    // log line, the second exactly one of each.
    for (const Case& c : {Case{"", 0u}, Case{"Land ho!", 1u}}) {
        SCOPED_TRACE(c.argument);
        levelfix::ActionDesc desc;
        desc.command = "SET_HERO_TEXT";
        desc.argument = c.argument;
        const std::string bytes = levelfix::ActionRecord(desc);
        Action action;
        FileReader reader(bytes.data(), bytes.size());
        ASSERT_EQ(action.Load(reader), kStatusOk);
        action.Execute(nullptr);
        ASSERT_EQ(world.textBalloons.size(), c.balloons);
        ASSERT_EQ(CurrentLevel().Log.size(), c.balloons);
        if (c.balloons > 0) {
            EXPECT_EQ(world.textBalloons[0]->Text, c.argument);
            EXPECT_EQ(CurrentLevel().Log[0]->Speaker, -1);
        }
        // Balloons and log are cleared between cases so each case counts from zero.
        world.ClearTextBalloons();
        CurrentLevel().Log.clear();
    }
}

TEST_F(WorldTest, FlightSparklesShrinkAroundTheItemAndTheWorldDeletesThemWhenTheyDie) {
    g_SparkleAnimation = 5;
    FlyAnimation flight(-1, -1, 0.0f, 0.0f, 0.0f, 200.0f, 100.0f, 0.0f);
    flight.PulseCount = 0;
    // Starting the accumulator just under one lets a single 0.01 s update tip it over and spawn
    // the sparkles checked below.
    flight.SparkleAccumulator = 0.999f;
    // The update passes the flight's own end point, so the sparkles are placed around where the
    // item is.
    flight.Update(0.01f, 200.0f, 100.0f, 0.0f);
    ASSERT_GE(world.Effects().size(), 1u);
    ASSERT_LE(world.Effects().size(), 3u);
    for (const auto& effect : world.Effects()) {
        const auto* sparkle = dynamic_cast<const SparkleEffect*>(effect.get());
        ASSERT_NE(sparkle, nullptr);
        EXPECT_EQ(sparkle->Dead, 0);
        EXPECT_EQ(sparkle->Animation, 5);
        EXPECT_EQ(sparkle->AlphaBlended, 0);
        EXPECT_FLOAT_EQ(sparkle->SpriteSize, 10.0f);
        EXPECT_LT(sparkle->SizeScaleRate, 0.0f);
        EXPECT_GE(sparkle->SizeScale, 0.55f);
        EXPECT_LE(sparkle->SizeScale, 1.25f);
        EXPECT_GE(sparkle->LifeRate, 1.0f);
        EXPECT_LE(sparkle->LifeRate, 1.25f);
        // Every sparkle sits on a ring of radius 10 around the flight's current point, the same as
        // its sprite size.
        EXPECT_NEAR(VectorLength(sparkle->Position - flight.Current), 10.0f, 1e-3f);
    }
    // Two seconds of 0.01 s updates are enough for each sparkle to die and for the world to remove
    // it from its effects list.
    for (int i = 0; i < 200; ++i) world.UpdateEffects(0.01f);
    EXPECT_TRUE(world.Effects().empty());
    g_SparkleAnimation = -1;
}

TEST_F(WorldTest, InventoryLookUpsAndTheHeldItemGoThroughTheWorldsInventory) {
    // A world starts with an empty inventory; a book without one leaves none.
    ASSERT_NE(world.GetInventory(), nullptr);
    // With no inventory, every look-up fails softly: index -1, a null object and no held item.
    world.inventory.reset();
    EXPECT_EQ(world.FindInventoryObjectIndex("Key"), -1);
    EXPECT_EQ(world.GetInventoryObject(0), nullptr);
    world.SetHeldItem("Key");
    EXPECT_EQ(world.GetHeldItem(), nullptr);

    world.inventory = std::make_unique<Inventory>();
    for (const char* name : {"Key", "Axe"}) {
        world.inventory->Objects.push_back(std::make_unique<InventoryObject>());
        world.inventory->Objects.back()->Name = name;
    }
    // Relink is called after the object list is filled and before any item is added by name.
    world.inventory->Relink();
    ASSERT_EQ(world.inventory->AddItemWithoutFly("Key"), 1);
    EXPECT_EQ(world.GetInventory(), world.inventory.get());
    // Key is the first object pushed yet its index is 1, so these object indices start at one, and
    // GetInventoryObject takes the same numbering.
    EXPECT_EQ(world.FindInventoryObjectIndex("Key"), 1);
    EXPECT_EQ(world.GetInventoryObject(1)->Name, "Key");
    world.SetHeldItem("Key");
    EXPECT_EQ(world.GetHeldItem(), world.inventory->Items[0].get());
    EXPECT_STREQ(world.GetHeldItem()->GetName(), "Key");
    // Axe exists as an inventory object but no item carries it, so the held item becomes null
    // instead of keeping Key.
    world.SetHeldItem("Axe");  // not carried
    EXPECT_EQ(world.GetHeldItem(), nullptr);
    // Re-pointing the carried item at another object changes the name it reports.
    EXPECT_EQ(world.SetInventoryItemObject(world.inventory->Items[0].get(), "Axe"), kStatusOk);
    EXPECT_STREQ(world.inventory->Items[0]->GetName(), "Axe");
}

TEST_F(WorldTest, LevelQueriesAnswerForTheCurrentLevelOnly) {
    const int32_t index = AddModelObject("Door", {{"Idle", -1}});
    EXPECT_EQ(world.HasCurrentLevel(), 1);
    EXPECT_EQ(world.FindObject("Door"), CurrentLevel().Objects[static_cast<size_t>(index)].get());
    EXPECT_EQ(world.FindObject("Window"), nullptr);
    // With no mini-game in the level the answer is -1.
    EXPECT_EQ(world.GetActiveMinigameVisible(), -1);

    auto hidden = std::make_unique<PlainMinigame>();
    CurrentLevel().Minigames.push_back(std::move(hidden));
    EXPECT_EQ(world.GetActiveMinigameVisible(), -1) << "a hidden mini-game is not active";
    CurrentLevel().Minigames.back()->visible = 1;
    // Traced through this test: a hidden mini-game gives -1, a visible one 1, and the unshown
    // replay game below 0.
    EXPECT_EQ(world.GetActiveMinigameVisible(), 1);
    // In replay mode the replayed mini-game is the active one, shown or not.
    world.replayMinigame = std::make_unique<PlainMinigame>();
    world.minigameReplay = 1;
    EXPECT_EQ(world.GetActiveMinigameVisible(), 0);
    world.minigameReplay = 0;

    // Level -1 stands for no current level; every query then answers as empty, and level 0 is
    // restored for TearDown and later tests.
    world.currentLevel = -1;
    EXPECT_EQ(world.HasCurrentLevel(), 0);
    EXPECT_EQ(world.FindObject("Door"), nullptr);
    EXPECT_EQ(world.GetActiveMinigameVisible(), -1);
    world.currentLevel = 0;
}

TEST_F(WorldTest, ActivatingPlacesThePanelAboveTheScreenAndItArrivesWithASound) {
    TargetObject* first = AddList("First", {"A", "B"});
    first->Activate();
    EXPECT_EQ(first->Active, 1);
    EXPECT_EQ(first->Slot, 0);
    // One panel of 155 centred on 800.
    EXPECT_FLOAT_EQ(first->Position.x, 323.0f);
    EXPECT_FLOAT_EQ(first->Position.y, -50.0f);
    EXPECT_FLOAT_EQ(first->Target.y, 39.0f);
    EXPECT_TRUE(Sounds().empty());
    // The arrival sound plays on the first update toward the target, once; ten more updates add no
    // second one.
    first->UpdatePanel(0.1f, first->Target, 0);
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"panel_down"}));
    ASSERT_EQ(world.soundPoints.size(), 1u);
    // The sound point is the panel's centre: 323 plus half of 155.
    EXPECT_FLOAT_EQ(world.soundPoints[0].x, 323.0f + 77.5f);
    for (int i = 0; i < 10; ++i) first->UpdatePanel(0.1f, first->Target, 0);
    EXPECT_EQ(Sounds().size(), 1u);

    // A second list takes the next slot, at the end of the centred row.
    TargetObject* second = AddList("Second", {"C"});
    second->Activate();
    EXPECT_EQ(second->Slot, 1);
    // Two panels make a row of 235: (800 - 235) / 2 = 282.5, and the second sits 155 further
    // along, 437.5 before rounding.
    EXPECT_FLOAT_EQ(second->Position.x, RoundToNearest((800.0f - 235.0f) / 2.0f + 155.0f));
    // Activating an active list again moves it to the end and slides it in again.
    world.log.clear();
    first->Activate();
    // Re-activation gives the next slot, 2, rather than the old 0, and restarts the slide from
    // -50.
    EXPECT_EQ(first->Slot, 2);
    EXPECT_FLOAT_EQ(first->Position.y, -50.0f);
    first->UpdatePanel(0.1f, first->Target, 0);
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"panel_down"}));

    // Without a level the list still comes into play, unplaced.
    world.currentLevel = -1;
    TargetObject loose;
    loose.Activate();
    world.currentLevel = 0;
    EXPECT_EQ(loose.Active, 1);
    // With no level there is no row to join, so the slot stays -1 while the list is still active.
    EXPECT_EQ(loose.Slot, -1);
}

}  // namespace

namespace {

TEST_F(WorldTest, EventsOfTheCurrentLevelFireByNameWithTheirSourceAndMiniGamesAreFoundByTitle) {
    auto event = std::make_unique<Trigger>();
    event->Name = "opened";
    event->Enabled = 1;
    event->Actions.push_back(std::make_unique<Action>());
    event->Actions.back()->StateName = "open";
    CurrentLevel().Events.push_back(std::move(event));
    SceneObject door;
    door.States.push_back(std::make_unique<ObjectState>());
    door.States.back()->Name = "closed";
    door.States.push_back(std::make_unique<ObjectState>());
    door.States.back()->Name = "open";
    door.SwitchToStateIndex(0, 0);
    // The qualified call runs GameWorld's own FireEvent instead of any override in the fixture's
    // world; the event's action switches the passed source door to its open state.
    EXPECT_EQ(world.GameWorld::FireEvent("opened", &door), kStatusOk);
    EXPECT_EQ(door.GetCurrentState()->Name, "open");  // the action switched its source
    // No event is named closed, so firing fails even though the door has a state of that name.
    EXPECT_EQ(world.GameWorld::FireEvent("closed", &door), kStatusFail);
    EXPECT_EQ(world.FindEvent("opened"), CurrentLevel().Events[0].get());
    // Events and triggers are separate lists; a name found among events is not found as a trigger.
    EXPECT_EQ(world.FindTrigger("opened"), nullptr);

    // The hint button fires the scene's hint start trigger.
    auto hint = std::make_unique<Trigger>();
    hint->Name = "СтартовыйТриггерДляПодсказки"_cp1251.str();
    hint->Enabled = 1;
    hint->Actions.push_back(std::make_unique<Action>());
    hint->Actions.back()->Command = "SET_HINT_TYPE_DONE";
    CurrentLevel().Triggers.push_back(std::move(hint));
    // RefreshHintType copies the command of the hint start trigger's action into hintType.
    world.RefreshHintType();
    EXPECT_EQ(world.hintType, "SET_HINT_TYPE_DONE");
    // The trigger, events and mini-games added here are cleared so later tests start from the same
    // level.
    CurrentLevel().Triggers.clear();

    auto minigame = std::make_unique<PlainMinigame>();
    minigame->title = "Puzzle";
    CurrentLevel().Minigames.push_back(std::move(minigame));
    EXPECT_EQ(world.FindMinigame("Puzzle"), CurrentLevel().Minigames[0].get());
    // ACTIVE_MINIGAME resolves only to a visible mini-game, so it is null until visible is set.
    EXPECT_EQ(world.FindMinigame("ACTIVE_MINIGAME"), nullptr);  // none shown
    CurrentLevel().Minigames[0]->visible = 1;
    EXPECT_EQ(world.FindMinigame("ACTIVE_MINIGAME"), CurrentLevel().Minigames[0].get());
    EXPECT_EQ(world.FindMinigame("Other"), nullptr);
    CurrentLevel().Events.clear();
    CurrentLevel().Minigames.clear();
}

}  // namespace

namespace {

TEST_F(WorldTest, ObjectNamesGoThroughTheFindListFormsAndTheClickAliases) {
    const int32_t cup = AddModelObject("cup", {{"cupToFind02", -1}});
    // Marking the cup 2D makes the 3D form of the look-up skip it and answer the vase.
    CurrentLevel().Objects[static_cast<size_t>(cup)]->Is2D = 1;
    const int32_t vase = AddModelObject("vase", {{"vaseToFind02", -1}});
    AddList("L", {"cup", "vase"});
    SceneObject* cupObject = CurrentLevel().Objects[static_cast<size_t>(cup)].get();
    SceneObject* vaseObject = CurrentLevel().Objects[static_cast<size_t>(vase)].get();
    const struct {
        const char* name;
        SceneObject* expected;
    } cases[] = {
        {"NEXT_TARGET_OBJECT|L", cupObject},
        {"NEXT_TARGET_OBJECT|L|cup", vaseObject},
        {"NEXT_TARGET_OBJECT|L|vase", nullptr},
        {"NEXT_TARGET_OBJECT_3D|L", vaseObject},
        {"hint:NEXT_TARGET_OBJECT|L", cupObject},
        {"NEXT_TARGET_OBJECT|none", nullptr},
        {"cup", cupObject},
        {"MDOWN_OBJ", nullptr},
    };
    // Traced: the bare list form gives its first entry's object; naming an entry gives the one
    // after it, and null after the last; the hint: prefix resolves the same way as without it; an
    // unknown list gives null; MDOWN_OBJ is null with no click object.
    for (const auto& c : cases) EXPECT_EQ(world.FindObject(c.name), c.expected) << c.name;
    CurrentLevel().ClickObject = vaseObject;
    CurrentLevel().HoverHighlightObject = cupObject;
    EXPECT_EQ(world.FindObject("MDOWN_OBJ"), vaseObject);
    EXPECT_EQ(world.FindObject("MMOVE_OBJ_HL"), cupObject);
    // MMOVE_OBJ is not tied to the hover highlight object, so it stays null here.
    EXPECT_EQ(world.FindObject("MMOVE_OBJ"), nullptr);
    CurrentLevel().ClickObject = nullptr;
    CurrentLevel().HoverHighlightObject = nullptr;
    // Find lists and objects are cleared so later tests do not see this level's additions.
    CurrentLevel().TargetObjects.clear();
    CurrentLevel().Objects.clear();
}

}  // namespace
