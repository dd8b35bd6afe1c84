/*
 * Runs one numbered tutorial step as a screen-manager process. It darkens the screen around a lit
 * rectangle, points pulsing arrows at it and shows a portrait beside a speech bubble with fitted
 * text. TutorialWorld is the step's only way into the scene, reading objects, views, balloons,
 * items and triggers through the global game world and application, and it does nothing when they
 * are absent. Init reads the step number from the name, and Layout sets the step's rectangle,
 * arrows, bubble and text. Update follows moving targets and drives the state from appearing
 * through shown to closing, while RenderSecondPass draws everything by the shared fade. Clicking
 * the step's own target, or any click or key on continue steps, calls Close, which saves progress
 * and fades the step out until it is finished.
 */
#include "flow/tutorial_step.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/application.h"
#include "core/status.h"
#include "flow/chapter_screen.h"
#include "flow/player_profile.h"
#include "flow/screen_manager.h"
#include "image/animation.h"
#include "image/animation_manager.h"
#include "image/font_manager.h"
#include "image/texture.h"
#include "image/texture_manager.h"
#include "leveldata/inventory.h"
#include "leveldata/object_state.h"
#include "leveldata/object_to_find.h"
#include "leveldata/scene_object.h"
#include "leveldata/target_object.h"
#include "leveldata/trigger.h"
#include "platform/cp1251.h"
#include "render/camera.h"
#include "render/scene_frame.h"
#include "render/scene_loader.h"
#include "scene/game_world.h"
#include "scene/level.h"
#include "scene/level_screen.h"
#include "scene/text_balloons.h"
#include "sound/sound_ids.h"

namespace {

constexpr float kPi = 3.14159274f;
constexpr float kHalfPi = 1.57079637f;
constexpr float kThreeHalvesPi = 4.71238899f;
// The size of the portrait-and-bubble block that bubbleX and bubbleY place and ClampBubble keeps
// inside the screen.
constexpr int32_t kBubbleWidth = 632;
constexpr int32_t kBubbleHeight = 288;

constexpr const char* kShadow1 = "data\\tutorial\\tut_shadow01.png";
constexpr const char* kShadow2 = "data\\tutorial\\tut_shadow02.png";
constexpr const char* kShadow3 = "data\\tutorial\\tut_shadow03.png";
constexpr const char* kBlack = "black01.png";
constexpr const char* kArrow = "data\\tutorial\\tut_arrow.png";
constexpr const char* kPortraitAppear = "data\\avatar\\avatar01.png";
constexpr const char* kPortrait = "data\\avatar\\ghost.png";
constexpr const char* kBubbleSmall = "data\\tutorial\\tut_bubble_small.png";
constexpr const char* kBubbleBig = "data\\tutorial\\tut_bubble_big.png";
constexpr const char* kClickImage = "data\\tutorial\\tut_click_text.png";

static constexpr const auto& kTutorialWord = "Туториал"_cp1251;
static constexpr const auto& kFinishedPrefix = "Закончен"_cp1251;
static constexpr const auto& kWheel = "Штурвал01"_cp1251;
static constexpr const auto& kWheelFake = "ШтурвалФейк"_cp1251;
static constexpr const auto& kWheelParent = "РодительДляШтурвала"_cp1251;
static constexpr const auto& kCompassFake = "КомпасФейк"_cp1251;
static constexpr const auto& kCompassParent = "РодительДляКомпаса"_cp1251;
static constexpr const auto& kCaptain = "Капитан01"_cp1251;
static constexpr const auto& kChest = "Сундук01"_cp1251;
static constexpr const auto& kHelmItem = "Немо_Штурвал"_cp1251;
static constexpr const auto& kFindWheel = "НайтиШтурвал"_cp1251;
static constexpr const auto& kHintCounter = "СчетчикДляХинтов"_cp1251;

int32_t Nearest(float x) { return static_cast<int32_t>(RoundToNearest(x)); }

// Null without an application; otherwise the profile at the current index.
PlayerProfile* CurrentProfile() {
    return g_Application != nullptr ? g_Application->GetProfile(g_Application->GetCurrentProfileIndex()) : nullptr;
}

Level* CurrentLevel() { return g_GameWorld != nullptr ? g_GameWorld->GetCurrentLevel() : nullptr; }

SceneObject* FindObject(const char* name) { return g_GameWorld != nullptr ? g_GameWorld->FindObject(name) : nullptr; }

// Every step built without a world shares this one instance, so World() always has an object to
// call.
TutorialWorld& DefaultWorld() {
    static TutorialWorld world;
    return world;
}

}  // namespace

// ---- World ---------------------------------------------------------------------------------------

bool TutorialWorld::FindTarget(const char* name, TutorialTarget* out) {
    // Only a missing object fails. An object without a current state still succeeds, with hasState
    // 0 and viewIndex -1. The hint fields are reset every time, so a reused target carries nothing
    // over.
    SceneObject* object = FindObject(name);
    if (object == nullptr) return false;
    out->position = object->GetScreenPosition();
    out->screenRadius = object->GetScreenRadius();
    out->scale = object->GetScale();
    out->radius = object->GetRadius();
    const ObjectState* current = object->GetCurrentState();
    out->hasState = current != nullptr ? 1 : 0;
    out->viewIndex = current != nullptr ? current->ScreenIndex : -1;
    out->hintNode.clear();
    out->hintPosition = Vector3();
    // With no state or no application the hint stays empty, and TrackTarget then uses the object's
    // own centre and screen radius.
    if (current == nullptr || g_Application == nullptr) return true;
    // The point to highlight: the model's "HintPoint" node at the state's animation time,
    // placed by the object and projected onto the back buffer.
    SceneFrame* model = g_Application->GetSceneLoader().GetScene(current->Model);
    const SceneFrame* point = model != nullptr ? model->FindByNamePart("HintPoint") : nullptr;
    Vector3 at;
    if (point == nullptr || point->GetName() == nullptr ||
        model->FindPositionAtTime(point->GetId(), current->TimeChannel.Current, &object->WorldMatrix, &at) == 0) {
        // A missing node, an unnamed node or a failed position lookup also leaves the hint empty.
        return true;
    }
    // Only here does hintNode become non-empty, so a set name always comes with a projected
    // hintPosition.
    out->hintNode = point->GetName();
    g_Application->GetCamera().ProjectToScreen(&out->hintPosition, at.x, at.y, at.z, g_Application->GetWidth(),
                                               g_Application->GetHeight(), 0);
    return true;
}

const char* TutorialWorld::GetObjectStateName(const char* name) {
    SceneObject* object = FindObject(name);
    const ObjectState* current = object != nullptr ? object->GetCurrentState() : nullptr;
    // The returned text belongs to the object's current state. The result is null when the object
    // or its state is missing.
    return current != nullptr ? current->Name.c_str() : nullptr;
}

void TutorialWorld::SetObjectState(const char* name, const char* stateName) {
    if (SceneObject* object = FindObject(name)) object->SetState(stateName, 1);
}

int32_t TutorialWorld::GetViewCount() { return g_GameWorld != nullptr ? g_GameWorld->GetLevelScreenCount() : 0; }

bool TutorialWorld::GetViewPictureSize(int32_t view, int32_t* width, int32_t* height) {
    Level* level = CurrentLevel();
    // A missing level and an out-of-range view both report false, and the caller then keeps its
    // default size.
    if (level == nullptr || g_Application == nullptr || view < 0 || view >= static_cast<int32_t>(level->Screens.size())) {
        return false;
    }
    const LevelScreen* screen = level->Screens[static_cast<size_t>(view)].get();
    Texture* texture = screen != nullptr ? g_Application->GetTextureManager().GetTexture(screen->Texture) : nullptr;
    if (texture == nullptr) return false;
    *width = texture->GetWidth();
    *height = texture->GetHeight();
    return true;
}

void TutorialWorld::TurnCameraToView(int32_t view) {
    // The view is checked against the world's screen count. The camera turns only when that view's
    // angles were found.
    if (g_GameWorld == nullptr || view < 0 || view >= GetViewCount()) return;
    float pitch = 0.0f;
    float yaw = 0.0f;
    if (g_GameWorld->GetLevelScreenAngles(view, &pitch, &yaw) == kStatusOk) g_GameWorld->RotateCameraTo(pitch, yaw);
}

int32_t TutorialWorld::IsCameraTurning() { return g_GameWorld != nullptr && g_GameWorld->turning != 0 ? 1 : 0; }

// The list exists and its first entry has not finished completing.
int32_t TutorialWorld::IsFindListPending(const char* list) {
    const TargetObject* found = g_GameWorld != nullptr ? g_GameWorld->FindTargetObject(list) : nullptr;
    if (found == nullptr || found->Entries.empty() || found->Entries[0] == nullptr) return 0;
    return found->Entries[0]->CompletionFade < 1.0f ? 1 : 0;
}

int32_t TutorialWorld::IsItemFlying(const char* item) {
    Inventory* inventory = g_GameWorld != nullptr ? g_GameWorld->GetInventory() : nullptr;
    const InventoryItem* found = inventory != nullptr ? inventory->FindItem(item) : nullptr;
    // An item missing from the inventory counts as not flying, so step 6 does not wait on it.
    return found != nullptr && found->IsDoneFly() == 0 ? 1 : 0;
}

void TutorialWorld::HoldItem(const char* item) {
    if (g_GameWorld != nullptr) g_GameWorld->SetHeldItem(item);
}

int32_t TutorialWorld::GetBalloonCount() {
    return g_GameWorld != nullptr ? static_cast<int32_t>(g_GameWorld->textBalloons.size()) : 0;
}

// The balloon fades out (one still opening stays as it is); the world removes it when it has
// gone, with its own end-of-balloon step.
void TutorialWorld::CloseFirstBalloon() {
    if (g_GameWorld == nullptr || g_GameWorld->textBalloons.empty()) return;
    if (TextLine* first = g_GameWorld->textBalloons.front().get()) first->Close();
}

int32_t TutorialWorld::GetTargetAt(int32_t x, int32_t y, int32_t button) {
    // Returns -1 without a world; that value matches no step number in OnMouseDown.
    return g_GameWorld != nullptr ? g_GameWorld->GetHudElementUnderCursor(x, y, button) : -1;
}

void TutorialWorld::ArmTrigger(const char* name) {
    // Only marks the trigger as pending. A missing world or trigger does nothing.
    if (Trigger* trigger = g_GameWorld != nullptr ? g_GameWorld->FindTrigger(name) : nullptr) trigger->PendingEnable = 1;
}

// ---- Construction --------------------------------------------------------------------------------

TutorialStep::TutorialStep(const char* stepName, TutorialWorld* tutorialWorld) : world(tutorialWorld) {
    lines.reserve(5);
    Init(stepName);
}

TutorialStep::TutorialStep(int32_t number, TutorialWorld* tutorialWorld) : world(tutorialWorld) {
    lines.reserve(5);
    char buffer[100];
    // Builds the name form Init searches for: the tutorial word followed by two digits, so number
    // 3 ends in "03".
    std::snprintf(buffer, sizeof buffer, "%s%02i", kTutorialWord.c_str(), number);
    Init(buffer);
}

TutorialStep::~TutorialStep() = default;

// A null world falls back to the shared default.
TutorialWorld& TutorialStep::World() const { return world != nullptr ? *world : DefaultWorld(); }

void TutorialStep::Init(const char* stepName) {
    // Every field is reset first, so a name that gives no valid step leaves a finished, hidden
    // step with these defaults.
    step = -1;
    name.clear();
    finished = 1;
    done = 0;
    state = kTutorialHidden;
    fade = 0.0f;
    fastClose = 0;
    for (TutorialArrow& arrow : arrows) arrow = TutorialArrow();
    shadowImage = kShadow1;
    rectX = rectY = rectW = rectH = 100;
    shadowAlpha = 0.6f;
    arrowPulse = 0.0f;
    arrowFrame = 0.0f;
    bubbleX = bubbleY = 0;
    bigBubble = 1;
    textNumber = -1;
    lines.clear();
    textFont = 1;
    textScale = 1.0f;
    textColour = 0xFFFFFF;
    clickToContinue = 0;
    clickTextNumber = -1;
    clickFont = 1;
    clickScale = 1.0f;
    clickColour = 0;

    // The word may appear anywhere in the name. atoi reads the digits after it and gives 0 when
    // none follow, which the range check rejects.
    const char* found = stepName != nullptr && stepName[0] != '\0' ? std::strstr(stepName, kTutorialWord.c_str()) : nullptr;
    if (found != nullptr) {
        const int32_t number = std::atoi(found + std::strlen(kTutorialWord.c_str()));
        // A step number the tutorial does not have leaves it finished: it is never listed.
        if (number >= 1 && number <= 14) {
            step = number;
            name = stepName;
            finished = 0;
            state = kTutorialAppearing;
            // Every valid step except 14 records itself in the profile as the next step.
            if (step != 14) {
                if (PlayerProfile* profile = CurrentProfile()) profile->TutorialNextStep = step;
            }
        }
    }
    // Layout returns at once for a finished step, so an invalid name gets no layout.
    Layout();
}

// ---- Layout --------------------------------------------------------------------------------------

void TutorialStep::StandardArrows() {
    // Places one arrow 30 pixels outside the middle of each side, pointing inward: 0 from the
    // left, 1 from the right, 2 from above and 3 from below. A 150 square at 100,100 puts arrow 0
    // at 70,175.
    const auto x = static_cast<float>(rectX);
    const auto y = static_cast<float>(rectY);
    const auto w = static_cast<float>(rectW);
    const auto h = static_cast<float>(rectH);
    arrows[0].position = Vector3(x - 30.0f, y + h / 2.0f, 0.0f);
    arrows[0].direction = Vector3(1.0f, 0.0f, 0.0f);
    arrows[0].angle = 0.0f;
    arrows[1].position = Vector3(x + w + 30.0f, y + h / 2.0f, 0.0f);
    arrows[1].direction = Vector3(-1.0f, 0.0f, 0.0f);
    arrows[1].angle = kPi;
    arrows[2].position = Vector3(x + w / 2.0f, y - 30.0f, 0.0f);
    arrows[2].direction = Vector3(0.0f, 1.0f, 0.0f);
    arrows[2].angle = kHalfPi;
    arrows[3].position = Vector3(x + w / 2.0f, y + h + 30.0f, 0.0f);
    arrows[3].direction = Vector3(0.0f, -1.0f, 0.0f);
    arrows[3].angle = kThreeHalvesPi;
}

// Keeps the 632x288 block inside the screen. The right and bottom checks come last, so they win
// when the block is larger than the screen.
void TutorialStep::ClampBubble(int32_t width, int32_t height) {
    if (bubbleX < 0) bubbleX = 0;
    if (bubbleY < 0) bubbleY = 0;
    if (bubbleX + kBubbleWidth > width) bubbleX = width - kBubbleWidth;
    if (bubbleY + kBubbleHeight > height) bubbleY = height - kBubbleHeight;
}

// Sets the shadow, rectangle, arrows, bubble, text number and any world changes for the current
// step. Steps with no case keep the defaults from Init.
void TutorialStep::ApplyStepRow(int32_t W, int32_t H) {
    const auto fw = static_cast<float>(W);
    const auto fh = static_cast<float>(H);
    // left centres an 800-pixel span on the screen: W 1024 gives 112. Several HUD positions below
    // add their offsets to it.
    const int32_t left = (W - 800) / 2;
    // Bubble block centred across the screen: W 1024 gives 196.
    const int32_t centreBubble = (W - kBubbleWidth) / 2;
    const auto enable = [this](bool a0, bool a1, bool a2, bool a3) {
        arrows[0].enabled = a0 ? 1 : 0;
        arrows[1].enabled = a1 ? 1 : 0;
        arrows[2].enabled = a2 ? 1 : 0;
        arrows[3].enabled = a3 ? 1 : 0;
    };
    // Every rectangle change recomputes the standard arrows, so a step's own arrow tweaks must
    // come after it.
    const auto rect = [this](int32_t x, int32_t y, int32_t w, int32_t h) {
        rectX = x;
        rectY = y;
        rectW = w;
        rectH = h;
        StandardArrows();
    };
    // For a rectangle over the top edge: arrows 0 and 1 move up to y 38, arrow 2 moves below the
    // rectangle at y 136 pointing up, and arrow 3 is turned off.
    const auto topArrows = [&]() {
        arrows[0].position.y = 38.0f;
        arrows[1].position.y = 38.0f;
        arrows[2].position = Vector3(static_cast<float>(rectX) + static_cast<float>(rectW) / 2.0f, 136.0f, 0.0f);
        arrows[2].direction = Vector3(0.0f, -1.0f, 0.0f);
        arrows[2].angle = kThreeHalvesPi;
        enable(true, true, true, false);
    };
    // Frames a view picture with 20 extra pixels on each side, falling back to 130x120 when the
    // size is unknown. fastClose makes the closing fade twice as fast.
    const auto viewButton = [&](int32_t view, int32_t x, int32_t y) {
        int32_t w = 130;
        int32_t h = 120;
        int32_t pw = 0;
        int32_t ph = 0;
        if (World().GetViewPictureSize(view, &pw, &ph)) {
            w = pw + 40;
            h = ph + 40;
        }
        rect(x, y, w, h);
        enable(true, true, true, false);
        fastClose = 1;
    };
    // A square around a HUD button with all four arrows. The bubble is centred at y 100.
    const auto hudButton = [&](float x, float y, int32_t size) {
        rect(Nearest(x), Nearest(y), size, size);
        enable(true, true, true, true);
        bubbleX = centreBubble;
        bubbleY = 100;
    };
    // Starting layout for steps that follow a scene object; TrackTarget moves the rectangle and
    // bubble on every update.
    const auto trackingRow = [&](float alpha) {
        shadowAlpha = alpha;
        rect(100, 100, 150, 150);
        enable(true, true, true, true);
        bubbleX = rectX + 100 + rectW;
        bubbleY = rectY;
    };
    // Turns the camera only when the object exists and has a current state.
    const auto turnToStateView = [&](const char* object) {
        TutorialTarget target;
        if (World().FindTarget(object, &target) && target.hasState != 0) World().TurnCameraToView(target.viewIndex);
    };
    // Shows text 78 under the bubble. On these steps any click or key closes the step.
    const auto continueLine = [this]() {
        clickToContinue = 1;
        clickTextNumber = 78;
        clickFont = 1;
        clickColour = 0;
        clickScale = 1.0f;
    };

    switch (step) {
        case 1:
        case 13:
            shadowImage = kShadow2;
            shadowAlpha = 0.6f;
            // Steps 1 and 13 light a box over the top edge. On W 1024, step 1 gives x 392 and
            // width 240, and step 13 gives x 325 and width 150.
            rect(step == 1 ? W / 2 - 120 : W / 2 - 187, -35, step == 1 ? 240 : 150, 150);
            topArrows();
            bubbleX = centreBubble;
            bubbleY = 250;
            textNumber = step == 1 ? 116 : 128;
            continueLine();
            break;
        case 2:
            shadowImage = kShadow1;
            shadowAlpha = 0.4f;
            // The values are rounded through int before the 20-pixel margin. With W 1024 and H 768
            // this gives x 94 and y 667.
            viewButton(0, Nearest(static_cast<float>(static_cast<int32_t>(static_cast<float>(left) + 2.0f)) - 20.0f),
                       Nearest(static_cast<float>(static_cast<int32_t>(fh - 600.0f + 519.0f)) - 20.0f));
            bubbleX = rectX;
            // The bubble block sits 100 pixels above the rectangle's top.
            bubbleY = static_cast<int32_t>(static_cast<float>(rectY) - 288.0f - 100.0f);
            textNumber = 117;
            break;
        case 3:
            shadowImage = kShadow1;
            trackingRow(0.4f);
            textNumber = 118;
            World().SetObjectState(kWheelFake.c_str(), "Idle02");
            World().SetObjectState(kWheelParent.c_str(), "Idle02");
            // Starts from view 0; TrackTarget then follows the wheel.
            if (World().GetViewCount() > 0) World().TurnCameraToView(0);
            break;
        case 4:
            shadowImage = kShadow1;
            shadowAlpha = 0.4f;
            // Step 4 frames view 4's picture, 621 pixels into the centred span.
            viewButton(4, Nearest(static_cast<float>(left + 621 - 20)), Nearest(fh - 600.0f + 519.0f - 20.0f));
            // Aligns the bubble block's right edge with the rectangle's right edge.
            bubbleX = static_cast<int32_t>(static_cast<float>(rectX + rectW) - 632.0f);
            bubbleY = static_cast<int32_t>(static_cast<float>(rectY) - 288.0f - 100.0f);
            textNumber = 119;
            break;
        case 5:
            shadowImage = kShadow1;
            shadowAlpha = 0.6f;
            hudButton(static_cast<float>(left + 466 - 20), fh - 600.0f + 510.0f - 20.0f, 90);
            textNumber = 120;
            World().SetObjectState(kCompassFake.c_str(), "Idle02");
            World().SetObjectState(kCompassParent.c_str(), "Idle02");
            break;
        case 6:
            shadowImage = kShadow3;
            shadowAlpha = 0.4f;
            // A 190x358 box against the right edge, centred vertically. The bubble is placed 100
            // pixels to its left.
            rect(static_cast<int32_t>(fw - 170.0f), Nearest((fh - 318.0f) / 2.0f) - 20, 190, 358);
            arrows[0].position = Vector3(static_cast<float>(rectX) - 40.0f,
                                         static_cast<float>(rectY) + static_cast<float>(rectH) / 2.0f, 0.0f);
            // Arrows 1 and 2 move to x W-50. Arrow 1 sits below the box pointing up, and arrow 2
            // sits above it keeping its downward direction. Arrow 0 moves out to 40 pixels left.
            arrows[1].position = Vector3(fw - 50.0f, static_cast<float>(rectY + rectH) + 30.0f, 0.0f);
            arrows[1].direction = Vector3(0.0f, -1.0f, 0.0f);
            arrows[1].angle = kHalfPi + kPi;
            arrows[2].position = Vector3(fw - 50.0f, static_cast<float>(rectY) - 30.0f, 0.0f);
            enable(true, true, true, false);
            bubbleX = static_cast<int32_t>(static_cast<float>(rectX) - 632.0f - 100.0f);
            bubbleY = Nearest((fh - 288.0f) / 2.0f);
            textNumber = 121;
            break;
        case 7:
            shadowImage = kShadow1;
            trackingRow(0.6f);
            textNumber = 122;
            // Puts the helm item in the player's hand and turns the camera to the view of the
            // captain's current state.
            World().HoldItem(kHelmItem.c_str());
            turnToStateView(kCaptain.c_str());
            break;
        case 8:
        case 14:
            shadowImage = kShadow1;
            shadowAlpha = 0.6f;
            hudButton(static_cast<float>(left + 284 - 20), fh - 600.0f + 510.0f - 20.0f, 90);
            textNumber = step == 8 ? 123 : 154;
            continueLine();
            // Step 14 forces the small bubble, whatever options.ini set for it in Layout.
            if (step == 14) bigBubble = 0;
            break;
        case 9:
            shadowImage = kShadow1;
            shadowAlpha = 0.6f;
            // An 86-pixel square anchored 77 pixels from the right edge and 152 from the bottom.
            hudButton(fw - 57.0f - 20.0f, fh - 132.0f - 20.0f, 86);
            textNumber = 124;
            break;
        case 10: {
            shadowImage = kShadow2;
            shadowAlpha = 0.6f;
            // Scales a 1024-wide layout to the screen. On a wide screen it maps a 1280x720 layout
            // at 0.9375 and shifts it right by an eighth of the width.
            float sx = fw / 1024.0f;
            float sy = sx;
            float offset = 0.0f;
            if (g_Application != nullptr && g_Application->IsWideScreen() != 0) {
                sx = fw / 1280.0f * 0.9375f;
                offset = fw * 320.0f / 2560.0f;
                sy = fh / 720.0f * 0.9375f;
            }
            const float k = 1.28f;
            // Worked for W 1024, not wide: x = round(549.12)-40 = 509, y = round(227.84)-20 = 208,
            // width = round(423.68)+80 = 504.
            rect(Nearest(429.0f * k * sx + offset) - 40, Nearest((60.0f + 118.0f) * k * sy) - 20,
                 Nearest(331.0f * k * sx) + 80, Nearest(118.0f * k * sy) + 40);
            enable(true, true, true, true);
            bubbleX = centreBubble;
            // The bubble block sits 20 pixels above the bottom of the screen.
            bubbleY = static_cast<int32_t>(fh - 288.0f - 20.0f);
            textNumber = 125;
            break;
        }
        case 11:
        case 12:
            shadowImage = kShadow1;
            trackingRow(0.6f);
            textNumber = step == 11 ? 126 : 127;
            turnToStateView(kChest.c_str());
            break;
        default:
            break;
    }
}

int32_t TutorialStep::Layout() {
    // A finished step keeps its fields. Otherwise everything that depends on the screen size is
    // recomputed.
    if (finished != 0) return kStatusOk;
    // Without an application a 1024x768 screen is assumed.
    const int32_t W = g_Application != nullptr ? g_Application->GetWidth() : 1024;
    const int32_t H = g_Application != nullptr ? g_Application->GetHeight() : 768;
    // bigBubble comes from options.ini per step and is 0 when the key is missing or empty.
    // ApplyStepRow may override it afterwards.
    bigBubble = 0;
    if (g_Application != nullptr) {
        char key[64];
        std::snprintf(key, sizeof key, "Tutorial_%i_BigTextBubble", step);
        const char* value = g_Application->ReadIniString("options.ini", "Options", key);
        if (value != nullptr && value[0] != '\0') bigBubble = std::atoi(value);
    }
    ApplyStepRow(W, H);
    // Clamping runs after every step's placement, so no bubble leaves the screen.
    ClampBubble(W, H);

    lines.clear();
    const char* text = g_Application != nullptr ? g_Application->GetText(textNumber) : nullptr;
    if (text != nullptr && g_ScreenManager != nullptr) {
        // The text box is 396 wide and 222 or 134 high depending on bubble size, the same box
        // RenderSecondPass centres the lines in. The scale never exceeds 1.
        g_ScreenManager->FitTextToBox(text, &lines, &textScale, textFont, 396.0f, bigBubble != 0 ? 222.0f : 134.0f,
                                      1.0f);
    }
    const char* clickText = g_Application != nullptr ? g_Application->GetText(clickTextNumber) : nullptr;
    // Shrinks the continue text into a 254x20 box, width first, then height. For example, 300x18
    // at scale 1 gives 254/300 ≈ 0.847, and the resulting height of about 15.2 needs no further
    // change.
    if (clickToContinue != 0 && clickText != nullptr) {
        const FontManager& fonts = g_Application->GetFontManager();
        clickScale = 1.0f;
        const float width = static_cast<float>(fonts.GetTextWidth(clickFont, clickText)) * clickScale;
        if (width > 254.0f) clickScale = 254.0f / width * clickScale;
        const float height = static_cast<float>(fonts.GetTextHeight(clickFont, clickText)) * clickScale;
        if (height > 20.0f) clickScale = 20.0f / height * clickScale;
    }
    return kStatusOk;
}

// ---- Progress ------------------------------------------------------------------------------------

int32_t TutorialStep::SaveProgress() {
    PlayerProfile* profile = CurrentProfile();
    // Step 14 and numbers outside 1 to 14 leave the profile unchanged.
    if (profile == nullptr || step == 14 || step < 1 || step > 14) return kStatusOk;
    // After these steps the profile points at the following step; after the others its next step
    // is set to -1.
    const bool reopened = step == 1 || step == 2 || step == 3 || step == 4 || step == 6 || step == 7;
    profile->TutorialNextStep = reopened ? step + 1 : -1;
    profile->TutorialLastStep = step;
    return kStatusOk;
}

int32_t TutorialStep::Finish() {
    // Arms the trigger named by the prefix joined to this step's name. A step without a valid name
    // has an empty name and arms nothing.
    if (!name.empty()) World().ArmTrigger((std::string(kFinishedPrefix.c_str()) + name).c_str());
    return kStatusOk;
}

void TutorialStep::Close() {
    // Starts the closing fade from full. Update lowers it to 0 and then sets finished, which makes
    // the manager drop the process.
    done = 1;
    state = kTutorialClosing;
    fade = 1.0f;
    SaveProgress();
}

// ---- Update --------------------------------------------------------------------------------------

void TutorialStep::TrackTarget(int32_t W, int32_t H) {
    // Only steps 3, 7, 11 and 12 follow a target; the other steps keep the rectangle Layout gave
    // them.
    TutorialTarget target;
    if (step == 3) {
        if (!World().FindTarget(kWheel.c_str(), &target)) return;
        const Vector3 p = target.position;
        const float r = target.screenRadius;
        // A square 20 pixels beyond the wheel's screen radius: radius 50 at 400,300 gives a 140
        // square at 330,230.
        rectX = Nearest(p.x - r - 20.0f);
        rectY = Nearest(p.y - r - 20.0f);
        rectW = Nearest(2.0f * r + 40.0f);
        rectH = rectW;
        StandardArrows();
        // The bubble goes 20 pixels right of the square, but no further than 20 pixels from the
        // right edge, unless the square itself starts past that point.
        const int32_t edge = W - kBubbleWidth - 20;
        const int32_t limit = rectX > edge ? rectX : edge;
        bubbleX = rectX + 20 + rectW < limit ? rectX + 20 + rectW : limit;
        bubbleY = rectY - kBubbleHeight;
        ClampBubble(W, H);
        return;
    }
    if (step != 7 && step != 11 && step != 12) return;
    if (!World().FindTarget(step == 7 ? kCaptain.c_str() : kChest.c_str(), &target)) return;
    Vector3 p = target.position;
    float r = target.screenRadius;
    if (target.hasState != 0) {
        // The camera is turned to the state's view on every update while the state exists.
        World().TurnCameraToView(target.viewIndex);
        if (!target.hintNode.empty()) {
            const char* digits = target.hintNode.size() > 9 ? target.hintNode.c_str() + 9 : "";
            // The digits after the first nine characters of the node name, read as a percentage of
            // the object's scale; no digits give 0. For example, 50 with scale 2, radius 10 and
            // screen radius 40 gives r = 4.
            const float s = static_cast<float>(std::atoi(digits)) / 100.0f * target.scale;
            // An object without a usable radius keeps its screen radius.
            if (target.radius > 0.00001f) r = target.screenRadius * s / target.radius;
            p = target.hintPosition;
        }
    }
    // The margin here is 30 pixels, against 20 for the wheel.
    rectX = Nearest(p.x - r - 30.0f);
    rectY = Nearest(p.y - r - 30.0f);
    rectW = Nearest(2.0f * r + 60.0f);
    rectH = rectW;
    shadowAlpha = 0.6f;
    StandardArrows();
    const int32_t edge = W - kBubbleWidth - 20;
    // The bubble's left edge meets the square's right edge, capped 20 pixels short of the screen's
    // right edge.
    bubbleX = edge > rectX + rectW ? rectX + rectW : edge;
    // Step 7 puts the bubble near the bottom. Steps 11 and 12 put it above the square, at y 100 at
    // most.
    if (step == 7) {
        bubbleY = H - kBubbleHeight - 20;
    } else {
        const int32_t above = rectY - kBubbleHeight - 20;
        bubbleY = above < 100 ? above : 100;
    }
    ClampBubble(W, H);
}

bool TutorialStep::Waiting() {
    // True while the appearing fade must hold. This covers any open text balloon (except in step
    // 10), a turning camera, a pending find list, a flying helm item, or for step 8 a captain in a
    // named state other than Idle09.
    TutorialWorld& w = World();
    if (step != 10 && w.GetBalloonCount() > 0) return true;
    switch (step) {
        case 3:
        case 5:
        case 7:
        case 11:
        case 12:
            return w.IsCameraTurning() != 0;
        case 4:
            return w.IsFindListPending(kFindWheel.c_str()) != 0;
        case 6:
            return w.IsItemFlying(kHelmItem.c_str()) != 0;
        case 8: {
            TutorialTarget target;
            if (!w.FindTarget(kCaptain.c_str(), &target)) return false;
            const char* current = w.GetObjectStateName(kCaptain.c_str());
            return current != nullptr && current[0] != '\0' && std::strcmp(current, "Idle09") != 0;
        }
        default:
            return false;
    }
}

int32_t TutorialStep::Update(float dt, gfx::Device* /*device*/) {
    if (finished != 0) return kStatusFail;
    // arrowPulse runs at half the rate of arrowFrame, and each wraps by subtracting 1.
    arrowPulse += 0.5f * dt;
    if (arrowPulse >= 1.0f) arrowPulse -= 1.0f;
    arrowFrame += dt;
    if (arrowFrame >= 1.0f) arrowFrame -= 1.0f;
    // Target tracking runs on every update, in every state.
    TrackTarget(g_Application != nullptr ? g_Application->GetWidth() : 1024,
                g_Application != nullptr ? g_Application->GetHeight() : 768);

    switch (state) {
        case kTutorialHidden:
            fade = 0.0f;
            break;
        case kTutorialAppearing: {
            // While Waiting holds, the fade stays where it is.
            if (Waiting()) break;
            const float old = fade;
            fade += dt;
            // Each sound plays once, on the frame where the fade crosses 0 and then 0.5.
            if (old <= 0.0f && fade > 0.0f) PlayStepSound(kSoundBubbleNpc1);
            if (old <= 0.5f && fade > 0.5f) PlayStepSound(kSoundBubbleNpc2);
            if (fade >= 1.0f) {
                fade = 1.0f;
                state = kTutorialShown;
            }
            break;
        }
        case kTutorialShown:
            fade = 1.0f;
            break;
        case kTutorialClosing: {
            // done and the saved progress are set again on every closing frame.
            done = 1;
            SaveProgress();
            const float old = fade;
            // A full fade-out takes half a second, or a quarter second with fastClose.
            fade -= (fastClose != 0 ? 4.0f : 2.0f) * dt;
            // Close starts the fade at 1, so this sound plays on the first closing frame.
            if (old >= 1.0f && fade < 1.0f) PlayStepSound(kSoundBubbleNpc3);
            if (fade <= 0.0f) {
                fade = 0.0f;
                finished = 1;
            }
            break;
        }
        default:
            break;
    }
    return kStatusOk;
}

// ---- Input ---------------------------------------------------------------------------------------

int32_t TutorialStep::OnMouseDown(int32_t x, int32_t y, int32_t button) {
    if (finished != 0) return kStatusFail;
    // An open balloon is closed first, and the click does nothing else to the step.
    if (World().GetBalloonCount() > 0) {
        World().CloseFirstBalloon();
        return kStatusFail;
    }
    if (state != kTutorialShown) return kStatusFail;
    // Step 10 closes when the chapter screen reports hovered card 1.
    if (step == 10) {
        const auto* chapter = dynamic_cast<const ChapterScreen*>(
            g_ScreenManager != nullptr ? g_ScreenManager->FindScreen(kScreenChapter) : nullptr);
        if (chapter != nullptr && chapter->hoveredCard == 1) {
            Close();
            return kStatusOk;
        }
    }
    const int32_t code = World().GetTargetAt(x, y, button);
    // The world's code for the HUD element under the cursor is compared with the step number, so a
    // step closes when its own target is clicked.
    if (code == step) {
        if (step == 9) {
            // Step 9 also sets the hint counter and captain states before closing.
            World().SetObjectState(kHintCounter.c_str(), "Idle05");
            World().SetObjectState(kCaptain.c_str(), "Idle10");
        }
        Close();
        return kStatusOk;
    }
    // Continue steps close on any other click too.
    if (clickToContinue != 0) Close();
    return kStatusFail;
}

int32_t TutorialStep::OnKeyDown(uint16_t /*key*/) {
    if (finished != 0) return kStatusFail;
    if (World().GetBalloonCount() > 0) {
        World().CloseFirstBalloon();
        return kStatusFail;
    }
    // Keys never close a step unless it is a continue step that is fully shown.
    if (state == kTutorialShown && clickToContinue != 0) Close();
    return kStatusFail;
}

int32_t TutorialStep::OnMouseUp(int32_t, int32_t, int32_t) { return kStatusFail; }
int32_t TutorialStep::OnMouseMove(int32_t, int32_t) { return kStatusFail; }
int32_t TutorialStep::OnKeyUp(uint16_t) { return kStatusFail; }
int32_t TutorialStep::OnChar(uint8_t) { return kStatusFail; }

// ---- Drawing -------------------------------------------------------------------------------------

int32_t TutorialStep::TextureId(const char* pictureName) const {
    return g_Application != nullptr ? g_Application->GetTextureManager().FindByName(pictureName) : -1;
}

int32_t TutorialStep::AnimationId(const char* animationName) const {
    return g_Application != nullptr ? g_Application->GetAnimationManager().FindByName(animationName) : -1;
}

bool TutorialStep::TextureSize(int32_t texture, float* width, float* height) const {
    Texture* picture = g_Application != nullptr ? g_Application->GetTextureManager().GetTexture(texture) : nullptr;
    if (picture == nullptr) return false;
    *width = static_cast<float>(picture->GetWidth());
    *height = static_cast<float>(picture->GetHeight());
    return true;
}

bool TutorialStep::FrameSize(int32_t animation, float* width, float* height) const {
    const SpriteSheetAnimation* sheet =
        g_Application != nullptr ? g_Application->GetAnimationManager().GetAnimation(animation) : nullptr;
    if (sheet == nullptr) return false;
    *width = static_cast<float>(sheet->GetFrameWidth());
    *height = static_cast<float>(sheet->GetFrameHeight());
    return true;
}

void TutorialStep::QueueImage(gfx::Device* device, int32_t texture, float x, float y, float width, float height,
                              float alpha) {
    Texture* picture = g_Application != nullptr ? g_Application->GetTextureManager().GetTexture(texture) : nullptr;
    if (picture == nullptr || g_ScreenManager == nullptr) return;
    g_ScreenManager->QueueImage(device, 0, x, y, width, height, picture, 255, 255, 255, alpha, 0);
}

void TutorialStep::QueueArrow(gfx::Device* device, int32_t animation, float x, float y, float angle, float fraction,
                              float alpha) {
    if (g_ScreenManager == nullptr || animation < 0) return;
    g_ScreenManager->QueueAnimSprite(device, 0, x, y, -1.0f, angle, animation, fraction, 255, 255, 255, 0, alpha);
}

void TutorialStep::QueuePortrait(gfx::Device* device, int32_t animation, float x, float y, float width, float height,
                                 float fraction, float alpha) {
    if (g_ScreenManager == nullptr || animation < 0) return;
    g_ScreenManager->QueueAnimImage(device, 0, x, y, width, height, animation, fraction, 255, 255, 255, alpha, 0);
}

void TutorialStep::DrawLine(int32_t font, float x, float y, const char* text, uint32_t colour, float alpha,
                            int32_t hAlign, int32_t vAlign, float scale) {
    if (g_Application == nullptr) return;
    g_Application->GetFontManager().DrawText(font, 0, x, y, text, colour, alpha, hAlign, vAlign, scale);
}

float TutorialStep::LineHeight(int32_t font) const {
    // The height of "W" at scale 1 serves as the line spacing; it is 0 without an application.
    return g_Application != nullptr ? static_cast<float>(g_Application->GetFontManager().GetTextHeight(font, "W"))
                                    : 0.0f;
}

void TutorialStep::PlayStepSound(int32_t wellKnownSound) {
    // Step sounds play at the fixed point 400,300.
    if (g_Application != nullptr) g_Application->PlaySound(g_SoundIds[wellKnownSound], Vector3(400.0f, 300.0f, 0.0f));
}

int32_t TutorialStep::RenderFirstPass(gfx::Device* device) {
    // The first pass draws nothing; it only reports whether the step is live.
    return device == nullptr || finished != 0 ? kStatusFail : kStatusOk;
}

int32_t TutorialStep::RenderSecondPass(gfx::Device* device) {
    if (device == nullptr || finished != 0) return kStatusFail;
    const auto W = static_cast<float>(g_Application != nullptr ? g_Application->GetWidth() : 1024);
    const auto H = static_cast<float>(g_Application != nullptr ? g_Application->GetHeight() : 768);
    const float f = fade;

    // The darkened screen around the highlight.
    const float a = f * shadowAlpha;
    // The darkness fades with the step, scaled by the step's shadowAlpha.
    const int32_t black = TextureId(kBlack);
    const int32_t shadow = TextureId(shadowImage);
    const auto x = static_cast<float>(rectX);
    const auto y = static_cast<float>(rectY);
    const auto w = static_cast<float>(rectW);
    const auto h = static_cast<float>(rectH);
    // Without the shadow picture the whole screen is darkened. Otherwise the picture covers the
    // rectangle and black strips cover the rest: full-height strips on the left and right, and
    // strips above and below only as wide as the rectangle.
    if (shadow < 0) {
        QueueImage(device, black, 0.0f, 0.0f, W, H, a);
    } else {
        QueueImage(device, shadow, x, y, w, h, a);
        if (x > 0.0f) QueueImage(device, black, 0.0f, 0.0f, x, H, a);
        if (x + w < W) QueueImage(device, black, x + w, 0.0f, W - (x + w), H, a);
        if (y > 0.0f) QueueImage(device, black, x, 0.0f, w, y, a);
        if (y + h < H) QueueImage(device, black, x, y + h, w, H - (y + h), a);
    }

    const int32_t arrow = AnimationId(kArrow);
    for (const TutorialArrow& pointer : arrows) {
        if (pointer.enabled == 0) continue;
        // t rises from 0 to 1 over the first half of the pulse and falls back over the second. The
        // arrow backs off up to 60 pixels against its direction; t 0.25 gives 7.5.
        float t = arrowPulse / 0.5f;
        if (t > 1.0f) t = 2.0f - t;
        t = std::fmin(std::fmax(t, 0.0f), 1.0f);
        const float d = 60.0f * t * std::sqrt(t);
        QueueArrow(device, arrow, pointer.position.x - d * pointer.direction.x,
                   pointer.position.y - d * pointer.direction.y, pointer.angle, arrowFrame, f);
    }

    const auto bx = static_cast<float>(bubbleX);
    const auto by = static_cast<float>(bubbleY);
    // Below fade 0.5 the appear animation plays at twice its frame size. From 0.5 to 0.8 the still
    // portrait fades in over it. From 0.8 to 1 the appear animation fades out, and at 1 only the
    // still portrait shows.
    if (f > 0.0f) {
        const int32_t appear = AnimationId(kPortraitAppear);
        const int32_t steady = AnimationId(kPortrait);
        float aw = 0.0f, ah = 0.0f, sw = 0.0f, sh = 0.0f;
        FrameSize(appear, &aw, &ah);
        FrameSize(steady, &sw, &sh);
        const auto appearing = [&](float fraction, float alpha) {
            QueuePortrait(device, appear, bx - 35.0f, by + 28.0f, 2.0f * aw, 2.0f * ah, fraction, alpha);
        };
        const auto still = [&](float alpha) {
            QueuePortrait(device, steady, bx - 35.0f, by + 28.0f, sw, sh, 1.0f, alpha);
        };
        if (f < 0.5f) {
            appearing(f / 0.5f, 1.0f);
        } else if (f < 0.8f) {
            appearing(1.0f, 1.0f);
            still((f - 0.5f) / 0.3f);
        } else if (f < 1.0f) {
            appearing(1.0f, 1.0f - (f - 0.8f) / 0.2f);
            still(1.0f);
        } else {
            still(1.0f);
        }
    }

    float b = 0.0f;
    const bool big = bigBubble != 0;
    // The bubble and click pictures fade in over the second half of the fade: f 0.75 gives b 0.5.
    if (f >= 0.5f) {
        b = (f - 0.5f) / 0.5f;
        const int32_t bubble = TextureId(big ? kBubbleBig : kBubbleSmall);
        float pw = 0.0f, ph = 0.0f;
        if (TextureSize(bubble, &pw, &ph)) QueueImage(device, bubble, bx + 164.0f, by + (big ? -2.0f : 38.0f), pw, ph, b);
        const int32_t click = TextureId(kClickImage);
        if (clickToContinue != 0 && TextureSize(click, &pw, &ph)) {
            QueueImage(device, click, bx + 266.0f, by + (big ? 262.0f : 222.0f), pw, ph, b);
        }
    }
    if (b > 0.0f && !lines.empty()) {
        // Centre of the same 396-wide box Layout fitted the lines into. The lines are drawn
        // centred horizontally with alpha b squared.
        const float cx = bx + (big ? 216.0f : 217.0f) + 396.0f / 2.0f;
        const float cy = by + (big ? 21.0f : 66.0f) + (big ? 222.0f : 134.0f) / 2.0f;
        const float lh = LineHeight(textFont) * textScale;
        // The block of lines starts half its height above the box's centre.
        const float top = cy - static_cast<float>(lines.size()) * lh / 2.0f;
        for (size_t i = 0; i < lines.size(); ++i) {
            DrawLine(textFont, cx, top + static_cast<float>(i) * lh, lines[i].c_str(), textColour, b * b, 1, 0,
                     textScale);
        }
    }
    const char* clickText = g_Application != nullptr ? g_Application->GetText(clickTextNumber) : nullptr;
    if (b > 0.0f && clickToContinue != 0 && clickText != nullptr) {
        // The continue text is centred in the 254x20 box Layout scaled it for.
        const float top = big ? 262.0f : 222.0f;
        DrawLine(clickFont, RoundToNearest(bx + 292.0f + 254.0f / 2.0f), RoundToNearest(by + top + 20.0f / 2.0f),
                 clickText, clickColour, b * b, 1, 1, clickScale);
    }
    return kStatusOk;
}

// ---- Factory -------------------------------------------------------------------------------------

std::unique_ptr<Tutorial> TutorialStepFactory::Create(const char* stepName) {
    // Built without a world, so the step uses the shared default world.
    return std::make_unique<TutorialStep>(stepName);
}

std::unique_ptr<Tutorial> TutorialStepFactory::CreateByNumber(int32_t number) {
    return std::make_unique<TutorialStep>(number);
}
