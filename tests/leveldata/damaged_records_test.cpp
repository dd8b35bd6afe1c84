// Every record reader of the level data over damaged data: a string count of -1 is a missing
// string and reading goes on, a list count of -1 holds no records, a count past the end or a cut
// inside a record ends the data with what was read whole, and a condition tree deeper than 64
// levels ends it too. Nothing crashes and nothing larger than the data is allocated.
#include <functional>

#include "fixtures/inventory_records.h"
#include "fixtures/script_records.h"
#include "level_env.h"
#include "leveldata/target_object.h"
#include "leveldata/trigger.h"

using namespace levelfix;

namespace {

// The record with the string `marker` written with the count `count` and no bytes.
std::string BentString(const std::string& record, const std::string& marker, int32_t count) {
    // Only the first occurrence is replaced, so each marker is written in upper case where the
    // record's other strings are not, to keep it unique.
    const std::string stored = Str(marker);
    const size_t at = record.find(stored);
    // A missing marker fails the case and returns the record unchanged instead of slicing at npos.
    EXPECT_NE(at, std::string::npos) << marker;
    if (at == std::string::npos) return record;
    // The whole encoded string is swapped for the bare count, so the reader meets the count with
    // no string bytes after it.
    return record.substr(0, at) + I32(count) + record.substr(at + stored.size());
}

template <typename Record>
int32_t LoadFrom(Record& record, const std::string& bytes) {
    // The reader spans exactly the given bytes, so a truncated string is seen as the end of the
    // data.
    FileReader reader(bytes.data(), bytes.size());
    return record.Load(reader);
}

ActionDesc HeroAction(const std::string& text) {
    ActionDesc a;
    a.command = "SET_HERO_TEXT";
    a.argument = text;
    return a;
}

TriggerDesc TwoListTrigger() {
    TriggerDesc t;
    t.name = "NAME";
    t.heroText = "hero";
    t.actions = {HeroAction("a1"), HeroAction("a2")};
    t.elseActions = {HeroAction("e1")};
    return t;
}

StateDesc State(const std::string& name) {
    StateDesc s;
    s.name = name;
    s.npcText = "npc";
    return s;
}

}  // namespace

class DamagedRecordsTest : public LevelTest {};

TEST_F(DamagedRecordsTest, EveryReaderStopsAtTheEndOfTheDataWithWhatWasRead) {
    struct Case {
        const char* what;
        std::function<void()> run;
    };
    // Each case is a lambda so that one loop can run them all under a label naming the damage.
    const std::vector<Case> cases = {
        // ---- Triggers, conditions, actions ----
        {"trigger: name count -1 is no name, reading goes on",
         [] {
             Trigger t;
             // The -1 count yields an empty name. The hero text and both actions after it are
             // still read, so the record loads OK.
             EXPECT_EQ(LoadFrom(t, BentString(TriggerRecord(TwoListTrigger()), "NAME", -1)), kStatusOk);
             EXPECT_EQ(t.Name, "");
             EXPECT_EQ(t.HeroText, "hero");
             EXPECT_EQ(t.Actions.size(), 2u);
         }},
        {"trigger: action count -1 is no actions, the else-actions follow",
         [] {
             TriggerDesc d = TwoListTrigger();
             d.actions.clear();
             // The -1 count is written with no action bytes after it, so the next field read is
             // the else-action count.
             d.actionCount = -1;
             Trigger t;
             EXPECT_EQ(LoadFrom(t, TriggerRecord(d)), kStatusOk);
             EXPECT_TRUE(t.Actions.empty());
             ASSERT_EQ(t.ElseActions.size(), 1u);
             EXPECT_EQ(t.ElseActions[0]->Argument, "e1");
         }},
        {"trigger: has-condition -1 is no condition",
         [] {
             TriggerDesc d = TwoListTrigger();
             d.hasCondition = -1;
             Trigger t;
             EXPECT_EQ(LoadFrom(t, TriggerRecord(d)), kStatusOk);
             EXPECT_EQ(t.ConditionTree, nullptr);
             EXPECT_EQ(t.Actions.size(), 2u);
         }},
        {"trigger: action count past the end keeps the whole actions",
         [] {
             TriggerDesc d = TwoListTrigger();
             // A count of 2^31 - 1 must not be allocated up front: the two written actions are
             // read, and the data then ends.
             d.actionCount = 0x7FFFFFFF;
             d.elseActions.clear();
             d.elseActionCount = 0;
             Trigger t;
             std::string bytes = TriggerRecord(d);
             // With the else-actions empty, the last 4 bytes are the else-action count, so the
             // data ends right after the second action.
             bytes.resize(bytes.size() - 4);  // no else-action count
             EXPECT_EQ(LoadFrom(t, bytes), kStatusFail);
             EXPECT_EQ(t.Actions.size(), 2u);
             EXPECT_EQ(t.Name, "NAME");
         }},
        {"trigger: cut inside the second action",
         [] {
             const std::string whole = TriggerRecord(TwoListTrigger());
             // Removing the else-action record and its 4-byte count leaves the data ending after
             // the second action. Taking 10 bytes more cuts inside that action, which is dropped,
             // while the first is kept.
             const std::string cut = whole.substr(0, whole.size() - ActionRecord(HeroAction("e1")).size() - 4 - 10);
             Trigger t;
             EXPECT_EQ(LoadFrom(t, cut), kStatusFail);
             ASSERT_EQ(t.Actions.size(), 1u);
             EXPECT_EQ(t.Actions[0]->Argument, "a1");
             EXPECT_TRUE(t.ElseActions.empty());
         }},
        {"trigger: a string count past the end",
         [] {
             Trigger t;
             // A 2^30 string length cannot fit, so the name is left empty. Reading stops before
             // the actions, and the enabled flag keeps the 1 the test checks.
             EXPECT_EQ(LoadFrom(t, BentString(TriggerRecord(TwoListTrigger()), "NAME", 1 << 30)), kStatusFail);
             EXPECT_EQ(t.Name, "");
             EXPECT_EQ(t.Enabled, 1);
             EXPECT_TRUE(t.Actions.empty());
         }},
        {"trigger: a condition tree 64 deep is read whole",
         [] {
             TriggerDesc d = TwoListTrigger();
             // Exactly the depth limit is allowed, and the tree evaluates to 1.
             d.condition = NestedConditions(Condition::kMaxDepth);
             Trigger t;
             EXPECT_EQ(LoadFrom(t, TriggerRecord(d)), kStatusOk);
             EXPECT_EQ(t.Actions.size(), 2u);
             EXPECT_EQ(t.ConditionTree->Evaluate(), 1);
         }},
        // The node that does not fit is not read and each node above it, cut short, is dropped
        // from its parent: the trigger keeps the root it was reading, without children.
        {"trigger: a condition tree 65 deep ends the data",
         [] {
             TriggerDesc d = TwoListTrigger();
             // One level past the limit fails the whole trigger, and the actions after the
             // condition are never read.
             d.condition = NestedConditions(Condition::kMaxDepth + 1);
             Trigger t;
             EXPECT_EQ(LoadFrom(t, TriggerRecord(d)), kStatusFail);
             EXPECT_TRUE(t.Actions.empty());
             int32_t depth = 0;
             // The walk follows each node's first child to count how many levels survived.
             for (const Condition* c = t.ConditionTree.get(); c != nullptr;
                  c = c->Children.empty() ? nullptr : c->Children[0].get()) {
                 ++depth;
             }
             // Only the root remains: each cut-short node under it was dropped from its parent.
             EXPECT_EQ(depth, 1);
         }},
        {"condition: child count -1 is no children",
         [] {
             ConditionDesc d;
             d.type = 2;
             d.childCount = -1;
             Condition c;
             EXPECT_EQ(LoadFrom(c, ConditionRecord(d)), kStatusOk);
             EXPECT_TRUE(c.Children.empty());
             EXPECT_EQ(c.Type, 2);
         }},
        {"condition: child count past the end",
         [] {
             ConditionDesc d;
             // The count claims about a billion children, but only one is written. That one is
             // kept, and the load fails at the end of the data.
             d.childCount = 0x40000000;
             d.children = {ConditionDesc{}};
             Condition c;
             EXPECT_EQ(LoadFrom(c, ConditionRecord(d)), kStatusFail);
             EXPECT_EQ(c.Children.size(), 1u);
         }},
        {"action: a string count -1 is missing, reading goes on",
         [] {
             ActionDesc d = HeroAction("ARG");
             d.itemVerb = "ADD";
             d.size = 2.0f;
             Action a;
             // The argument string is missing while the item verb and the size after it are read
             // as written.
             EXPECT_EQ(LoadFrom(a, BentString(ActionRecord(d), "ARG", -1)), kStatusOk);
             EXPECT_EQ(a.Argument, "");
             EXPECT_EQ(a.ItemVerb, "ADD");
             EXPECT_EQ(a.Size, 2.0f);
         }},
        {"action: cut inside the record",
         [] {
             ActionDesc d = HeroAction("ARG");
             d.itemVerb = "ADD";
             const std::string bytes = ActionRecord(d);
             Action a;
             // Cutting the last 6 bytes leaves both strings whole, but the size is not read, so it
             // keeps 0.0.
             EXPECT_EQ(LoadFrom(a, bytes.substr(0, bytes.size() - 6)), kStatusFail);
             EXPECT_EQ(a.Argument, "ARG");
             EXPECT_EQ(a.ItemVerb, "ADD");
             EXPECT_EQ(a.Size, 0.0f);
         }},
        // ---- States and objects ----
        {"state: event-name count -1 is no names, reading goes on",
         [] {
             StateDesc d = State("open");
             d.eventNames.clear();
             // 0xFFFFFFFF read as a signed count is -1, the same "none" marker as in the other
             // cases.
             d.eventCount = 0xFFFFFFFFu;
             ObjectState s;
             EXPECT_EQ(LoadFrom(s, StateRecord(d)), kStatusOk);
             EXPECT_EQ(s.Name, "open");
             EXPECT_EQ(s.NpcText, "npc");
         }},
        {"state: a string count -1",
         [] {
             ObjectState s;
             // The bent marker is the state's own name, so "npc" after it still loads.
             EXPECT_EQ(LoadFrom(s, BentString(StateRecord(State("NAME")), "NAME", -1)), kStatusOk);
             EXPECT_EQ(s.Name, "");
             EXPECT_EQ(s.NpcText, "npc");
         }},
        {"object: state count -1 is no states",
         [] {
             ObjectDesc d;
             d.name = "door";
             // A state count of -1 leaves the object with no states while its name still loads.
             d.stateCount = 0xFFFFFFFFu;
             SceneObject o;
             EXPECT_EQ(LoadFrom(o, ObjectRecord(d)), kStatusOk);
             EXPECT_EQ(o.Name, "door");
             EXPECT_TRUE(o.States.empty());
         }},
        {"object: state count past the end keeps the whole states",
         [] {
             ObjectDesc d;
             d.name = "door";
             d.states = {State("a"), State("b")};
             // Both written states are kept before the oversized count runs into the end of the
             // data.
             d.stateCount = 0x7FFFFFFFu;
             SceneObject o;
             EXPECT_EQ(LoadFrom(o, ObjectRecord(d)), kStatusFail);
             EXPECT_EQ(o.States.size(), 2u);
         }},
        {"object: cut inside the second state",
         [] {
             ObjectDesc d;
             d.name = "door";
             d.states = {State("a"), State("b")};
             const std::string bytes = ObjectRecord(d);
             SceneObject o;
             // Removing 20 bytes cuts inside the second state only, so the first, "a", is kept
             // whole.
             EXPECT_EQ(LoadFrom(o, bytes.substr(0, bytes.size() - 20)), kStatusFail);
             ASSERT_EQ(o.States.size(), 1u);
             EXPECT_EQ(o.States[0]->Name, "a");
         }},
        {"screen indices: count -1 reads none",
         [] {
             ObjectDesc d;
             d.states = {State("a")};
             SceneObject o;
             // The object is loaded first so that its one state exists to receive a screen index.
             LoadFrom(o, ObjectRecord(d));
             o.States[0]->ScreenIndex = 7;
             // The record holds an index of 3 behind a -1 count. The state keeps the 7 set above,
             // which shows that none was applied.
             const std::string bytes = ScreenIndexRecord({3}, 0xFFFFFFFFu);
             FileReader reader(bytes.data(), bytes.size());
             EXPECT_EQ(o.LoadScreenIndices(reader), kStatusOk);
             EXPECT_EQ(o.States[0]->ScreenIndex, 7);
         }},
        // ---- Find lists ----
        {"find entry: a string count -1",
         [] {
             FindEntryDesc d;
             d.entryName = "ENTRY";
             d.baseName = "base";
             d.count = 3;
             ObjectToFind e;
             // Only the entry name is missing; the base name and count that follow still load.
             EXPECT_EQ(LoadFrom(e, BentString(FindEntryRecord(d), "ENTRY", -1)), kStatusOk);
             EXPECT_EQ(e.EntryName, "");
             EXPECT_EQ(e.BaseName, "base");
             EXPECT_EQ(e.Count, 3);
         }},
        {"find list: entry count -1 is no entries, the flags follow",
         [] {
             FindListDesc d;
             d.name = "L";
             // The entry count of -1 reads no entries, and the active flag written after the list
             // still loads as 1.
             d.entryCount = 0xFFFFFFFFu;
             d.active = 1;
             TargetObject l;
             EXPECT_EQ(LoadFrom(l, FindListRecord(d)), kStatusOk);
             EXPECT_TRUE(l.Entries.empty());
             EXPECT_EQ(l.Active, 1);
         }},
        {"find list: entry count past the end",
         [] {
             FindListDesc d;
             d.name = "L";
             d.entries = {FindEntryDesc{}};
             // The one written entry is kept when the oversized count meets the end of the data.
             d.entryCount = 0x7FFFFFFFu;
             TargetObject l;
             EXPECT_EQ(LoadFrom(l, FindListRecord(d)), kStatusFail);
             EXPECT_EQ(l.Entries.size(), 1u);
         }},
        // ---- Inventory ----
        {"inventory: definition count -1 is no definitions, the items follow",
         [] {
             invfix::InventoryDesc d;
             // The -1 definition count skips the definitions, and the item list after it is read
             // with its slot intact.
             d.definitionCount = -1;
             invfix::ItemDesc item;
             item.definitionName = "knife";
             item.slot = 2;
             d.items = {item};
             Inventory inventory;
             EXPECT_EQ(LoadFrom(inventory, invfix::InventoryRecord(d)), kStatusOk);
             EXPECT_TRUE(inventory.Objects.empty());
             ASSERT_EQ(inventory.Items.size(), 1u);
             EXPECT_EQ(inventory.Items[0]->Slot, 2);
         }},
        {"inventory: item count -1 is no items",
         [] {
             invfix::InventoryDesc d;
             invfix::DefinitionDesc knife;
             knife.name = "knife";
             d.definitions = {knife};
             // The knife definition loads, and the -1 item count reads no items.
             d.itemCount = -1;
             Inventory inventory;
             EXPECT_EQ(LoadFrom(inventory, invfix::InventoryRecord(d)), kStatusOk);
             EXPECT_EQ(inventory.Objects.size(), 1u);
             EXPECT_TRUE(inventory.Items.empty());
         }},
        {"inventory: item count past the end",
         [] {
             invfix::InventoryDesc d;
             invfix::DefinitionDesc knife;
             knife.name = "knife";
             d.definitions = {knife};
             invfix::ItemDesc item;
             item.definitionName = "knife";
             d.items = {item};
             // The definition and the one written item are both kept before the count runs out of
             // data.
             d.itemCount = 0x7FFFFFFF;
             Inventory inventory;
             EXPECT_EQ(LoadFrom(inventory, invfix::InventoryRecord(d)), kStatusFail);
             EXPECT_EQ(inventory.Objects.size(), 1u);
             EXPECT_EQ(inventory.Items.size(), 1u);
         }},
        {"inventory definition: a string count -1",
         [] {
             invfix::DefinitionDesc knife;
             knife.name = "NAME";
             knife.displayText = "text";
             InventoryObject o;
             // The definition's name is missing while its display text after it is read.
             EXPECT_EQ(LoadFrom(o, BentString(invfix::DefinitionRecord(knife), "NAME", -1)), kStatusOk);
             EXPECT_EQ(o.Name, "");
             EXPECT_EQ(o.DisplayText, "text");
         }},
        {"inventory item: cut inside the record",
         [] {
             invfix::ItemDesc item;
             item.nameOverride = "x";
             item.definitionName = "knife";
             item.slot = 4;
             const std::string bytes = invfix::ItemRecord(item);
             InventoryItem i(-1);
             // The reader is given 2 bytes fewer than the record, so the cut comes from the
             // reader's length, not a shorter string. The name override, read early, is kept.
             FileReader reader(bytes.data(), bytes.size() - 2);
             EXPECT_EQ(i.Load(reader), kStatusFail);
             EXPECT_EQ(i.NameOverride, "x");
         }},
    };
    for (const Case& c : cases) {
        // The label is attached to any failure inside the case, so the damaged record can be
        // identified.
        SCOPED_TRACE(c.what);
        c.run();
    }
}
