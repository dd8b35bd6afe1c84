/*
 * Loads, saves, clones and evaluates a level's triggers and their condition trees. A Trigger owns
 * an optional Condition tree and two action lists; Fire evaluates the tree, then either shows its
 * texts and runs Actions, or runs ElseActions. Condition nodes either combine their children with
 * OR or AND or test one clause through g_WorldServices and g_ScreenQueries. Save and Load share
 * one field list per type, so writing and reading keep the same order, and a process-wide counter
 * bounds nested firings.
 */
#include "leveldata/trigger.h"

#include <algorithm>
#include <limits>

#include "core/file_reader.h"
#include "core/status.h"
#include "leveldata/graphics_handles.h"
#include "leveldata/inventory.h"
#include "leveldata/object_state.h"
#include "leveldata/record_io.h"
#include "leveldata/scene_object.h"
#include "leveldata/screen_queries.h"
#include "leveldata/script_minigame.h"
#include "leveldata/target_object.h"
#include "leveldata/world_services.h"

// The condition record: int32 type, need visible, need hover target, need highlight target;
// tutorial name, tutorial verb, object name, state name, object reference, held item name, find
// list name, find list verb, mini-game name, mini-game verb, carried item name, carried item verb;
// int32 child count and the children, depth first.
//
// The trigger record: int32 enabled; name, portrait name, NPC text, hero text; int32 fire once,
// fire count, has condition; the condition when it has one; int32 action count and the actions;
// int32 else-action count and the else-actions.

namespace {

// Number of Fire calls currently on the stack across all triggers; Fire refuses to start once it
// reaches kMaxNestedFirings, so actions that fire triggers cannot recurse without bound.
int32_t g_FiringDepth = 0;

// Counts one Trigger::Fire in progress for its lifetime.
class FiringScope {
  public:
    // Increments on construction and decrements on destruction, so every return path out of Fire,
    // early or not, restores the count.
    FiringScope() { ++g_FiringDepth; }
    ~FiringScope() { --g_FiringDepth; }
    FiringScope(const FiringScope&) = delete;
    FiringScope& operator=(const FiringScope&) = delete;
};

// One field list for both directions: io is a RecordWriter when saving and a RecordReader when
// loading, so this order is the record order and changing it changes saving and loading together.
template <typename Node, typename Io>
bool ConditionFields(Node& c, Io& io) {
    return io(c.Type, c.NeedVisible, c.NeedHoverTarget, c.NeedHighlightTarget, c.TutorialName, c.TutorialVerb,
              c.ObjectName, c.StateName, c.ObjectReference, c.HeldItemName, c.FindListName, c.FindListVerb,
              c.MinigameName, c.MinigameVerb, c.CarriedItemName, c.CarriedItemVerb);
}

// The trigger's leading fields in record order; the has-condition flag is written separately
// because it comes from ConditionTree rather than from a stored field.
template <typename Node, typename Io>
bool TriggerFields(Node& t, Io& io) {
    return io(t.Enabled, t.Name, t.PortraitName, t.NpcText, t.HeroText, t.FireOnce, t.FireCount);
}

// Empty names never match, not even each other, so an unnamed object or state cannot satisfy a
// clause.
bool SameName(const std::string& a, const std::string& b) {
    return !a.empty() && !b.empty() && a == b;
}

// Writes a count and each action.
bool SaveActions(FILE* file, const std::vector<std::unique_ptr<Action>>& list) {
    // The count comes first so LoadActions knows how many records follow.
    if (!WriteRecordI32(file, static_cast<int32_t>(list.size()))) return false;
    // all_of stops at the first action whose Save fails, leaving the rest unwritten.
    return std::all_of(list.begin(), list.end(), [&](const auto& action) { return action->Save(file) == kStatusOk; });
}

// Reads a count and that many actions; the whole ones are kept.
bool LoadActions(FileReader& reader, std::vector<std::unique_ptr<Action>>& list) {
    int32_t count = 0;
    if (!reader.ReadI32(count)) return false;
    return ReadRecords(count, [&] {
        auto action = std::make_unique<Action>();
        // A failed action is dropped and ends the loop; actions pushed before it stay in the list.
        if (action->Load(reader) != kStatusOk) return false;
        list.push_back(std::move(action));
        return true;
    });
}

std::vector<std::unique_ptr<Action>> CloneActions(const std::vector<std::unique_ptr<Action>>& list) {
    std::vector<std::unique_ptr<Action>> copy;
    copy.reserve(list.size());
    for (const auto& action : list) copy.push_back(action->Clone());
    return copy;
}

// Matches by pointer identity and erases only the first match, which destroys that action through
// its unique_ptr; nothing happens when it is absent.
void RemoveFrom(std::vector<std::unique_ptr<Action>>& list, const Action* action) {
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& entry) { return entry.get() == action; });
    if (it != list.end()) list.erase(it);
}

}  // namespace

// ---- Condition --------------------------------------------------------------------------------

std::unique_ptr<Condition> Condition::Clone() const {
    // Copies every field and clones each child recursively, so the copy shares no nodes with this
    // tree.
    auto copy = std::make_unique<Condition>();
    copy->Type = Type;
    copy->TutorialName = TutorialName;
    copy->TutorialVerb = TutorialVerb;
    copy->ObjectName = ObjectName;
    copy->StateName = StateName;
    copy->ObjectReference = ObjectReference;
    copy->NeedVisible = NeedVisible;
    copy->NeedHoverTarget = NeedHoverTarget;
    copy->NeedHighlightTarget = NeedHighlightTarget;
    copy->HeldItemName = HeldItemName;
    copy->FindListName = FindListName;
    copy->FindListVerb = FindListVerb;
    copy->MinigameName = MinigameName;
    copy->MinigameVerb = MinigameVerb;
    copy->CarriedItemName = CarriedItemName;
    copy->CarriedItemVerb = CarriedItemVerb;
    copy->Children.reserve(Children.size());
    for (const auto& child : Children) copy->Children.push_back(child->Clone());
    return copy;
}

void Condition::Clear() {
    // The result is an empty clause, which EvaluateClause treats as holding.
    Type = kClause;
    NeedVisible = NeedHoverTarget = NeedHighlightTarget = 0;
    for (std::string* text : {&TutorialName, &TutorialVerb, &ObjectName, &StateName, &ObjectReference, &HeldItemName,
                              &FindListName, &FindListVerb, &MinigameName, &MinigameVerb, &CarriedItemName,
                              &CarriedItemVerb}) {
        text->clear();
    }
    Children.clear();
}

int32_t Condition::Save(FILE* file) const {
    if (file == nullptr) return kStatusFail;
    RecordWriter writer(file);
    // The child count follows the fields, then each child's full record, giving the depth-first
    // layout Load reads back.
    bool ok = ConditionFields(*this, writer) && WriteRecordI32(file, static_cast<int32_t>(Children.size()));
    // Once ok turns false, && skips the Save calls of the remaining children.
    for (const auto& child : Children) ok = ok && child->Save(file) == kStatusOk;
    return ok ? kStatusOk : kStatusFail;
}

int32_t Condition::Load(FILE* file) {
    if (file == nullptr) return kStatusFail;
    FileReader reader(file);
    return Load(reader);
}

int32_t Condition::Load(FileReader& reader, int32_t depth) {
    // Cleared first so a failed load leaves only what was read whole, never stale fields or
    // children from before.
    Clear();
    // The top node is depth 1, so a tree may have 64 levels; a node at depth 65 fails here before
    // reading any field.
    if (depth > kMaxDepth) {
        StopReading(reader);
        return kStatusFail;
    }
    RecordReader fields(reader);
    int32_t count = 0;
    // Each child loads at depth + 1 and is appended only when its whole subtree loaded.
    const bool ok = ConditionFields(*this, fields) && fields(count) && ReadRecords(count, [&] {
        auto child = std::make_unique<Condition>();
        if (child->Load(reader, depth + 1) != kStatusOk) return false;
        Children.push_back(std::move(child));
        return true;
    });
    return ok ? kStatusOk : kStatusFail;
}

// kOr and kAnd short-circuit, so later children are not evaluated once the answer is known. With
// no children kOr gives 0 and kAnd gives 1; an unknown type gives 0.
int32_t Condition::Evaluate() const {
    switch (Type) {
        case kOr:
            return std::any_of(Children.begin(), Children.end(), [](const auto& c) { return c->Evaluate() != 0; })
                       ? 1
                       : 0;
        case kAnd:
            return std::all_of(Children.begin(), Children.end(), [](const auto& c) { return c->Evaluate() != 0; })
                       ? 1
                       : 0;
        case kClause:
            return EvaluateClause();
        case kNegatedClause:
            // An empty clause holds, so its negation is false.
            return EvaluateClause() != 0 ? 0 : 1;
        default:
            return 0;
    }
}

// Tests the parts in a fixed order: object reference, object name with its state, tutorial,
// mini-game, find list, held item, carried item. Each present part sets the result, and a failed
// part stops the later ones, so the clause acts as an AND of its present parts.
int32_t Condition::EvaluateClause() const {
    WorldServices* world = g_WorldServices;
    bool result = false;
    bool anyPart = false;
    // A part is tested while the clause still holds, or before any part was present.
    auto open = [&] { return result || !anyPart; };

    SceneObject* found = nullptr;
    const bool hasReference = !ObjectReference.empty();
    if (hasReference) {
        anyPart = true;
        // Without a world the reference cannot resolve and the clause fails.
        found = world != nullptr ? world->FindObject(ObjectReference.c_str()) : nullptr;
        result = found != nullptr;
    }
    if (!ObjectName.empty() && open()) {
        anyPart = true;
        SceneObject* candidate = nullptr;
        // With a reference, the name only checks the referenced object's name, without a second
        // lookup: a reference resolving to an object named "Door" with ObjectName "Gate" gives
        // false.
        if (hasReference) {
            if (found != nullptr && SameName(found->Name, ObjectName)) candidate = found;
        } else if (world != nullptr) {
            candidate = world->FindObject(ObjectName.c_str());
        }
        result = candidate != nullptr;
        if (candidate != nullptr) {
            // Without a current state the object's presence alone decides; otherwise a StateName
            // must match and each set Need flag requires the same flag on the state.
            if (const ObjectState* state = candidate->GetCurrentState()) {
                if (!StateName.empty()) result = SameName(state->Name, StateName);
                if (NeedVisible != 0 && state->Visible == 0) result = false;
                if (NeedHoverTarget != 0 && state->HoverTarget == 0) result = false;
                if (NeedHighlightTarget != 0 && state->HighlightTarget == 0) result = false;
            }
        }
    }
    if (!TutorialName.empty() && open()) {
        anyPart = true;
        const ScreenQueries* screens = g_ScreenQueries;
        const char* name = TutorialName.c_str();
        // Tutorials come from g_ScreenQueries, so this part does not depend on g_WorldServices.
        result = screens != nullptr && screens->HasTutorial(name) != 0;
        if (result && !TutorialVerb.empty()) {
            if (TutorialVerb == "IS_DONE") {
                result = screens->IsTutorialDone(name) != 0;
            } else if (TutorialVerb == "IS_ACTIVE") {
                result = screens->IsTutorialActive(name) != 0;
            } else {
                result = false;
            }
        }
    }
    if (!MinigameName.empty() && open()) {
        anyPart = true;
        const ScriptMinigame* minigame = world != nullptr ? world->FindMinigame(MinigameName.c_str()) : nullptr;
        result = minigame != nullptr;
        // Verbs match exactly and are read only when the mini-game exists; any other non-empty
        // verb fails the part.
        if (result && !MinigameVerb.empty()) {
            if (MinigameVerb == "IS_DONE") {
                result = minigame->solved != 0;
            } else if (MinigameVerb == "IS_DISAPPEAR") {
                result = minigame->IsClosed() != 0;
            } else if (MinigameVerb == "IS_ACTIVE") {
                result = minigame->visible != 0;
            } else {
                result = false;
            }
        }
    }
    if (!FindListName.empty() && open()) {
        anyPart = true;
        const TargetObject* list = world != nullptr ? world->FindTargetObject(FindListName.c_str()) : nullptr;
        result = list != nullptr;
        // IS_ALL_FOUND is accepted only for find lists; as elsewhere, an unrecognized verb fails
        // the part.
        if (result && !FindListVerb.empty()) {
            if (FindListVerb == "IS_DONE") {
                result = list->IsDone() != 0;
            } else if (FindListVerb == "IS_DISAPPEAR") {
                result = list->IsDisappeared() != 0;
            } else if (FindListVerb == "IS_ACTIVE") {
                result = list->Active != 0;
            } else if (FindListVerb == "IS_ALL_FOUND") {
                result = list->IsAllFound() != 0;
            } else {
                result = false;
            }
        }
    }
    if (!HeldItemName.empty() && open()) {
        anyPart = true;
        const InventoryItem* held = world != nullptr ? world->GetHeldItem() : nullptr;
        // The literal "NULL" asks that nothing be held; any other name must equal the held item's
        // non-empty name.
        if (HeldItemName == "NULL") {
            result = held == nullptr;
        } else {
            const char* name = held != nullptr ? held->GetName() : nullptr;
            result = name != nullptr && name[0] != '\0' && HeldItemName == name;
        }
    }
    if (!CarriedItemName.empty() && open()) {
        anyPart = true;
        // Unlike the other parts this one does not first make the clause false.
        const Inventory* inventory = world != nullptr ? world->GetInventory() : nullptr;
        if (inventory != nullptr) {
            if (const InventoryItem* item = inventory->FindItem(CarriedItemName.c_str())) {
                result = true;
                if (!CarriedItemVerb.empty()) {
                    // A verb other than IS_DONE_FLY, or an item that has not finished flying,
                    // turns a found item into false.
                    result = CarriedItemVerb == "IS_DONE_FLY" && item->IsDoneFly() != 0;
                }
            }
        }
    }
    // A clause with no parts at all holds.
    if (!anyPart) result = true;
    return result ? 1 : 0;
}

// ---- Trigger ----------------------------------------------------------------------------------

int32_t Trigger::FiringDepth() {
    return g_FiringDepth;
}

int32_t Trigger::Fire(SceneObject* source) {
    // Checked before the scope exists, so a refused call leaves the counter alone: with 32 calls
    // in progress the 33rd returns 0.
    if (g_FiringDepth >= kMaxNestedFirings) return 0;
    FiringScope scope;
    if (Enabled == 0) return 0;
    // FireCount rises only on the true branch, so a fire-once trigger whose condition failed can
    // still fire later.
    if (FireOnce != 0 && FireCount > 0) return 0;
    // No condition counts as holding.
    const bool holds = ConditionTree == nullptr || ConditionTree->Evaluate() != 0;
    if (!holds) {
        // Else-actions get the same source; the call returns 0 and FireCount is unchanged.
        for (size_t i = 0; i < ElseActions.size(); ++i) ElseActions[i]->Execute(source);
        return 0;
    }
    // The count comes from the level file too: it stops at the largest value instead of wrapping.
    if (FireCount < std::numeric_limits<int32_t>::max()) ++FireCount;
    // Texts are shown before the actions run, and only when a world is registered; Portrait is the
    // handle LoadGraphics resolved, or -1.
    if (g_WorldServices != nullptr) {
        if (!NpcText.empty()) g_WorldServices->SetNpcText(Portrait, NpcText.c_str());
        if (!HeroText.empty()) g_WorldServices->SetHeroText(HeroText.c_str());
    }
    for (size_t i = 0; i < Actions.size(); ++i) Actions[i]->Execute(source);
    // A trigger without a condition returns 0 even though its actions ran.
    return ConditionTree != nullptr ? 1 : 0;
}

std::unique_ptr<Trigger> Trigger::Clone() const {
    auto copy = std::make_unique<Trigger>();
    copy->PortraitName = PortraitName;
    // The portrait is copied as a handle number, not resolved again.
    copy->Portrait = Portrait;
    copy->NpcText = NpcText;
    copy->HeroText = HeroText;
    copy->Enabled = Enabled;
    copy->Name = Name;
    copy->FireOnce = FireOnce;
    copy->FireCount = FireCount;
    if (ConditionTree != nullptr) copy->ConditionTree = ConditionTree->Clone();
    copy->Actions = CloneActions(Actions);
    copy->ElseActions = CloneActions(ElseActions);
    return copy;
}

void Trigger::Clear() {
    Enabled = FireOnce = FireCount = 0;
    Actions.clear();
    ElseActions.clear();
    ConditionTree.reset();
    for (std::string* text : {&PortraitName, &NpcText, &HeroText, &Name}) text->clear();
    Portrait = -1;
}

int32_t Trigger::Save(FILE* file) {
    if (file == nullptr) return kStatusFail;
    // Saving changes this trigger too: the pending enable is consumed and it stays enabled after
    // the write.
    if (PendingEnable != 0) {
        Enabled = 1;
        PendingEnable = 0;
    }
    RecordWriter writer(file);
    // Written as 1 or 0; Load builds a tree for any positive value.
    const int32_t hasCondition = ConditionTree != nullptr ? 1 : 0;
    bool ok = TriggerFields(*this, writer) && writer(hasCondition);
    // The condition record sits inline, between the trigger's fields and its action lists.
    if (ok && ConditionTree != nullptr) ok = ConditionTree->Save(file) == kStatusOk;
    ok = ok && SaveActions(file, Actions) && SaveActions(file, ElseActions);
    return ok ? kStatusOk : kStatusFail;
}

int32_t Trigger::Load(FILE* file) {
    if (file == nullptr) return kStatusFail;
    FileReader reader(file);
    return Load(reader);
}

int32_t Trigger::Load(FileReader& reader) {
    Clear();
    RecordReader fields(reader);
    int32_t hasCondition = 0;
    bool ok = TriggerFields(*this, fields) && fields(hasCondition);
    // Zero or negative means no tree, leaving ConditionTree null after Clear.
    if (ok && hasCondition > 0) {
        ConditionTree = std::make_unique<Condition>();
        ok = ConditionTree->Load(reader) == kStatusOk;
    }
    // A failed condition skips both lists; a failure in Actions skips the else-actions.
    ok = ok && LoadActions(reader, Actions) && LoadActions(reader, ElseActions);
    return ok ? kStatusOk : kStatusFail;
}

int32_t Trigger::LoadGraphics() {
    // Without a portrait name Portrait keeps its value, -1 after Clear or Load.
    if (!PortraitName.empty()) Portrait = ResolveAnimationHandle(PortraitName);
    for (const auto& action : Actions) action->LoadGraphics();
    for (const auto& action : ElseActions) action->LoadGraphics();
    // The results of the actions' LoadGraphics calls are not checked.
    return kStatusOk;
}

int32_t Trigger::ReleaseGraphics() {
    ReleaseAnimationHandle(Portrait);
    for (const auto& action : Actions) action->ReleaseGraphics();
    for (const auto& action : ElseActions) action->ReleaseGraphics();
    return kStatusOk;
}

int32_t Trigger::ReloadGraphics() {
    // Releases first so each handle is given back before it is resolved again.
    ReleaseGraphics();
    return LoadGraphics();
}

int32_t Trigger::HasTexts() const {
    // 1 when the trigger itself or any action in either list carries text.
    auto hasText = [](const auto& action) { return action->HasText() != 0; };
    const bool any = !NpcText.empty() || !HeroText.empty() || std::any_of(Actions.begin(), Actions.end(), hasText) ||
                     std::any_of(ElseActions.begin(), ElseActions.end(), hasText);
    return any ? 1 : 0;
}

void Trigger::ClearActions() {
    Actions.clear();
}

void Trigger::ClearElseActions() {
    ElseActions.clear();
}

// Acts only on Actions; a pointer into ElseActions is ignored here.
void Trigger::RemoveAction(const Action* action) {
    RemoveFrom(Actions, action);
}

void Trigger::RemoveElseAction(const Action* action) {
    RemoveFrom(ElseActions, action);
}
