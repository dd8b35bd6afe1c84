// The world's share of the mouse and keys that no panel, process or screen took: its own GUI
// panels, the HUD buttons, the inventory, then the open scene or the replayed mini-game.

#include <cmath>
#include <cstring>

#include "core/application.h"
#include "core/status.h"
#include "gui/control.h"
#include "gui/gui_manager.h"
#include "gui/mouse_cursor.h"
#include "image/texture.h"
#include "image/texture_manager.h"
#include "leveldata/inventory.h"
#include "leveldata/object_state.h"
#include "leveldata/scene_object.h"
#include "platform/cp1251.h"
#include "render/camera.h"
#include "scene/game_world.h"
#include "scene/level.h"
#include "scene/level_minigame.h"
#include "scene/level_screen.h"
#include "scene/world_flow.h"

namespace {

// HUD layout entries of the buttons.
constexpr int32_t kMagnifierButton = 2;
// These entry numbers are what HitHudButton is asked about.
constexpr int32_t kHintButton = 3;
constexpr int32_t kLogButton = 65;
constexpr int32_t kMenuButton = 66;
constexpr int32_t kChaptersButton = 67;
// Markers of the buttons; the view buttons' follow from 5.
constexpr size_t kMagnifierMarker = 0;
// These are indices into hudMarkers; view button i lights marker kFirstViewMarker + i.
constexpr size_t kHintMarker = 1;
constexpr size_t kLogMarker = 2;
constexpr size_t kMenuMarker = 3;
constexpr size_t kChaptersMarker = 4;
constexpr size_t kFirstViewMarker = 5;
// Key code of Escape, the only key OnKeyDown handles.
constexpr int32_t kEscape = 27;

int32_t ScreenCount() {
    // Without a world flow, no screens count as open, so the world handles input itself.
    return g_WorldFlow != nullptr ? g_WorldFlow->GetScreenCount() : 0;
}

Control* Panel(int32_t id) {
    // A null result means the panel is skipped in the panel loops below.
    return g_Application != nullptr ? g_Application->GetGuiManager().GetControl(id) : nullptr;
}

Vector3 CursorPoint() {
    if (g_Application == nullptr) return Vector3();
    const MouseCursor& cursor = g_Application->GetMouseCursor();
    return Vector3(static_cast<float>(cursor.GetX()), static_cast<float>(cursor.GetY()), 0.0f);
}

// The HUD's rotation ball: a circle of radius 55.5 above the bottom centre.
bool OnRotationBall(int32_t x, int32_t y) {
    // Example: in an 800x600 window the centre is (400, 543.5), and 3080.25 is 55.5 squared, so
    // the test is a strict radius check.
    if (g_Application == nullptr) return false;
    const float dx = static_cast<float>(x) - static_cast<float>(g_Application->GetWidth()) / 2.0f;
    const float dy = static_cast<float>(y) - (static_cast<float>(g_Application->GetHeight()) - 56.5f);
    return dx * dx + dy * dy < 3080.25f;
}

// The view buttons take input while a 3D scene is not mid-way through opening or closing.
bool ViewButtonsTakeInput(const Level& level) {
    // Once Transition reaches 1, the buttons work again even if the status has not yet changed.
    if (level.Status == kLevelOpening3D || level.Status == kLevelClosing3D) return level.Transition >= 1.0f;
    return true;
}

size_t ViewButtonCount(const Level& level) {
    // At most six view buttons exist, one for each of HitViewButton's six column positions.
    return level.Screens.size() < 6 ? level.Screens.size() : 6;
}

}  // namespace

void GameWorld::LightMarker(size_t index) {
    // Out-of-range indices and missing markers are ignored.
    if (index < hudMarkers.size() && hudMarkers[index] != nullptr) hudMarkers[index]->hovered = 1;
}

int32_t GameWorld::MenuChoice() const {
    // The tutorial menu can replace the pause menu only while no world-flow process is running.
    const int32_t processes = g_WorldFlow != nullptr ? g_WorldFlow->GetProcessCount() : 0;
    if (processes < 1) {
        if (const SceneObject* counter = FindObject("СчетчикДляХинтов"_cp1251)) {
            const ObjectState* state = counter->GetCurrentState();
            // If the counter object has no current state or an unnamed one, it counts as not
            // Idle05, so the tutorial menu is chosen.
            const bool idle05 = state != nullptr && !state->Name.empty() && state->Name == "Idle05";
            // Without the counter object, the pause screen is used.
            if (!idle05) return kWorldScreenTutorialMenu;
        }
    }
    return kWorldScreenPause;
}

int32_t GameWorld::HitViewButton(int32_t index, int32_t x, int32_t y, Vector3* centre) {
    // Column offsets inside an 800-pixel-wide layout that is centred horizontally.
    static constexpr int32_t kColumns[6] = {2, 92, 182, 531, 621, 711};
    const Level* level = GetCurrentLevel();
    if (level == nullptr || g_Application == nullptr || index < 0 || index >= 6 ||
        static_cast<size_t>(index) >= level->Screens.size()) {
        return 0;
    }
    Texture* picture = g_Application->GetTextureManager().GetTexture(level->Screens[static_cast<size_t>(index)]->Texture);
    if (picture == nullptr) return 0;
    // Example: in a 1024x768 window, button 3 starts at x = 112 + 531 = 643, and the row top sits
    // at y = 687, a fixed distance above the bottom edge.
    const int32_t left = (g_Application->GetWidth() - 800) / 2 + kColumns[index];
    const int32_t top = g_Application->GetHeight() - 600 + 519;
    const int32_t width = picture->GetWidth();
    const int32_t height = picture->GetHeight();
    // The centre is written even on a miss; callers use it to position sounds.
    if (centre != nullptr) {
        *centre = Vector3(static_cast<float>(left) + static_cast<float>(width) / 2.0f,
                          static_cast<float>(top) + static_cast<float>(height) / 2.0f, 0.0f);
    }
    if (x < left || y < top || x >= left + width || y >= top + height) return 0;
    // Only opaque pixels of the screen's picture count as a hit, so transparent corners let clicks
    // through.
    return picture->IsPixelOpaque(x - left, y - top) ? 1 : 0;
}

// ---- Presses ------------------------------------------------------------------------------------

int32_t GameWorld::OnMouseDown(int32_t x, int32_t y, int32_t button) {
    // Each handler returns 1 when it consumed the press. Open screens take all input before the
    // world sees it.
    if (ScreenCount() > 0) return 0;
    if (button == 0 && !textBalloons.empty()) {
        // A left click closes the front balloon; StepBalloons removes it on the next update.
        textBalloons.front()->finished = 1;
        return 1;
    }
    for (const int32_t id : panelIds) {
        Control* panel = Panel(id);
        if (panel != nullptr && panel->OnMouseDown(x, y, button) != nullptr) {
            // A panel taking the press also ends any ball drag.
            cameraDragging = 0;
            return 1;
        }
    }
    if (minigameReplay != 0) return ReplayMouseDown(x, y, button);

    // Runs before buttons are filtered, so a left click can clear a hint pointer and still go on
    // to its target. Its result is ignored.
    CheckHintTargetClick(x, y, button);
    // Button 1 is never handled by the world.
    if (button == 1) return 0;
    Level* level = GetCurrentLevel();
    // Button 2 first cancels a held item with a sound. Otherwise a HUD hit is consumed, or the
    // scene gets the click (unless the click penalty runs) and the magnifier toggles.
    if (button == 2) {
        if (level == nullptr) {
            SetHeldItem(nullptr);
            return 0;
        }
        if (heldItem != nullptr) {
            PlayNamedSound("inventory_cancel", CursorPoint());
            SetHeldItem(nullptr);
            return 1;
        }
        if (FindHudElementAt(x, y, 1) != 0) return 1;
        if (clickPenaltyActive == 0) level->OnMouseDown(x, y, 2);
        magnifierOn = magnifierOn != 0 ? 0 : 1;
        // The magnifier sound plays only when it is turned on and no mini-game is active.
        if (magnifierOn != 0 && GetActiveMinigame() == nullptr) PlayNamedSound("magnifier", CursorPoint());
        return 1;
    }
    if (level == nullptr) {
        SetHeldItem(nullptr);
        return 0;
    }
    // By this point the level is known to exist, which LeftMouseDown relies on.
    return LeftMouseDown(x, y);
}

int32_t GameWorld::ReplayMouseDown(int32_t x, int32_t y, int32_t button) {
    Vector3 centre;
    // During a replay only the chapters and hint buttons work; chapters returns to the mini-game
    // list.
    if (HitHudButton(kChaptersButton, x, y, &centre) != 0) {
        PlayNamedSound("menu_click_misc", centre);
        PushScreen(kWorldScreenMinigameList);
        LightMarker(kChaptersMarker);
        return 1;
    }
    if (HitHudButton(kHintButton, x, y, &centre) != 0) {
        PlayNamedSound("menu_click_misc", centre);
        UseHint();
        LightMarker(kHintMarker);
        return 1;
    }
    // Any other opaque HUD element swallows the press before the mini-game sees it.
    if (FindHudElementAt(x, y, 1) != 0) return 1;
    SceneObject* hover = nullptr;
    SceneObject* highlight = nullptr;
    if (replayMinigame != nullptr && replayMinigame->OnMouseDown(x, y, button, &hover, &highlight) != 0) return 1;
    return 0;
}

// Every check below runs only while used is still 0, giving a fixed priority: ball, log, menu,
// chapters, magnifier, hint, view buttons, inventory, other HUD, and finally the scene.
int32_t GameWorld::LeftMouseDown(int32_t x, int32_t y) {
    Level* level = GetCurrentLevel();
    int32_t used = 0;
    int32_t logClicked = 0;
    // The hint state is captured before the click so the end of the method can tell whether this
    // click picked up the hinted item.
    const int32_t itemPointerBefore = hintOnItem;
    const int32_t heldMatchedBefore = hintOnItem != 0 ? HoldsHintedItem() : 0;
    Vector3 centre;

    if (OnRotationBall(x, y)) {
        // The drag lasts until the next left release, which clears cameraDragging in OnMouseUp.
        cameraDragging = 1;
        used = 1;
    }
    if (used == 0 && HitHudButton(kLogButton, x, y, &centre) != 0) {
        PlayNamedSound("menu_click_misc", centre);
        used = 1;
        logClicked = 1;
        // The log's own opening and closing come with its drawing.
        if (level->LogOpen != 0) {
            level->CloseLog();
        } else {
            level->LogOpen = 1;
        }
        LightMarker(kLogMarker);
    }
    if (used == 0 && HitHudButton(kMenuButton, x, y, &centre) != 0) {
        PlayNamedSound("menu_click_misc", centre);
        used = 1;
        PushScreen(MenuChoice());
        LightMarker(kMenuMarker);
    }
    if (used == 0 && HitHudButton(kChaptersButton, x, y, &centre) != 0) {
        PlayNamedSound("menu_click_misc", centre);
        used = 1;
        LightMarker(kChaptersMarker);
        const int32_t tutorialUnfinished =
            g_CurrentBook == 0 && g_WorldFlow != nullptr ? g_WorldFlow->IsProfileTutorialUnfinished() : 0;
        // If the tutorial menu applies, it opens; otherwise the book-end screens open if the book
        // is done, and if not, the chapter screen.
        if (MenuChoice() == kWorldScreenTutorialMenu) {
            PushScreen(kWorldScreenTutorialMenu);
        } else if (PushBookEndScreen() == 0 && g_WorldFlow != nullptr) {
            g_WorldFlow->PushChapterScreen(tutorialUnfinished);
        }
    }
    if (used == 0 && HitHudButton(kMagnifierButton, x, y, &centre) != 0) {
        magnifierOn = magnifierOn != 0 ? 0 : 1;
        PlayNamedSound(magnifierOn != 0 ? "magnifier" : "menu_click_misc", centre);
        used = 1;
        LightMarker(kMagnifierMarker);
    }
    if (used == 0 && HitHudButton(kHintButton, x, y, &centre) != 0) {
        PlayNamedSound("menu_click_misc", centre);
        UseHint();
        used = 1;
        LightMarker(kHintMarker);
    }
    if (used == 0 && ViewButtonsTakeInput(*level)) {
        for (size_t i = 0; i < ViewButtonCount(*level); ++i) {
            if (HitViewButton(static_cast<int32_t>(i), x, y, &centre) == 0) continue;
            PlayNamedSound("menu_click_misc", centre);
            const LevelScreen& screen = *level->Screens[i];
            // Clicking a view button turns smoothly to that screen's stored angles.
            RotateCameraTo(screen.Pitch, screen.Yaw);
            used = 1;
            LightMarker(kFirstViewMarker + i);
            break;
        }
    }
    if (used == 0 && inventory != nullptr) {
        used = inventory->OnMouseDown(static_cast<float>(x), static_cast<float>(y), 0);
        // While the item pointer is showing and the hinted item is not held, the inventory is kept
        // treating the cursor as over its panel.
        if (hintOnItem != 0 && HoldsHintedItem() == 0) inventory->OverPanel = 1;
    }
    if (used == 0 && FindHudElementAt(x, y, 1) != 0) used = 1;
    // Any handled click other than the log button closes the log.
    if (used != 0 && logClicked == 0) level->CloseLog();
    if (used == 0) {
        const LevelMinigame* minigame = GetActiveMinigame();
        const bool skipBarGame = minigame != nullptr && minigame->skipBarShown != 0;
        const int32_t processes = g_WorldFlow != nullptr ? g_WorldFlow->GetProcessCount() : 0;
        // A miss is recorded only with no process running, no skip-bar mini-game, no penalty
        // already running, and an open 2D or 3D level.
        if (processes < 1 && !skipBarGame && clickPenaltyActive == 0 &&
            (level->Status == kLevelOpen2D || level->Status == kLevelOpen3D)) {
            RecordMissClick(x, y);
        }
        // While the penalty runs the scene ignores clicks, except when a mini-game's skip bar is
        // shown.
        if (clickPenaltyActive == 0 || skipBarGame) used = level->OnMouseDown(x, y, 0);
    }
    // Picking up the hinted item with this click ends all three pointers, and a fresh inventory
    // move refreshes its hover state.
    if (itemPointerBefore != 0 && heldMatchedBefore == 0 && hintOnItem != 0 && HoldsHintedItem() != 0) {
        hintOnItem = hintOn2DObject = hintOn3DObject = 0;
        if (inventory != nullptr) {
            const Vector3 cursor = CursorPoint();
            inventory->OnMouseMove(cursor.x, cursor.y);
        }
    }
    return used;
}

// Returns 0 when screens are open, the penalty runs or the button is not the left one; otherwise
// it returns 1 whether or not a pointer was cleared.
int32_t GameWorld::CheckHintTargetClick(int32_t x, int32_t y, int32_t button) {
    if (ScreenCount() > 0 || clickPenaltyActive != 0 || button != 0) return 0;
    if (hintOnItem != 0) return 1;
    // Targets tied to an animation frame use the object's scale; all others use 1.1.
    const float factor = hintFrameId >= 0 ? hintTargetScale : 1.1f;
    // The radius is scaled by 2.56, clamped, then unscaled. Example: radius 40 at factor 1.1 gives
    // 112.64, which is raised to 128, so a 2D click within 50 pixels counts.
    const auto reach = [this, factor](float low, float high) {
        float scaled = hintTargetRadius * factor * 2.56f;
        if (scaled < low) scaled = low;
        if (scaled > high) scaled = high;
        return scaled / 2.56f;
    };
    if (hintOn2DObject != 0 && FindHudElementAt(x, y, 1) == 0) {
        const float r = reach(128.0f, 256.0f);
        const Vector3 point(static_cast<float>(x), static_cast<float>(y), 0.0f);
        // A click near the pointed-at 2D object, or on the object itself, clears the pointer.
        if (VectorLength(point - hintTargetPosition) <= r) hintOn2DObject = 0;
        if (hintOn2DObject != 0) {
            SceneObject* object = FindObject(hintTargetName.c_str());
            SceneObject* hover = nullptr;
            SceneObject* highlight = nullptr;
            if (object != nullptr && object->HitTestPoint(x, y, &hover, &highlight) != 0) hintOn2DObject = 0;
        }
    } else if (hintOn3DObject != 0 && FindHudElementAt(x, y, 1) == 0 && g_Application != nullptr) {
        // For 3D targets the clamped range gives a sphere radius between about 0.39 and 1.17 world
        // units.
        const float r = reach(1.0f, 3.0f);
        Vector3 direction;
        Vector3 origin;
        if (g_Application->GetCamera().ComputePickRay(x, y, &direction, &origin) == kStatusOk) {
            // After normalising, a is 1; the code tests whether the larger root of the ray-sphere
            // equation is non-negative.
            direction = NormalizeVector(direction);
            const Vector3 offset = origin - hintTargetPosition;
            const float a = DotProduct(direction, direction);
            const float b = 2.0f * DotProduct(direction, offset);
            const float c = DotProduct(offset, offset) - r * r;
            const float discriminant = b * b - 4.0f * a * c;
            // This holds when the sphere lies ahead on the ray or the ray starts inside it; a
            // sphere wholly behind the camera does not count.
            if (discriminant >= 0.0f && a > 0.0f && (-b + std::sqrt(discriminant)) / (2.0f * a) >= 0.0f) {
                hintOn3DObject = 0;
            }
            if (hintOn3DObject != 0) {
                SceneObject* object = FindObject(hintTargetName.c_str());
                float distance = -1.0f;
                SceneObject* hover = nullptr;
                SceneObject* highlight = nullptr;
                // As a fallback, a ray hit on the object's own geometry at a non-negative distance
                // also clears the pointer.
                if (object != nullptr && object->HitTestRay(origin, direction, &distance, &hover, &highlight) != 0 &&
                    distance >= 0.0f) {
                    hintOn3DObject = 0;
                }
            }
        }
    }
    return 1;
}

// ---- Releases, moves and keys ---------------------------------------------------------------------

int32_t GameWorld::OnMouseUp(int32_t x, int32_t y, int32_t button) {
    // Here panels are checked before balloons, unlike presses; a left release is swallowed while a
    // balloon shows.
    if (ScreenCount() > 0) return 0;
    for (const int32_t id : panelIds) {
        Control* panel = Panel(id);
        if (panel != nullptr && panel->OnMouseUp(x, y, button) != nullptr) return 1;
    }
    if (button == 0 && !textBalloons.empty()) return 1;
    if (minigameReplay != 0) {
        // A release the mini-game does not take is consumed only if it is over an opaque HUD
        // element.
        if (replayMinigame != nullptr && replayMinigame->OnMouseUp(x, y, button) != 0) return 1;
        return FindHudElementAt(x, y, 1);
    }
    Level* level = GetCurrentLevel();
    if (button != 0) {
        // Releases of other buttons go straight to the level and leave any drag running.
        if (level != nullptr) return level->OnMouseUp(x, y, button);
        SetHeldItem(nullptr);
        return 0;
    }
    // The left release always ends a ball drag, even when no level is open.
    cameraDragging = 0;
    if (level == nullptr) {
        SetHeldItem(nullptr);
        return 0;
    }
    if (inventory != nullptr && hintOnItem != 0 && HoldsHintedItem() == 0) inventory->OverPanel = 1;
    return level->OnMouseUp(x, y, 0);
}

// Returns 1 on a hit. The toggle sound plays only on the first move onto a button, because
// wasHovered holds the previous move's state.
int32_t GameWorld::HoverButton(size_t marker, int32_t hit, const Vector3& centre) {
    if (hit == 0) return 0;
    if (marker < hudMarkers.size() && hudMarkers[marker] != nullptr) {
        HudMarker& label = *hudMarkers[marker];
        label.hovered = 1;
        if (label.wasHovered == 0) PlayNamedSound("menu_toggle_misc", centre);
    }
    return 1;
}

int32_t GameWorld::OnMouseMove(int32_t x, int32_t y, int32_t dx, int32_t dy) {
    // Hover states are snapshotted and cleared before any early return, so buttons go dark once a
    // screen or balloon opens.
    for (const auto& marker : hudMarkers) {
        marker->wasHovered = marker->hovered;
        marker->hovered = 0;
    }
    Level* level = GetCurrentLevel();
    if (level != nullptr) {
        // The log's close-button hover is rolled over the same way.
        level->LogCloseHoveredBefore = level->LogCloseHovered;
        level->LogCloseHovered = 0;
    }
    if (ScreenCount() > 0) return 0;
    if (!textBalloons.empty()) return 1;
    for (const int32_t id : panelIds) {
        Control* panel = Panel(id);
        if (panel != nullptr && panel->OnMouseMove(x, y) != nullptr) return 1;
    }
    Vector3 centre;
    if (minigameReplay != 0) {
        int32_t hovered = HoverButton(kChaptersMarker, HitHudButton(kChaptersButton, x, y, &centre), centre);
        if (hovered == 0) hovered = HoverButton(kHintMarker, HitHudButton(kHintButton, x, y, &centre), centre);
        if (hovered == 0 && FindHudElementAt(x, y, 1) == 0 && replayMinigame != nullptr) {
            replayMinigame->OnMouseMove(x, y);
        }
        return 1;
    }
    if (level == nullptr) {
        SetHeldItem(nullptr);
        return 0;
    }
    int32_t used = 0;
    // The log highlight is reset on every move; the level sets it again if the cursor is over an
    // entry.
    level->LogHighlight = -1;
    if (cameraDragging != 0) {
        DragCamera(dx, dy);
        used = 1;
    }
    if (inventory != nullptr) {
        // The inventory sees every move, even during a drag, and its result is combined with the
        // drag's.
        used |= inventory->OnMouseMove(static_cast<float>(x), static_cast<float>(y));
        if (hintOnItem != 0 && HoldsHintedItem() == 0) inventory->OverPanel = 1;
    }
    if (used == 0 && ViewButtonsTakeInput(*level)) {
        // The scan stops at the first hovered view button, so at most one lights up.
        for (size_t i = 0; i < ViewButtonCount(*level) && used == 0; ++i) {
            used = HoverButton(kFirstViewMarker + i, HitViewButton(static_cast<int32_t>(i), x, y, &centre), centre);
        }
    }
    // The other HUD buttons are tried in this fixed order, and the first hit wins.
    static constexpr struct {
        int32_t entry;
        size_t marker;
    } kButtons[] = {{kLogButton, kLogMarker},
                    {kMenuButton, kMenuMarker},
                    {kChaptersButton, kChaptersMarker},
                    {kMagnifierButton, kMagnifierMarker},
                    {kHintButton, kHintMarker}};
    for (const auto& button : kButtons) {
        if (used != 0) break;
        used = HoverButton(button.marker, HitHudButton(button.entry, x, y, &centre), centre);
    }
    // Any HUD element, not only opaque pixels, keeps the move from reaching the scene.
    if (FindHudElementAt(x, y, 0) != 0) used = 1;
    if (used == 0) used = level->OnMouseMove(x, y);
    return used;
}

int32_t GameWorld::OnKeyDown(uint16_t key) {
    if (ScreenCount() > 0) return 0;
    // Only Escape is handled, and it always returns 0, even after pushing a screen.
    if (key != kEscape) return 0;
    // During a replay Escape returns to the mini-game list; otherwise it opens the menu MenuChoice
    // picks.
    PushScreen(minigameReplay != 0 ? kWorldScreenMinigameList : MenuChoice());
    return 0;
}
