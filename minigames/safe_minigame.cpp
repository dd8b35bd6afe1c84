/*
 * Runs the safe dial puzzle. Restart deals the six rings random angles, and mouse events pick a
 * ring by its distance from the dial centre and drag it round. Update steps the win sequence while
 * IsSolved finds every ring on one 3-degree step. Stored angles change smoothly while Draw and
 * IsSolved use their snapped values, so the dial seems to turn in clicks. The mouse handlers share
 * pressedRing, hoverRing, dragging and lastX/lastY; a left press must come before drag movement
 * turns anything, and the shell sees presses and moves first.
 */
#include "minigames/safe_minigame.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/random.h"
#include "core/status.h"
#include "image/texture.h"
#include "leveldata/screen_queries.h"
#include "minigames/board_helpers.h"
#include "minigames/board_sprites.h"
#include "render/sprite_renderer.h"
#include "sound/sound_ids.h"

namespace {

// The angle brought into [0, 2 pi). Far values are reduced at once rather than a turn at a time.
float WrapAngle(float angle) {
    // Angles already in range return unchanged, the usual case after a small drag step.
    if (angle >= 0.0f && angle < SafeMinigame::kFullTurn) return angle;
    // fmod cannot reduce NaN or infinity, so they fall back to 0.
    if (!std::isfinite(angle)) return 0.0f;
    // fmod keeps the sign of its input: -0.1 stays -0.1 and becomes 6.1831855 below, while 13.0
    // gives about 0.4336.
    angle = std::fmod(angle, SafeMinigame::kFullTurn);
    if (angle < 0.0f) angle += SafeMinigame::kFullTurn;
    // A tiny negative remainder plus a full turn can round up to exactly kFullTurn in float; this
    // keeps the result below it.
    if (angle >= SafeMinigame::kFullTurn) angle -= SafeMinigame::kFullTurn;
    return angle;
}

// The step number of an angle on the 3-degree grid.
int32_t StepOf(float angle) {
    // Example: 0.1 rad / 0.05236 = 1.91, giving step 2.
    return TruncToInt(RoundToNearest(angle / SafeMinigame::kStep));
}

}  // namespace

SafeMinigame::SafeMinigame(const char* title) : Minigame(title) {
    hintPeriod = 30.0f;
    rulesShown = 1;
    rulesTextId = 254;
    winTextId = 255;
    // Draw uses image 0 as the back plate and images 1 to 6 for rings 0 to 5.
    imageIds.reserve(7);
    for (int32_t i = 1; i <= 7; ++i) {
        char name[48];
        std::snprintf(name, sizeof(name), "data\\holmes_minigame\\circle%02i.png", static_cast<int>(i));
        AddImage(name);
    }
}

SafeMinigame::~SafeMinigame() {
    SafeMinigame::Reset();
}

int32_t SafeMinigame::Restart() {
    rings.clear();
    for (int32_t i = 0; i < kRingCount; ++i) {
        SafeRing ring;
        // The centre disc gets a free float angle off the step grid, while the other rings get
        // grid angles.
        if (i == 0) {
            ring.innerRadius = 0.0f;
            ring.width = 31.0f;
            ring.angle = RandomFloat(kFullTurn);
        } else {
            // Annuli sit edge to edge: ring 1 spans 31 to 54, ring 2 54 to 77, up to ring 5 at 123
            // to 146.
            ring.innerRadius = 31.0f + 23.0f * static_cast<float>(i - 1);
            ring.width = 23.0f;
            const float previous = rings.back().angle;
            // At least 50 degrees round the circle from the inner neighbour.
            for (;;) {
                // One of 120 steps (120 × 3 = 360 degrees). The band test covers both ways round:
                // 10 against 350 degrees gives 340, so it is redrawn.
                ring.angle = static_cast<float>(RandomInt(120)) * kStep;
                const float difference = std::fabs(ring.angle - previous);
                if (difference >= 50.0f * kDegree && difference <= 310.0f * kDegree) break;
            }
        }
        rings.push_back(ring);
    }
    effectTimer = -1.0f;
    return kStatusOk;
}

int32_t SafeMinigame::ArrangeSolution() {
    // Every ring takes ring 0's stored angle, so they also share its step.
    for (SafeRing& ring : rings) ring.angle = rings.front().angle;
    return kStatusOk;
}

std::unique_ptr<LevelMinigame> SafeMinigame::Clone() const {
    // The constructor re-adds the images; pressedRing, hoverRing, dragging and clickTimer start at
    // their initial values.
    auto copy = std::make_unique<SafeMinigame>(title.c_str());
    copy->CopyBaseFields(*this);
    copy->rings = rings;
    copy->centre = centre;
    copy->lastX = lastX;
    copy->lastY = lastY;
    copy->rulesTextId = rulesTextId;
    copy->winTextId = winTextId;
    return copy;
}

int32_t SafeMinigame::UseHint() {
    if (!BeginHint()) return kStatusOk;
    PlayAt(kSoundMgRounddoor, 400.0f, 300.0f);
    // Fixes only the first ring, walking outward, that is out of line with its inner neighbour.
    // The sound plays even when all rings already line up.
    for (size_t i = 1; i < rings.size(); ++i) {
        const float difference = std::fabs(rings[i - 1].angle - rings[i].angle);
        // Raw angles are compared here, not snapped ones.
        if (difference < kTolerance || difference > kFullTurn - kTolerance) continue;
        SafeRing& ring = rings[i];
        ring.angle = rings[i - 1].angle;
        const float r = ring.innerRadius;
        const float outer = r + ring.width;
        // The count follows the annulus area π(R² − r²): ring 1 gives π(54² − 31²) ≈ 6142.
        const int32_t count = HintSparkleCount(outer * 3.14159265f * outer - r * 3.14159265f * r);
        const Vector3 at = ScreenCentre();
        for (int32_t k = 0; k < count; ++k) {
            const float theta = RandomFloat(kFullTurn);
            const float rho = r + RandomFloat(ring.width);
            AddHintSparkle(at.x + rho * std::cos(theta), at.y + rho * std::sin(theta));
        }
        break;
    }
    return kStatusOk;
}

int32_t SafeMinigame::Reset() {
    Minigame::Reset();
    rings.clear();
    pressedRing = -1;
    hoverRing = -1;
    dragging = 0;
    ResetShell();
    return kStatusOk;
}

int32_t SafeMinigame::Open() {
    if (BeginOpen()) Restart();
    return kStatusOk;
}

int32_t SafeMinigame::LoadResources() {
    LoadImages();
    return kStatusOk;
}

int32_t SafeMinigame::ReleaseResources() {
    ReleaseImages();
    return kStatusOk;
}

float SafeMinigame::SnappedAngle(float angle) {
    // Example: 0.1 rad is 1.91 steps, rounded to 2, giving 0.1047 rad.
    return RoundToNearest(angle / kStep) * kStep;
}

bool SafeMinigame::IsSolved() const {
    if (rings.empty()) return false;
    for (size_t i = 0; i < rings.size(); ++i) {
        for (size_t j = i + 1; j < rings.size(); ++j) {
            // 359 degrees snaps to 120 steps, a full turn, and the wrap test matches it with 0.
            const float difference = std::fabs(SnappedAngle(rings[i].angle) - SnappedAngle(rings[j].angle));
            if (!(difference < kTolerance || difference > kFullTurn - kTolerance)) return false;
        }
    }
    return true;
}

int32_t SafeMinigame::RingAtDistance(float distance) const {
    for (size_t i = 0; i < rings.size(); ++i) {
        // The bands are half-open: exactly 54 belongs to ring 2, and 146 or more hits nothing.
        if (rings[i].innerRadius <= distance && distance < rings[i].innerRadius + rings[i].width) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

Vector3 SafeMinigame::ScreenCentre() const {
    return Vector3(static_cast<float>(BoardOriginX()), static_cast<float>(BoardOriginY()), 0.0f) + centre;
}

void SafeMinigame::TurnPressedRing(int32_t x, int32_t y) {
    // OnMouseMove checks that pressedRing indexes rings before calling this.
    SafeRing& ring = rings[static_cast<size_t>(pressedRing)];
    const int32_t oldStep = StepOf(ring.angle);
    const Vector3 at = ScreenCentre();
    const float dx = static_cast<float>(x) - at.x;
    const float dy = static_cast<float>(y) - at.y;
    // The signs map pointer travel onto the tangent. Above the centre a move right raises the
    // angle, and below it a move left does. Right of the centre a move down raises it.
    const float fx = dy < 0.0f ? 1.0f : -1.0f;
    const float fy = dx < 0.0f ? -1.0f : 1.0f;
    // The difference is taken in 64 bits, so extreme coordinates cannot overflow int32.
    const auto travelX = static_cast<float>(static_cast<int64_t>(x) - lastX);
    const auto travelY = static_cast<float>(static_cast<int64_t>(y) - lastY);
    // Example: above and right of the centre, 10 px to the right adds 6 degrees, which is two
    // steps.
    ring.angle = WrapAngle(ring.angle + fx * travelX * kDragRate + fy * travelY * kDragRate);
    // The click needs a changed step and kClickInterval since the last one, so a fast drag does
    // not click every frame.
    if (StepOf(ring.angle) != oldStep && clickTimer >= kClickInterval) {
        PlayAt(kSoundMgRounddoor, 400.0f, 300.0f);
        clickTimer = 0.0f;
    }
}

int32_t SafeMinigame::OnMouseMove(int32_t x, int32_t y) {
    hoverRing = -1;
    // Returning here skips the lastX/lastY update, so drag travel is measured from the last move
    // the board saw.
    if (ShellMouseMove(x, y) != 0) return 1;
    if (effectTimer < 0.0f) {
        if (dragging == 0) {
            const Vector3 at = ScreenCentre();
            hoverRing = RingAtDistance(VectorLength(Vector3(static_cast<float>(x) - at.x, static_cast<float>(y) - at.y, 0.0f)));
        } else if (pressedRing >= 0 && static_cast<size_t>(pressedRing) < rings.size()) {
            TurnPressedRing(x, y);
        }
    }
    lastX = x;
    lastY = y;
    return 1;
}

int32_t SafeMinigame::OnMouseDown(int32_t x, int32_t y, int32_t button, SceneObject** /*hover*/,
                                  SceneObject** /*highlight*/) {
    hoverRing = -1;
    pressedRing = -1;
    if (ShellMouseDown(x, y) != 0) return 1;
    if (button == 0) {
        // With dragging still 0, this only finds the ring under the press. The press point then
        // becomes lastX/lastY, so the first drag step measures from there.
        OnMouseMove(x, y);
        dragging = 1;
        // A press off the dial leaves pressedRing at -1, and that drag turns nothing.
        pressedRing = hoverRing;
        // Cleared so that Draw highlights only the pressed ring.
        hoverRing = -1;
    }
    lastX = x;
    lastY = y;
    return 1;
}

int32_t SafeMinigame::OnMouseUp(int32_t x, int32_t y, int32_t button) {
    hoverRing = -1;
    pressedRing = -1;
    if (button == 0) {
        dragging = 0;
        // With dragging off, this finds the hover ring at the release point again.
        OnMouseMove(x, y);
    }
    lastX = x;
    lastY = y;
    return 1;
}

int32_t SafeMinigame::Update(float dt, SceneObject** /*hover*/, SceneObject** /*highlight*/) {
    if (!StepFade(dt, true)) return kStatusOk;
    clickTimer = std::min(clickTimer + dt, 1.0f);
    StepHintCooldown(dt);
    SetRunningFlags();
    if (IsSolved()) StepWinSequence(dt, kWinRate, kWinEnd);
    return kStatusOk;
}

int32_t SafeMinigame::Draw(float alpha, gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    if (visible == 0) return kStatusOk;
    const float a = alpha * this->alpha;
    DrawFadeOverlay(a, device);
    const float flash = board::Clamp01(board::Glow(effectTimer));
    if (SpriteRenderer* sprites = GetScreenRenderer()) {
        const auto ox = static_cast<float>(BoardOriginX());
        const auto oy = static_cast<float>(BoardOriginY());
        if (Texture* plate = board::Resident(GetImage(0))) {
            const auto w = static_cast<float>(plate->GetWidth());
            const auto h = static_cast<float>(plate->GetHeight());
            sprites->DrawImage(device, 0, ox, oy, w, h, plate, 255, 255, 255, a, 0);
            if (flash > 0.0f) sprites->DrawImage(device, 3, ox, oy, w, h, plate, 255, 255, 255, a * flash, 0);
        }
        const Vector3 at = ScreenCentre();
        for (size_t i = 0; i < rings.size(); ++i) {
            Texture* image = board::Resident(GetImage(static_cast<int32_t>(i) + 1));
            if (image == nullptr) continue;
            // Drawn at the snapped angle, so each ring shows in 3-degree clicks.
            const float angle = SnappedAngle(rings[i].angle);
            sprites->DrawTextureSprite(device, 0, at.x, at.y, -1.0f, angle, image, 255, 255, 255, 0, a);
            const auto ring = static_cast<int32_t>(i);
            if (flash > 0.0f) {
                sprites->DrawTextureSprite(device, 3, at.x, at.y, -1.0f, angle, image, 255, 255, 255, 0, a * flash);
            } else if (effectTimer < 0.0f && (ring == hoverRing || ring == pressedRing)) {
                sprites->DrawTextureSprite(device, 3, at.x, at.y, -1.0f, angle, image, 255, 255, 255, 0, a);
            }
        }
    }
    DrawShellTop(a, effectTimer, device);
    return kStatusOk;
}
