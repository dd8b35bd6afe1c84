// Mouse input of a level and the two picking methods: a ray from the camera for a 3D scene, the
// opacity of the objects' images for a 2D scene.

#include <cstring>

#include "core/application.h"
#include "core/status.h"
#include "core/vector3.h"
#include "leveldata/scene_object.h"
#include "leveldata/target_object.h"
#include "platform/cp1251.h"
#include "render/camera.h"
#include "scene/level.h"
#include "scene/level_minigame.h"
#include "scene/level_services.h"

// Clears the log's close hover and row highlight first, so they stay set only if OnLogMouseMove
// sets them again on this move. The move then goes to the find lists, then to the log panel
// (current level only), then to the active mini-game, and the first one that reports a use ends
// the walk. Returns 0 while the level is not running.
int32_t Level::OnMouseMove(int32_t x, int32_t y) {
    LogCloseHovered = 0;
    LogHighlight = -1;
    if (Running == 0) return 0;
    for (const auto& list : TargetObjects) {
        if (list->OnMouseMove(x, y) == 1) return 1;
    }
    if (IsCurrent() && OnLogMouseMove(x, y) != 0) return 1;
    LevelMinigame* minigame = GetActiveMinigame();
    return minigame != nullptr ? minigame->OnMouseMove(x, y) : 0;
}

// Picks the scene at the point into the hover pointers and, on a hit, the click pointers; 0 when
// the camera gives no ray.
int32_t Level::PickAt(int32_t x, int32_t y) {
    if (g_Application == nullptr) return 0;
    Vector3 direction;
    Vector3 origin;
    // A negative result means the camera gave no ray: hover and click pointers keep their values
    // and 0 is returned.
    if (g_Application->GetCamera().ComputePickRay(x, y, &direction, &origin) < 0) return 0;
    direction = NormalizeVector(direction);
    // Stays -1 for a 2D pick, so a 2D hit passes -1 as the focus distance.
    float distance = -1.0f;
    const SceneObject* hit = nullptr;
    if (Is3D != 0) {
        hit = PickByRay(origin, direction, &distance, &HoverObject, &HoverHighlightObject);
    } else {
        hit = PickByPoint(x, y, &HoverObject, &HoverHighlightObject);
    }
    // Only a hit copies the hover pointers into the click pointers; a miss still returns 1.
    if (hit != nullptr) {
        if (g_LevelServices != nullptr) g_LevelServices->SetFocusDistance(distance);
        ClickObject = HoverObject;
        ClickHighlightObject = HoverHighlightObject;
    }
    return 1;
}

int32_t Level::OnMouseDown(int32_t x, int32_t y, int32_t button) {
    if (Running == 0) return 0;
    for (const auto& list : TargetObjects) {
        if (list->OnMouseDown(x, y, button) == 1) return 1;
    }
    if (IsCurrent() && OnLogMouseDown(x, y, button) != 0) return 1;
    // The press reached neither a find list nor the log, so the log closes and every object
    // pointer and the focus distance are reset before the mini-game or the pick fills them again.
    CloseLog();
    NullObjectPointers();
    if (g_LevelServices != nullptr) g_LevelServices->ResetFocusDistance();
    if (LevelMinigame* minigame = GetActiveMinigame()) {
        if (minigame->OnMouseDown(x, y, button, &HoverObject, &HoverHighlightObject) != 0) {
            ClickObject = HoverObject;
            ClickHighlightObject = HoverHighlightObject;
            return 1;
        }
    }
    // Only button 0 picks the scene.
    if (button != 0) return 0;
    return PickAt(x, y);
}

int32_t Level::OnMouseUp(int32_t x, int32_t y, int32_t button) {
    if (Running == 0) return 0;
    LevelMinigame* minigame = GetActiveMinigame();
    return minigame != nullptr ? minigame->OnMouseUp(x, y, button) : 0;
}

SceneObject* Level::PickByRay(const Vector3& origin, const Vector3& direction, float* distance, SceneObject** hover,
                              SceneObject** highlight) {
    SceneObject* answer = nullptr;
    // Every object is tested with the same distance and pointers, and the answer is the last
    // object whose test reports a hit.
    for (const auto& object : Objects) {
        if (object->HitTestRay(origin, direction, distance, hover, highlight) != 0) answer = object.get();
    }
    return answer;
}

SceneObject* Level::PickByPoint(int32_t x, int32_t y, SceneObject** hover, SceneObject** highlight) {
    // Objects are drawn in list order, so walking from the back tests the topmost image first, and
    // the first hit wins.
    for (auto it = Objects.rbegin(); it != Objects.rend(); ++it) {
        if ((*it)->HitTestPoint(x, y, hover, highlight) != 0) return it->get();
    }
    return nullptr;
}

int32_t Level::GetTutorialTargetAt(int32_t x, int32_t y, int32_t button) {
    if (Running == 0) return -1;
    if (IsCurrent() && IsOverLogPanel(x, y) != 0) return -1;
    if (g_LevelServices != nullptr) g_LevelServices->ResetFocusDistance();
    if (GetActiveMinigame() != nullptr || button != 0) return -1;
    // The four pointers are saved before the probe pick and put back after it, so the probe leaves
    // the level's hover and click state as it found it.
    SceneObject* const saved[4] = {HoverObject, HoverHighlightObject, ClickObject, ClickHighlightObject};
    NullObjectPointers();
    PickAt(x, y);
    int32_t code = -1;
    if (ClickObject != nullptr) {
        if (ClickObject == FindObject("Штурвал01"_cp1251.c_str())) {
            code = 3;
        } else if (ClickObject == FindObject("Капитан01"_cp1251.c_str())) {
            code = 7;
        } else if (ClickObject == FindObject("ГаечныйКлюч01"_cp1251.c_str())) {
            code = 12;
        }
    }
    // The chest test runs after the click-object tests, and on a highlight match its code replaces
    // any code they gave.
    if (ClickHighlightObject != nullptr && ClickHighlightObject == FindObject("Сундук01"_cp1251.c_str())) code = 11;
    HoverObject = saved[0];
    HoverHighlightObject = saved[1];
    ClickObject = saved[2];
    ClickHighlightObject = saved[3];
    return code;
}
