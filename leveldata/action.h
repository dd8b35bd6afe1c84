#pragma once
// One step of a trigger's action list: a flat record of optional parts, each a name with a verb
// (a world command, a scene object's state, a mini-game, an event, a trigger, a tutorial, a find
// list with an object to fly into it, an inventory item, the held item), run in a fixed order.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "core/vector3.h"

class FileReader;
class SceneObject;

class Action {
  public:
    // The fewest bytes an action record takes: 26 string counts and five numbers.
    static constexpr uint64_t kMinRecordBytes = 26 * 4 + 5 * 4;

    Action() = default;
    virtual ~Action() = default;
    Action(const Action&) = delete;
    Action& operator=(const Action&) = delete;

    // Runs every part that is filled in; the source is the object handed to Trigger::Fire.
    int32_t Execute(SceneObject* source);
    std::unique_ptr<Action> Clone() const;
    void Clear();
    // 0, or kStatusFail for a null file, a failed write, or a record cut short (the fields read
    // whole are kept).
    int32_t Save(FILE* file) const;
    int32_t Load(FILE* file);
    int32_t Load(FileReader& reader);
    int32_t LoadGraphics();
    int32_t ReleaseGraphics();
    int32_t ReloadGraphics();
    // 1 when the argument is a displayed text (hero text or another scene's hint).
    int32_t HasText() const;

    std::string TutorialName;
    std::string TutorialVerb;
    std::string ObjectName;
    std::string StateName;
    std::string ObjectVerb;
    std::string Command;
    std::string Argument;
    std::string HeldItemName;
    std::string FindListName;
    std::string FindListVerb;
    std::string MinigameName;
    std::string MinigameVerb;
    std::string TriggerName;
    std::string TriggerVerb;
    std::string EventName;
    std::string EventVerb;
    std::string EventObjectName;
    std::string FoundObjectName;
    std::string FoundPictureName;
    int32_t FoundPicture = -1;
    std::string FoundModelName;
    int32_t FoundModel = -1;
    std::string ItemName;
    std::string NewItemName;
    std::string SourceFindListName;
    std::string ItemPictureName;
    int32_t ItemPicture = -1;
    std::string ItemModelName;
    int32_t ItemModel = -1;
    std::string ItemVerb;
    int32_t ScreenPoint = 0;
    Vector3 Position;
    float Size = 0.0f;

  private:
    void RunCommand();
    void RunObjectPart(SceneObject* target);
    void RunMinigamePart();
    void RunFindListPart(SceneObject* target);
    void RunInventoryPart();
    // The flight's start: the position projected (screen point 0) or scaled to the screen width.
    Vector3 StartPoint() const;
};
