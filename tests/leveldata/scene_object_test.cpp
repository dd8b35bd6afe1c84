/*
 * Exercises SceneObject through records built by the levelfix helpers: ObjectFrom loads a
 * description, and the world fake logs events, effects, sounds, balloons and event sources in
 * order, so each test can compare the log. The tests cover sorting states and finding them by
 * bisection, loading and saving a record and its screen-index pass, and damaged input. They also
 * cover state switching and its event order, removal, cloning and queries up the parent chain. A
 * second fixture puts a fresh Inventory around each test to check which carried item blinks when
 * an object is clicked.
 */
#include "leveldata/scene_object.h"

#include "level_env.h"
#include "leveldata/inventory.h"

namespace {

using levelfix::ObjectDesc;
using levelfix::StateDesc;

// Builds a named state whose first two event slots are "leave <name>" and "enter <name>", so the
// log shows the order of a switch; the other two slots stay empty.
StateDesc EventState(const std::string& name) {
    StateDesc state = NamedState(name);
    state.eventNames = {"leave " + name, "enter " + name, "", ""};
    return state;
}

class SceneObjectTest : public LevelTest {};

TEST_F(SceneObjectTest, StatesAreSortedAndFoundByBisection) {
    ObjectDesc desc;
    desc.name = "Chest";
    // The states are added out of order, so the checks below show that loading sorts them by name.
    for (const char* name : {"b", "a", "c"}) desc.states.push_back(NamedState(name));
    auto object = ObjectFrom(desc);
    ASSERT_EQ(object->States.size(), 3u);
    EXPECT_EQ(object->States[0]->Name, "a");
    EXPECT_EQ(object->States[1]->Name, "b");
    EXPECT_EQ(object->States[2]->Name, "c");

    struct Case {
        const char* name;
        int32_t index;
    };
    // The absent names cover lookups before the first entry, after the last and between neighbours
    // ("bb"), the empty name, and "A", which differs from "a" only in case, so the comparison is
    // case-sensitive.
    const Case cases[] = {{"a", 0}, {"b", 1},  {"c", 2},   {"d", -1},
                          {"", -1}, {"0", -1}, {"bb", -1}, {"A", -1}};
    for (const Case& c : cases) EXPECT_EQ(object->FindStateIndex(c.name), c.index) << c.name;
    // A null name is answered with -1 rather than compared.
    EXPECT_EQ(object->FindStateIndex(nullptr), -1);
    EXPECT_EQ(object->FindState("c"), object->States[2].get());
}

TEST_F(SceneObjectTest, BisectionFindsEveryNameOfLongerListsAndNoOther) {
    // Windows-1251 bytes above 0x7F sort after ASCII, compared as unsigned bytes.
    const std::vector<std::string> names = {"Close",    "Open", "ToFind01", "ToFind02", "Zz",
                                            "\xCE\xF2", "a",    "b_1",      "idle",     "\xFF"};
    // Every list length from 1 to 10 is tried, so the bisection meets both odd and even ranges and
    // every midpoint position.
    for (size_t count = 1; count <= names.size(); ++count) {
        ObjectDesc desc;
        // States are pushed in reverse, so each found index shows the list was re-sorted and not
        // kept in file order.
        for (size_t i = count; i-- > 0;) desc.states.push_back(NamedState(names[i]));
        auto object = ObjectFrom(desc);
        for (size_t i = 0; i < count; ++i) {
            const int32_t found = object->FindStateIndex(names[i].c_str());
            ASSERT_GE(found, 0) << names[i] << " of " << count;
            EXPECT_EQ(object->States[static_cast<size_t>(found)]->Name, names[i]);
        }
        // The absent names sit next to existing ones: a different case, a longer prefix, a
        // neighbour of ToFind02, and a high byte just below the last entry.
        for (const char* absent : {"A", "Closed", "ToFind03", "zz", "\xFE"}) {
            EXPECT_EQ(object->FindStateIndex(absent), -1) << absent << " of " << count;
        }
    }
}

// Loading enters the saved state directly: the test expects the enter event, the effect and the
// balloon text, but no leave event for a state never left and no sound.
TEST_F(SceneObjectTest, LoadingEntersTheSavedStateWithoutLeaveOrSound) {
    ObjectDesc desc;
    desc.stateName = "b";
    desc.states = {EventState("a"), EventState("b")};
    desc.states[1].effectName = "HIGLIGHT_EFFECT";
    desc.states[1].soundName = "door";
    desc.states[1].npcText = "Hello";
    auto object = ObjectFrom(desc);
    ASSERT_NE(object->GetCurrentState(), nullptr);
    EXPECT_EQ(object->GetCurrentState()->Name, "b");
    EXPECT_EQ(world.log, (std::vector<std::string>{"event:enter b", "effect:HIGLIGHT_EFFECT"}));
    ASSERT_EQ(world.balloons.size(), 1u);
    EXPECT_EQ(world.balloons[0].text, "Hello");
}

// Sorting turns {"c", "a"} into {"a", "c"}, so an empty saved name selects index 0, "c" selects
// index 1, and an unknown name leaves CurrentIndex at -1; in all three cases the name read is kept
// as SavedStateName.
TEST_F(SceneObjectTest, LoadingPicksTheFirstStateOrNoneByTheSavedName) {
    struct Case {
        const char* savedName;
        int32_t current;
    };
    const Case cases[] = {{"", 0}, {"c", 1}, {"missing", -1}};
    for (const Case& c : cases) {
        ObjectDesc desc;
        desc.stateName = c.savedName;
        desc.states = {NamedState("c"), NamedState("a")};
        auto object = ObjectFrom(desc);
        EXPECT_EQ(object->CurrentIndex, c.current) << c.savedName;
        EXPECT_EQ(object->SavedStateName, c.savedName);
    }
}

// Round trip: the bytes written after loading must equal the record that was read, both before and
// after a state change.
TEST_F(SceneObjectTest, SaveWritesTheCurrentStateNameAndTheSameRecord) {
    ObjectDesc desc;
    desc.is2D = 1;
    desc.parentName = "Table";
    desc.name = "Cup";
    desc.altName = "Teacup";
    desc.stateName = "a";
    desc.states = {NamedState("a"), NamedState("b")};
    const std::string bytes = levelfix::ObjectRecord(desc);
    FILE* file = StreamOf(bytes);
    ASSERT_NE(file, nullptr);
    SceneObject object;
    EXPECT_EQ(object.Load(file), kStatusOk);
    std::fclose(file);
    EXPECT_EQ(object.Is2D, 1);
    EXPECT_EQ(object.ParentName, "Table");
    EXPECT_EQ(object.Name, "Cup");
    EXPECT_EQ(Saved([&](FILE* f) { return object.Save(f); }), bytes);

    // Only the current state name changes in the saved record, so the descriptor is updated to
    // match and encoded again.
    object.SetState("b", 0);
    desc.stateName = "b";
    EXPECT_EQ(Saved([&](FILE* f) { return object.Save(f); }), levelfix::ObjectRecord(desc));

    // Without a current state the name read from the file is written back.
    desc.stateName = "gone";
    auto orphan = ObjectFrom(desc);
    ASSERT_EQ(orphan->GetCurrentState(), nullptr);
    EXPECT_EQ(Saved([&](FILE* f) { return orphan->Save(f); }), levelfix::ObjectRecord(desc));
}

// Each of the four record calls is expected to return kStatusFail for a null file.
TEST_F(SceneObjectTest, NullFileFailsEveryRecordOperation) {
    SceneObject object;
    EXPECT_EQ(object.Save(nullptr), kStatusFail);
    EXPECT_EQ(object.Load(static_cast<FILE*>(nullptr)), kStatusFail);
    EXPECT_EQ(object.SaveScreenIndices(nullptr), kStatusFail);
    EXPECT_EQ(object.LoadScreenIndices(static_cast<FILE*>(nullptr)), kStatusFail);
}

TEST_F(SceneObjectTest, DamagedRecordsKeepTheWholeStatesRead) {
    ObjectDesc desc;
    desc.name = "Box";
    desc.states = {NamedState("b"), NamedState("a"), NamedState("c")};
    const std::string whole = levelfix::ObjectRecord(desc);
    const std::string oneState = levelfix::StateRecord(NamedState("b"));
    // All three states have one-character names, so each state record is the size of oneState, and
    // taking away three of them leaves the size of the object header.
    const size_t header = whole.size() - 3 * oneState.size();
    // Cut inside the third state: the first two are kept, sorted, and the first is entered.
    int32_t status = 0;
    // The cut falls nine bytes into the third state record: "b" and "a" were read whole and
    // sorted, so index 0 is "a" and is entered.
    auto partial = ObjectFrom(whole.substr(0, header + 2 * oneState.size() + 9), &status);
    EXPECT_EQ(status, kStatusFail);
    ASSERT_EQ(partial->States.size(), 2u);
    EXPECT_EQ(partial->States[0]->Name, "a");
    EXPECT_EQ(partial->CurrentIndex, 0);

    // Cutting at every fifth byte, starting from empty input, must fail each time and never give
    // more states than were written.
    for (size_t cut = 0; cut < whole.size(); cut += 5) {
        auto object = ObjectFrom(whole.substr(0, cut), &status);
        EXPECT_EQ(status, kStatusFail) << cut;
        EXPECT_LE(object->States.size(), 3u);
    }
    // The count is raised far past the three state records that follow.
    desc.stateCount = 0x7FFFFFFFu;
    auto bent = ObjectFrom(levelfix::ObjectRecord(desc), &status);
    // A count the data cannot hold: the states that are there are read, then the load fails.
    EXPECT_EQ(status, kStatusFail);
    // The three records that are present are still read before the count runs out.
    EXPECT_EQ(bent->States.size(), 3u);
}

// An object with no states answers every current-state query with a neutral value: not visible,
// not busy, no cursor and alpha 1.
TEST_F(SceneObjectTest, AnObjectWithoutStatesHasNoCurrentState) {
    ObjectDesc withOpacity;
    withOpacity.states = {NamedState("s")};
    withOpacity.states[0].opacity = {0.5f, 0.5f, 0.0f};
    auto opaqueParent = ObjectFrom(withOpacity);

    auto empty = ObjectFrom(ObjectDesc{});
    EXPECT_EQ(empty->GetCurrentState(), nullptr);
    EXPECT_EQ(empty->IsVisible(), 0);
    EXPECT_EQ(empty->IsBusy(), 0);
    EXPECT_EQ(empty->GetHoverCursor(), nullptr);
    EXPECT_FLOAT_EQ(empty->GetAlpha(), 1.0f);
    // With a parent, the alpha comes from the parent chain, here the parent state's 0.5.
    empty->Parent = opaqueParent.get();
    EXPECT_FLOAT_EQ(empty->GetAlpha(), 0.5f);
    // SetState with no states returns 0 and fires nothing.
    EXPECT_EQ(empty->SetState("s", 1), 0);
    EXPECT_TRUE(world.log.empty());
}

TEST_F(SceneObjectTest, SwitchingFiresLeaveEnterSoundAndEffectInOrder) {
    struct Case {
        const char* what;
        int32_t is2D;
        const char* target;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"3D to another state", 0, "b", {"event:leave a", "event:enter b", "sound3d:5", "effect:Glow"}},
        {"2D to another state", 1, "b", {"event:leave a", "event:enter b", "sound2d:5", "element:Glow"}},
        {"again into the current one", 0, "a", {"event:leave a", "event:enter a", "sound3d:4"}},
    };
    for (const Case& c : cases) {
        ObjectDesc desc;
        desc.is2D = c.is2D;
        desc.states = {EventState("a"), EventState("b")};
        desc.states[1].effectName = "Glow";
        // Time values for state "a"; Update(1.0f) below moves them on, so the reset to 0 when the
        // state is entered again can be seen.
        desc.states[0].time = {0.0f, 1.0f, 2.0f};
        auto object = ObjectFrom(desc);
        object->States[0]->SoundId = 4;
        object->States[1]->SoundId = 5;
        object->States[0]->Update(1.0f);
        world.log.clear();
        // The second argument asks for the sound: the 3D case logs sound3d and effect, the 2D case
        // logs sound2d and element, and entering "a" again logs its own sound 4 but no effect,
        // because "a" has none.
        EXPECT_EQ(object->SetState(c.target, 1), 1) << c.what;
        EXPECT_EQ(world.log, c.expected) << c.what;
        // The last event source recorded must be the object that switched.
        EXPECT_EQ(world.sources.back(), object.get());
        EXPECT_EQ(object->GetCurrentState()->Name, c.target);
        EXPECT_FLOAT_EQ(object->GetCurrentState()->TimeChannel.Elapsed, 0.0f) << c.what;
    }
}

TEST_F(SceneObjectTest, SwitchingWithoutSoundOrToAnUnknownState) {
    ObjectDesc desc;
    desc.states = {EventState("a"), EventState("b")};
    auto object = ObjectFrom(desc);
    object->States[1]->SoundId = 3;
    world.log.clear();
    // With the second argument 0, the state's sound id 3 is not played, leaving only the leave and
    // enter events.
    EXPECT_EQ(object->SetState("b", 0), 1);
    EXPECT_EQ(world.log, (std::vector<std::string>{"event:leave a", "event:enter b"}));
    world.log.clear();
    // An unknown name and indices outside [0, 2) are refused with 0; they fire no events and keep
    // the current state.
    EXPECT_EQ(object->SetState("zzz", 1), 0);
    EXPECT_EQ(object->SwitchToStateIndex(2, 1), 0);
    EXPECT_EQ(object->SwitchToStateIndex(-1, 1), 0);
    EXPECT_EQ(object->GetCurrentState()->Name, "b");
    EXPECT_TRUE(world.log.empty());
}

TEST_F(SceneObjectTest, AHandlerThatDeletesTheStatesEndsTheSwitch) {
    struct Case {
        const char* deletingEvent;
        int32_t result;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"leave a", 0, {"event:leave a"}},
        {"enter b", 1, {"event:leave a", "event:enter b"}},
    };
    for (const Case& c : cases) {
        ObjectDesc desc;
        desc.states = {EventState("a"), EventState("b")};
        desc.states[1].effectName = "Glow";
        auto object = ObjectFrom(desc);
        object->States[1]->SoundId = 2;
        world.log.clear();
        // The handler wipes the states through the source pointer when its chosen event fires.
        world.onEvent = [&](const char* name, SceneObject* source) {
            if (name == std::string(c.deletingEvent)) source->DeleteAllStates();
        };
        // Deleting on "leave a" stops before the enter and returns 0; deleting on "enter b"
        // returns 1, yet neither the sound nor the "Glow" effect is logged afterwards.
        EXPECT_EQ(object->SetState("b", 1), c.result) << c.deletingEvent;
        EXPECT_EQ(world.log, c.expected) << c.deletingEvent;
        EXPECT_EQ(object->GetCurrentState(), nullptr) << c.deletingEvent;
    }
    // Reset, so the handler and what it captures do not outlive this test.
    world.onEvent = nullptr;
}

TEST_F(SceneObjectTest, VisibilityAndAlphaFollowTheAncestors) {
    ObjectDesc rootDesc;
    rootDesc.states = {NamedState("s")};
    rootDesc.states[0].opacity = {0.5f, 0.5f, 0.0f};
    ObjectDesc middleDesc = rootDesc;
    middleDesc.states[0].opacity = {0.4f, 0.4f, 0.0f};
    ObjectDesc leafDesc = rootDesc;
    leafDesc.states[0].opacity = {0.25f, 0.25f, 0.0f};
    auto root = ObjectFrom(rootDesc);
    auto middle = ObjectFrom(middleDesc);
    auto leaf = ObjectFrom(leafDesc);
    middle->Parent = root.get();
    leaf->Parent = middle.get();
    // Alpha multiplies down the chain: 0.5 * 0.4 * 0.25 = 0.05.
    EXPECT_FLOAT_EQ(leaf->GetAlpha(), 0.5f * 0.4f * 0.25f);
    EXPECT_EQ(leaf->IsVisible(), 1);
    // Hiding only the root hides every descendant as well.
    root->GetCurrentState()->Visible = 0;
    EXPECT_EQ(leaf->IsVisible(), 0);
    EXPECT_EQ(middle->IsVisible(), 0);
    EXPECT_EQ(root->IsVisible(), 0);
}

TEST_F(SceneObjectTest, RemovingAStateKeepsTheCurrentIndexOnItsState) {
    struct Case {
        const char* what;
        int32_t current;
        int32_t removed;
        int32_t expected;
    };
    // Removing the current state leaves no current state; removing one before it moves the index
    // down (2 to 1); removing one after it keeps the index; a state the object does not own
    // changes nothing.
    const Case cases[] = {
        {"the current one", 1, 1, -1},
        {"one before it", 2, 0, 1},
        {"one after it", 0, 2, 0},
        {"one not in the list", 1, -1, 1},
    };
    for (const Case& c : cases) {
        ObjectDesc desc;
        desc.states = {NamedState("a"), NamedState("b"), NamedState("c")};
        auto object = ObjectFrom(desc);
        object->SwitchToStateIndex(c.current, 0);
        // A state never added to the object, used for the not-in-the-list case.
        ObjectState stranger;
        object->RemoveState(c.removed >= 0 ? object->States[static_cast<size_t>(c.removed)].get()
                                           : &stranger);
        EXPECT_EQ(object->CurrentIndex, c.expected) << c.what;
        EXPECT_EQ(object->States.size(), c.removed >= 0 ? 2u : 3u) << c.what;
    }
}

// gone appears twice in root, twice in a and once in b, and a is reachable from both root and b;
// every occurrence must be removed while the other links stay.
TEST_F(SceneObjectTest, RemoveDescendantTakesEveryOccurrenceAtEveryDepth) {
    SceneObject root, a, b, gone;
    root.Children = {&a, &gone, &b, &gone};
    a.Children = {&gone, &gone};
    b.Children = {&a, &gone};
    root.RemoveDescendant(&gone);
    EXPECT_EQ(root.Children, (std::vector<SceneObject*>{&a, &b}));
    EXPECT_TRUE(a.Children.empty());
    EXPECT_EQ(b.Children, (std::vector<SceneObject*>{&a}));
}

TEST_F(SceneObjectTest, CommonScreenIndexAndPopUpKind) {
    struct Case {
        std::vector<int32_t> values;
        int32_t expected;
    };
    // Per these cases, the common value is -1 for no states or for states that disagree; a leading
    // -2 is passed over ({-2, 5, 5} gives 5), but a later one breaks agreement ({5, -2} gives -1).
    const Case cases[] = {
        {{}, -1}, {{2}, 2}, {{3, 3, 3}, 3}, {{3, 4}, -1}, {{-2, 5, 5}, 5}, {{5, -2}, -1},
    };
    for (const Case& c : cases) {
        SceneObject object;
        for (int32_t value : c.values) {
            auto state = std::make_unique<ObjectState>();
            state->ScreenIndex = value;
            state->PopUpKind = value;
            object.States.push_back(std::move(state));
        }
        EXPECT_EQ(object.GetCommonScreenIndex(), c.expected);
        EXPECT_EQ(object.GetCommonPopUpKind(), c.expected);
        // Setting -1 changes nothing; setting 7 then makes every state agree, so only the object
        // with no states still reports -1.
        object.SetCommonScreenIndex(-1);
        EXPECT_EQ(object.GetCommonScreenIndex(), c.expected);
        object.SetCommonScreenIndex(7);
        object.SetCommonPopUpKind(6);
        EXPECT_EQ(object.GetCommonScreenIndex(), c.values.empty() ? -1 : 7);
        EXPECT_EQ(object.GetCommonPopUpKind(), c.values.empty() ? -1 : 6);
    }
}

TEST_F(SceneObjectTest, SecondPassReadsOnlyAsManyValuesAsThereAreStates) {
    ObjectDesc desc;
    desc.states = {NamedState("a"), NamedState("b")};
    auto object = ObjectFrom(desc);
    // Three entries for two states, then the next object's entry.
    const std::string bytes = levelfix::ScreenIndexRecord({4, 5, 6}) + levelfix::ScreenIndexRecord({9});
    FileReader reader(bytes.data(), bytes.size());
    // The record claims three values, but only two are read, one for each state.
    EXPECT_EQ(object->LoadScreenIndices(reader), kStatusOk);
    EXPECT_EQ(object->States[0]->ScreenIndex, 4);
    EXPECT_EQ(object->States[1]->ScreenIndex, 5);
    uint32_t next = 0;
    // The third value, 6, is still the next one the reader returns, so the extra entry is left
    // unread rather than skipped.
    ASSERT_TRUE(reader.ReadU32(next));
    EXPECT_EQ(next, 6u);

    // Fewer entries than states: the rest keep theirs.
    const std::string shorter = levelfix::ScreenIndexRecord({8});
    FileReader shortReader(shorter.data(), shorter.size());
    // One value for two states: only the first state is overwritten.
    EXPECT_EQ(object->LoadScreenIndices(shortReader), kStatusOk);
    EXPECT_EQ(object->States[0]->ScreenIndex, 8);
    EXPECT_EQ(object->States[1]->ScreenIndex, 5);
    // Saving writes one value per state, including the untouched 5.
    EXPECT_EQ(Saved([&](FILE* f) { return object->SaveScreenIndices(f); }),
              levelfix::ScreenIndexRecord({8, 5}));

    // A count promising values that are not there fails.
    const std::string cut = levelfix::ScreenIndexRecord({1}, 2u);
    FileReader cutReader(cut.data(), cut.size());
    EXPECT_EQ(object->LoadScreenIndices(cutReader), kStatusFail);
}

TEST_F(SceneObjectTest, CloneCopiesStatesDeeplyButNotTheLinks) {
    ObjectDesc desc;
    desc.name = "Lamp";
    desc.parentName = "Wall";
    desc.altName = "Light";
    desc.stateName = "on";
    desc.states = {NamedState("off"), NamedState("on")};
    auto object = ObjectFrom(desc);
    SceneObject parent;
    object->Parent = &parent;
    // The parent and child links point at a local object; the clone must carry neither.
    object->Children.push_back(&parent);
    object->HighlightLevel = 0.5f;
    auto copy = object->Clone();
    EXPECT_EQ(copy->Parent, nullptr);
    EXPECT_TRUE(copy->Children.empty());
    // The current index (1, since sorting gives "off", "on") and the highlight level are copied.
    EXPECT_EQ(copy->CurrentIndex, 1);
    EXPECT_FLOAT_EQ(copy->HighlightLevel, 0.5f);
    ASSERT_EQ(copy->States.size(), 2u);
    // Different state pointers show the copy is deep, and equal saved bytes show the contents
    // match.
    EXPECT_NE(copy->States[0].get(), object->States[0].get());
    EXPECT_EQ(Saved([&](FILE* f) { return copy->Save(f); }), Saved([&](FILE* f) { return object->Save(f); }));
}

TEST_F(SceneObjectTest, AltNameAndHoverCursorComeFromTheCurrentState) {
    ObjectDesc desc;
    desc.altName = "Object alt";
    desc.states = {NamedState("a"), NamedState("b")};
    desc.states[1].altName = "State alt";
    desc.states[1].hoverCursor = "MOUSE_QUESTION";
    desc.states[1].busy = 1;
    auto object = ObjectFrom(desc);
    // State "a" has no alternative name, so the object's own name is used, with no cursor and no
    // busy flag.
    EXPECT_STREQ(object->GetAltName(), "Object alt");
    EXPECT_EQ(object->GetHoverCursor(), nullptr);
    EXPECT_EQ(object->IsBusy(), 0);
    object->SetState("b", 0);
    EXPECT_STREQ(object->GetAltName(), "State alt");
    EXPECT_STREQ(object->GetHoverCursor(), "MOUSE_QUESTION");
    EXPECT_EQ(object->IsBusy(), 1);
}

// ---- The needed item --------------------------------------------------------------------------

class FlashNeededItemTest : public LevelTest {
  protected:
    // Each test gets an empty Inventory in the shared world.
    void SetUp() override {
        LevelTest::SetUp();
        world.inventory = std::make_unique<Inventory>();
    }
    // heldItem is cleared along with the inventory, so no later test sees a pointer to a destroyed
    // item.
    void TearDown() override {
        world.inventory.reset();
        world.heldItem = nullptr;
        LevelTest::TearDown();
    }
    // Registers a definition with the two object names and a carried item that refers to it by its
    // index in Objects, with the given hint flag; the inventory keeps ownership of the returned
    // item.
    InventoryItem* Carry(const std::string& first, const std::string& second, int32_t hint) {
        auto definition = std::make_unique<InventoryObject>();
        definition->FirstObjectName = first;
        definition->SecondObjectName = second;
        world.inventory->Objects.push_back(std::move(definition));
        auto item = std::make_unique<InventoryItem>();
        item->DefinitionIndex = static_cast<int32_t>(world.inventory->Objects.size()) - 1;
        item->HintFlag = hint;
        world.inventory->Items.push_back(std::move(item));
        return world.inventory->Items.back().get();
    }
};

TEST_F(FlashNeededItemTest, TheClickedObjectOrItsAncestorsByFirstNames) {
    struct Case {
        const char* what;
        const char* first;
        const char* second;
        int32_t hint;
        bool blinks;
    };
    // The clicked object is "Lock", its parent "Door", the root "Wall".
    const Case cases[] = {
        {"second name on the clicked object", "Other", "Lock", 1, true},
        {"first name on the clicked object", "Lock", "", 1, true},
        {"first name hidden by a second name", "Lock", "Other", 1, false},
        {"first name on the parent", "Door", "", 1, true},
        {"first name on the root", "Wall", "Other", 1, true},
        {"second name on the parent does not count", "Other", "Door", 1, false},
        {"no hint flag", "Lock", "", 0, false},
    };
    // The cases imply the matching rule: on the clicked object, a non-empty second name is
    // compared instead of the first name, while the parent and root are matched by first name
    // only; a match sets BlinkTimer to 6, and a zero hint flag prevents it.
    for (const Case& c : cases) {
        world.inventory->Items.clear();
        world.inventory->Objects.clear();
        // Items and definitions are cleared first, so each case carries exactly one item at index
        // 0.
        InventoryItem* item = Carry(c.first, c.second, c.hint);
        SceneObject wall, door, lock;
        wall.Name = "Wall";
        door.Name = "Door";
        lock.Name = "Lock";
        door.Parent = &wall;
        lock.Parent = &door;
        // The status is kStatusOk whether or not anything blinks.
        EXPECT_EQ(lock.FlashNeededItem(), kStatusOk);
        EXPECT_FLOAT_EQ(item->BlinkTimer, c.blinks ? 6.0f : 0.0f) << c.what;
    }
}

TEST_F(FlashNeededItemTest, NothingWhileAnItemIsHeldAndOnlyTheFirstMatchBlinks) {
    InventoryItem* other = Carry("Other", "", 1);
    InventoryItem* first = Carry("Lock", "", 1);
    InventoryItem* second = Carry("Lock", "", 1);
    SceneObject lock;
    lock.Name = "Lock";
    // While any item is held, even one that does not match, no blinking starts.
    world.heldItem = other;
    lock.FlashNeededItem();
    EXPECT_FLOAT_EQ(first->BlinkTimer, 0.0f);
    world.heldItem = nullptr;
    // Two items match "Lock"; only the first one carried gets the timer.
    lock.FlashNeededItem();
    EXPECT_FLOAT_EQ(first->BlinkTimer, 6.0f);
    EXPECT_FLOAT_EQ(second->BlinkTimer, 0.0f);
    EXPECT_FLOAT_EQ(other->BlinkTimer, 0.0f);
}

}  // namespace
