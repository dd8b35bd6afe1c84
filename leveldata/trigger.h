#pragma once
// The scripts of a level: a Trigger (polled each frame from the trigger list, or fired by name
// as an event) runs its actions when its Condition tree holds, else its else-actions.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "leveldata/action.h"

class FileReader;
class SceneObject;

// One node of a condition tree: a clause (negated or not), or an OR or AND of its children.
class Condition {
  public:
    enum Type : int32_t { kClause = 0, kNegatedClause = 1, kOr = 2, kAnd = 3 };
    // The deepest tree a record may hold; a deeper one ends the data.
    static constexpr int32_t kMaxDepth = 64;
    static constexpr uint64_t kMinRecordBytes = 4 * 4 + 12 * 4 + 4;

    Condition() = default;
    virtual ~Condition() = default;
    Condition(const Condition&) = delete;
    Condition& operator=(const Condition&) = delete;

    int32_t Evaluate() const;
    std::unique_ptr<Condition> Clone() const;
    void Clear();
    // The record, depth first over the children; kStatusFail for a null file, a failed write or a
    // record cut short or nested too deep (what was read whole is kept).
    int32_t Save(FILE* file) const;
    int32_t Load(FILE* file);
    int32_t Load(FileReader& reader, int32_t depth = 1);

    int32_t Type = kClause;
    std::string TutorialName;
    std::string TutorialVerb;
    std::string ObjectName;
    std::string StateName;
    std::string ObjectReference;
    int32_t NeedVisible = 0;
    int32_t NeedHoverTarget = 0;
    int32_t NeedHighlightTarget = 0;
    std::string HeldItemName;
    std::string FindListName;
    std::string FindListVerb;
    std::string MinigameName;
    std::string MinigameVerb;
    std::string CarriedItemName;
    std::string CarriedItemVerb;
    std::vector<std::unique_ptr<Condition>> Children;

  private:
    int32_t EvaluateClause() const;
};

class Trigger {
  public:
    // Nested firings allowed at once; one more returns 0 at once.
    static constexpr int32_t kMaxNestedFirings = 32;

    Trigger() = default;
    virtual ~Trigger() = default;
    Trigger(const Trigger&) = delete;
    Trigger& operator=(const Trigger&) = delete;

    // Runs the actions (condition absent or true) or the else-actions (condition false) of an
    // enabled trigger; 1 only when a condition existed and held.
    int32_t Fire(SceneObject* source);
    std::unique_ptr<Trigger> Clone() const;
    // Enabled, fire once and count to 0, actions, condition and strings gone; the pending enable
    // stays.
    void Clear();
    // Saving turns a pending enable into enabled first. 0, or kStatusFail for a null file, a
    // failed write or a record cut short (what was read whole is kept).
    int32_t Save(FILE* file);
    int32_t Load(FILE* file);
    int32_t Load(FileReader& reader);
    int32_t LoadGraphics();
    int32_t ReleaseGraphics();
    int32_t ReloadGraphics();
    int32_t HasTexts() const;
    void ClearActions();
    void ClearElseActions();
    void RemoveAction(const Action* action);
    void RemoveElseAction(const Action* action);

    // Trigger::Fire calls in progress in the process.
    static int32_t FiringDepth();

    std::string PortraitName;
    int32_t Portrait = -1;
    std::string NpcText;
    std::string HeroText;
    int32_t Enabled = 0;
    int32_t PendingEnable = 0;
    std::string Name;
    int32_t FireOnce = 0;
    int32_t FireCount = 0;
    std::unique_ptr<Condition> ConditionTree;
    std::vector<std::unique_ptr<Action>> Actions;
    std::vector<std::unique_ptr<Action>> ElseActions;
};
