// The generated book read by the game's own book and level loaders: every book file loads with
// its scenes; every story scene lists its things with their labels in one find list, its start-
// hint trigger points the hint at the next thing still to find and, once all are found, says the
// scene is done; found, the list closes, and when it has gone the scene is done. The fifth book's
// key, taken in its first scene, opens the chest of its second, and the hint tells where it is.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/fixture_book.h"
#include "fixtures/fixture_book_story.h"
#include "leveldata/inventory.h"
#include "leveldata/object_state.h"
#include "leveldata/object_to_find.h"
#include "leveldata/scene_object.h"
#include "leveldata/target_object.h"
#include "leveldata/trigger.h"
#include "scene/level.h"
#include "scene_env.h"

namespace {

class FixtureBookScenesTest : public SceneTest {
  protected:
    void SetUp() override {
        SceneTest::SetUp();
        ASSERT_TRUE(bookgen::CopyDataFolder(folders->ExeFolder())) << "the book could not be written (DejaVu fonts installed?)";
        world.levels.clear();
        world.currentLevel = -1;
    }
    void TearDown() override {
        world.Clear();
        SceneTest::TearDown();
    }

    // The book loaded; false when it could not be.
    bool Load(int32_t book) {
        world.Clear();
        return world.LoadBook(bookgen::Book(book)->file, "P") == kStatusOk;
    }
    // The story scene made the world's current level.
    Level& Enter(const bookgen::StoryScene& scene) {
        world.currentLevel = world.FindLevelIndex(scene.name.c_str());
        EXPECT_GE(world.currentLevel, 0);
        return *world.GetCurrentLevel();
    }

};

TEST_F(FixtureBookScenesTest, EveryBookLoadsWithItsScenesAndTheirFindLists) {
    for (int32_t index = 0; index < bookgen::kBookCount; ++index) {
        SCOPED_TRACE(index);
        ASSERT_TRUE(Load(index));
        const std::vector<std::string> names = bookgen::BookSceneNames(index);
        ASSERT_FALSE(names.empty());
        ASSERT_EQ(world.levels.size(), names.size());
        for (const std::string& name : names) EXPECT_GE(world.FindLevelIndex(name.c_str()), 0);
        if (index == 0) continue;  // the tutorial's scenes
        for (const bookgen::StoryScene& scene : bookgen::Book(index)->scenes) {
            Level& level = Enter(scene);
            EXPECT_NE(level.Is3D, 0);
            ASSERT_EQ(level.TargetObjects.size(), 1u);
            const TargetObject& list = *level.TargetObjects[0];
            EXPECT_EQ(list.Name, bookgen::FindListName(scene.name));
            EXPECT_EQ(list.Active, 1);
            ASSERT_EQ(list.Entries.size(), scene.finds.size());
            for (size_t i = 0; i < scene.finds.size(); ++i) {
                const ObjectToFind& entry = *list.Entries[i];
                EXPECT_EQ(entry.EntryName, scene.finds[i].name);
                EXPECT_EQ(entry.LabelText, scene.finds[i].label) << "the cell's label is a text to read";
                const SceneObject* thing = level.FindObject(scene.finds[i].name);
                ASSERT_NE(thing, nullptr) << scene.finds[i].name;
                EXPECT_EQ(thing->GetCurrentState()->Name, "ToFind02") << "searchable";
            }
            EXPECT_NE(level.FindTrigger(bookgen::StartHintTriggerName().c_str()), nullptr) << "the scene has hints";
            if (scene.prop.role != bookgen::PropRole::kNone) {
                EXPECT_NE(level.FindObject(scene.prop.name), nullptr) << scene.prop.name;
            }
        }
        const bookgen::StoryItem& item = bookgen::Book(index)->item;
        if (item.name[0] != '\0') {
            const int32_t definition = world.FindInventoryObjectIndex(item.name);
            ASSERT_GE(definition, 0) << item.name;
            EXPECT_EQ(world.GetInventoryObject(definition)->DisplayText, item.label) << "the item's label is a text to read";
        }
    }
}

// The hint names the things in the list's order, each once it is clicked gone, then the scene
// done (or, with a prop, what the prop needs).
TEST_F(FixtureBookScenesTest, TheHintPointsAtTheNextThingToFindThenSaysTheSceneIsDone) {
    for (int32_t index = 1; index < bookgen::kBookCount; ++index) {
        ASSERT_TRUE(Load(index));
        for (const bookgen::StoryScene& scene : bookgen::Book(index)->scenes) {
            SCOPED_TRACE(scene.title);
            Level& level = Enter(scene);
            for (const bookgen::StoryFind& find : scene.finds) {
                ASSERT_EQ(world.IsHintAvailable(), 1);
                ASSERT_STREQ(world.GetHintType(), "SET_HINT_TYPE_OBJECT");
                SceneObject* next = world.FindObject(world.GetHintArgument());
                ASSERT_NE(next, nullptr) << world.GetHintArgument();
                EXPECT_EQ(next->Name, find.name);
                level.ClickObject = next;
                level.RunTriggerPass();
                EXPECT_EQ(next->GetCurrentState()->Name, "Found") << "a click finds it";
            }
            ASSERT_EQ(world.IsHintAvailable(), 1);
            if (scene.prop.role == bookgen::PropRole::kNone) {
                EXPECT_STREQ(world.GetHintType(), "SET_HINT_TYPE_DONE");
            }
        }
    }
}

TEST_F(FixtureBookScenesTest, TheFoundListClosesAndOnceGoneTheSceneIsDone) {
    for (int32_t index = 1; index < bookgen::kBookCount; ++index) {
        ASSERT_TRUE(Load(index));
        for (const bookgen::StoryScene& scene : bookgen::Book(index)->scenes) {
            if (scene.prop.role != bookgen::PropRole::kNone) continue;  // done with the prop, below
            SCOPED_TRACE(scene.title);
            Level& level = Enter(scene);
            level.Status = kLevelOpen3D;
            level.Update(0.05f);
            const TargetObject& list = *level.TargetObjects[0];
            for (const bookgen::StoryFind& find : scene.finds) {
                level.ClickObject = level.FindObject(find.name);
                level.Update(0.05f);
            }
            EXPECT_EQ(list.Closing, 0) << "not before the things have landed";
            int32_t frames = 0;
            while (level.Done == 0 && ++frames < 200) {
                level.Update(0.05f);
                if (list.Closing == 0) {
                    EXPECT_EQ(level.Done, 0);
                }
            }
            EXPECT_EQ(level.Done, 1) << "done in " << frames << " frames";
            EXPECT_EQ(list.Closing, 1);
            EXPECT_EQ(list.IsDisappeared(), 1) << "the list has gone first";
        }
    }
}

TEST_F(FixtureBookScenesTest, TheKeyTakenInTheTentOpensTheChestInTheForest) {
    constexpr int32_t kBook = 4;
    const bookgen::StoryBook& story = *bookgen::Book(kBook);
    ASSERT_GE(story.scenes.size(), 2u);
    const bookgen::StoryScene& tent = story.scenes[0];
    const bookgen::StoryScene& forest = story.scenes[1];
    ASSERT_EQ(tent.prop.role, bookgen::PropRole::kGivesItem);
    ASSERT_EQ(forest.prop.role, bookgen::PropRole::kNeedsItem);
    ASSERT_TRUE(Load(kBook));
    Inventory& inventory = *world.GetInventory();
    // A level open and running its triggers; its things found by clicks.
    const auto open = [&](const bookgen::StoryScene& scene) -> Level& {
        Level& level = Enter(scene);
        level.Status = kLevelOpen3D;
        level.Update(0.05f);
        return level;
    };
    const auto click = [&](Level& level, const char* name) {
        level.ClickObject = level.FindObject(name);
        ASSERT_NE(level.ClickObject, nullptr) << name;
        level.Update(0.05f);
    };
    const auto settle = [&](Level& level) {
        for (int32_t frame = 0; frame < 100 && level.Done == 0; ++frame) level.Update(0.05f);
    };
    const auto hint = [&] {
        EXPECT_EQ(world.IsHintAvailable(), 1);
        return std::string(world.GetHintType() != nullptr ? world.GetHintType() : "");
    };

    // The forest first: its things found, the hint sends the player elsewhere; the chest stays
    // shut to a click and the scene is not done.
    Level& woods = open(forest);
    for (const bookgen::StoryFind& find : forest.finds) click(woods, find.name);
    settle(woods);
    EXPECT_EQ(woods.Done, 0) << "not before the chest is open";
    EXPECT_EQ(hint(), "SET_HINT_TYPE_CHECK_OTHER_LEVEL");
    EXPECT_STREQ(world.GetHintArgument(), forest.prop.elsewhere);
    EXPECT_EQ(world.HintPointsToOtherLevel(), 1) << "its card waits for another scene";
    click(woods, forest.prop.name);
    EXPECT_EQ(woods.FindObject(forest.prop.name)->GetCurrentState()->Name, "Locked");

    // The tent: its things found, the hint points at the key; taken, it is in the inventory and
    // the scene is done.
    Level& camp = open(tent);
    for (const bookgen::StoryFind& find : tent.finds) click(camp, find.name);
    EXPECT_EQ(hint(), "SET_HINT_TYPE_OBJECT");
    EXPECT_STREQ(world.GetHintArgument(), tent.prop.name);
    settle(camp);
    EXPECT_EQ(camp.Done, 0) << "not before the key is taken";
    click(camp, tent.prop.name);
    ASSERT_NE(inventory.FindItem(story.item.name), nullptr) << "the key is carried";
    EXPECT_EQ(hint(), "SET_HINT_TYPE_DONE");
    settle(camp);
    EXPECT_EQ(camp.Done, 1);

    // Back in the forest the hint points at the key for the chest; in hand, it opens the chest
    // and is used up, and the scene is done.
    Level& again = open(forest);
    EXPECT_EQ(hint(), "SET_HINT_TYPE_INV_OBJECT");
    EXPECT_STREQ(world.GetHintArgument(), story.item.name);
    EXPECT_EQ(world.HintPointsToOtherLevel(), 0);
    world.SetHeldItem(story.item.name);
    click(again, forest.prop.name);
    EXPECT_EQ(again.FindObject(forest.prop.name)->GetCurrentState()->Name, "Open");
    EXPECT_EQ(inventory.FindItem(story.item.name), nullptr) << "used up";
    EXPECT_EQ(hint(), "SET_HINT_TYPE_DONE");
    settle(again);
    EXPECT_EQ(again.Done, 1);
}

}  // namespace
