/*
 * Forwards each mini-game call to a level looked up by scene name, so a whole scene runs inside
 * the mini-game frame. Every method that reaches the level first calls FindScene, which yields
 * null while the busy flag is set, and then holds a BusyScope for the call into the level. A level
 * that reaches this chest again during that call therefore finds no scene, and the nesting stops
 * there. Update drives the chest's own fade through StepFade and mirrors status, shown flag, fade
 * and progress into the level; the level gets real time steps only once the chest runs.
 */
#include "minigames/chest_minigame.h"

#include "core/status.h"
#include "minigames/minigame_world.h"
#include "scene/level.h"

namespace {

// Marks the chest busy for the length of one operation.
class BusyScope {
  public:
    // Keeps the flag's earlier value so the destructor restores it instead of clearing it; a scope
    // opened inside another one leaves the flag still set when it ends.
    explicit BusyScope(int32_t& flag) : flag(flag), before(flag) { flag = 1; }
    ~BusyScope() { flag = before; }
    // Not copyable, so each time the flag is set it is restored exactly once.
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

  private:
    int32_t& flag;
    int32_t before = 0;
};

}  // namespace

ChestMinigame::ChestMinigame(const char* title, const char* sceneName) : Minigame(title) {
    skipBarShown = 0;
    if (sceneName != nullptr) this->sceneName = sceneName;
}

ChestMinigame::~ChestMinigame() {
    // Clearing the name first means FindScene finds no level from here on, so nothing during
    // teardown reaches the scene.
    sceneName.clear();
    ChestMinigame::Reset();
}

std::unique_ptr<LevelMinigame> ChestMinigame::Clone() const {
    auto copy = std::make_unique<ChestMinigame>(title.c_str(), sceneName.c_str());
    // The scene name reaches the copy through its constructor; the shared fields are copied here.
    copy->CopyBaseFields(*this);
    return copy;
}

int32_t ChestMinigame::UseHint() {
    return kStatusFail;
}

int32_t ChestMinigame::Reset() {
    Minigame::Reset();
    skipBarShown = 0;
    return kStatusOk;
}

Level* ChestMinigame::FindScene() const {
    // A set busy flag means this call comes from inside one of this chest's own operations, so the
    // scene is withheld to break the loop.
    if (busy != 0 || sceneName.empty()) return nullptr;
    return minigame_world::FindLevel(sceneName.c_str());
}

void ChestMinigame::SyncScene(Level* scene, int32_t status, int32_t shown) const {
    scene->Status = status;
    scene->Running = shown;
    scene->Fade = alpha * alpha;
    scene->Transition = fadeProgress;
}

int32_t ChestMinigame::Open() {
    // Only a closed chest (state 0) opens; calling Open while it is opening or open changes
    // nothing.
    if (state != 0) return kStatusOk;
    state = 1;
    fadeProgress = 0.0f;
    alpha = 0.0f;
    visible = 1;
    if (Level* scene = FindScene()) {
        BusyScope guard(busy);
        SyncScene(scene, 1, visible);
        // A zero-length step lets the level act on its new status without advancing its time.
        scene->Update(0.0f);
    }
    return kStatusOk;
}

int32_t ChestMinigame::LoadResources() {
    if (Level* scene = FindScene()) {
        BusyScope guard(busy);
        scene->LoadGraphics();
    }
    return kStatusOk;
}

int32_t ChestMinigame::ReleaseResources() {
    if (Level* scene = FindScene()) {
        BusyScope guard(busy);
        scene->ReleaseGraphics();
    }
    return kStatusOk;
}

int32_t ChestMinigame::OnMouseMove(int32_t x, int32_t y) {
    // The hint and close buttons take the move first; while one of them has it, the level sees no
    // move.
    if (HoverHud(x, y, {HudElement::Hint, HudElement::Close}) != 0) return 1;
    if (Level* scene = FindScene()) {
        BusyScope guard(busy);
        scene->OnMouseMove(x, y);
    }
    return 1;
}

int32_t ChestMinigame::OnMouseDown(int32_t x, int32_t y, int32_t button, SceneObject** hover,
                                   SceneObject** highlight) {
    if (PressHud(x, y, {HudElement::Close, HudElement::Hint}) != 0) return 1;
    if (Level* scene = FindScene()) {
        BusyScope guard(busy);
        scene->OnMouseDown(x, y, button);
        // Hover results are read after the level has handled the press, so they reflect its new
        // state.
        if (hover != nullptr) *hover = scene->HoverObject;
        if (highlight != nullptr) *highlight = scene->HoverHighlightObject;
    }
    return 1;
}

int32_t ChestMinigame::OnMouseUp(int32_t x, int32_t y, int32_t button) {
    if (Level* scene = FindScene()) {
        BusyScope guard(busy);
        scene->OnMouseUp(x, y, button);
    }
    return 1;
}

int32_t ChestMinigame::Update(float dt, SceneObject** hover, SceneObject** highlight) {
    // The level is looked up before the guard is taken, because FindScene returns null once the
    // busy flag is set.
    Level* scene = FindScene();
    BusyScope guard(busy);
    const int32_t entry = state;
    // StepFade returning false means the chest is not running yet; the level only mirrors the
    // fade.
    if (!StepFade(dt, false)) {
        // Closed: idle and hidden; opening: opening and shown; closing: open, shown until closed.
        if (scene != nullptr && entry >= 0 && entry <= 3 && entry != 2) {
            SyncScene(scene, entry == 0 ? 0 : entry == 1 ? 1 : 2, entry == 1 ? 1 : visible);
        }
        return kStatusOk;
    }
    SetRunningFlags();
    minigame_world::CountHintRechargeDown(dt);
    if (scene == nullptr) return kStatusOk;
    scene->Status = 2;
    scene->Running = 1;
    scene->Fade = 1.0f;
    scene->Transition = 0.0f;
    scene->Update(dt);
    // While the close or hint button is active, the hover outputs are left alone so the HUD keeps
    // them.
    if ((closeShown != 0 && closeActive != 0) || (hintShown != 0 && hintActive != 0)) return kStatusOk;
    if (hover != nullptr) *hover = scene->HoverObject;
    if (highlight != nullptr) *highlight = scene->HoverHighlightObject;
    return kStatusOk;
}

int32_t ChestMinigame::Draw(float alpha, gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    if (visible == 0) return kStatusOk;
    // The caller's alpha is multiplied by the chest's own fade alpha.
    const float a = alpha * this->alpha;
    DrawFadeOverlay(a, device);
    if (Level* scene = FindScene()) {
        BusyScope guard(busy);
        // The level is drawn after the overlay and before the frame and HUD, so those cover it.
        scene->Render(device, 1);
    }
    DrawFrame(a, device);
    DrawHud(a, device);
    return kStatusOk;
}

LevelMinigame* ChestMinigame::FindMinigame(const char* title) const {
    // Look-up first, guard second, for the same reason as in Update.
    Level* scene = FindScene();
    if (scene == nullptr) return nullptr;
    BusyScope guard(busy);
    return scene->FindMinigame(title);
}

SceneObject* ChestMinigame::FindSceneObject(const char* name) const {
    Level* scene = FindScene();
    if (scene == nullptr) return nullptr;
    BusyScope guard(busy);
    return scene->FindObject(name);
}
