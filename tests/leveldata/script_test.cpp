// Triggers, conditions and actions: their records, the condition vocabulary, the action verbs
// against a recording world, screens and mini-games, and the bound on nested firings.
#include "leveldata/trigger.h"

#include <algorithm>

#include "find_env.h"
#include "fixtures/inventory_records.h"
#include "fixtures/script_records.h"

using namespace levelfix;

namespace {

// The type is set before fill runs, so fill can still override it. In the tables below, type 0 is
// a plain clause and 1 is its negation: an empty clause evaluates to 1 and a negated empty clause
// to 0.
ConditionDesc Clause(std::function<void(ConditionDesc&)> fill, int32_t type = 0) {
    ConditionDesc c;
    c.type = type;
    fill(c);
    return c;
}

// Starts from a default ActionDesc, so every field fill leaves alone stays at its record default
// and is written as such by ActionRecord.
ActionDesc MakeAction(std::function<void(ActionDesc&)> fill) {
    ActionDesc a;
    fill(a);
    return a;
}

// Parses the trigger from in-memory bytes through FileReader. The trigger is returned even when
// Load fails, so a caller that needs to know must pass status and check it.
std::unique_ptr<Trigger> TriggerFrom(const std::string& bytes, int32_t* status = nullptr) {
    auto trigger = std::make_unique<Trigger>();
    FileReader reader(bytes.data(), bytes.size());
    const int32_t result = trigger->Load(reader);
    if (status != nullptr) *status = result;
    return trigger;
}

// One action of every verb and keyword, with every field of the record set somewhere.
std::vector<ActionDesc> EveryVerb() {
    // The order of this list matters: the golden test compares trigger->Actions[i] with
    // EveryVerb()[i], so keywords come first, then object, mini-game/tutorial, event/trigger,
    // find-list and inventory verbs.
    std::vector<ActionDesc> out;
    // Every keyword gets the same argument "2"; only the keyword string differs between these
    // records.
    for (const char* command :
         {"SET_HINT_TYPE_NONE", "SET_HINT_TYPE_OBJECT", "SET_HINT_TYPE_INV_OBJECT", "SET_HINT_TYPE_CHECK_OTHER_LEVEL",
          "SET_HINT_TYPE_DONE", "SET_HINT_TYPE_2D_LEVEL_DONE", "ACTIVATE_HINT_FOR_BUTTON", "CHANGE_LEVEL",
          "UNLOCK_MINIGAME", "ROTATE_TO_SCREEN", "CURRENT_LEVEL_DONE", "CLOSE_CURRENT_LEVEL", "SET_HERO_TEXT",
          "PLAY_SOUND_INV_USE", "PLAY_SOUND_INV_USE_KEY", "PLAY_SOUND", "PLAY_SOUND_POS", "SET_BLOCK_ON_CLICK",
          "RELEASE_BLOCK_ON_CLICK"}) {
        // The lambda captures command by reference, which is sound only because MakeAction calls
        // it at once, inside this iteration.
        out.push_back(MakeAction([&](ActionDesc& a) {
            a.command = command;
            a.argument = "2";
        }));
    }
    for (const char* verb : {"ON_CLICK", "HIGHLIGHT", "CREATE_START_EFFECT"}) {
        out.push_back(MakeAction([&](ActionDesc& a) {
            a.objectName = "door";
            a.stateName = "closed";
            a.objectVerb = verb;
        }));
    }
    // OPEN and CLOSE serve as the mini-game verb and the tutorial verb in one record, so both
    // parts round-trip together.
    for (const char* verb : {"OPEN", "CLOSE"}) {
        out.push_back(MakeAction([&](ActionDesc& a) {
            a.minigameName = "MG";
            a.minigameVerb = verb;
            a.tutorialName = "tut";
            a.tutorialVerb = verb;
        }));
    }
    // One record carries both an event part and a trigger part with the same verb, which covers
    // the four event verbs and the four trigger verbs in four records.
    for (const char* verb : {"ENABLE_IMMEDIATE", "ENABLE", "DISABLE", "ACTIVATE"}) {
        out.push_back(MakeAction([&](ActionDesc& a) {
            a.eventName = "E1";
            a.eventVerb = verb;
            a.eventObjectName = "door";
            a.triggerName = "T1";
            a.triggerVerb = verb;
        }));
    }
    for (const char* verb : {"ACTIVATE", "DEACTIVATE", "CLOSE", "ACTIVATE_OBJECTS"}) {
        out.push_back(MakeAction([&](ActionDesc& a) {
            a.findListName = "L";
            a.findListVerb = verb;
            a.foundObjectName = "key";
            a.foundPictureName = "fp";
            a.foundModelName = "fm.3D";
            // With screenPoint 1, x and y are layout coordinates; 512 and 384 are read back
            // unchanged by the golden test through Position.x.
            a.x = 512.0f;
            a.y = 384.0f;
            a.z = 1.0f;
            a.screenPoint = 1;
            a.size = 0.5f;
        }));
    }
    for (const char* verb : {"HIGHLIGHT_ON", "HIGHLIGHT_OFF", "ADD", "REMOVE", "TRANSFORM", "ADD_WITHOUT_FLY"}) {
        out.push_back(MakeAction([&](ActionDesc& a) {
            a.itemName = "knife";
            a.newItemName = "sharp knife";
            a.sourceFindListName = "L";
            a.itemPictureName = "ip";
            a.itemModelName = "im.3D";
            a.itemVerb = verb;
            // "NULL" is the held-item keyword for an empty hand: as a condition it holds only when
            // nothing is held, and as an action it clears the held item.
            a.heldItemName = "NULL";
        }));
    }
    return out;
}

// Every field of the trigger gets a non-default value somewhere, so a field dropped by Load or
// Save changes the saved bytes and fails the byte-for-byte comparison.
TriggerDesc GoldenTrigger() {
    TriggerDesc t;
    t.enabled = 1;
    // A byte string outside ASCII; the test expects Load to keep these bytes exactly as stored.
    t.name = "\xD2\xF0\xE8\xE3\xE3\xE5\xF0";  // Windows-1251
    t.portraitName = "npc01.png";
    t.npcText = "hello";
    t.heroText = "hi";
    t.fireOnce = 1;
    t.fireCount = 2;
    ConditionDesc root;
    // Type 3 loads as Condition::kAnd, the root of a two-level tree.
    root.type = 3;
    root.children.push_back(Clause([](ConditionDesc& c) {
        c.objectReference = "MDOWN_OBJ";
        c.objectName = "door";
        c.stateName = "closed";
        c.needVisible = 1;
        c.needHoverTarget = 1;
        c.needHighlightTarget = 1;
    }));
    ConditionDesc either;
    // Type 2 loads as Condition::kOr.
    either.type = 2;
    either.children.push_back(Clause([](ConditionDesc& c) {
        c.tutorialName = "tut";
        c.tutorialVerb = "IS_DONE";
        c.heldItemName = "NULL";
    }));
    // One clause sets the find-list, mini-game and carried-item parts together, and type 1 makes
    // it a kNegatedClause, so several parts of a negated clause round-trip in one node.
    either.children.push_back(Clause(
        [](ConditionDesc& c) {
            c.findListName = "L";
            c.findListVerb = "IS_ALL_FOUND";
            c.minigameName = "MG";
            c.minigameVerb = "IS_DONE";
            c.carriedItemName = "knife";
            c.carriedItemVerb = "IS_DONE_FLY";
        },
        1));
    root.children.push_back(either);
    t.condition = root;
    t.actions = EveryVerb();
    // A single else action with a keyword and no argument, enough to check that ElseActions is
    // read and written apart from Actions.
    t.elseActions = {MakeAction([](ActionDesc& a) { a.command = "SET_HERO_TEXT"; })};
    return t;
}

}  // namespace

// Runs against the RecordingWorld and screen recorders that FindListTest provides; BuildScene
// fills the world and TearDown empties it again.
class ScriptTest : public FindListTest {
  protected:
    // heldItem is cleared before the inventory is reset because the held item is one of the
    // inventory's own items (the verb table compares it with Carried("knife")), so it would
    // otherwise point into freed memory.
    void TearDown() override {
        world.heldItem = nullptr;
        world.inventory.reset();
        world.triggers.clear();
        world.events.clear();
        world.targetObjects.clear();
        world.minigames.clear();
        FindListTest::TearDown();
    }

    // A world of one level: "door" (closed: click event "door_click", click state "open";
    // open), "key", the find list "L" with the entry "key", the mini-game "MG", the trigger "T1"
    // and the event "E1" (both show a hero text when they fire), an inventory with the
    // definitions "knife" and "sharp knife", the first carried.
    void BuildScene() {
        // Object lookups and find-list placement in these tests run against a world that reports a
        // loaded level.
        world.hasLevel = true;
        ObjectDesc door;
        door.name = "door";
        door.stateName = "closed";
        StateDesc closed = NamedState("closed");
        // Only the fourth event slot is filled; ON_CLICK fires it, which shows up as
        // "event:door_click".
        closed.eventNames = {"", "", "", "door_click"};
        closed.clickState = "open";
        // hoverTarget makes the "need hover target" condition hold for the door, while highlight
        // target stays unset, so "need highlight target" fails.
        closed.hoverTarget = 1;
        // The unused "ajar" state lets an event handler switch the door to a third state during
        // ON_CLICK.
        door.states = {closed, NamedState("open"), NamedState("ajar")};
        world.levelObjects.push_back(ObjectFrom(door));
        ObjectDesc key;
        key.name = "key";
        key.stateName = "lying";
        key.states = {NamedState("lying"), NamedState("gone")};
        world.levelObjects.push_back(ObjectFrom(key));
        FindListDesc list;
        list.name = "L";
        FindEntryDesc entry;
        entry.entryName = "key";
        entry.baseName = "key";
        list.entries = {entry};
        // The list goes in through its own record and loader. The Load status is not checked here,
        // so a broken list record shows up in later assertions.
        world.targetObjects.push_back(std::make_unique<TargetObject>());
        const std::string listBytes = FindListRecord(list);
        FileReader listReader(listBytes.data(), listBytes.size());
        world.targetObjects.back()->Load(listReader);
        world.minigames.push_back(std::make_unique<ScriptMinigame>());
        // Mini-games are matched by title, which is what the name "MG" in conditions and actions
        // refers to.
        world.minigames.back()->title = "MG";
        world.minigames.back()->hintPeriod = 10.0f;
        // World hint timer 3 s left of a 6 s period, and the mini-game's own period 10 s.
        // Mini-game OPEN scales the remaining fraction: 3 / 6 × 10 = 5 s cooldown.
        world.hintRemaining = 3.0f;
        world.hintPeriod = 6.0f;
        // Screens are numbered from 1: ROTATE_TO_SCREEN 1 rotates to (10, 20), 2 to (30, 40),
        // while 0 and 3 fall outside and record nothing.
        world.screenAngles = {Vector3(10, 20, 0), Vector3(30, 40, 0)};
        // The same code builds T1 in world.triggers and E1 in world.events, telling them apart by
        // comparing the list pointers. Both start disabled.
        for (auto* list2 : {&world.triggers, &world.events}) {
            TriggerDesc t;
            t.name = list2 == &world.triggers ? "T1" : "E1";
            t.enabled = 0;
            // Each fires a hero text naming itself ("fired T1", "fired E1"), so a balloon shows
            // which of the two ran. The lambda captures t by reference, which is sound because
            // MakeAction runs it at once.
            t.actions = {MakeAction([&](ActionDesc& a) {
                a.command = "SET_HERO_TEXT";
                a.argument = "fired " + t.name;
            })};
            list2->push_back(TriggerFrom(TriggerRecord(t)));
        }
        invfix::InventoryDesc inventory;
        invfix::DefinitionDesc knife;
        knife.name = "knife";
        // The knife's first object is the door; the SET_HINT_TYPE_INV_OBJECT rows change only its
        // second object.
        knife.firstObjectName = "door";
        invfix::DefinitionDesc sharp;
        sharp.name = "sharp knife";
        inventory.definitions = {knife, sharp};
        // Only the knife is carried, in slot 0. "sharp knife" is defined but not carried, so ADD,
        // TRANSFORM and ADD_WITHOUT_FLY can be seen by its appearing.
        invfix::ItemDesc item;
        item.definitionName = "knife";
        item.slot = 0;
        inventory.items = {item};
        world.inventory = std::make_unique<Inventory>();
        const std::string inventoryBytes = invfix::InventoryRecord(inventory);
        FileReader inventoryReader(inventoryBytes.data(), inventoryBytes.size());
        world.inventory->Load(inventoryReader);
        // Loading objects, lists and the inventory may write to the recorders; clearing them keeps
        // set-up noise out of every expectation.
        world.log.clear();
        world.calls.clear();
        world.balloons.clear();
    }

    SceneObject* Object(const char* name) { return world.FindObject(name); }
    // An object with no current state yields "" instead of a null pointer. The returned pointer
    // lives only as long as that state.
    const char* StateOf(const char* name) {
        const ObjectState* state = Object(name)->GetCurrentState();
        return state != nullptr ? state->Name.c_str() : "";
    }
    // Everything the world and the screens were asked, in one list: calls, events, sounds,
    // balloons.
    std::vector<std::string> Everything() const {
        // Grouped by kind, not by time: world calls, then screen calls, then "event:" log lines,
        // then sounds, then balloon texts. An expected list must follow this order, e.g.
        // "reset-idle" before "event:door_click".
        std::vector<std::string> out = world.calls;
        out.insert(out.end(), screens.calls.begin(), screens.calls.end());
        for (const std::string& line : world.log) {
            // rfind with position 0 matches only at the start, so this keeps log lines that begin
            // with "event:".
            if (line.rfind("event:", 0) == 0) out.push_back(line);
        }
        for (const std::string& sound : Sounds()) out.push_back("sound:" + sound);
        for (const auto& balloon : world.balloons) out.push_back("text:" + balloon.text);
        return out;
    }
};

// ---- Records --------------------------------------------------------------------------------

TEST_F(ScriptTest, GoldenTriggerWithNestedConditionAndEveryVerbLoadsAndSavesBackByteForByte) {
    // The record is built once and used both as the loader's input and as the reference for the
    // saved bytes.
    const std::string bytes = TriggerRecord(GoldenTrigger());
    int32_t status = -1;
    auto trigger = TriggerFrom(bytes, &status);
    ASSERT_EQ(status, kStatusOk);
    EXPECT_EQ(trigger->Enabled, 1);
    EXPECT_EQ(trigger->Name, "\xD2\xF0\xE8\xE3\xE3\xE5\xF0");
    EXPECT_EQ(trigger->PortraitName, "npc01.png");
    EXPECT_EQ(trigger->NpcText, "hello");
    EXPECT_EQ(trigger->HeroText, "hi");
    EXPECT_EQ(trigger->FireOnce, 1);
    EXPECT_EQ(trigger->FireCount, 2);
    ASSERT_NE(trigger->ConditionTree, nullptr);
    const Condition& root = *trigger->ConditionTree;
    EXPECT_EQ(root.Type, Condition::kAnd);
    ASSERT_EQ(root.Children.size(), 2u);
    EXPECT_EQ(root.Children[0]->ObjectReference, "MDOWN_OBJ");
    EXPECT_EQ(root.Children[0]->StateName, "closed");
    EXPECT_EQ(root.Children[0]->NeedHighlightTarget, 1);
    ASSERT_EQ(root.Children[1]->Children.size(), 2u);
    EXPECT_EQ(root.Children[1]->Type, Condition::kOr);
    EXPECT_EQ(root.Children[1]->Children[0]->TutorialVerb, "IS_DONE");
    EXPECT_EQ(root.Children[1]->Children[1]->Type, Condition::kNegatedClause);
    EXPECT_EQ(root.Children[1]->Children[1]->CarriedItemVerb, "IS_DONE_FLY");
    EXPECT_EQ(root.Children[1]->Children[1]->MinigameName, "MG");
    const std::vector<ActionDesc> verbs = EveryVerb();
    ASSERT_EQ(trigger->Actions.size(), verbs.size());
    for (size_t i = 0; i < verbs.size(); ++i) {
        const Action& a = *trigger->Actions[i];
        EXPECT_EQ(a.Command, verbs[i].command) << i;
        EXPECT_EQ(a.ObjectVerb, verbs[i].objectVerb) << i;
        EXPECT_EQ(a.EventVerb, verbs[i].eventVerb) << i;
        EXPECT_EQ(a.FindListVerb, verbs[i].findListVerb) << i;
        EXPECT_EQ(a.ItemVerb, verbs[i].itemVerb) << i;
        EXPECT_EQ(a.FoundModelName, verbs[i].foundModelName) << i;
        EXPECT_EQ(a.ItemModelName, verbs[i].itemModelName) << i;
        EXPECT_EQ(a.SourceFindListName, verbs[i].sourceFindListName) << i;
        EXPECT_EQ(a.Position.x, verbs[i].x) << i;
        EXPECT_EQ(a.ScreenPoint, verbs[i].screenPoint) << i;
        EXPECT_EQ(a.Size, verbs[i].size) << i;
        // Graphics are not loaded yet, so every picture index is still -1 after Load.
        EXPECT_EQ(a.FoundPicture, -1) << i;
    }
    ASSERT_EQ(trigger->ElseActions.size(), 1u);
    // Save must reproduce the exact input, including the nested condition tree and every action
    // field.
    EXPECT_EQ(Saved([&](FILE* f) { return trigger->Save(f); }), bytes);
    // The deep copy saves the same bytes.
    auto copy = trigger->Clone();
    EXPECT_EQ(Saved([&](FILE* f) { return copy->Save(f); }), bytes);
    // Each action on its own, through the stream reader too.
    for (const ActionDesc& desc : verbs) {
        const std::string record = ActionRecord(desc);
        // Reads each action through the FILE* loader as well as the FileReader one. The stream is
        // closed before saving, so Save depends on nothing held open by Load.
        FILE* file = StreamOf(record);
        Action action;
        ASSERT_EQ(action.Load(file), kStatusOk);
        std::fclose(file);
        EXPECT_EQ(Saved([&](FILE* f) { return action.Save(f); }), record) << desc.command << desc.itemVerb;
    }
}

// Save writes a pending enable as enabled and also changes the trigger itself: afterwards Enabled
// is 1 and PendingEnable is 0.
TEST_F(ScriptTest, SavingTurnsAPendingEnableIntoEnabled) {
    Trigger trigger;
    trigger.PendingEnable = 1;
    const std::string bytes = Saved([&](FILE* f) { return trigger.Save(f); });
    EXPECT_EQ(trigger.Enabled, 1);
    EXPECT_EQ(trigger.PendingEnable, 0);
    EXPECT_EQ(TriggerFrom(bytes)->Enabled, 1);
    // A null FILE* fails both ways with kStatusFail instead of crashing.
    EXPECT_EQ(trigger.Save(nullptr), kStatusFail);
    EXPECT_EQ(trigger.Load(static_cast<FILE*>(nullptr)), kStatusFail);
}

// ---- Condition evaluation -------------------------------------------------------------------

TEST_F(ScriptTest, ConditionEvaluationTable) {
    // One scene answers every row: the door is closed, visible and a hover target, the list is
    // active, the mini-game is visible, and the knife is carried but not held.
    BuildScene();
    Object("door")->GetCurrentState()->Visible = 1;
    // Two tutorials differ only in their second field: IS_DONE holds for "tutDone" and fails for
    // "tut", while IS_ACTIVE and a bare name hold for any listed tutorial.
    screens.tutorials.push_back({"tut", 0});
    screens.tutorials.push_back({"tutDone", 1});
    // A visible mini-game answers 1 to IS_ACTIVE and IS_DISAPPEAR but 0 to IS_DONE.
    world.minigames[0]->visible = 1;
    // An active list satisfies IS_ACTIVE, but with nothing found both IS_ALL_FOUND and IS_DONE
    // fail.
    world.targetObjects[0]->Active = 1;
    struct Case {
        const char* what;
        ConditionDesc condition;
        int32_t expected;
    };
    auto c = [](std::function<void(ConditionDesc&)> fill, int32_t type = 0) { return Clause(std::move(fill), type); };
    auto node = [](int32_t type, std::vector<ConditionDesc> children) {
        ConditionDesc n;
        n.type = type;
        n.children = std::move(children);
        return n;
    };
    // yes and no are the neutral building blocks: an empty clause holds, and its negation fails.
    const ConditionDesc yes = c([](ConditionDesc&) {});
    const ConditionDesc no = c([](ConditionDesc&) {}, 1);
    // Children-less nodes show each operator's identity: an OR of nothing is 0 and an AND of
    // nothing is 1. Type 4 is not an operator and yields 0 even over a true child.
    const Case cases[] = {
        {"empty clause", yes, 1},
        {"negated empty clause", no, 0},
        {"OR without children", node(2, {}), 0},
        {"AND without children", node(3, {}), 1},
        {"type 4", node(4, {yes}), 0},
        {"OR true", node(2, {no, yes}), 1},
        {"AND false", node(3, {yes, no}), 0},
        {"nested", node(3, {node(2, {no, node(3, {yes})}), yes}), 1},
        {"object and state", c([](ConditionDesc& d) { d.objectName = "door"; d.stateName = "closed"; }), 1},
        {"other state", c([](ConditionDesc& d) { d.objectName = "door"; d.stateName = "open"; }), 0},
        {"missing object", c([](ConditionDesc& d) { d.objectName = "window"; }), 0},
        {"negated missing object", c([](ConditionDesc& d) { d.objectName = "window"; }, 1), 1},
        {"state name without object ignored", c([](ConditionDesc& d) { d.stateName = "nothing"; }), 1},
        {"need visible", c([](ConditionDesc& d) { d.objectName = "door"; d.needVisible = 1; }), 1},
        {"need hover target", c([](ConditionDesc& d) { d.objectName = "door"; d.needHoverTarget = 1; }), 1},
        {"need highlight target", c([](ConditionDesc& d) { d.objectName = "door"; d.needHighlightTarget = 1; }), 0},
        {"reference and same name", c([](ConditionDesc& d) { d.objectReference = "door"; d.objectName = "door"; }), 1},
        {"reference and other name", c([](ConditionDesc& d) { d.objectReference = "key"; d.objectName = "door"; }), 0},
        {"reference missing", c([](ConditionDesc& d) { d.objectReference = "MDOWN_OBJ"; }), 0},
        {"tutorial listed", c([](ConditionDesc& d) { d.tutorialName = "tut"; }), 1},
        {"tutorial IS_DONE not done", c([](ConditionDesc& d) { d.tutorialName = "tut"; d.tutorialVerb = "IS_DONE"; }), 0},
        {"tutorial IS_DONE done", c([](ConditionDesc& d) { d.tutorialName = "tutDone"; d.tutorialVerb = "IS_DONE"; }), 1},
        {"tutorial IS_ACTIVE", c([](ConditionDesc& d) { d.tutorialName = "tut"; d.tutorialVerb = "IS_ACTIVE"; }), 1},
        {"tutorial other verb", c([](ConditionDesc& d) { d.tutorialName = "tut"; d.tutorialVerb = "X"; }), 0},
        {"tutorial not listed", c([](ConditionDesc& d) { d.tutorialName = "gone"; }), 0},
        {"mini-game IS_ACTIVE", c([](ConditionDesc& d) { d.minigameName = "MG"; d.minigameVerb = "IS_ACTIVE"; }), 1},
        {"mini-game IS_DONE", c([](ConditionDesc& d) { d.minigameName = "MG"; d.minigameVerb = "IS_DONE"; }), 0},
        {"mini-game IS_DISAPPEAR", c([](ConditionDesc& d) { d.minigameName = "MG"; d.minigameVerb = "IS_DISAPPEAR"; }), 1},
        {"mini-game missing", c([](ConditionDesc& d) { d.minigameName = "XX"; }), 0},
        {"find list IS_ACTIVE", c([](ConditionDesc& d) { d.findListName = "L"; d.findListVerb = "IS_ACTIVE"; }), 1},
        {"find list IS_ALL_FOUND", c([](ConditionDesc& d) { d.findListName = "L"; d.findListVerb = "IS_ALL_FOUND"; }), 0},
        {"find list IS_DONE", c([](ConditionDesc& d) { d.findListName = "L"; d.findListVerb = "IS_DONE"; }), 0},
        {"find list other verb", c([](ConditionDesc& d) { d.findListName = "L"; d.findListVerb = "X"; }), 0},
        {"held NULL, nothing held", c([](ConditionDesc& d) { d.heldItemName = "NULL"; }), 1},
        {"held knife, nothing held", c([](ConditionDesc& d) { d.heldItemName = "knife"; }), 0},
        {"carried knife", c([](ConditionDesc& d) { d.carriedItemName = "knife"; }), 1},
        {"carried knife IS_DONE_FLY", c([](ConditionDesc& d) { d.carriedItemName = "knife"; d.carriedItemVerb = "IS_DONE_FLY"; }), 1},
        {"carried knife other verb", c([](ConditionDesc& d) { d.carriedItemName = "knife"; d.carriedItemVerb = "X"; }), 0},
        {"not carried alone", c([](ConditionDesc& d) { d.carriedItemName = "sharp knife"; }), 0},
        {"not carried after a true part", c([](ConditionDesc& d) { d.objectName = "door"; d.carriedItemName = "sharp knife"; }), 1},
        {"first failing part ends", c([](ConditionDesc& d) { d.objectName = "window"; d.carriedItemName = "knife"; }), 0},
    };
    // Each row is written with ConditionRecord and loaded back, so the mapping from record fields
    // to Condition fields is exercised along with Evaluate.
    for (const Case& k : cases) {
        Condition condition;
        const std::string bytes = ConditionRecord(k.condition);
        FileReader reader(bytes.data(), bytes.size());
        ASSERT_EQ(condition.Load(reader), kStatusOk) << k.what;
        EXPECT_EQ(condition.Evaluate(), k.expected) << k.what;
    }
    // With the knife held.
    world.SetHeldItem("knife");
    ASSERT_NE(world.heldItem, nullptr);
    Condition held;
    held.HeldItemName = "knife";
    EXPECT_EQ(held.Evaluate(), 1);
    held.HeldItemName = "NULL";
    EXPECT_EQ(held.Evaluate(), 0);
}

// ---- Firing ---------------------------------------------------------------------------------

TEST_F(ScriptTest, FireRunsActionsOrElseActionsAndAnswersOnlyForAConditionThatHeld) {
    // Each row builds a fresh trigger and fires it twice, checking the return values, FireCount
    // and the balloons shown.
    BuildScene();
    auto hero = [](const char* text) {
        return MakeAction([&](ActionDesc& a) {
            a.command = "SET_HERO_TEXT";
            a.argument = text;
        });
    };
    struct Case {
        const char* what;
        int32_t enabled;
        int32_t fireOnce;
        std::optional<ConditionDesc> condition;
        // Fire answers 1 only when a condition exists and held. A trigger without a condition
        // still runs its actions but answers 0.
        std::vector<int32_t> results;  // two firings
        int32_t count;
        std::vector<std::string> texts;
    };
    // "fire once" runs only the first firing. "condition fails" runs the else actions each time
    // without counting and without the npc text.
    const Case cases[] = {
        {"disabled", 0, 0, std::nullopt, {0, 0}, 0, {}},
        {"no condition fires and answers 0", 1, 0, std::nullopt, {0, 0}, 2, {"npc", "then", "npc", "then"}},
        {"fire once", 1, 1, std::nullopt, {0, 0}, 1, {"npc", "then"}},
        {"condition holds", 1, 0, ConditionDesc{}, {1, 1}, 2, {"npc", "then", "npc", "then"}},
        {"condition fails", 1, 0, Clause([](ConditionDesc&) {}, 1), {0, 0}, 0, {"else", "else"}},
    };
    for (const Case& k : cases) {
        TriggerDesc desc;
        desc.enabled = k.enabled;
        desc.fireOnce = k.fireOnce;
        desc.condition = k.condition;
        // The npc text appears as a balloon before the actions' balloon, but only on the path that
        // runs the main actions.
        desc.npcText = "npc";
        desc.actions = {hero("then")};
        desc.elseActions = {hero("else")};
        auto trigger = TriggerFrom(TriggerRecord(desc));
        // Balloons are cleared per row so each row sees only its own texts.
        world.balloons.clear();
        std::vector<int32_t> results;
        for (int i = 0; i < 2; ++i) results.push_back(trigger->Fire(nullptr));
        EXPECT_EQ(results, k.results) << k.what;
        EXPECT_EQ(trigger->FireCount, k.count) << k.what;
        std::vector<std::string> texts;
        for (const auto& balloon : world.balloons) texts.push_back(balloon.text);
        EXPECT_EQ(texts, k.texts) << k.what;
    }
}

// A fire count read from a file at the largest value still fires and stays there.
TEST_F(ScriptTest, AStoredFireCountAtTheLargestValueStaysThere) {
    // With no condition, Fire runs the actions. FireCount is expected to stop at the largest int32
    // rather than wrap to a negative value.
    BuildScene();
    Trigger& event = *world.events[0];
    event.Enabled = 1;
    event.FireCount = std::numeric_limits<int32_t>::max();
    event.Fire(nullptr);
    EXPECT_EQ(event.FireCount, std::numeric_limits<int32_t>::max());
}

TEST_F(ScriptTest, AnEventThatActivatesItselfStopsAfter32NestedFirings) {
    // E1's only action activates E1 again, on the door. Each nested firing counts, so FireCount
    // ends at kMaxNestedFirings, and FiringDepth must unwind to 0 afterwards.
    BuildScene();
    Trigger& event = *world.events[0];
    event.Enabled = 1;
    // The "fired E1" hero text is removed, so in the second part every balloon comes from T1.
    event.Actions.clear();
    event.Actions.push_back(std::make_unique<Action>());
    event.Actions.back()->EventName = "E1";
    event.Actions.back()->EventVerb = "ACTIVATE";
    event.Actions.back()->EventObjectName = "door";
    EXPECT_EQ(event.Fire(nullptr), 0);
    EXPECT_EQ(event.FireCount, Trigger::kMaxNestedFirings);
    EXPECT_EQ(Trigger::FiringDepth(), 0);
    // The same action also activates T1 after the event: the innermost event firing finds 32
    // firings in progress and refuses T1 as well, so T1 fires once for each of the 31 others.
    Trigger& other = *world.triggers[0];
    other.Enabled = 1;
    event.Actions.back()->TriggerName = "T1";
    event.Actions.back()->TriggerVerb = "ACTIVATE";
    // FireCount is reset so the second run is counted from zero.
    event.FireCount = 0;
    world.balloons.clear();
    // The event part runs before the trigger part of the same action. Each of the 31 outer event
    // firings therefore activates T1 once after its nested firing returns, giving 31 "fired T1"
    // balloons.
    EXPECT_EQ(event.Fire(nullptr), 0);
    EXPECT_EQ(event.FireCount, Trigger::kMaxNestedFirings);
    EXPECT_EQ(other.FireCount, Trigger::kMaxNestedFirings - 1);
    EXPECT_EQ(world.balloons.size(), static_cast<size_t>(Trigger::kMaxNestedFirings - 1));
    EXPECT_EQ(Trigger::FiringDepth(), 0);
}

// ---- Actions --------------------------------------------------------------------------------

class VerbTable;

// What a row of the verb table runs: its actions (one action, or several in a row), the
// source object's name, and a set-up of the scene before.
struct VerbCase {
    // what labels the row in SCOPED_TRACE. expected is compared with Everything() after all
    // actions ran. check runs afterwards. before runs after BuildScene but before the recorders
    // are cleared. source names the object passed to Execute, or nullptr.
    const char* what;
    std::vector<ActionDesc> actions;
    std::vector<std::string> expected;  // what the world and the screens were asked, in order
    std::function<void(VerbTable&)> check = nullptr;
    std::function<void(VerbTable&)> before = nullptr;
    const char* source = nullptr;
};

// The using-declarations make protected fixture members public, so the free lambdas stored in
// VerbCase can reach them through a VerbTable&.
class VerbTable : public ScriptTest {
  public:
    using ScriptTest::Object;
    using ScriptTest::StateOf;
    using ScriptTest::world;
    using ScriptTest::screens;
    // Returns nullptr when the item is not carried, which the REMOVE and not-found ADD rows rely
    // on.
    InventoryItem* Carried(const char* name) { return world.inventory->FindItem(name); }
    ObjectToFind* Entry() { return world.targetObjects[0]->FindEntry("key"); }
    // The minimal end of a trigger pass: pending enables become enabled.
    void EndPass() {
        for (auto* list : {&world.triggers, &world.events}) {
            for (const auto& trigger : *list) {
                if (trigger->PendingEnable != 0) {
                    trigger->Enabled = 1;
                    trigger->PendingEnable = 0;
                }
            }
        }
    }
};

TEST_F(VerbTable, EveryVerbActsOnTheWorldTheScreensAndTheMiniGames) {
    // Wraps one filled action as a one-element action list for a table row.
    auto act = [](std::function<void(ActionDesc&)> fill) { return std::vector<ActionDesc>{MakeAction(std::move(fill))}; };
    // The argument defaults to "", so command rows without one test the keyword alone.
    auto command = [&](const char* keyword, const char* argument = "") {
        return act([=](ActionDesc& a) {
            a.command = keyword;
            a.argument = argument;
        });
    };
    using V = VerbTable;
    // SET_HINT_TYPE_NONE and SET_HINT_TYPE_DONE record both hint calls without values even when
    // given an argument. For SET_HINT_TYPE_INV_OBJECT, the text before '|' is the hint argument
    // and the text after it becomes the knife's SecondObjectName: "knife|" overwrites "old" with
    // "", and an empty argument records nothing. UNLOCK_MINIGAME, PLAY_SOUND, PLAY_SOUND_POS and
    // unknown keywords record nothing. The held-item rows at the end set the hand to a carried
    // item, to nothing for "NULL", and to nothing for an item that is not carried.
    const std::vector<VerbCase> cases = {
        {"every field empty", act([](ActionDesc&) {}), {}},
        {"SET_HINT_TYPE_NONE", command("SET_HINT_TYPE_NONE", "x"), {"hint-type", "hint-argument"}},
        {"SET_HINT_TYPE_OBJECT", command("SET_HINT_TYPE_OBJECT", "door"),
         {"hint-type:SET_HINT_TYPE_OBJECT", "hint-argument:door"}},
        {"SET_HINT_TYPE_INV_OBJECT plain", command("SET_HINT_TYPE_INV_OBJECT", "knife"),
         {"hint-type:SET_HINT_TYPE_INV_OBJECT", "hint-argument:knife"}},
        {"SET_HINT_TYPE_INV_OBJECT with an object", command("SET_HINT_TYPE_INV_OBJECT", "knife|key"),
         {"hint-type:SET_HINT_TYPE_INV_OBJECT", "hint-argument:knife"},
         [](V& t) { EXPECT_EQ(t.world.inventory->FindObject("knife")->SecondObjectName, "key"); }},
        {"SET_HINT_TYPE_INV_OBJECT with nothing after the bar", command("SET_HINT_TYPE_INV_OBJECT", "knife|"),
         {"hint-type:SET_HINT_TYPE_INV_OBJECT", "hint-argument:knife"},
         [](V& t) { EXPECT_EQ(t.world.inventory->FindObject("knife")->SecondObjectName, ""); },
         [](V& t) { t.world.inventory->FindObject("knife")->SecondObjectName = "old"; }},
        {"SET_HINT_TYPE_INV_OBJECT empty", command("SET_HINT_TYPE_INV_OBJECT"), {}},
        {"SET_HINT_TYPE_CHECK_OTHER_LEVEL", command("SET_HINT_TYPE_CHECK_OTHER_LEVEL", "look"),
         {"hint-type:SET_HINT_TYPE_CHECK_OTHER_LEVEL", "hint-argument:look"}},
        {"SET_HINT_TYPE_DONE", command("SET_HINT_TYPE_DONE", "x"), {"hint-type:SET_HINT_TYPE_DONE", "hint-argument"}},
        {"SET_HINT_TYPE_2D_LEVEL_DONE", command("SET_HINT_TYPE_2D_LEVEL_DONE"),
         {"hint-type:SET_HINT_TYPE_2D_LEVEL_DONE", "hint-argument"}},
        {"ACTIVATE_HINT_FOR_BUTTON", command("ACTIVATE_HINT_FOR_BUTTON"), {"refresh-hint"}},
        {"CHANGE_LEVEL", command("CHANGE_LEVEL", "hall"), {"change-level:hall"}},
        {"UNLOCK_MINIGAME", command("UNLOCK_MINIGAME", "3"), {}},
        {"ROTATE_TO_SCREEN 1", command("ROTATE_TO_SCREEN", "1"), {"rotate:10,20"}},
        {"ROTATE_TO_SCREEN 2", command("ROTATE_TO_SCREEN", "2"), {"rotate:30,40"}},
        {"ROTATE_TO_SCREEN 0", command("ROTATE_TO_SCREEN", "0"), {}},
        {"ROTATE_TO_SCREEN past the screens", command("ROTATE_TO_SCREEN", "3"), {}},
        {"ROTATE_TO_SCREEN not a number", command("ROTATE_TO_SCREEN", "x"), {}},
        {"CURRENT_LEVEL_DONE", command("CURRENT_LEVEL_DONE"), {"level-done"}},
        {"CLOSE_CURRENT_LEVEL", command("CLOSE_CURRENT_LEVEL"), {"close-level"}},
        {"SET_HERO_TEXT", command("SET_HERO_TEXT", "hey"), {"text:hey"}},
        {"PLAY_SOUND_INV_USE", command("PLAY_SOUND_INV_USE"), {"sound:inventory_use"}},
        {"PLAY_SOUND_INV_USE_KEY", command("PLAY_SOUND_INV_USE_KEY"), {"sound:inventory_use", "sound:lock_open"}},
        {"PLAY_SOUND", command("PLAY_SOUND", "x"), {}},
        {"PLAY_SOUND_POS", command("PLAY_SOUND_POS", "x"), {}},
        {"SET_BLOCK_ON_CLICK", command("SET_BLOCK_ON_CLICK"), {"block-on-click:1"}},
        {"RELEASE_BLOCK_ON_CLICK", command("RELEASE_BLOCK_ON_CLICK"), {"block-on-click:0"}},
        {"an unknown keyword", command("DANCE"), {}},
        {"state of a named object", act([](ActionDesc& a) {
             // Switching an object's state records "reset-idle". Without objectName the state
             // applies to the source object ("key" row), and with no source nothing changes.
             a.objectName = "door";
             a.stateName = "open";
         }),
         {"reset-idle"}, [](V& t) { EXPECT_STREQ(t.StateOf("door"), "open"); }},
        {"state without an object name switches the source", act([](ActionDesc& a) { a.stateName = "gone"; }),
         {"reset-idle"}, [](V& t) { EXPECT_STREQ(t.StateOf("key"), "gone"); }, nullptr, "key"},
        {"state without an object name or a source", act([](ActionDesc& a) { a.stateName = "gone"; }), {},
         [](V& t) { EXPECT_STREQ(t.StateOf("key"), "lying"); }},
        {"ON_CLICK fires the click event, then the click state of the state before it",
         act([](ActionDesc& a) {
             // ON_CLICK fires the current state's click event, then switches to that state's click
             // state; "closed" leads to "open".
             a.objectName = "door";
             a.objectVerb = "ON_CLICK";
         }),
         {"reset-idle", "event:door_click"}, [](V& t) { EXPECT_STREQ(t.StateOf("door"), "open"); }},
        {"ON_CLICK whose event switches the object still applies the click state of the state before",
         act([](ActionDesc& a) {
             a.objectName = "door";
             a.objectVerb = "ON_CLICK";
         }),
         {"reset-idle", "event:door_click"}, [](V& t) { EXPECT_STREQ(t.StateOf("door"), "open"); },
         [](V& t) {
             // The event handler moves the door to "ajar" mid-click. The click state is still
             // taken from "closed", the state before the event, so the door ends "open".
             t.world.onEvent = [](const char*, SceneObject* source) { source->SetState("ajar", 0); };
         }},
        {"HIGHLIGHT", act([](ActionDesc& a) {
             // HIGHLIGHT only raises HighlightRequest on the object; no world call is recorded.
             a.objectName = "door";
             a.objectVerb = "HIGHLIGHT";
         }),
         {}, [](V& t) { EXPECT_EQ(t.Object("door")->HighlightRequest, 1); }},
        {"CREATE_START_EFFECT", act([](ActionDesc& a) {
             // CREATE_START_EFFECT reaches the world as a decorations call named after the object.
             a.objectName = "door";
             a.objectVerb = "CREATE_START_EFFECT";
         }),
         {"decorations:door"}},
        {"command before the object part", act([](ActionDesc& a) {
             // Both parts are world calls, so their order in world.calls shows the keyword runs
             // before the object part of the same action.
             a.command = "CHANGE_LEVEL";
             a.argument = "hall";
             a.objectName = "door";
             a.stateName = "open";
         }),
         {"change-level:hall", "reset-idle"}},
        {"mini-game OPEN", act([](ActionDesc& a) {
             a.minigameName = "MG";
             a.minigameVerb = "OPEN";
         }),
         {"clear-hint-pointers"},
         [](V& t) {
             // OPEN moves the mini-game to state 1, makes it visible and clears the hint pointers.
             EXPECT_EQ(t.world.minigames[0]->state, 1);
             EXPECT_EQ(t.world.minigames[0]->visible, 1);
             EXPECT_FLOAT_EQ(t.world.minigames[0]->hintCooldown, 5.0f);  // 3 of 6 s, of its own 10 s
         }},
        {"mini-game CLOSE while closed", act([](ActionDesc& a) {
             // CLOSE on a mini-game in state 0 does nothing. The next row starts it in state 2,
             // and CLOSE then moves it to 3 and clears the hint pointers.
             a.minigameName = "MG";
             a.minigameVerb = "CLOSE";
         }),
         {}, [](V& t) { EXPECT_EQ(t.world.minigames[0]->state, 0); }},
        {"mini-game CLOSE while running", act([](ActionDesc& a) {
             a.minigameName = "MG";
             a.minigameVerb = "CLOSE";
         }),
         {"clear-hint-pointers"}, [](V& t) { EXPECT_EQ(t.world.minigames[0]->state, 3); },
         [](V& t) { t.world.minigames[0]->state = 2; }},
        {"ACTIVE_MINIGAME is looked up by the world", act([](ActionDesc& a) {
             // This name is resolved by the world rather than by title. No mini-game is active in
             // this scene, so nothing is recorded.
             a.minigameName = "ACTIVE_MINIGAME";
             a.minigameVerb = "OPEN";
         }),
         {}},
        {"event ENABLE_IMMEDIATE", act([](ActionDesc& a) {
             // ENABLE_IMMEDIATE sets Enabled at once. The next row shows that ENABLE only sets
             // PendingEnable, which a pass ends by turning into Enabled.
             a.eventName = "E1";
             a.eventVerb = "ENABLE_IMMEDIATE";
         }),
         {}, [](V& t) { EXPECT_EQ(t.world.events[0]->Enabled, 1); }},
        {"event ENABLE waits for the end of the pass", act([](ActionDesc& a) {
             a.eventName = "E1";
             a.eventVerb = "ENABLE";
         }),
         {},
         [](V& t) {
             EXPECT_EQ(t.world.events[0]->Enabled, 0);
             EXPECT_EQ(t.world.events[0]->PendingEnable, 1);
         }},
        {"event ACTIVATE fires it with the named object", act([](ActionDesc& a) {
             // ACTIVATE fires E1 with the door as its source. before enables E1 first, because a
             // disabled trigger does not fire. The next row shows that an object name matching no
             // object fires nothing.
             a.eventName = "E1";
             a.eventVerb = "ACTIVATE";
             a.eventObjectName = "door";
         }),
         {"text:fired E1"}, nullptr, [](V& t) { t.world.events[0]->Enabled = 1; }},
        {"event ACTIVATE with an object that names nothing", act([](ActionDesc& a) {
             a.eventName = "E1";
             a.eventVerb = "ACTIVATE";
             a.eventObjectName = "window";
         }),
         {}, nullptr, [](V& t) { t.world.events[0]->Enabled = 1; }},
        {"trigger DISABLE", act([](ActionDesc& a) {
             a.triggerName = "T1";
             a.triggerVerb = "DISABLE";
         }),
         {}, [](V& t) { EXPECT_EQ(t.world.triggers[0]->Enabled, 0); },
         [](V& t) { t.world.triggers[0]->Enabled = 1; }},
        {"trigger ACTIVATE fires it without a source", act([](ActionDesc& a) {
             // A trigger is fired without a source object. before enables T1, and the balloon
             // confirms it ran.
             a.triggerName = "T1";
             a.triggerVerb = "ACTIVATE";
         }),
         {"text:fired T1"}, nullptr, [](V& t) { t.world.triggers[0]->Enabled = 1; }},
        {"ENABLE then DISABLE in one pass leaves it enabled",
         {MakeAction([](ActionDesc& a) {
              // DISABLE in the same pass does not cancel the pending enable set by ENABLE, so
              // EndPass turns T1 on.
              a.triggerName = "T1";
              a.triggerVerb = "ENABLE";
          }),
          MakeAction([](ActionDesc& a) {
              a.triggerName = "T1";
              a.triggerVerb = "DISABLE";
          })},
         {},
         [](V& t) {
             t.EndPass();
             EXPECT_EQ(t.world.triggers[0]->Enabled, 1);
         }},
        {"tutorial OPEN", act([](ActionDesc& a) {
             // Tutorial verbs go to the screens recorder, not the world, which is why Everything
             // merges screens.calls.
             a.tutorialName = "tut";
             a.tutorialVerb = "OPEN";
         }),
         {"open-tutorial:tut"}},
        {"tutorial CLOSE", act([](ActionDesc& a) {
             a.tutorialName = "tut";
             a.tutorialVerb = "CLOSE";
         }),
         {"close-tutorial:tut"}},
        {"find list ACTIVATE", act([](ActionDesc& a) {
             // ACTIVATE sets the list Active and places it in the world once.
             a.findListName = "L";
             a.findListVerb = "ACTIVATE";
         }),
         {}, [](V& t) {
             EXPECT_EQ(t.world.targetObjects[0]->Active, 1);
             EXPECT_EQ(t.world.placedLists.size(), 1u);
         }},
        {"find list DEACTIVATE", act([](ActionDesc& a) {
             a.findListName = "L";
             a.findListVerb = "DEACTIVATE";
         }),
         {}, [](V& t) { EXPECT_EQ(t.world.targetObjects[0]->Active, 0); },
         [](V& t) { t.world.targetObjects[0]->Active = 1; }},
        {"find list CLOSE", act([](ActionDesc& a) {
             // CLOSE marks the list as Closing; Active is not asserted here.
             a.findListName = "L";
             a.findListVerb = "CLOSE";
         }),
         {}, [](V& t) { EXPECT_EQ(t.world.targetObjects[0]->Closing, 1); }},
        {"found object without picture or model on a 1024-wide layout is counted",
         act([](ActionDesc& a) {
             // Nothing to fly, so the entry is counted at once. The point is scaled from the
             // 1024-wide layout to 800: x 512 × 800 / 1024 = 400, y 384 × 800 / 1024 = 300.
             a.findListName = "L";
             a.foundObjectName = "key";
             a.screenPoint = 1;
             a.x = 512.0f;
             a.y = 384.0f;
         }),
         {"clear-miss-clicks", "sound:item_found"},
         [](V& t) {
             EXPECT_EQ(t.Entry()->FoundCount, 1);
             ASSERT_FALSE(t.world.soundPoints.empty());
             EXPECT_FLOAT_EQ(t.world.soundPoints.back().x, 400.0f);  // 512 x 800 / 1024
             EXPECT_FLOAT_EQ(t.world.soundPoints.back().y, 300.0f);
         },
         [](V& t) { t.world.targetObjects[0]->Active = 1; }},
        {"found object of a target whose state has a fly picture flies from the target",
         act([](ActionDesc& a) {
             // The named target's current state has a fly picture, so a flight is added instead of
             // a count, and the sound is placed at the key's screen position.
             a.findListName = "L";
             a.foundObjectName = "key";
             a.objectName = "key";
             a.screenPoint = 1;
             a.x = 512.0f;
         }),
         {"clear-miss-clicks", "sound:item_found"},
         [](V& t) {
             EXPECT_EQ(t.Entry()->FoundCount, 0);
             EXPECT_EQ(t.Entry()->Flights.size(), 1u);
             const Vector3 from = t.Object("key")->GetScreenPosition();
             EXPECT_FLOAT_EQ(t.world.soundPoints.back().x, from.x);
             EXPECT_FLOAT_EQ(t.world.soundPoints.back().y, from.y);
         },
         [](V& t) {
             t.world.targetObjects[0]->Active = 1;
             // Setting FlyPicture to 0 gives the key's current state a picture index, which makes
             // the found entry fly.
             t.Object("key")->GetCurrentState()->FlyPicture = 0;
         }},
        {"found object from a scene point flies from the projected point", act([](ActionDesc& a) {
             // With screenPoint 0, x and y are scene coordinates projected by the world. The
             // expected (20, 40) is twice (10, 20), as this recording world projects them.
             a.findListName = "L";
             a.foundObjectName = "key";
             a.x = 10.0f;
             a.y = 20.0f;
         }),
         {"clear-miss-clicks", "sound:item_found"},
         [](V& t) {
             EXPECT_FLOAT_EQ(t.world.soundPoints.back().x, 20.0f);
             EXPECT_FLOAT_EQ(t.world.soundPoints.back().y, 40.0f);
         }},
        {"inventory HIGHLIGHT_ON", act([](ActionDesc& a) {
             // HIGHLIGHT_ON sets the carried item's HintFlag to 1. HIGHLIGHT_OFF clears it, after
             // before has set it to 1.
             a.itemName = "knife";
             a.itemVerb = "HIGHLIGHT_ON";
         }),
         {}, [](V& t) { EXPECT_EQ(t.Carried("knife")->HintFlag, 1); }},
        {"inventory HIGHLIGHT_OFF", act([](ActionDesc& a) {
             a.itemName = "knife";
             a.itemVerb = "HIGHLIGHT_OFF";
         }),
         {}, [](V& t) { EXPECT_EQ(t.Carried("knife")->HintFlag, 0); },
         [](V& t) { t.Carried("knife")->HintFlag = 1; }},
        {"inventory ADD from a scene point plays item_given", act([](ActionDesc& a) {
             // ADD from a scene point plays item_given at the projected point (5 projects to 10),
             // then item_flash. From a screen point only item_flash plays.
             a.itemName = "sharp knife";
             a.itemVerb = "ADD";
             a.x = 5.0f;
             a.y = 6.0f;
         }),
         {"sound:item_given", "sound:item_flash"},
         [](V& t) {
             EXPECT_NE(t.Carried("sharp knife"), nullptr);
             EXPECT_FLOAT_EQ(t.world.soundPoints.front().x, 10.0f);
         }},
        {"inventory ADD from a screen point plays nothing", act([](ActionDesc& a) {
             a.itemName = "sharp knife";
             a.itemVerb = "ADD";
             a.screenPoint = 1;
         }),
         {"sound:item_flash"}, [](V& t) { EXPECT_NE(t.Carried("sharp knife"), nullptr); }},
        {"inventory ADD from a find list that is not found", act([](ActionDesc& a) {
             // When sourceFindListName matches no list, the ADD does nothing: no item and no
             // sound.
             a.itemName = "sharp knife";
             a.itemVerb = "ADD";
             a.sourceFindListName = "nope";
             a.x = 5.0f;
         }),
         {}, [](V& t) { EXPECT_EQ(t.Carried("sharp knife"), nullptr); }},
        {"inventory REMOVE", act([](ActionDesc& a) {
             // REMOVE drops the carried knife, so Carried returns nullptr.
             a.itemName = "knife";
             a.itemVerb = "REMOVE";
         }),
         {}, [](V& t) { EXPECT_EQ(t.Carried("knife"), nullptr); }},
        {"inventory TRANSFORM", act([](ActionDesc& a) {
             // TRANSFORM replaces the knife with the new definition. Only the appearance of "sharp
             // knife" is asserted.
             a.itemName = "knife";
             a.newItemName = "sharp knife";
             a.itemVerb = "TRANSFORM";
         }),
         {}, [](V& t) { EXPECT_NE(t.Carried("sharp knife"), nullptr); }},
        {"inventory ADD_WITHOUT_FLY", act([](ActionDesc& a) {
             // ADD_WITHOUT_FLY adds the item without any recorded sound.
             a.itemName = "sharp knife";
             a.itemVerb = "ADD_WITHOUT_FLY";
         }),
         {}, [](V& t) { EXPECT_NE(t.Carried("sharp knife"), nullptr); }},
        {"held item by name", act([](ActionDesc& a) { a.heldItemName = "knife"; }), {},
         [](V& t) { EXPECT_EQ(t.world.heldItem, t.Carried("knife")); }},
        {"held item NULL", act([](ActionDesc& a) { a.heldItemName = "NULL"; }), {},
         [](V& t) { EXPECT_EQ(t.world.heldItem, nullptr); }, [](V& t) { t.world.SetHeldItem("knife"); }},
        {"held item not carried", act([](ActionDesc& a) { a.heldItemName = "sharp knife"; }), {},
         [](V& t) { EXPECT_EQ(t.world.heldItem, nullptr); }, [](V& t) { t.world.SetHeldItem("knife"); }},
    };
    // Each row gets a fresh fixture through TearDown and SetUp. onEvent is reset because one row
    // installs a handler.
    for (const VerbCase& k : cases) {
        SCOPED_TRACE(k.what);
        TearDown();
        SetUp();
        world.onEvent = nullptr;
        BuildScene();
        // before runs on the built scene so its edits are not overwritten. The recorders are
        // cleared after it, so calls made by before are not expected.
        if (k.before) k.before(*this);
        world.calls.clear();
        screens.calls.clear();
        world.log.clear();
        world.soundPoints.clear();
        // The source is looked up after before, so it is the live object of this row's scene.
        SceneObject* source = k.source != nullptr ? Object(k.source) : nullptr;
        for (const ActionDesc& desc : k.actions) {
            const std::string bytes = ActionRecord(desc);
            FileReader reader(bytes.data(), bytes.size());
            Action action;
            ASSERT_EQ(action.Load(reader), kStatusOk);
            // Every row, including unknown keywords and names matching nothing, must still report
            // kStatusOk.
            EXPECT_EQ(action.Execute(source), kStatusOk);
        }
        EXPECT_EQ(Everything(), k.expected);
        if (k.check) k.check(*this);
    }
}

// ---- A scripted scene -----------------------------------------------------------------------

// The world of a scene with its click record: "MDOWN_OBJ" names the object hit by the last
// button-down while its state has HoverTarget.
class ClickWorld : public RecordingWorld {
  public:
    // "MDOWN_OBJ" resolves to the clicked object only while that object's current state is a hover
    // target. Otherwise it resolves to nullptr and any condition naming it fails. All other names
    // use the normal lookup.
    SceneObject* FindObject(const char* name) const override {
        if (name != nullptr && std::string(name) == "MDOWN_OBJ") {
            const ObjectState* state = clicked != nullptr ? clicked->GetCurrentState() : nullptr;
            return state != nullptr && state->HoverTarget != 0 ? clicked : nullptr;
        }
        return RecordingWorld::FindObject(name);
    }
    // Set by Click and cleared by TriggerPass, so one click is visible to exactly one pass.
    SceneObject* clicked = nullptr;
};

class ScriptedSceneTest : public LevelTestWith<ClickWorld> {
  protected:
    // Clears the level objects and hasLevel as well, because these tests add their own objects
    // instead of calling BuildScene.
    void TearDown() override {
        world.heldItem = nullptr;
        world.inventory.reset();
        world.triggers.clear();
        world.targetObjects.clear();
        world.levelObjects.clear();
        world.hasLevel = false;
        LevelTestWith<ClickWorld>::TearDown();
    }

    // The minimal trigger pass: every trigger in name order, then the pending enables, then the
    // click record is cleared.
    void TriggerPass() {
        // Triggers fire in vector order, which matches the "1_".."4_" name order because
        // AddTrigger appends them that way.
        for (const auto& trigger : world.triggers) trigger->Fire(nullptr);
        // Pending enables are applied only after every trigger has fired, so an ENABLE takes
        // effect in the next pass.
        for (const auto& trigger : world.triggers) {
            if (trigger->PendingEnable != 0) {
                trigger->Enabled = 1;
                trigger->PendingEnable = 0;
            }
        }
        world.clicked = nullptr;
    }
    // Looks the object up by its real name; only the stored pointer is later matched against
    // "MDOWN_OBJ".
    void Click(const char* name) { world.clicked = world.FindObject(name); }
    // Assumes the object exists and has a current state; both hold for the objects these tests
    // add.
    const char* StateOf(const char* name) { return world.FindObject(name)->GetCurrentState()->Name.c_str(); }

    void AddTrigger(TriggerDesc desc) {
        const std::string bytes = TriggerRecord(desc);
        FileReader reader(bytes.data(), bytes.size());
        world.triggers.push_back(std::make_unique<Trigger>());
        // An ASSERT inside a void helper returns only from the helper, so the test goes on with a
        // trigger that did not load.
        ASSERT_EQ(world.triggers.back()->Load(reader), kStatusOk);
    }
    void AddObject(const std::string& name, const std::string& state, std::vector<StateDesc> states) {
        ObjectDesc desc;
        desc.name = name;
        desc.stateName = state;
        desc.states = std::move(states);
        world.levelObjects.push_back(ObjectFrom(desc));
    }
};

TEST_F(ScriptedSceneTest, AClickFindsAHiddenObjectAndAnItemIsPickedUpAndUsed) {
    world.hasLevel = true;
    StateDesc hidden = NamedState("hidden");
    hidden.hoverTarget = 1;
    AddObject("cup", "hidden", {hidden, NamedState("taken")});
    StateDesc lying = NamedState("lying");
    lying.hoverTarget = 1;
    AddObject("key", "lying", {lying, NamedState("gone")});
    StateDesc tied = NamedState("tied");
    tied.hoverTarget = 1;
    AddObject("rope", "tied", {tied, NamedState("cut")});
    // The flight takes the picture of the state the cup is in when the find-list part runs.
    world.levelObjects[0]->FindState("taken")->FlyPicture = 0;
    FindListDesc list;
    list.name = "L";
    // The list starts active so the find part is accepted on the first click.
    list.active = 1;
    FindEntryDesc entry;
    entry.entryName = "cup";
    list.entries = {entry};
    const std::string listBytes = FindListRecord(list);
    FileReader listReader(listBytes.data(), listBytes.size());
    world.targetObjects.push_back(std::make_unique<TargetObject>());
    world.targetObjects.back()->Load(listReader);
    invfix::InventoryDesc inventory;
    invfix::DefinitionDesc knife;
    knife.name = "knife";
    // The knife is defined but not carried until the pick trigger adds it.
    inventory.definitions = {knife};
    const std::string inventoryBytes = invfix::InventoryRecord(inventory);
    FileReader inventoryReader(inventoryBytes.data(), inventoryBytes.size());
    world.inventory = std::make_unique<Inventory>();
    world.inventory->Load(inventoryReader);

    // Builds a clause that holds only when the last click hit this object while it was in this
    // state.
    auto clicked = [](const char* object, const char* state) {
        ConditionDesc c;
        c.objectReference = "MDOWN_OBJ";
        c.objectName = object;
        c.stateName = state;
        return c;
    };
    TriggerDesc find;  // a click on the hidden cup
    find.name = "1_find_cup";
    find.condition = clicked("cup", "hidden");
    find.actions = {MakeAction([](ActionDesc& a) {
        a.objectName = "cup";
        a.stateName = "taken";
        a.findListName = "L";
        a.foundObjectName = "cup";
    })};
    AddTrigger(find);
    TriggerDesc done;  // the next trigger: once the list is done
    done.name = "2_all_found";
    done.fireOnce = 1;
    ConditionDesc allFound;
    allFound.findListName = "L";
    // IS_DONE fails while the cup is still flying, so this trigger waits for the flight to land.
    allFound.findListVerb = "IS_DONE";
    done.condition = allFound;
    done.actions = {MakeAction([](ActionDesc& a) {
        a.command = "SET_HERO_TEXT";
        a.argument = "all found";
    })};
    AddTrigger(done);
    TriggerDesc pick;  // a click on the key with nothing held picks up the knife
    pick.name = "3_pick_knife";
    pick.condition = clicked("key", "lying");
    // The pick trigger needs an empty hand as well as a click on the lying key.
    pick.condition->heldItemName = "NULL";
    pick.actions = {MakeAction([](ActionDesc& a) {
        a.objectName = "key";
        a.stateName = "gone";
        a.itemName = "knife";
        a.itemVerb = "ADD_WITHOUT_FLY";
        // One action switches the key, adds the knife without a flight and puts it in the hand, so
        // the next trigger sees it held.
        a.heldItemName = "knife";
    })};
    AddTrigger(pick);
    TriggerDesc use;  // the knife used on the rope
    use.name = "4_cut_rope";
    use.condition = clicked("rope", "tied");
    // The cut needs the knife in hand as well as a click on the tied rope.
    use.condition->heldItemName = "knife";
    use.actions = {MakeAction([](ActionDesc& a) {
        a.objectName = "rope";
        a.stateName = "cut";
        a.itemName = "knife";
        a.itemVerb = "REMOVE";
        // Removing the knife and emptying the hand in the same action leaves no held pointer to a
        // removed item.
        a.heldItemName = "NULL";
    })};
    AddTrigger(use);

    // A click on the rope with nothing held does nothing.
    Click("rope");
    TriggerPass();
    EXPECT_STREQ(StateOf("rope"), "tied");

    Click("cup");
    TriggerPass();
    EXPECT_STREQ(StateOf("cup"), "taken");
    ObjectToFind* cup = world.targetObjects[0]->FindEntry("cup");
    EXPECT_EQ(cup->Flights.size(), 1u);
    EXPECT_EQ(cup->FoundCount, 0);
    // The click was cleared by the previous pass, so the find trigger does not fire again while
    // the list waits.
    TriggerPass();  // still flying: the next trigger waits
    EXPECT_EQ(world.triggers[1]->FireCount, 0);
    // At most 400 frames of 0.05 s, 20 s in all, stopping as soon as the list reports done.
    for (int frame = 0; frame < 400 && world.targetObjects[0]->IsDone() == 0; ++frame) {
        world.targetObjects[0]->UpdatePanel(0.05f, Vector3(400.0f, 39.0f, 0.0f), 0);
    }
    EXPECT_TRUE(cup->Flights.empty());
    EXPECT_EQ(cup->FoundCount, 1);  // counted on arrival
    // Now that the list is done, "2_all_found" fires once, and fireOnce keeps it from firing in
    // later passes.
    TriggerPass();
    EXPECT_EQ(world.triggers[1]->FireCount, 1);
    ASSERT_FALSE(world.balloons.empty());
    EXPECT_EQ(world.balloons.back().text, "all found");

    Click("key");
    TriggerPass();
    EXPECT_STREQ(StateOf("key"), "gone");
    ASSERT_NE(world.heldItem, nullptr);
    EXPECT_STREQ(world.heldItem->GetName(), "knife");

    // Balloons are cleared so the last check shows the rope trigger adds no text.
    world.balloons.clear();
    Click("rope");
    TriggerPass();
    EXPECT_STREQ(StateOf("rope"), "cut");
    EXPECT_EQ(world.heldItem, nullptr);
    EXPECT_EQ(world.inventory->FindItem("knife"), nullptr);
    EXPECT_TRUE(world.balloons.empty());
    // The click was seen by one pass only.
    TriggerPass();
    EXPECT_EQ(world.triggers[0]->FireCount, 1);
}

// LoadGraphics registers the portrait under its full path, but only looks up action pictures among
// animations already registered. An unknown picture stays -1 and is not added. ReleaseGraphics
// resets the indices to -1.
TEST_F(ScriptTest, GraphicsRegisterThePortraitButOnlyFindTheActionsPictures) {
    // The found picture of the action resolves to this registered animation.
    const int32_t known = AddAnimation("fly", 2, 8);
    TriggerDesc desc;
    desc.portraitName = "data\\anim\\portrait.bmp";
    desc.actions = {MakeAction([](ActionDesc& a) {
        a.foundPictureName = "data\\anim\\fly.bmp";
        a.itemPictureName = "data\\anim\\absent.bmp";
    })};
    auto trigger = TriggerFrom(TriggerRecord(desc));
    AnimationManager& animations = g_Application->GetAnimationManager();
    // Called after loading; before this every picture index is -1.
    trigger->LoadGraphics();
    EXPECT_GE(trigger->Portrait, 0);
    EXPECT_EQ(trigger->Portrait, animations.FindByName("data\\anim\\portrait.bmp"));
    EXPECT_EQ(trigger->Actions[0]->FoundPicture, known);
    EXPECT_EQ(trigger->Actions[0]->ItemPicture, -1);
    // Confirms the missing item picture was not registered as a side effect of the lookup.
    EXPECT_EQ(animations.FindByName("data\\anim\\absent.bmp"), -1);
    // After release the portrait and action indices read -1 again, the state right after Load.
    trigger->ReleaseGraphics();
    EXPECT_EQ(trigger->Portrait, -1);
    EXPECT_EQ(trigger->Actions[0]->FoundPicture, -1);
}
