/*
 * Holds one trigger action as a flat record of optional named parts and runs them. RecordFields
 * lists the stored fields once, so RecordWriter (Save) and RecordReader (Load) always walk the
 * same order. LoadGraphics turns the picture and model names into handles and ReleaseGraphics
 * gives them back; the handles are never written to the record. Execute runs the filled parts in a
 * fixed order: command, object, mini-game, event, trigger, tutorial, find list, inventory, held
 * item. Each part looks up its target by name through g_WorldServices at the moment it runs.
 */
#include "leveldata/action.h"

#include <cerrno>
#include <cstdlib>

#include "core/application.h"
#include "core/file_reader.h"
#include "core/status.h"
#include "gui/mouse_cursor.h"
#include "image/animation.h"
#include "image/animation_manager.h"
#include "leveldata/graphics_handles.h"
#include "leveldata/inventory.h"
#include "leveldata/object_state.h"
#include "leveldata/record_io.h"
#include "leveldata/scene_object.h"
#include "leveldata/screen_queries.h"
#include "leveldata/script_minigame.h"
#include "leveldata/target_object.h"
#include "leveldata/trigger.h"
#include "leveldata/world_services.h"

// The action record: tutorial name, tutorial verb, object name, state name, object verb, command,
// argument, held item name, find list name, find list verb, mini-game name, mini-game verb,
// trigger name, trigger verb, event name, event verb, event object name, found object name, found
// picture name, found model name, item model name, item name, new item name, source find list
// name, item picture name, item verb; float position x, y, z; int32 screen point; float size.
// The four handles are not stored.

namespace {

// Shared by saving and loading, so the record layout is set only by this argument order;
// reordering or inserting a field changes the file format for both directions at once.
template <typename Record, typename Io>
bool RecordFields(Record& a, Io& io) {
    // False as soon as any field fails to read or write; the fields before it are already done.
    return io(a.TutorialName, a.TutorialVerb, a.ObjectName, a.StateName, a.ObjectVerb, a.Command, a.Argument,
              a.HeldItemName, a.FindListName, a.FindListVerb, a.MinigameName, a.MinigameVerb, a.TriggerName,
              a.TriggerVerb, a.EventName, a.EventVerb, a.EventObjectName, a.FoundObjectName, a.FoundPictureName,
              a.FoundModelName, a.ItemModelName, a.ItemName, a.NewItemName, a.SourceFindListName,
              a.ItemPictureName, a.ItemVerb, a.Position, a.ScreenPoint, a.Size);
}

// Maps empty text to null, so the world calls get "no argument" rather than an empty string.
const char* OrNull(const std::string& text) {
    return text.empty() ? nullptr : text.c_str();
}

// The animation of that name made resident, or -1; an absent animation is not created.
int32_t FindAnimationHandle(const std::string& name) {
    // -1 is the "none" handle that Clear sets and that the flight code tests with < 0.
    if (name.empty() || g_Application == nullptr) return -1;
    AnimationManager& animations = g_Application->GetAnimationManager();
    const int32_t handle = animations.FindByName(name.c_str());
    // -1 is returned when no animation comes back for the handle FindByName gave.
    SpriteSheetAnimation* animation = animations.GetAnimation(handle);
    if (animation == nullptr) return -1;
    animation->Load();
    return handle;
}

// One of "ENABLE_IMMEDIATE", "ENABLE", "DISABLE" on a trigger or an event; false for another verb.
bool SwitchTrigger(Trigger& trigger, const std::string& verb) {
    if (verb == "ENABLE_IMMEDIATE") {
        trigger.Enabled = 1;
    } else if (verb == "ENABLE") {
        // Unlike "ENABLE_IMMEDIATE", this does not touch Enabled; it only sets PendingEnable.
        trigger.PendingEnable = 1;
    } else if (verb == "DISABLE") {
        trigger.Enabled = 0;
    } else {
        // The caller uses false to go on and test the verb for "ACTIVATE".
        return false;
    }
    return true;
}

// Plays the sound at the mouse cursor's x and y with z 0; without an application nothing plays.
void PlayAtCursor(WellKnownSound sound) {
    if (g_Application == nullptr) return;
    const MouseCursor& cursor = g_Application->GetMouseCursor();
    PlayWorldSound(sound, static_cast<float>(cursor.GetX()), static_cast<float>(cursor.GetY()), 0.0f);
}

}  // namespace

// The copy constructor is deleted, so each field is copied by hand; the four handles are copied as
// numbers, not loaded again.
std::unique_ptr<Action> Action::Clone() const {
    auto copy = std::make_unique<Action>();
    copy->TutorialName = TutorialName;
    copy->TutorialVerb = TutorialVerb;
    copy->ObjectName = ObjectName;
    copy->StateName = StateName;
    copy->ObjectVerb = ObjectVerb;
    copy->Command = Command;
    copy->Argument = Argument;
    copy->HeldItemName = HeldItemName;
    copy->FindListName = FindListName;
    copy->FindListVerb = FindListVerb;
    copy->MinigameName = MinigameName;
    copy->MinigameVerb = MinigameVerb;
    copy->TriggerName = TriggerName;
    copy->TriggerVerb = TriggerVerb;
    copy->EventName = EventName;
    copy->EventVerb = EventVerb;
    copy->EventObjectName = EventObjectName;
    copy->FoundObjectName = FoundObjectName;
    copy->FoundPictureName = FoundPictureName;
    copy->FoundModelName = FoundModelName;
    copy->ItemName = ItemName;
    copy->NewItemName = NewItemName;
    copy->SourceFindListName = SourceFindListName;
    copy->ItemPictureName = ItemPictureName;
    copy->ItemModelName = ItemModelName;
    copy->ItemVerb = ItemVerb;
    copy->FoundPicture = FoundPicture;
    copy->FoundModel = FoundModel;
    copy->ItemPicture = ItemPicture;
    copy->ItemModel = ItemModel;
    copy->ScreenPoint = ScreenPoint;
    copy->Position = Position;
    copy->Size = Size;
    return copy;
}

// Leaves the action as a default-constructed one: empty texts, handles -1, zero numbers.
void Action::Clear() {
    for (std::string* text : {&TutorialName, &TutorialVerb, &ObjectName, &StateName, &ObjectVerb, &Command, &Argument, &HeldItemName, &FindListName, &FindListVerb, &MinigameName, &MinigameVerb, &TriggerName, &TriggerVerb, &EventName, &EventVerb, &EventObjectName, &FoundObjectName, &FoundPictureName, &FoundModelName, &ItemName, &NewItemName, &SourceFindListName, &ItemPictureName, &ItemModelName, &ItemVerb}) {
        text->clear();
    }
    FoundPicture = FoundModel = ItemPicture = ItemModel = -1;
    ScreenPoint = 0;
    Position = Vector3();
    Size = 0.0f;
}

int32_t Action::Save(FILE* file) const {
    if (file == nullptr) return kStatusFail;
    RecordWriter writer(file);
    // kStatusFail when any write in the field list fails.
    return RecordFields(*this, writer) ? kStatusOk : kStatusFail;
}

// A null file fails before a reader is built.
int32_t Action::Load(FILE* file) {
    if (file == nullptr) return kStatusFail;
    FileReader reader(file);
    return Load(reader);
}

int32_t Action::Load(FileReader& reader) {
    // Clearing first means that when the record is cut short, the fields never reached are empty
    // or default, not values left from before.
    Clear();
    RecordReader fields(reader);
    return RecordFields(*this, fields) ? kStatusOk : kStatusFail;
}

// Always returns kStatusOk; a name that does not resolve leaves its handle as it is returned, e.g.
// -1 for a picture. Handles held before are not released here.
int32_t Action::LoadGraphics() {
    FoundPicture = FindAnimationHandle(FoundPictureName);
    ItemPicture = FindAnimationHandle(ItemPictureName);
    FoundModel = ResolveSceneHandle(FoundModelName);
    ItemModel = ResolveSceneHandle(ItemModelName);
    return kStatusOk;
}

int32_t Action::ReleaseGraphics() {
    ReleaseAnimationHandle(FoundPicture);
    ReleaseAnimationHandle(ItemPicture);
    ReleaseSceneHandle(FoundModel);
    ReleaseSceneHandle(ItemModel);
    return kStatusOk;
}

int32_t Action::ReloadGraphics() {
    // Releasing first gives the old handles back before LoadGraphics overwrites them.
    ReleaseGraphics();
    return LoadGraphics();
}

int32_t Action::HasText() const {
    // Both conditions are needed: "SET_HERO_TEXT" with an empty Argument gives 0.
    return (Command == "SET_HERO_TEXT" || Command == "SET_HINT_TYPE_CHECK_OTHER_LEVEL") && !Argument.empty() ? 1 : 0;
}

// ---- Execution ----------------------------------------------------------------------------------

int32_t Action::Execute(SceneObject* source) {
    // Captured once; the later parts read g_WorldServices again, since the command may change the
    // level.
    WorldServices* world = g_WorldServices;
    // The command runs first, so a hint or level change is in place before the parts below look up
    // objects.
    if (!Command.empty()) RunCommand();

    SceneObject* target = nullptr;
    if (!ObjectName.empty() && world != nullptr) target = world->FindObject(ObjectName.c_str());
    // Falls back to the source when ObjectName is empty or names no object; e.g. an unknown name
    // applies the state to the object that fired the trigger.
    if (target == nullptr) target = source;
    // With both null, the object part is skipped and the find list part gets a null target.
    if (target != nullptr) RunObjectPart(target);

    if (!MinigameName.empty() && !MinigameVerb.empty()) RunMinigamePart();

    if (world != nullptr && !EventName.empty() && !EventVerb.empty()) {
        // Looked up again for each part: an action before may have changed the level.
        if (Trigger* event = g_WorldServices->FindEvent(EventName.c_str())) {
            // "ACTIVATE" fires the event with the object named by EventObjectName; if that object
            // is not found, the event does not fire.
            if (!SwitchTrigger(*event, EventVerb) && EventVerb == "ACTIVATE") {
                if (SceneObject* object = g_WorldServices->FindObject(EventObjectName.c_str())) {
                    event->Fire(object);
                }
            }
        }
    }
    if (g_WorldServices != nullptr && !TriggerName.empty() && !TriggerVerb.empty()) {
        if (Trigger* trigger = g_WorldServices->FindTrigger(TriggerName.c_str())) {
            // An activated trigger fires with no source object.
            if (!SwitchTrigger(*trigger, TriggerVerb) && TriggerVerb == "ACTIVATE") trigger->Fire(nullptr);
        }
    }
    if (!TutorialName.empty() && !TutorialVerb.empty() && g_ScreenQueries != nullptr) {
        // Tutorial verbs other than "CLOSE" and "OPEN" are ignored.
        if (TutorialVerb == "CLOSE") {
            g_ScreenQueries->CloseTutorial(TutorialName.c_str());
        } else if (TutorialVerb == "OPEN") {
            g_ScreenQueries->OpenTutorial(TutorialName.c_str());
        }
    }
    // The target is passed on because it supplies the flight's start point and fallback graphics.
    if (!FindListName.empty()) RunFindListPart(target);
    if (!ItemVerb.empty()) RunInventoryPart();
    if (!HeldItemName.empty() && g_WorldServices != nullptr) {
        // The literal text "NULL" clears the held item instead of naming one.
        g_WorldServices->SetHeldItem(HeldItemName == "NULL" ? nullptr : HeldItemName.c_str());
    }
    // Always kStatusOk, whether or not any part found its target.
    return kStatusOk;
}

// A chain of exact text matches; an unknown command does nothing.
void Action::RunCommand() {
    WorldServices* world = g_WorldServices;
    const std::string& c = Command;
    if (c == "SET_HINT_TYPE_NONE") {
        if (world == nullptr) return;
        // Clearing both the type and the argument leaves no hint set.
        world->SetHintType(nullptr);
        world->SetHintArgument(nullptr);
    } else if (c == "SET_HINT_TYPE_OBJECT" || c == "SET_HINT_TYPE_CHECK_OTHER_LEVEL") {
        if (world == nullptr) return;
        world->SetHintType(c.c_str());
        world->SetHintArgument(OrNull(Argument));
    } else if (c == "SET_HINT_TYPE_INV_OBJECT") {
        if (world == nullptr || Argument.empty()) return;
        world->SetHintType(c.c_str());
        // The argument may be "name|other": "key|door" sets the hint argument to "key" and the
        // inventory definition for "key" gets "door" as SecondObjectName.
        const size_t bar = Argument.find('|');
        if (bar == std::string::npos) {
            // Without a bar the whole argument is the hint argument and no definition is changed.
            world->SetHintArgument(Argument.c_str());
            return;
        }
        const std::string definitionName = Argument.substr(0, bar);
        world->SetHintArgument(OrNull(definitionName));
        if (InventoryObject* definition =
                world->GetInventoryObject(world->FindInventoryObjectIndex(definitionName.c_str()))) {
            definition->SecondObjectName = Argument.substr(bar + 1);
        }
    } else if (c == "SET_HINT_TYPE_DONE" || c == "SET_HINT_TYPE_2D_LEVEL_DONE") {
        if (world == nullptr) return;
        world->SetHintType(c.c_str());
        world->SetHintArgument(nullptr);
    } else if (c == "ACTIVATE_HINT_FOR_BUTTON") {
        if (world != nullptr) world->RefreshHintType();
    } else if (c == "CHANGE_LEVEL") {
        if (world != nullptr) world->ChangeLevel(Argument.c_str());
    } else if (c == "UNLOCK_MINIGAME") {
    } else if (c == "ROTATE_TO_SCREEN") {
        if (world == nullptr || world->HasCurrentLevel() == 0 || Argument.empty()) return;
        // The argument is a 1-based screen number: "3" gives index 2; non-numeric text gives
        // strtol 0, so n is -1 and is rejected below.
        const long n = std::strtol(Argument.c_str(), nullptr, 10) - 1;
        float pitch = 0.0f;
        float yaw = 0.0f;
        // The camera turns only for an index within the level's screen count whose angles are
        // returned with kStatusOk.
        if (n >= 0 && n < world->GetLevelScreenCount() &&
            world->GetLevelScreenAngles(static_cast<int32_t>(n), &pitch, &yaw) == kStatusOk) {
            world->RotateCameraTo(pitch, yaw);
        }
    } else if (c == "CURRENT_LEVEL_DONE") {
        if (world != nullptr) world->SetCurrentLevelDone();
    } else if (c == "CLOSE_CURRENT_LEVEL") {
        if (world != nullptr) world->CloseCurrentLevel();
    } else if (c == "SET_HERO_TEXT") {
        if (world != nullptr) world->SetHeroText(OrNull(Argument));
    } else if (c == "PLAY_SOUND_INV_USE") {
        PlayAtCursor(kSoundInventoryUse);
    } else if (c == "PLAY_SOUND_INV_USE_KEY") {
        // A key use plays the use sound and then the lock sound, both at the cursor.
        PlayAtCursor(kSoundInventoryUse);
        PlayAtCursor(kSoundLockOpen);
    } else if (c == "PLAY_SOUND" || c == "PLAY_SOUND_POS") {
    } else if (c == "SET_BLOCK_ON_CLICK") {
        // The flag is 1 here and 0 for the release command below.
        if (g_ScreenQueries != nullptr) g_ScreenQueries->SetBlockOnClick(1);
    } else if (c == "RELEASE_BLOCK_ON_CLICK") {
        if (g_ScreenQueries != nullptr) g_ScreenQueries->SetBlockOnClick(0);
    }
}

// Precondition: target is non-null; Execute checks this before calling.
void Action::RunObjectPart(SceneObject* target) {
    WorldServices* world = g_WorldServices;
    if (!StateName.empty()) {
        // Setting a state counts as activity, so the idle reminder is reset.
        target->SetState(StateName.c_str(), 1);
        if (world != nullptr) world->ResetIdleReminder();
    }
    // Acts as a click on the target: the needed item flashes, the state's click event fires, then
    // its click state is set.
    if (ObjectVerb == "ON_CLICK") {
        target->FlashNeededItem();
        if (const ObjectState* state = target->GetCurrentState()) {
            // Taken before the click event, whose handlers may switch or replace the states.
            const char* clickEvent = state->GetEventName(kEventClick);
            const std::string eventName = clickEvent != nullptr ? clickEvent : "";
            const std::string clickState = state->ClickState;
            if (!eventName.empty() && g_WorldServices != nullptr) {
                g_WorldServices->FireEvent(eventName.c_str(), target);
            }
            // Set after the click event, so it overrides any state the event's handlers chose.
            if (!clickState.empty()) {
                target->SetState(clickState.c_str(), 1);
                if (g_WorldServices != nullptr) g_WorldServices->ResetIdleReminder();
            }
        }
    } else if (ObjectVerb == "HIGHLIGHT") {
        // Only raises the request flag; nothing is drawn here.
        target->HighlightRequest = 1;
    } else if (ObjectVerb == "CREATE_START_EFFECT") {
        if (world != nullptr) world->CreateObjectDecorations(target);
    }
}

// An unknown mini-game or a verb other than "OPEN" or "CLOSE" does nothing.
void Action::RunMinigamePart() {
    WorldServices* world = g_WorldServices;
    ScriptMinigame* minigame = world != nullptr ? world->FindMinigame(MinigameName.c_str()) : nullptr;
    if (minigame == nullptr) return;
    if (MinigameVerb == "OPEN") {
        minigame->Open();
        // Only when the mini-game reports state 1 after opening are the hint pointers cleared and
        // the world's hint recharge passed to it, so both cooldowns agree.
        if (minigame->state == 1) {
            world->ClearHintPointers();
            float remaining = 0.0f;
            float period = 0.0f;
            world->GetHintRecharge(&remaining, &period);
            minigame->SyncHintCooldown(remaining, period);
        }
    } else if (MinigameVerb == "CLOSE") {
        minigame->Close();
        // The hint pointers are cleared only when closing leaves state 3.
        if (minigame->state == 3) world->ClearHintPointers();
    }
}

Vector3 Action::StartPoint() const {
    // Screen point 0 means Position is a world point, projected to the screen when the world is
    // available and used as is otherwise.
    if (ScreenPoint == 0) {
        return g_WorldServices != nullptr ? g_WorldServices->ProjectToScreen(Position) : Position;
    }
    // Otherwise Position is on a 1024-wide layout: at width 800, f is 0.78125 and (512, 384, 0)
    // becomes (400, 300, 0). Without an application, f is 1.
    const float f = g_Application != nullptr ? static_cast<float>(g_Application->GetWidth()) / 1024.0f : 1.0f;
    return Vector3(Position.x * f, Position.y * f, Position.z * f);
}

void Action::RunFindListPart(SceneObject* target) {
    WorldServices* world = g_WorldServices;
    TargetObject* list = world != nullptr ? world->FindTargetObject(FindListName.c_str()) : nullptr;
    if (list == nullptr) return;
    if (FindListVerb == "ACTIVATE") {
        // Active is set before Activate runs.
        list->Active = 1;
        list->Activate();
    } else if (FindListVerb == "DEACTIVATE") {
        list->Active = 0;
    } else if (FindListVerb == "CLOSE") {
        list->Close();
    } else if (FindListVerb == "ACTIVATE_OBJECTS") {
        list->ActivateObjects();
    }
    // With no found object only the verb part above runs.
    if (FoundObjectName.empty()) return;
    int32_t picture = FoundPicture;
    int32_t model = FoundModel;
    Vector3 point = StartPoint();
    if (target != nullptr) {
        // A target overrides the action's own start point with its screen position.
        point = target->GetScreenPosition();
        if (const ObjectState* state = target->GetCurrentState()) {
            // The state's fly graphics fill in only the handles the action leaves at -1.
            if (picture < 0) picture = state->FlyPicture;
            if (model < 0) model = state->FlyModel;
        }
    }
    if (g_WorldServices != nullptr) g_WorldServices->ClearMissClicks();
    // With a picture or a model the object flies into the list; with neither it is counted at
    // once.
    if (picture >= 0 || model >= 0) {
        list->FlyToEntry(FoundObjectName.c_str(), picture, model, point);
    } else {
        list->CountFound(FoundObjectName.c_str());
    }
    // The found sound plays at the start point in both cases.
    PlayWorldSound(kSoundItemFound, point.x, point.y, point.z);
}

void Action::RunInventoryPart() {
    WorldServices* world = g_WorldServices;
    Inventory* inventory = world != nullptr ? world->GetInventory() : nullptr;
    // Every item verb needs an item name and an inventory.
    if (ItemName.empty() || inventory == nullptr) return;
    const char* name = ItemName.c_str();
    if (ItemVerb == "HIGHLIGHT_ON" || ItemVerb == "HIGHLIGHT_OFF") {
        inventory->SetItemValue(name, ItemVerb == "HIGHLIGHT_ON" ? 1 : 0);
    } else if (ItemVerb == "ADD") {
        // Taken from a find list, the item ignores the action's picture, model and point; if the
        // list is not found, nothing is added.
        if (!SourceFindListName.empty()) {
            if (TargetObject* list = world->FindTargetObject(SourceFindListName.c_str())) {
                inventory->AddItemFromFindList(name, list);
            }
            return;
        }
        const Vector3 point = StartPoint();
        // The given sound plays only for a projected world point, not for a screen layout point.
        if (ScreenPoint == 0) PlayWorldSound(kSoundItemGiven, point.x, point.y, point.z);
        inventory->AddItem(name, ItemPicture, ItemModel, point);
    } else if (ItemVerb == "REMOVE") {
        inventory->RemoveItem(name);
    } else if (ItemVerb == "TRANSFORM") {
        // A transform needs the new item's name; without it nothing changes.
        if (NewItemName.empty()) return;
        if (!SourceFindListName.empty()) {
            if (TargetObject* list = world->FindTargetObject(SourceFindListName.c_str())) {
                inventory->TransformItemFromFindList(name, NewItemName.c_str(), list);
            }
            return;
        }
        inventory->TransformItem(name, NewItemName.c_str(), ItemPicture, ItemModel, StartPoint());
    } else if (ItemVerb == "ADD_WITHOUT_FLY") {
        // Unknown item verbs are ignored.
        inventory->AddItemWithoutFly(name);
    }
}
