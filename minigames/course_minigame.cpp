/*
 * Runs the ship course as a four-phase state machine advanced by Update. The countdown holds the
 * ship still; in sailing, the cursor's wind accelerates the ship; a touch on the land mask starts
 * a wreck pause; and near the destination, docking brakes the ship until it stops and the win
 * sequence plays. Restart and UseHint both return to the countdown with the ship on a waypoint.
 * Draw reads the same phase and timer to fade the wind cursor, to pulse the map and ship, and to
 * show the countdown word. HUD input goes only to the shell methods.
 */
#include "minigames/course_minigame.h"

#include <algorithm>
#include <cmath>

#include "core/application.h"
#include "core/random.h"
#include "core/status.h"
#include "image/animation_manager.h"
#include "image/font_manager.h"
#include "image/texture.h"
#include "minigames/board_sprites.h"
#include "render/sprite_renderer.h"
#include "sound/sound_ids.h"

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kCountdownLength = 3.0f;
constexpr float kWreckRate = 1.5f;
constexpr float kWindCycleRate = 1.5f;
constexpr float kFullStrength = 100.0f;
constexpr float kLeastShare = 0.15f;
constexpr float kDockingBrake = 0.15f;
constexpr int32_t kHintSparkles = 30;
constexpr int32_t kWordFont = 4;
constexpr float kWordScale = 1.2f;
constexpr float kWordMaxHeight = 100.0f;
constexpr float kWordMaxWidth = 600.0f;
constexpr float kCompassHalf = 30.0f;
constexpr float kWindOffset = 13.0f;
constexpr int32_t kCountdownWords[3] = {12, 13, 14};

// The board's top-left corner on screen; ship and waypoint positions are board coordinates, and
// this converts them to screen positions.
Vector3 Origin() {
    return Vector3(static_cast<float>(Minigame::BoardOriginX()), static_cast<float>(Minigame::BoardOriginY()), 0.0f);
}

}  // namespace

CourseMinigame::CourseMinigame(const char* title) : Minigame(title) {
    rulesTextId = 9;
    winTextId = 10;
    shipPosition = waypoints[kStart];
    // A random start, so the wind animation does not begin on the same frame every time.
    windPhase = RandomFloat(1.0f);
    // The order of these images must match the Image enum, because GetImage is indexed by it (map,
    // ship, wreck, compass, land mask, word backdrop).
    for (const char* name : {"data\\treasure_minigame\\ship_back01.jpg", "data\\treasure_minigame\\ship01.png",
                             "data\\treasure_minigame\\ship02.png", "data\\treasure_minigame\\ship_roza01.png",
                             "data\\treasure_minigame\\map_hit_test01.png",
                             "data\\treasure_minigame\\ship_black01.png"}) {
        AddImage(name);
    }
    rulesShown = 1;
    hintPeriod = 15.0f;
}

CourseMinigame::~CourseMinigame() {
    CourseMinigame::Reset();
    imageIds.clear();
}

int32_t CourseMinigame::WindAnimation() {
    // -1 is the same value returned for an unregistered animation, and callers skip the wind on
    // it.
    if (g_Application == nullptr) return -1;
    return g_Application->GetAnimationManager().FindByName("data\\treasure_minigame\\ship_wind01.png");
}

int32_t CourseMinigame::Restart() {
    shipPosition = waypoints[kStart];
    shipVelocity = Vector3();
    // StepCountdown zeroes the velocity every frame, so the ship stays still until sailing begins.
    phase = kCountdown;
    phaseTimer = 0.0f;
    return kStatusOk;
}

int32_t CourseMinigame::ArrangeSolution() {
    shipPosition = waypoints[kDestination];
    return kStatusOk;
}

std::unique_ptr<LevelMinigame> CourseMinigame::Clone() const {
    auto copy = std::make_unique<CourseMinigame>(title.c_str());
    copy->CopyBaseFields(*this);
    copy->shipPosition = shipPosition;
    copy->shipVelocity = shipVelocity;
    copy->phase = phase;
    copy->phaseTimer = phaseTimer;
    copy->windPhase = windPhase;
    copy->wreckTextId = wreckTextId;
    copy->rulesTextId = rulesTextId;
    copy->winTextId = winTextId;
    copy->effectTimer = effectTimer;
    return copy;
}

int32_t CourseMinigame::UseHint() {
    if (!BeginHint()) return kStatusOk;
    int32_t nearest = 0;
    // Finds the waypoint nearest the ship, then moves the ship to the one after it, capped at the
    // destination. A ship near the start goes to the middle waypoint, and one near the middle or
    // the destination goes to the destination.
    float best = VectorLength(waypoints[0] - shipPosition);
    for (int32_t i = 1; i < static_cast<int32_t>(waypoints.size()); ++i) {
        const float distance = VectorLength(waypoints[static_cast<size_t>(i)] - shipPosition);
        if (distance < best) {
            best = distance;
            nearest = i;
        }
    }
    shipPosition = waypoints[static_cast<size_t>(std::min(nearest + 1, static_cast<int32_t>(kDestination)))];
    // The hint restarts the countdown but leaves the velocity as it was; StepCountdown clears it
    // on the next frame.
    phase = kCountdown;
    phaseTimer = 0.0f;
    const Vector3 centre = Origin() + shipPosition;
    // The 30 sparkles lie on a circle of the ship's radius around the ship's screen position.
    for (int32_t i = 0; i < kHintSparkles; ++i) {
        const float angle = RandomFloat(2.0f * kPi);
        AddHintSparkle(centre.x + shipRadius * std::cos(angle), centre.y + shipRadius * std::sin(angle));
    }
    return kStatusOk;
}

int32_t CourseMinigame::Reset() {
    Minigame::Reset();
    ResetShell();
    return kStatusOk;
}

int32_t CourseMinigame::Open() {
    if (BeginOpen()) Restart();
    return kStatusOk;
}

int32_t CourseMinigame::LoadResources() {
    if (g_Application != nullptr) {
        if (SpriteSheetAnimation* wind = g_Application->GetAnimationManager().GetAnimation(WindAnimation())) {
            wind->Load();
        }
    }
    LoadImages();
    return kStatusOk;
}

int32_t CourseMinigame::ReleaseResources() {
    if (g_Application != nullptr) {
        if (SpriteSheetAnimation* wind = g_Application->GetAnimationManager().GetAnimation(WindAnimation())) {
            wind->Release();
        }
    }
    ReleaseImages();
    return kStatusOk;
}

int32_t CourseMinigame::OnMouseMove(int32_t x, int32_t y) {
    ShellMouseMove(x, y);
    return 1;
}

int32_t CourseMinigame::OnMouseDown(int32_t x, int32_t y, int32_t /*button*/, SceneObject** /*hover*/,
                                    SceneObject** /*highlight*/) {
    ShellMouseDown(x, y);
    return 1;
}

float CourseMinigame::WindStrength(float distance) const {
    // Full strength (100) up to fullWindDistance, then a linear fall to 15% at shipRadius +
    // windReach, and 0 beyond. With the defaults, reach is 89: at distance 54.5, t = 34.5 / 69 =
    // 0.5, giving 100 × (0.15 + 0.85 × 0.5) = 57.5.
    const float reach = shipRadius + windReach;
    if (distance >= reach) return 0.0f;
    const float t = board::Clamp01((distance - fullWindDistance) / (reach - fullWindDistance));
    return kFullStrength * (kLeastShare + (1.0f - kLeastShare) * (1.0f - t));
}

bool CourseMinigame::TouchesLand(const Vector3& position) const {
    Texture* mask = board::Resident(GetImage(kLandMask));
    // An image that is not resident counts as land, and so does any position off the mask.
    if (mask == nullptr) return true;
    if (position.x < kMaskX || position.x >= kMaskX + board::Width(mask) || position.y < kMaskY ||
        position.y >= kMaskY + board::Height(mask)) {
        return true;
    }
    // The area tested has a radius of 0.7 × shipRadius (13.3 px by default), so a slight graze of
    // land is allowed.
    return mask->IsAreaOpaque(position.x - kMaskX, position.y - kMaskY, shipRadius * 0.7f, nullptr);
}

void CourseMinigame::StepCountdown(float dt) {
    const float before = phaseTimer;
    phaseTimer += dt;
    // Each cue plays in the frame where the timer crosses its mark (0, 1 and 2 seconds) and never
    // again in that countdown.
    if (before <= 0.0f && phaseTimer > 0.0f) {
        PlayAt(kSoundCourseReady, 400.0f, 300.0f);
    } else if (before <= 1.0f && phaseTimer > 1.0f) {
        PlayAt(kSoundCourseSteady, 400.0f, 300.0f);
    } else if (before <= 2.0f && phaseTimer > 2.0f) {
        PlayAt(kSoundCourseGo, 400.0f, 300.0f);
    }
    if (phaseTimer > kCountdownLength) {
        phaseTimer = 0.0f;
        phase = kSailing;
    }
    shipVelocity = Vector3();
    // Set to 1 so that the first frame of wind in sailing plays the wind sound at once.
    windSoundTimer = 1.0f;
}

void CourseMinigame::StepSailing(float dt) {
    const Vector3 cursor = board::CursorOnBoard();
    // The wind pushes the ship away from the cursor; a cursor exactly on the ship falls back to
    // +x, so a zero vector is never normalised.
    Vector3 away = shipPosition - cursor;
    const float distance = VectorLength(away);
    if (distance < 0.00001f) away = Vector3(1.0f, 0.0f, 0.0f);
    const Vector3 push = NormalizeVector(away) * WindStrength(distance);
    if (VectorLength(push) > 0.00001f) {
        // While the wind pushes, the wind sound repeats once per second at the cursor's screen
        // position.
        windSoundTimer += dt;
        if (windSoundTimer >= 1.0f) {
            windSoundTimer -= 1.0f;
            const Vector3 at = board::CursorOnScreen();
            PlayAt(kSoundCourseWind2, at.x, at.y);
        }
    } else {
        windSoundTimer = 1.0f;
    }
    // No drag is applied while sailing: the velocity only changes with the wind.
    shipVelocity += push * dt;
    shipPosition += shipVelocity * dt;
    // The destination test comes before the land test, so reaching it wins even if the ship
    // overlaps land there. With the defaults, the ship docks within 19 + 55 = 74 px of the
    // destination.
    if (VectorLength(shipPosition - waypoints[kDestination]) <= shipRadius + destinationRadius) {
        phase = kDocking;
        return;
    }
    if (!TouchesLand(shipPosition)) return;
    phaseTimer = 0.0f;
    phase = kWrecked;
    const Vector3 at = Origin() + shipPosition;
    PlayAt(kSoundMgWreck, at.x, at.y);
}

void CourseMinigame::StepWrecked(float dt) {
    windSoundTimer = 1.0f;
    // At 1.5 times speed, the 3-second timer runs out after 2 real seconds; then the wreck text
    // shows and the run restarts.
    phaseTimer += kWreckRate * dt;
    if (phaseTimer <= kCountdownLength) return;
    ShowText(wreckTextId);
    Restart();
}

bool CourseMinigame::StepDocking(float dt) {
    windSoundTimer = 1.0f;
    bool stopped = false;
    const float speed = VectorLength(shipVelocity);
    if (speed < 0.00001f) {
        shipVelocity = Vector3();
        stopped = true;
    } else {
        // The deceleration is at least 2 × shipRadius / 0.25 (152 px/s² by default). At speed 200
        // and dt 0.1, the brake is max(30, 152) = 152, so the speed becomes 184.8 with the
        // direction kept; at speed 10, 10 − 15.2 is below zero and the ship stops.
        const float brake = std::max(kDockingBrake * speed, 2.0f * shipRadius / 0.25f);
        const float slower = speed - brake * dt;
        if (slower <= 0.00001f) {
            shipVelocity = Vector3();
            stopped = true;
        } else {
            shipVelocity = shipVelocity * (slower / speed);
        }
    }
    shipPosition += shipVelocity * dt;
    // Once stopped, the speed stays 0, so every later frame returns true as well.
    return stopped;
}

int32_t CourseMinigame::Update(float dt, SceneObject** /*hover*/, SceneObject** /*highlight*/) {
    if (!ShellUpdate(dt)) return kStatusOk;
    // The wind frame fraction advances 1.5 cycles per second and wraps into 0..1.
    windPhase += kWindCycleRate * dt;
    if (windPhase >= 1.0f) windPhase -= 1.0f;
    bool stopped = false;
    switch (phase) {
        case kCountdown:
            StepCountdown(dt);
            break;
        case kSailing:
            StepSailing(dt);
            break;
        case kWrecked:
            StepWrecked(dt);
            break;
        case kDocking:
            stopped = StepDocking(dt);
            break;
        default:
            break;
    }
    // The win sequence advances each frame after the docked ship has stopped.
    if (stopped) StepWinSequence(dt, board::kWinRate, board::kWinEnd);
    return kStatusOk;
}

int32_t CourseMinigame::CountdownWord() const {
    // Word index 0 for the first second, 1 for the second, and 2 from 2 seconds on.
    return kCountdownWords[phaseTimer < 1.0f ? 0 : phaseTimer < 2.0f ? 1 : 2];
}

void CourseMinigame::DrawCountdownWord(float alpha, gfx::Device* device) {
    // Reached only from Draw, which has already returned when there is no application.
    const char* word = g_Application->GetText(CountdownWord());
    if (word == nullptr) return;
    FontManager& fonts = g_Application->GetFontManager();
    float scale = kWordScale;
    const auto textWidth = static_cast<float>(fonts.GetTextWidth(kWordFont, word));
    const auto textHeight = static_cast<float>(fonts.GetTextHeight(kWordFont, word));
    // The 1.2 scale is shrunk to fit 100 px of height, then 600 px of width; the width step can
    // only lower the height further. Example: text of 800×40 gives 48 px of height, which fits,
    // but 960 px of width, so the scale becomes 0.75.
    if (textHeight * scale > kWordMaxHeight) scale = kWordMaxHeight / textHeight;
    if (textWidth * scale > kWordMaxWidth) scale = kWordMaxWidth / textWidth;
    const float width = textWidth * scale;
    const float height = textHeight * scale;
    const float fade = std::min(board::Tri(phaseTimer) / 0.6f, 1.0f);
    const Vector3 centre = Origin() + Vector3(400.0f, 220.0f, 0.0f);
    // The backdrop is 1.5 times the text size, centred on the word, at half the word's alpha.
    board::DrawSized(device, 0, centre.x - 0.75f * width, centre.y - 0.75f * height, 1.5f * width, 1.5f * height,
                     GetImage(kWordBackdrop), fade * alpha * 0.5f);
    fonts.DrawTextImmediate(kWordFont, 0, centre.x, centre.y, word, 0xFFFFFF, fade * alpha, 1, 1, scale);
}

int32_t CourseMinigame::Draw(float alpha, gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    if (visible == 0 || g_Application == nullptr) return kStatusOk;
    const float a = alpha * this->alpha;
    const Vector3 origin = Origin();
    DrawFadeOverlay(a, device);

    // The glow is used only while the effect timer is within 0..1.
    const float glow = effectTimer >= 0.0f && effectTimer <= 1.0f ? board::Glow(effectTimer) : 0.0f;
    float wind = 1.0f;
    float pulse = 0.0f;
    uint8_t tintGreen = 255;
    int32_t shipImage = kShip;
    if (phase == kCountdown) {
        const float u = phaseTimer / kCountdownLength;
        // The wind cursor is hidden for the first half of the countdown, then grows as a square:
        // at 2.25 s, u = 0.75, so wind = 0.5² = 0.25.
        wind = u < 0.5f ? 0.0f : ((u - 0.5f) / 0.5f) * ((u - 0.5f) / 0.5f);
        pulse = board::Tri(phaseTimer);
    } else if (phase == kWrecked) {
        // Reversed for a wreck: full wind at its start, fading to 0 once half of the timer has
        // passed.
        const float u = 1.0f - phaseTimer / kCountdownLength;
        wind = u < 0.5f ? 0.0f : ((u - 0.5f) / 0.5f) * ((u - 0.5f) / 0.5f);
        pulse = board::Tri(phaseTimer);
        // The pulse overlay is drawn with its last two colour values at 0, and the wreck image
        // replaces the ship.
        tintGreen = 0;
        shipImage = kWreck;
    }

    Texture* map = GetImage(kMap);
    board::DrawNatural(device, 0, origin.x, origin.y, map, a);
    if (glow > 0.0f) {
        board::DrawNatural(device, 3, origin.x, origin.y, map, a * glow);
    } else if (pulse > 0.0f) {
        board::DrawNatural(device, 3, origin.x, origin.y, map, a * pulse * 0.3f, 255, tintGreen, tintGreen);
    }
    if (Texture* ship = board::Resident(GetImage(shipImage))) {
        // The ship image is centred on shipPosition.
        const float left = origin.x + shipPosition.x - board::Width(ship) / 2.0f;
        const float top = origin.y + shipPosition.y - board::Height(ship) / 2.0f;
        board::DrawNatural(device, 0, left, top, ship, a);
        if (glow > 0.0f) {
            board::DrawNatural(device, 3, left, top, ship, a * glow);
        } else if (pulse > 0.0f) {
            board::DrawNatural(device, 3, left, top, ship, a * pulse);
        }
    }
    DrawFrame(a, device);
    if (phase == kCountdown) DrawCountdownWord(a, device);
    // After a win, the wind fades out as the effect timer goes from 0 to 1.
    if (effectTimer >= 0.0f) wind *= 1.0f - board::Clamp01(effectTimer);

    const Vector3 pointer = board::CursorOnScreen();
    const Vector3 towardCursor = board::CursorOnBoard() - shipPosition;
    // The angle points from the ship to the cursor; back points from the cursor toward the ship.
    const float angle = DirectionAngle(towardCursor);
    const Vector3 back = -NormalizeVector(towardCursor);
    SpriteRenderer* sprites = g_Application->GetScreenRenderer();
    if (sprites != nullptr && a * wind > 0.0f) {
        if (Texture* compass = board::Resident(GetImage(kCompass))) {
            sprites->DrawTextureSprite(device, 0, pointer.x, pointer.y, kCompassHalf, angle, compass, 255, 255, 255, 0,
                                       a * wind);
        }
        const int32_t windAnimation = WindAnimation();
        if (windAnimation >= 0) {
            // The wind sprite sits 13 px from the pointer on the ship's side, turned a quarter
            // turn from the compass, with windReach as its size.
            sprites->DrawAnimSprite(device, 0, pointer.x + kWindOffset * back.x, pointer.y + kWindOffset * back.y,
                                    windReach, angle + kPi / 2.0f, windAnimation, windPhase, 255, 255, 255, 0,
                                    a * wind);
        }
    }
    DrawHud(a, device);
    DrawSolvedEffect(effectTimer, a, device);
    return kStatusOk;
}
