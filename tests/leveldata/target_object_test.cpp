/*
 * Tests for TargetObject, a named list of entries to find that is drawn as a sliding panel of
 * cells. Each test builds a binary list record from a levelfix description, loads it through
 * FileReader or a FILE stream, then drives the list with UpdatePanel, the mouse handlers,
 * found-object calls and level-object lookups. The FindListTest base supplies the fake world,
 * which records placed lists, sounds and sound points, and the device whose call log the draw
 * tests read. Entry(name, count, found) gives an entry's required count and how many are already
 * found.
 */
#include "leveldata/target_object.h"

#include "find_env.h"

namespace {

class TargetObjectTest : public FindListTest {
  protected:
    // Turns the description into record bytes and loads them into a new list. The list is returned
    // even when Load fails, so tests can inspect what was read before the failure; pass status to
    // get Load's result.
    static std::unique_ptr<TargetObject> ListFrom(const levelfix::FindListDesc& desc,
                                                  int32_t* status = nullptr) {
        const std::string bytes = levelfix::FindListRecord(desc);
        auto list = std::make_unique<TargetObject>();
        FileReader reader(bytes.data(), bytes.size());
        const int32_t result = list->Load(reader);
        if (status != nullptr) *status = result;
        return list;
    }
    static levelfix::FindListDesc ListOf(const std::string& name,
                                         std::vector<levelfix::FindEntryDesc> entries, int32_t active = 1) {
        levelfix::FindListDesc desc;
        desc.name = name;
        desc.entries = std::move(entries);
        desc.active = active;
        return desc;
    }
    // A scene object of the world's level in the named state (it also has "ToFind01" and
    // "ToFind02").
    SceneObject* AddObject(const std::string& name, const std::string& state, int32_t is2D = 0) {
        levelfix::ObjectDesc desc;
        desc.name = name;
        desc.is2D = is2D;
        desc.stateName = state;
        for (const char* s : {"Found", "Idle", "ToFind01", "ToFind02"}) desc.states.push_back(NamedState(s));
        world.levelObjects.push_back(ObjectFrom(desc));
        return world.levelObjects.back().get();
    }
    // Gives "" when the object has no current state, so a failed state change shows up as a plain
    // string mismatch.
    static std::string StateOf(const SceneObject* object) {
        const ObjectState* state = object->GetCurrentState();
        return state != nullptr ? state->Name : "";
    }
    // Gives the world a current level (its objects are the ones added).
    void UseLevel() { world.hasLevel = true; }
};

// An empty list still has a length of 10. Each entry adds 75, so 1 entry gives 80 and 3 give 230.
// Cell centres are 75 apart, starting 40 right of Position.x at the panel's own y, so 3 cells at x
// 100 are centred at 140, 215 and 290.
TEST_F(TargetObjectTest, PanelLengthAndCellCentres) {
    struct Case {
        size_t entries;
        float length;
        std::vector<float> centres;
    };
    const Case cases[] = {{0, 10.0f, {}}, {1, 80.0f, {40.0f}}, {3, 230.0f, {40.0f, 115.0f, 190.0f}}};
    for (const Case& c : cases) {
        TargetObject list;
        for (size_t i = 0; i < c.entries; ++i) list.Entries.push_back(std::make_unique<ObjectToFind>());
        list.Position = Vector3(100.0f, 39.0f, 0.0f);
        EXPECT_FLOAT_EQ(list.GetPanelLength(), c.length) << c.entries;
        for (size_t i = 0; i < c.centres.size(); ++i) {
            const Vector3 centre = list.GetCellPosition(static_cast<int32_t>(i));
            EXPECT_FLOAT_EQ(centre.x, 100.0f + c.centres[i]);
            EXPECT_FLOAT_EQ(centre.y, 39.0f);
        }
    }
}

// The runtime fields are set to non-default values before Load, to show that loading resets them.
// DoneTimer becomes 1, Slot -1, and Fade and Alpha 0.
TEST_F(TargetObjectTest, RecordRoundTripsAndLoadsWithoutLayout) {
    levelfix::FindListDesc desc = ListOf("Kitchen", {Entry("Key", 1), Entry("Coin", 3, 1)}, 1);
    desc.closing = 1;
    const std::string bytes = levelfix::FindListRecord(desc);
    auto list = std::make_unique<TargetObject>();
    list->ArrivalSoundPending = 1;
    list->DoneTimer = 0.0f;
    list->Slot = 4;
    list->Fade = 1.0f;
    FILE* stream = StreamOf(bytes);
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(list->Load(stream), kStatusOk);
    std::fclose(stream);
    EXPECT_EQ(list->Name, "Kitchen");
    ASSERT_EQ(list->Entries.size(), 2u);
    EXPECT_EQ(list->Entries[1]->EntryName, "Coin");
    EXPECT_EQ(list->Entries[1]->Count, 3);
    EXPECT_EQ(list->Active, 1);
    EXPECT_EQ(list->Closing, 1);
    EXPECT_FLOAT_EQ(list->DoneTimer, 1.0f);
    EXPECT_EQ(list->Slot, -1);
    EXPECT_EQ(list->Fade, 0.0f);
    EXPECT_EQ(list->Alpha, 0.0f);
    EXPECT_EQ(list->ArrivalSoundPending, 1);  // Clear leaves it
    // Saving the loaded list must reproduce the input bytes exactly, including the closing flag
    // and the second entry's count and found values.
    EXPECT_EQ(Saved([&](FILE* f) { return list->Save(f); }), bytes);
    EXPECT_EQ(list->Save(nullptr), kStatusFail);
    EXPECT_EQ(list->Load(static_cast<FILE*>(nullptr)), kStatusFail);
}

// On each truncated or inconsistent record Load fails, but it keeps every entry it read in full
// before the damage.
TEST_F(TargetObjectTest, DamagedRecordsKeepTheWholeEntriesAndStop) {
    const levelfix::FindListDesc good = ListOf("L", {Entry("A"), Entry("B")});
    const std::string bytes = levelfix::FindListRecord(good);
    const size_t entryBytes = levelfix::FindEntryRecord(Entry("A")).size();
    struct Case {
        const char* what;
        std::string data;
        size_t entries;
    };
    levelfix::FindListDesc huge = good;
    huge.entryCount = 0xFFFFFFFFu;
    // The first case cuts 10 bytes into the second entry, so one entry survives. Dropping the last
    // 4 bytes leaves both entries intact. A count of 0xFFFFFFFF runs out of data after the two
    // real entries. A name length of 1000 over 2 bytes of data fails before any entry is read.
    const Case cases[] = {
        {"cut in the second entry", bytes.substr(0, 9 + entryBytes + 10), 1},
        {"cut before the flags", bytes.substr(0, bytes.size() - 4), 2},
        {"count past the data", levelfix::FindListRecord(huge), 2},
        {"name past the data", levelfix::U32(1000) + "ab", 0},
    };
    for (const Case& c : cases) {
        auto list = std::make_unique<TargetObject>();
        FileReader reader(c.data.data(), c.data.size());
        EXPECT_EQ(list->Load(reader), kStatusFail) << c.what;
        EXPECT_EQ(list->Entries.size(), c.entries) << c.what;
    }
}

// Clone copies Slot, Position and every entry as a new object, and its saved bytes match the
// original's. It does not copy a pending arrival sound.
TEST_F(TargetObjectTest, CloneIsDeepAndLeavesTheArrivalSoundOff) {
    auto list = ListFrom(ListOf("L", {Entry("A"), Entry("B", 2)}));
    list->ArrivalSoundPending = 1;
    list->Slot = 2;
    list->Position = Vector3(5.0f, 6.0f, 0.0f);
    auto copy = list->Clone();
    EXPECT_EQ(copy->ArrivalSoundPending, 0);
    EXPECT_EQ(copy->Slot, 2);
    EXPECT_FLOAT_EQ(copy->Position.y, 6.0f);
    ASSERT_EQ(copy->Entries.size(), 2u);
    EXPECT_NE(copy->Entries[0].get(), list->Entries[0].get());
    EXPECT_EQ(Saved([&](FILE* f) { return copy->Save(f); }), Saved([&](FILE* f) { return list->Save(f); }));
    // DeleteEntries clears only the entries; the name stays.
    copy->DeleteEntries();
    EXPECT_TRUE(copy->Entries.empty());
    EXPECT_EQ(copy->Name, "L");
    ObjectToFind* second = list->Entries[1].get();
    // RemoveEntry drops just the given entry and keeps the rest in order.
    list->RemoveEntry(list->Entries[0].get());
    ASSERT_EQ(list->Entries.size(), 1u);
    EXPECT_EQ(list->Entries[0].get(), second);
}

// The step per second is the larger of 200 and the remaining distance. From -50 to 39 is 89 units:
// four 0.1 s steps move 80 (y 30), 0.04 s moves 8 (y 38), and the last 1 unit lands exactly on 39
// without overshooting.
TEST_F(TargetObjectTest, ThePanelSlidesAtTwoHundredUnitsOrItsDistancePerSecond) {
    auto list = ListFrom(ListOf("L", {Entry("A")}));
    list->Position = Vector3(100.0f, -50.0f, 0.0f);
    list->Target = list->Position;
    const Vector3 target(100.0f, 39.0f, 0.0f);
    // 89 units at 200 per second: 0.445 s.
    for (int i = 0; i < 4; ++i) list->UpdatePanel(0.1f, target, 0);
    EXPECT_NEAR(list->Position.y, 30.0f, 0.001f);
    list->UpdatePanel(0.04f, target, 0);
    EXPECT_NEAR(list->Position.y, 38.0f, 0.001f);
    list->UpdatePanel(0.005f, target, 0);
    EXPECT_FLOAT_EQ(list->Position.y, 39.0f);

    // Far away, each frame covers dt times the remaining distance.
    list->Position = Vector3(100.0f, -961.0f, 0.0f);
    list->UpdatePanel(0.1f, target, 0);
    EXPECT_NEAR(list->Position.y, -861.0f, 0.01f);
    list->UpdatePanel(0.5f, target, 0);
    EXPECT_NEAR(list->Position.y, -411.0f, 0.01f);
}

TEST_F(TargetObjectTest, KeepingTheOffsetFollowsAMovedTarget) {
    auto list = ListFrom(ListOf("L", {Entry("A")}));
    list->Position = Vector3(100.0f, -50.0f, 0.0f);
    list->Target = Vector3(100.0f, 39.0f, 0.0f);
    // A zero dt registers target y 39 without moving the panel.
    list->UpdatePanel(0.0f, Vector3(100.0f, 39.0f, 0.0f), 0);
    list->Position = Vector3(100.0f, -5.5f, 0.0f);  // halfway
    // With the flag set, the panel shifts by the target's own move: the target goes from x 100 to
    // 300, so the panel does too, and its y of -5.5 keeps its offset.
    list->UpdatePanel(0.0f, Vector3(300.0f, 39.0f, 0.0f), 1);
    EXPECT_FLOAT_EQ(list->Position.x, 300.0f);
    EXPECT_FLOAT_EQ(list->Position.y, -5.5f);
    // Without the flag the panel stays where it is and heads for the new target.
    list->UpdatePanel(0.0f, Vector3(500.0f, 39.0f, 0.0f), 0);
    EXPECT_FLOAT_EQ(list->Position.x, 300.0f);
}

// An inactive list is skipped by UpdatePanel: no movement, no fade-in, no flight progress and no
// entry alpha. The draw calls still succeed but draw nothing. A missing device or renderer fails
// whether or not the list is active.
TEST_F(TargetObjectTest, AnInactiveListIsNeitherShownNorUpdated) {
    auto list = ListFrom(ListOf("L", {Entry("A", 2)}, 0));
    ObjectToFind& entry = *list->Entries[0];
    entry.StartFly(-1, -1, Vector3(0.0f, 300.0f, 0.0f));
    const float progress = entry.Flights[0]->Progress;
    const float pulse = entry.Flights[0]->Pulse;
    list->Position = Vector3(0.0f, -50.0f, 0.0f);
    list->UpdatePanel(0.1f, Vector3(0.0f, 39.0f, 0.0f), 0);
    EXPECT_EQ(list->Alpha, 0.0f);
    EXPECT_FLOAT_EQ(list->Position.y, -50.0f);
    EXPECT_EQ(entry.Flights[0]->Progress, progress);
    EXPECT_EQ(entry.Flights[0]->Pulse, pulse);
    EXPECT_EQ(entry.PanelAlpha, 0.0f);
    list->Entries[0]->Hovered = 1;
    // The mouse call still clears hover on an inactive list and keeps the old state in
    // HoveredBefore.
    EXPECT_EQ(list->OnMouseMove(40, 39), 0);
    EXPECT_EQ(list->Entries[0]->Hovered, 0);
    EXPECT_EQ(list->Entries[0]->HoveredBefore, 1);
    AddPanelTextures();
    device->ClearCallLog();
    EXPECT_EQ(list->DrawPanel(1.0f, device.get()), kStatusOk);
    EXPECT_EQ(list->DrawFlyAnimations(1.0f, device.get()), kStatusOk);
    EXPECT_EQ(list->DrawLabels(1.0f, GetScreenRenderer()), kStatusOk);
    EXPECT_TRUE(DrawnTextures().empty());
    EXPECT_TRUE(g_Application->GetQueuedQuads().empty());
    EXPECT_EQ(list->DrawPanel(1.0f, nullptr), kStatusFail);
    EXPECT_EQ(list->DrawFlyAnimations(1.0f, nullptr), kStatusFail);
    EXPECT_EQ(list->DrawLabels(1.0f, nullptr), kStatusFail);
}

// Every cell draws its cell and veil textures, and each cell after the first also draws a joint
// between them. Only entry C, with a count of 2, adds a badge and the digit for its count.
TEST_F(TargetObjectTest, ThePanelDrawsItsCellsJoinedLeftToRight) {
    AddPanelTextures();
    auto list = ListFrom(ListOf("L", {Entry("A"), Entry("B"), Entry("C", 2)}));
    list->Position = Vector3(100.0f, 39.0f, 0.0f);
    list->Target = list->Position;
    list->UpdatePanel(0.0f, list->Target, 0);
    device->ClearCallLog();
    ASSERT_EQ(list->DrawPanel(1.0f, device.get()), kStatusOk);
    EXPECT_EQ(DrawnTextures(), (std::vector<std::string>{"cell", "veil", "cell", "joint", "veil", "cell",
                                                         "joint", "veil", "badge", "digit2"}));
}

// Activate switches the list on and hands it to the world to be placed. Moving down onto the
// target then plays "panel_down" once, at the panel's horizontal middle: 2 entries give a length
// of 155, so the sound is at 323 + 77.5.
TEST_F(TargetObjectTest, ActivatingAsksTheWorldForAPlaceAndThePanelArrivesWithASound) {
    auto list = ListFrom(ListOf("First", {Entry("A"), Entry("B")}, 0));
    list->Activate();
    EXPECT_EQ(list->Active, 1);
    EXPECT_EQ(world.placedLists, std::vector<TargetObject*>{list.get()});
    // Where the level puts a new panel: above the screen, sliding down to its row.
    list->Position = Vector3(323.0f, -50.0f, 0.0f);
    list->Target = Vector3(323.0f, 39.0f, 0.0f);
    EXPECT_TRUE(Sounds().empty());
    list->UpdatePanel(0.1f, list->Target, 0);
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"panel_down"}));
    ASSERT_EQ(world.soundPoints.size(), 1u);
    EXPECT_FLOAT_EQ(world.soundPoints[0].x, 323.0f + 77.5f);
    // Ten more 0.1 s steps finish the 89-unit slide and the fade-in, with no second sound.
    for (int i = 0; i < 10; ++i) list->UpdatePanel(0.1f, list->Target, 0);
    EXPECT_EQ(Sounds().size(), 1u);
    EXPECT_FLOAT_EQ(list->Position.y, 39.0f);
    EXPECT_FLOAT_EQ(list->Alpha, 1.0f);
    EXPECT_FLOAT_EQ(list->Fade, 1.0f);

    // Activating it again sounds again once it moves down.
    world.log.clear();
    list->Activate();
    EXPECT_EQ(world.placedLists.size(), 2u);
    list->Position.y = -50.0f;
    list->UpdatePanel(0.1f, list->Target, 0);
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"panel_down"}));

    // Without a world the list still comes into play.
    g_WorldServices = nullptr;
    TargetObject loose;
    loose.Activate();
    g_WorldServices = &world;
    EXPECT_EQ(loose.Active, 1);
    EXPECT_EQ(loose.Slot, -1);
}

// After 1.1 s the panel is fully faded in. Close then fades it out at 2 per second: 0.25 s gives
// an alpha of 0.5, and the entries follow the same alpha. With entry A still unfound the list is
// neither done nor gone after fading.
TEST_F(TargetObjectTest, ClosingFadesThePanelOutButOnlyADoneListDisappears) {
    auto list = ListFrom(ListOf("L", {Entry("A", 1, 0)}));
    list->UpdatePanel(0.5f, Vector3(), 0);
    list->UpdatePanel(0.6f, Vector3(), 0);
    ASSERT_FLOAT_EQ(list->Fade, 1.0f);
    list->Close();
    list->UpdatePanel(0.25f, Vector3(), 0);
    EXPECT_FLOAT_EQ(list->Alpha, 0.5f);
    EXPECT_FLOAT_EQ(list->Entries[0]->PanelAlpha, 0.5f);
    list->UpdatePanel(0.25f, Vector3(), 0);
    EXPECT_EQ(list->Alpha, 0.0f);
    EXPECT_EQ(list->IsDone(), 0);
    EXPECT_EQ(list->IsDisappeared(), 0);
}

TEST_F(TargetObjectTest, TheListIsAllFoundInFlightAndDoneAfterArrivalAndTheTimer) {
    // A has 1 to find and none found; B has 2 to find and 1 found. Flying A and counting one more
    // B makes the list all found, but it is not yet done.
    auto list = ListFrom(ListOf("L", {Entry("A", 1, 0), Entry("B", 2, 1)}));
    list->UpdatePanel(0.0f, Vector3(100.0f, 39.0f, 0.0f), 0);
    EXPECT_EQ(list->IsAllFound(), 0);
    EXPECT_EQ(list->FlyToEntry("A", -1, -1, Vector3(400.0f, 400.0f, 0.0f)), 1);
    EXPECT_EQ(list->CountFound("B"), 1);
    EXPECT_EQ(list->IsAllFound(), 1);
    EXPECT_EQ(list->IsDone(), 0);
    int frames = 0;
    while (list->IsDone() == 0 && frames < 2000) {
        list->UpdatePanel(0.01f, Vector3(100.0f, 39.0f, 0.0f), 0);
        ++frames;
        // While a flight is still in the air the done timer stays at 1. It only starts counting
        // down after every flight has arrived.
        if (!list->Entries[0]->Flights.empty()) {
            EXPECT_FLOAT_EQ(list->DoneTimer, 1.0f);
        }
    }
    ASSERT_EQ(list->IsDone(), 1);
    EXPECT_EQ(list->DoneTimer, 0.0f);
    EXPECT_EQ(list->Entries[1]->ListDoneTimer, 0.0f);
    const std::vector<std::string> sounds = Sounds();
    ASSERT_FALSE(sounds.empty());
    // Becoming done plays "item_panel_open" exactly once, as the last sound recorded.
    EXPECT_EQ(sounds.back(), "item_panel_open");
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "item_panel_open"), 1);
    EXPECT_FLOAT_EQ(world.soundPoints.back().x, 400.0f);
    EXPECT_FLOAT_EQ(world.soundPoints.back().y, 300.0f);
    // Closed and faded: gone.
    list->Close();
    EXPECT_EQ(list->IsDisappeared(), 0);
    for (int i = 0; i < 60; ++i) list->UpdatePanel(0.01f, Vector3(100.0f, 39.0f, 0.0f), 0);
    EXPECT_EQ(list->IsDisappeared(), 1);
    list->Active = 0;
    EXPECT_EQ(list->IsDone(), 0);
    EXPECT_EQ(list->IsDisappeared(), 0);
    // An empty list is all found.
    EXPECT_EQ(TargetObject().IsAllFound(), 1);
}

// Each case uses two "Coin" entries and checks that CountFound and FlyToEntry give the same
// answer. An inactive list, an empty or null name, or an unknown name changes no found count.
TEST_F(TargetObjectTest, FoundObjectsGoToTheFirstEntryThatCanTakeThem) {
    struct Case {
        const char* what;
        int32_t active;
        const char* name;
        int32_t answer;
        int32_t firstFound, secondFound;
    };
    const Case cases[] = {
        {"first entry", 1, "Coin", 1, 1, 0}, {"inactive", 0, "Coin", 0, 0, 0},
        {"empty name", 1, "", 0, 0, 0},      {"null name", 1, nullptr, 0, 0, 0},
        {"unknown name", 1, "Cup", 0, 0, 0},
    };
    for (const Case& c : cases) {
        auto list = ListFrom(ListOf("L", {Entry("Coin", 1), Entry("Coin", 2)}, c.active));
        EXPECT_EQ(list->CountFound(c.name), c.answer) << c.what;
        EXPECT_EQ(list->Entries[0]->FoundCount, c.firstFound) << c.what;
        EXPECT_EQ(list->Entries[1]->FoundCount, c.secondFound) << c.what;
        EXPECT_EQ(list->FlyToEntry(c.name, -1, -1, Vector3()), c.answer) << c.what;
    }
    // Flights under way count: the first entry is full with its flight, the rest go to the second.
    auto list = ListFrom(ListOf("L", {Entry("Coin", 1), Entry("Coin", 2)}));
    EXPECT_EQ(list->FlyToEntry("Coin", -1, -1, Vector3()), 1);
    EXPECT_EQ(list->FlyToEntry("Coin", -1, -1, Vector3()), 1);
    EXPECT_EQ(list->CountFound("Coin"), 1);
    EXPECT_EQ(list->CountFound("Coin"), 0);
    EXPECT_EQ(list->Entries[0]->Flights.size(), 1u);
    EXPECT_EQ(list->Entries[1]->Flights.size(), 1u);
    EXPECT_EQ(list->Entries[1]->FoundCount, 1);
    // FindEntry returns the first entry with the name, even when that entry is already full.
    EXPECT_EQ(list->FindEntry("Coin"), list->Entries[0].get());
    EXPECT_EQ(list->FindEntry("Cup"), nullptr);
    EXPECT_EQ(list->FindEntry(nullptr), nullptr);
}

// Entering a cell hovers it, clears hover on the other cells (keeping their old state in
// HoveredBefore) and plays "menu_toggle_misc". Moving within the same cell or pressing on it adds
// no sound.
TEST_F(TargetObjectTest, TheMouseHoversTheFirstCellHitOnly) {
    auto list = ListFrom(ListOf("L", {Entry("A"), Entry("B")}));
    list->Position = Vector3(100.0f, 39.0f, 0.0f);
    list->UpdatePanel(0.0f, list->Position, 0);
    list->Entries[1]->Hovered = 1;
    EXPECT_EQ(list->OnMouseMove(140, 39), 1);
    EXPECT_EQ(list->Entries[0]->Hovered, 1);
    EXPECT_EQ(list->Entries[1]->Hovered, 0);
    EXPECT_EQ(list->Entries[1]->HoveredBefore, 1);
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"menu_toggle_misc"}));
    // Staying on the cell, or pressing on it, makes no new sound.
    EXPECT_EQ(list->OnMouseMove(141, 40), 1);
    EXPECT_EQ(list->OnMouseDown(141, 40, 0), 1);
    EXPECT_EQ(Sounds().size(), 1u);
    // Cell 0 (centre 140) reaches x 173, cell 1 (centre 215) starts at 178: 174..177 is a gap.
    EXPECT_EQ(list->OnMouseMove(174, 39), 0);
    EXPECT_EQ(list->Entries[0]->Hovered, 0);
    EXPECT_EQ(list->OnMouseMove(178, 39), 1);
    EXPECT_EQ(list->Entries[1]->Hovered, 1);
    // A press outside every cell returns 0 and drops the hover.
    EXPECT_EQ(list->OnMouseDown(500, 300, 0), 0);
    EXPECT_EQ(list->Entries[1]->Hovered, 0);
}

// ActivateObjects fails with no current level. Otherwise it moves objects in ToFind01 to ToFind02,
// but only for entries still incomplete. An entry with a count above 1 names its objects with a
// two-digit suffix, so Coin01 is switched and plain "Coin" is not. Objects in other states, such
// as Coin03 in Idle, are left alone.
TEST_F(TargetObjectTest, ActivatingObjectsMakesTheRemainingOnesSearchable) {
    auto list = ListFrom(ListOf("L", {Entry("Key", 1), Entry("Coin", 3), Entry("Cup", 1, 1)}));
    EXPECT_EQ(list->ActivateObjects(), kStatusFail);
    UseLevel();
    SceneObject* key = AddObject("Key", "ToFind01");
    SceneObject* coin1 = AddObject("Coin01", "ToFind01");
    SceneObject* coin3 = AddObject("Coin03", "Idle");
    SceneObject* cup = AddObject("Cup", "ToFind01");
    SceneObject* coin = AddObject("Coin", "ToFind01");
    EXPECT_EQ(list->ActivateObjects(), kStatusOk);
    EXPECT_EQ(StateOf(key), "ToFind02");
    EXPECT_EQ(StateOf(coin1), "ToFind02");
    EXPECT_EQ(StateOf(coin3), "Idle");
    EXPECT_EQ(StateOf(cup), "ToFind01");   // its entry is complete
    EXPECT_EQ(StateOf(coin), "ToFind01");  // count 3 names Coin01..Coin03
}

// Searchable objects are those in ToFind02 that belong to incomplete entries, so Coin01 (still in
// ToFind01) and Cup (complete entry) are never returned. The search goes forward in entry order
// from the given name, and a null or empty name starts at the beginning. The 3D variant skips the
// 2D Coin02. Past the last object, or from a name that isn't listed, the result is null.
TEST_F(TargetObjectTest, TheNextSearchableObjectWalksForwardWithoutWrapping) {
    auto list = ListFrom(ListOf("L", {Entry("Key", 1), Entry("Coin", 3), Entry("Cup", 1, 1)}));
    EXPECT_EQ(list->FindNextSearchable(nullptr), nullptr);
    UseLevel();
    AddObject("Key", "ToFind02");
    AddObject("Coin01", "ToFind01");
    AddObject("Coin02", "ToFind02", 1);
    AddObject("Coin03", "ToFind02");
    AddObject("Cup", "ToFind02");
    struct Case {
        const char* after;
        const char* next;
        const char* next3D;
    };
    const Case cases[] = {
        {nullptr, "Key", "Key"},        {"", "Key", "Key"},
        {"Key", "Coin02", "Coin03"},    {"Coin01", "Coin02", "Coin03"},
        {"Coin02", "Coin03", "Coin03"}, {"Coin03", nullptr, nullptr},
        {"Cup", nullptr, nullptr},      {"Nothing", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        const char* next = list->GetNextSearchableName(c.after);
        const char* next3D = list->GetNextSearchable3DName(c.after);
        EXPECT_EQ(next == nullptr ? std::string("null") : std::string(next),
                  c.next == nullptr ? std::string("null") : std::string(c.next))
            << (c.after != nullptr ? c.after : "null");
        EXPECT_EQ(next3D == nullptr ? std::string("null") : std::string(next3D),
                  c.next3D == nullptr ? std::string("null") : std::string(c.next3D))
            << (c.after != nullptr ? c.after : "null");
    }
    EXPECT_EQ(list->FindNextSearchable("Key"), world.FindObject("Coin02"));
    EXPECT_EQ(list->FindNextSearchable3D("Key"), world.FindObject("Coin03"));
}

// Both entries name the same picture file, so both get the same animation handle. Releasing resets
// each handle to -1, and reloading sets them again.
TEST_F(TargetObjectTest, GraphicsAndLayoutReachEveryEntry) {
    const int32_t picture = AddAnimation("key", 1, 8);
    levelfix::FindEntryDesc a = Entry("A");
    a.pictureName = "data\\anim\\key.bmp";
    levelfix::FindEntryDesc b = Entry("B");
    b.pictureName = "data\\anim\\key.bmp";
    auto list = ListFrom(ListOf("L", {a, b}));
    EXPECT_EQ(list->LoadGraphics(), kStatusOk);
    EXPECT_EQ(list->Entries[0]->Picture, picture);
    EXPECT_EQ(list->Entries[1]->Picture, picture);
    EXPECT_EQ(list->ReleaseGraphics(), kStatusOk);
    EXPECT_EQ(list->Entries[1]->Picture, -1);
    EXPECT_EQ(list->ReloadGraphics(), kStatusOk);
    EXPECT_EQ(list->Entries[1]->Picture, picture);
    EXPECT_EQ(list->RefreshLayout(), kStatusOk);
}

}  // namespace
