/*
 * Runs a seven-pin lock. A left press on a down pin makes it rise, and Update advances
 * animationTime at kRiseRate, or kFallRate while pins fall. At 1 it hands over to EndRise, which
 * checks that the pins up are exactly the first places of order. Out of order, every up pin falls
 * back down; in order, those places' numbers are shown, and all seven up starts effectTimer, which
 * drives the win sequence and the opening in Draw. Presses are ignored while an animation runs or
 * once the lock is opening.
 */
#include "minigames/lock_minigame.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/application.h"
#include "core/random.h"
#include "core/status.h"
#include "image/font_manager.h"
#include "image/texture.h"
#include "minigames/board_sprites.h"
#include "render/sprite_renderer.h"
#include "sound/sound_ids.h"

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kQuarterTurn = 1.5707964f;
constexpr int32_t kNumberFont = 4;
constexpr int32_t kHintPlaces = 3;
constexpr int32_t kSparklesPerNumber = 20;

}  // namespace

// Sets the hint period and the text ids, and adds the six images in the order of the Image enum
// values that GetImage is later called with.
LockMinigame::LockMinigame(const char* title) : Minigame(title) {
    hintPeriod = 45.0f;
    rulesShown = 1;
    rulesTextId = 24;
    winTextId = 25;
    for (const char* name : {"data\\treasure_minigame\\mg_lock01.png", "data\\treasure_minigame\\mg_lock02.png",
                             "data\\treasure_minigame\\mg_lock03.png", "data\\treasure_minigame\\mg_lock04.png",
                             "data\\treasure_minigame\\mg_lock05.jpg", "data\\treasure_minigame\\mg_lock06.png"}) {
        AddImage(name);
    }
}

// Calls this class's Reset by qualified name, so the base and shell resets run before the image
// ids are dropped.
LockMinigame::~LockMinigame() {
    LockMinigame::Reset();
    imageIds.clear();
}

// Puts every pin down, hides all numbers and stops any rise or fall; order and effectTimer are
// left alone, so a restart keeps the same solution.
int32_t LockMinigame::Restart() {
    pinStates.fill(kDown);
    numberShown.fill(0);
    numberFade.fill(0.0f);
    animationTime = 0.0f;
    animationRunning = 0;
    hoveredPin = -1;
    pickPosition = Vector3(0.0f, kPickY, 0.0f);
    return kStatusOk;
}

// Setting effectTimer to 0 starts the win sequence in Update and the opening in Draw; from then on
// presses and hover ignore the pins, which stay where they are.
int32_t LockMinigame::ArrangeSolution() {
    effectTimer = 0.0f;
    return kStatusOk;
}

std::unique_ptr<LevelMinigame> LockMinigame::Clone() const {
    auto copy = std::make_unique<LockMinigame>(title.c_str());
    copy->CopyBaseFields(*this);
    copy->numberShown = numberShown;
    copy->numberFade = numberFade;
    copy->labelPositions = labelPositions;
    copy->order = order;
    copy->pickPosition = pickPosition;
    copy->restPositions = restPositions;
    copy->raisedPositions = raisedPositions;
    copy->animationTime = animationTime;
    copy->pinStates = pinStates;
    copy->animationRunning = animationRunning;
    copy->hoveredPin = hoveredPin;
    copy->rulesTextId = rulesTextId;
    copy->winTextId = winTextId;
    copy->effectTimer = effectTimer;
    return copy;
}

// Since order holds each pin once, the result is the count of pins showing a number, 0 to 7.
// EndRise and UseHint only reveal a leading run of order, so this is also the first hidden place.
int32_t LockMinigame::ShownPlaces() const {
    int32_t places = 0;
    for (int32_t pin : order) places += numberShown[static_cast<size_t>(pin)] != 0 ? 1 : 0;
    return places;
}

int32_t LockMinigame::UseHint() {
    if (!BeginHint()) return kStatusOk;
    const int32_t shown = ShownPlaces();
    if (shown < kPins) {
        // With two places shown, upTo is 5: places 0 to 4 are marked and only places 2, 3 and 4
        // get sparkles, each 5 to 20 pixels from its label.
        const int32_t upTo = std::min(shown + kHintPlaces, kPins);
        for (int32_t j = 0; j < upTo; ++j) numberShown[static_cast<size_t>(order[static_cast<size_t>(j)])] = 1;
        for (int32_t j = shown; j < upTo; ++j) {
            const Vector3& label = labelPositions[static_cast<size_t>(order[static_cast<size_t>(j)])];
            for (int32_t i = 0; i < kSparklesPerNumber; ++i) {
                const float angle = RandomFloat(kTwoPi);
                const float reach = 5.0f + RandomFloat(15.0f);
                AddHintSparkle(static_cast<float>(BoardOriginX()) + label.x + std::cos(angle) * reach,
                               static_cast<float>(BoardOriginY()) + label.y + std::sin(angle) * reach);
            }
        }
        return kStatusOk;
    }
    // With every number shown, the hint solves the lock: a running rise finishes as up and a fall
    // as down, then all down pins rise together and EndRise finds seven up in order.
    for (int32_t& state : pinStates) {
        if (state == kRising) state = kUp;
        if (state == kFalling) state = kDown;
    }
    for (int32_t& state : pinStates) {
        if (state == kDown) state = kRising;
    }
    animationTime = 0.0f;
    animationRunning = 1;
    hoveredPin = -1;
    return kStatusOk;
}

int32_t LockMinigame::Reset() {
    Minigame::Reset();
    ResetShell();
    return kStatusOk;
}

int32_t LockMinigame::Open() {
    if (BeginOpen()) Restart();
    return kStatusOk;
}

int32_t LockMinigame::LoadResources() {
    LoadImages();
    return kStatusOk;
}

int32_t LockMinigame::ReleaseResources() {
    ReleaseImages();
    return kStatusOk;
}

// Hit boxes are the pin image's size at each rest position in board coordinates; pins that are not
// down are skipped, so raised pins cannot be pushed again.
void LockMinigame::FindPinAt(int32_t x, int32_t y) {
    const Texture* pin = board::Resident(GetImage(kPin));
    if (pin == nullptr) return;
    const float width = board::Width(pin);
    const float height = board::Height(pin);
    const auto px = static_cast<float>(x - BoardOriginX());
    const auto py = static_cast<float>(y - BoardOriginY());
    for (int32_t k = 0; k < kPins; ++k) {
        const Vector3& rest = restPositions[static_cast<size_t>(k)];
        if (pinStates[static_cast<size_t>(k)] != kDown) continue;
        if (px < rest.x || px >= rest.x + width || py < rest.y || py >= rest.y + height) continue;
        hoveredPin = k;
        // Aligns the pick with the pin's centre less kPickOffset, the half width halved as an
        // integer; e.g. rest x 206 and width 40 give -358.
        pickPosition.x = rest.x + static_cast<float>(pin->GetWidth() / 2) - kPickOffset;
        pickPosition.y = kPickY;
        return;
    }
}

int32_t LockMinigame::OnMouseMove(int32_t x, int32_t y) {
    hoveredPin = -1;
    // The pick follows the pointer horizontally, offset by kPickOffset and kept within -460 to 70;
    // e.g. a pointer 300 pixels right of the board origin gives -284.
    pickPosition.x = std::clamp(static_cast<float>(x - BoardOriginX()) - kPickOffset, -460.0f, 70.0f);
    pickPosition.y = kPickY;
    if (ShellMouseMove(x, y) != 0) return 1;
    if (effectTimer < 0.0f) FindPinAt(x, y);
    return 1;
}

int32_t LockMinigame::OnMouseDown(int32_t x, int32_t y, int32_t button, SceneObject** /*hover*/,
                                  SceneObject** /*highlight*/) {
    if (ShellMouseDown(x, y) != 0) return 1;
    if (effectTimer >= 0.0f || button != 0) return 1;
    FindPinAt(x, y);
    // One push at a time: a press during a rise or fall is dropped.
    if (animationRunning != 0 || hoveredPin < 0) return 1;
    PlayAtPin(kSoundMgLockPush, hoveredPin);
    pinStates[static_cast<size_t>(hoveredPin)] = kRising;
    animationTime = 0.0f;
    animationRunning = 1;
    hoveredPin = -1;
    return 1;
}

void LockMinigame::PlayAtPin(int32_t sound, int32_t pin) {
    const Vector3& rest = restPositions[static_cast<size_t>(pin)];
    PlayAt(sound, static_cast<float>(BoardOriginX()) + rest.x, static_cast<float>(BoardOriginY()) + rest.y);
}

// Rising pins become up, and pushed keeps the last of them as the position for the hit or fix
// sound.
void LockMinigame::EndRise() {
    animationTime = 1.0f;
    animationRunning = 0;
    int32_t pushed = -1;
    int32_t up = 0;
    for (int32_t k = 0; k < kPins; ++k) {
        int32_t& state = pinStates[static_cast<size_t>(k)];
        if (state == kRising) {
            state = kUp;
            pushed = k;
        }
        if (state == kUp) ++up;
    }
    // The up pins are in order when each of the first up places of order holds an up pin. E.g.
    // with order 6, 4, 5 and pins 6 and 4 up, pushing pin 1 makes up 3. Place 2 (pin 5) is down,
    // so the check fails.
    bool inOrder = true;
    for (int32_t j = 0; j < up; ++j) {
        if (pinStates[static_cast<size_t>(order[static_cast<size_t>(j)])] != kUp) inOrder = false;
    }
    // A wrong push drops every up pin and starts a fall; numbers already shown are not cleared.
    if (!inOrder) {
        PlayAtPin(kSoundMgLockHit, pushed);
        for (int32_t k = 0; k < kPins; ++k) {
            if (pinStates[static_cast<size_t>(k)] != kUp) continue;
            pinStates[static_cast<size_t>(k)] = kFalling;
            PlayAtPin(kSoundMgLockDrop, k);
        }
        animationTime = 0.0f;
        animationRunning = 1;
        return;
    }
    PlayAtPin(kSoundMgLockFix, pushed);
    for (int32_t j = 0; j < up; ++j) numberShown[static_cast<size_t>(order[static_cast<size_t>(j)])] = 1;
    // All seven up starts the opening once; an effectTimer already at 0 or more keeps the sounds
    // from repeating.
    if (up >= kPins && effectTimer < 0.0f) {
        effectTimer = 0.0f;
        PlayAt(kSoundMgLockOpen, 400.0f, 300.0f);
        PlayAt(kSoundMgFlash, 400.0f, 300.0f);
    }
}

int32_t LockMinigame::Update(float dt, SceneObject** /*hover*/, SceneObject** /*highlight*/) {
    for (int32_t k = 0; k < kPins; ++k) {
        float& fade = numberFade[static_cast<size_t>(k)];
        // Numbers fade in fully in half a second, even on frames where ShellUpdate stops the rest.
        if (numberShown[static_cast<size_t>(k)] != 0) fade = std::min(fade + kNumberFadeRate * dt, 1.0f);
    }
    if (!ShellUpdate(dt)) return kStatusOk;
    if (animationRunning != 0) {
        const bool rising = std::find(pinStates.begin(), pinStates.end(), kRising) != pinStates.end();
        // A rise takes half a second and a fall a quarter; whether pins rise is checked afresh
        // each frame.
        animationTime += (rising ? kRiseRate : kFallRate) * dt;
        if (animationTime >= 1.0f) {
            if (rising) {
                EndRise();
            } else {
                animationTime = 1.0f;
                animationRunning = 0;
                for (int32_t& state : pinStates) {
                    if (state == kFalling) state = kDown;
                }
            }
        }
    }
    if (effectTimer >= 0.0f) StepWinSequence(dt, board::kWinRate, board::kWinEnd);
    return kStatusOk;
}

int32_t LockMinigame::Draw(float alpha, gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    if (visible == 0) return kStatusOk;
    const float a = alpha * this->alpha;
    const float opened = effectTimer >= 0.0f ? std::min(effectTimer, 1.0f) : 0.0f;
    const auto ox = static_cast<float>(BoardOriginX());
    const auto oy = static_cast<float>(BoardOriginY());
    DrawFadeOverlay(a, device);
    board::DrawNatural(device, 0, ox, oy, GetImage(kBackground), a);
    if (Texture* latch = board::Resident(GetImage(kLatch)); latch != nullptr && g_Application != nullptr) {
        g_Application->GetScreenRenderer()->DrawTextureSprite(device, 0, ox + 376.0f, oy + 440.0f, 112.0f,
                                                              -kQuarterTurn * opened, latch, 255, 255, 255, 0, a);
    }
    board::DrawNatural(device, 0, ox - 120.0f * opened, oy + 210.0f, GetImage(kSlider), a);
    board::DrawNatural(device, 0, ox + 700.0f, oy + 151.0f, GetImage(kCover), a);
    Texture* pin = GetImage(kPin);
    const float t = animationTime;
    for (int32_t k = 0; k < kPins; ++k) {
        const Vector3& rest = restPositions[static_cast<size_t>(k)];
        const Vector3 lift = raisedPositions[static_cast<size_t>(k)] - rest;
        Vector3 at = rest;
        float brightness = 1.0f;
        switch (pinStates[static_cast<size_t>(k)]) {
            case kRising:
                at = rest + lift * t;
                brightness = 1.0f - t;
                break;
            case kUp:
                at = raisedPositions[static_cast<size_t>(k)];
                brightness = 0.0f;
                break;
            case kFalling:
                at = rest + lift * (1.0f - t);
                brightness = t;
                break;
            default:
                break;
        }
        // Brightness 1 gives shade 255 and 0 gives 155; e.g. a pin half risen (t 0.5) is drawn at
        // 205.
        const auto shade = static_cast<uint8_t>(155.0f + 100.0f * brightness);
        board::DrawNatural(device, 0, ox + at.x, oy + at.y, pin, a, shade, shade, shade);
        if (k == hoveredPin) board::DrawNatural(device, 3, ox + at.x, oy + at.y, pin, a, shade, shade, shade);
    }
    float bump = 0.0f;
    const bool rising = std::find(pinStates.begin(), pinStates.end(), kRising) != pinStates.end();
    // In the first half of a rise the pick bumps: bump climbs to 1 at t 0.25 and back to 0 at t
    // 0.5, lifting it up to 10 pixels; e.g. t 0.1 lifts it 4.
    if (rising && t < 0.5f) {
        bump = t / 0.25f;
        if (bump > 1.0f) bump = 2.0f - bump;
        bump = board::Clamp01(bump);
    }
    board::DrawNatural(device, 0, ox + pickPosition.x, oy + pickPosition.y - 10.0f * bump, GetImage(kPick), a * a);
    if (g_Application != nullptr) {
        FontManager& fonts = g_Application->GetFontManager();
        for (int32_t j = 0; j < kPins; ++j) {
            // Place j is labelled j+1 above pin order[j]; e.g. pin 6 is pushed first and shows 1.
            const auto k = static_cast<size_t>(order[static_cast<size_t>(j)]);
            if (numberShown[k] == 0) continue;
            const std::string number = std::to_string(j + 1);
            fonts.DrawTextImmediate(kNumberFont, 0, ox + labelPositions[k].x, oy + labelPositions[k].y, number.c_str(),
                                    0xFFFFFF, a * numberFade[k], 1, 1, 0.75f);
        }
    }
    DrawShellTop(a, effectTimer, device);
    return kStatusOk;
}
