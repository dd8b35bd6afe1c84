// The generated book read by the game's own book and level loaders: every book file loads with
// its scenes; every story scene lists its things with their labels in one find list, its start-
// hint trigger points the hint at the next thing still to find and, once all are found, says the
// scene is done; found, the list closes, and when it has gone the scene is done.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/fixture_book.h"
#include "fixtures/fixture_book_story.h"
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
        }
    }
}

// The hint names the things in the list's order, each once it is clicked gone, then the scene
// done.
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
            EXPECT_STREQ(world.GetHintType(), "SET_HINT_TYPE_DONE");
        }
    }
}

TEST_F(FixtureBookScenesTest, TheFoundListClosesAndOnceGoneTheSceneIsDone) {
    for (int32_t index = 1; index < bookgen::kBookCount; ++index) {
        ASSERT_TRUE(Load(index));
        for (const bookgen::StoryScene& scene : bookgen::Book(index)->scenes) {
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

}  // namespace
