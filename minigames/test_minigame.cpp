/*
 * The placeholder mini-game's behaviour. The HUD's close and hint buttons take the pointer first,
 * and any other press sets the game solved, records it and closes. The update only runs the fade,
 * and the drawing stacks the fade overlay, frame and HUD scaled by both alphas.
 */
#include "minigames/test_minigame.h"

#include "core/status.h"

TestMinigame::~TestMinigame() {
    // The base reset is named explicitly; from a destructor a virtual call would not reach an
    // override anyway.
    Minigame::Reset();
}

std::unique_ptr<LevelMinigame> TestMinigame::Clone() const {
    auto copy = std::make_unique<TestMinigame>(title.c_str());
    copy->CopyBaseFields(*this);
    return copy;
}

int32_t TestMinigame::OnMouseMove(int32_t x, int32_t y) {
    HoverHud(x, y, {HudElement::Hint, HudElement::Close});
    return 1;
}

int32_t TestMinigame::OnMouseDown(int32_t x, int32_t y, int32_t /*button*/, SceneObject** /*hover*/,
                                  SceneObject** /*highlight*/) {
    if (PressHud(x, y, {HudElement::Close, HudElement::Hint}) != 0) return 1;
    solved = 1;
    RecordSolved();
    Close();
    return 1;
}

int32_t TestMinigame::Update(float dt, SceneObject** /*hover*/, SceneObject** /*highlight*/) {
    // SetRunningFlags runs only on the step for which StepFade reports true.
    if (StepFade(dt, false)) SetRunningFlags();
    return kStatusOk;
}

int32_t TestMinigame::Draw(float alpha, gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    if (visible == 0) return kStatusOk;
    const float a = alpha * this->alpha;
    DrawFadeOverlay(a, device);
    DrawFrame(a, device);
    DrawHud(a, device);
    return kStatusOk;
}
