/*
 * Runs the round puzzle. Pieces sit in slots on circles of three slots each, and a click turns one
 * circle's three pieces by a third of a turn. The pieces vector is indexed by slot, and a piece is
 * home when its home equals its slot index. Circle 3 owns slots 8, 3 and 1, which also belong to
 * the outer circles, so turning it moves pieces between circles. OnMouseDown starts a turn, Update
 * animates it, and MoveCircle then commits it by moving pieces between slots; once no turn runs
 * and every piece is home, the win sequence steps.
 */
#include "minigames/round_puzzle_minigame.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "core/random.h"
#include "core/status.h"
#include "image/texture.h"
#include "leveldata/screen_queries.h"
#include "minigames/board_helpers.h"
#include "minigames/board_sprites.h"
#include "render/sprite_renderer.h"
#include "sound/sound_ids.h"

namespace {

constexpr float kDegree = std::numbers::pi_v<float> / 180.0f;
constexpr float kFullTurn = 6.2831855f;

// The central circle's places lie half a turn from the outer circles'.
float CircleOffset(int32_t circle) {
    return circle == 3 ? 180.0f : 0.0f;
}

// A point of circle `centre` at the angle in degrees.
Vector3 OnCircle(const Vector3& centre, float degrees) {
    const float t = degrees * kDegree;
    return centre + Vector3(std::cos(t), std::sin(t), 0.0f) * RoundPuzzleMinigame::kCircleRadius;
}

}  // namespace

RoundPuzzleMinigame::RoundPuzzleMinigame(const char* title) : Minigame(title) {
    hintPeriod = 45.0f;
    rulesShown = 1;
    rulesTextId = 244;
    winTextId = 245;
    pieces.reserve(10);
    imageIds.reserve(15);
    for (int32_t i = 1; i <= 11; ++i) {
        char name[64];
        std::snprintf(name, sizeof(name), "data\\holmes_minigame\\h_round%02i.png", static_cast<int>(i));
        AddImage(name);
    }
}

RoundPuzzleMinigame::~RoundPuzzleMinigame() {
    RoundPuzzleMinigame::Reset();
}

// Circle 3 has no slots of its own and takes slots 8, 3 and 1; any other circle c owns slots 3c to
// 3c + 2.
std::array<int32_t, 3> RoundPuzzleMinigame::CircleSlots(int32_t circle) {
    if (circle == 3) return {8, 3, 1};
    return {3 * circle, 3 * circle + 1, 3 * circle + 2};
}

Vector3 RoundPuzzleMinigame::SlotPlace(int32_t slot, int32_t circle) const {
    // A slot's place depends on its position within the triple (slot % 3). For example, slot 4 on
    // circle 1 lies at (1 + 1) x 120 + 90 = 330 degrees, and slot 3 on circle 3 at 120 + 180 + 90
    // = 390, which is 30 degrees.
    const float degrees = static_cast<float>((slot % 3) + 1) * 120.0f + CircleOffset(circle) + 90.0f;
    return OnCircle(circleCentres[static_cast<size_t>(circle)], degrees);
}

float RoundPuzzleMinigame::RestAngle(int32_t slot, int32_t home) {
    // The angle is the number of thirds of a turn between the slot's and the home's positions in
    // their triples. For example, slot 5 with home 3 gives (2 - 0) x 120 = 240 degrees. The result
    // may be negative, and Update folds it into 0..2pi.
    return static_cast<float>((slot % 3) - (home % 3)) * 120.0f * kDegree;
}

void RoundPuzzleMinigame::MoveCircle(int32_t circle, int32_t direction) {
    const std::array<int32_t, 3> slots = CircleSlots(circle);
    // The pieces are parked in a side array so that none is overwritten before it has moved, then
    // written back into the circle's slots.
    std::array<std::unique_ptr<RoundPiece>, 3> moved;
    for (int32_t k = 0; k < 3; ++k) {
        // A positive direction moves triple position k to k + 1. The double modulo keeps negative
        // directions in range, so k = 0 with direction -1 gives 2.
        const int32_t j = ((k + direction) % 3 + 3) % 3;
        auto& piece = pieces[static_cast<size_t>(slots[static_cast<size_t>(k)])];
        const int32_t to = slots[static_cast<size_t>(j)];
        piece->slot = to;
        piece->position = SlotPlace(to, circle);
        piece->angle = RestAngle(to, piece->home);
        moved[static_cast<size_t>(j)] = std::move(piece);
    }
    for (size_t j = 0; j < 3; ++j) pieces[static_cast<size_t>(slots[j])] = std::move(moved[j]);
}

int32_t RoundPuzzleMinigame::HomeCount() const {
    int32_t count = 0;
    for (size_t s = 0; s < pieces.size(); ++s) {
        if (pieces[s]->home == static_cast<int32_t>(s)) ++count;
    }
    return count;
}

void RoundPuzzleMinigame::BuildSolved() {
    pieces.clear();
    for (int32_t n = 0; n < kSlotCount; ++n) {
        auto piece = std::make_unique<RoundPiece>(n);
        piece->position = SlotPlace(n, n / 3);
        pieces.push_back(std::move(piece));
    }
    hoverCircle = -1;
    // A turn progress or effect timer of -1 means no turn is running and no win sequence has
    // started.
    turnProgress = -1.0f;
    effectTimer = -1.0f;
}

int32_t RoundPuzzleMinigame::Restart() {
    BuildSolved();
    do {
        // Each round makes ten random forward turns, repeated until no piece is home, so the
        // player never starts with a piece already in place.
        for (int32_t i = 0; i < 10; ++i) MoveCircle(RandomInt(kCircleCount), 1);
    } while (HomeCount() != 0);
    return kStatusOk;
}

int32_t RoundPuzzleMinigame::ArrangeSolution() {
    turnProgress = -1.0f;
    // Declares each piece's current slot its home instead of moving the pieces; positions and
    // angles stay as they are.
    for (size_t s = 0; s < pieces.size(); ++s) pieces[s]->home = static_cast<int32_t>(s);
    return kStatusOk;
}

std::unique_ptr<LevelMinigame> RoundPuzzleMinigame::Clone() const {
    auto copy = std::make_unique<RoundPuzzleMinigame>(title.c_str());
    copy->CopyBaseFields(*this);
    for (const auto& piece : pieces) copy->pieces.push_back(piece->Clone());
    copy->turningCircle = turningCircle;
    copy->turnProgress = turnProgress;
    copy->turnDirection = turnDirection;
    copy->hoverCircle = hoverCircle;
    copy->rulesTextId = rulesTextId;
    copy->winTextId = winTextId;
    copy->effectTimer = effectTimer;
    return copy;
}

int32_t RoundPuzzleMinigame::UseHint() {
    // No hint is given while a circle turns or when BeginHint refuses one.
    if (turnProgress >= 0.0f || !BeginHint()) return kStatusOk;
    const int32_t home = HomeCount();
    BuildSolved();
    // The hint replaces the board with one that has more pieces home: fewer than 4 home gives 4, 4
    // or 5 gives 6, and 6 or more gives every slot. For example, a board with 5 pieces home
    // becomes one with 6.
    const int32_t wanted = home < 4 ? 4 : home < 6 ? 6 : kSlotCount;
    // Random forward turns are made two at a time until exactly the wanted number of pieces is
    // home.
    while (HomeCount() != wanted) {
        MoveCircle(RandomInt(kCircleCount), 1);
        MoveCircle(RandomInt(kCircleCount), 1);
    }
    const int32_t count = 200 + RandomInt(50);
    const auto ox = static_cast<float>(BoardOriginX());
    const auto oy = static_cast<float>(BoardOriginY());
    // Each sparkle lies at a random angle and distance from a random circle's centre, in screen
    // coordinates because the board origin is added.
    for (int32_t i = 0; i < count; ++i) {
        const float t = RandomFloat(kFullTurn);
        const auto d = static_cast<float>(RandomInt(100));
        // The clamp keeps the circle index valid whatever RandomInt returns.
        const int32_t c = std::clamp(RandomInt(kCircleCount), 0, kCircleCount - 1);
        const Vector3& centre = circleCentres[static_cast<size_t>(c)];
        AddHintSparkle(ox + centre.x + d * std::cos(t), oy + centre.y + d * std::sin(t));
    }
    return kStatusOk;
}

int32_t RoundPuzzleMinigame::Reset() {
    Minigame::Reset();
    pieces.clear();
    ResetShell();
    return kStatusOk;
}

int32_t RoundPuzzleMinigame::Open() {
    // The board is shuffled only when BeginOpen reports true.
    if (BeginOpen()) Restart();
    return kStatusOk;
}

int32_t RoundPuzzleMinigame::LoadResources() {
    LoadImages();
    return kStatusOk;
}

int32_t RoundPuzzleMinigame::ReleaseResources() {
    ReleaseImages();
    return kStatusOk;
}

int32_t RoundPuzzleMinigame::CircleAt(int32_t x, int32_t y) const {
    // Converts screen to board coordinates, doing the subtraction in 64 bits before converting to
    // float.
    const Vector3 point(static_cast<float>(static_cast<int64_t>(x) - BoardOriginX()),
                        static_cast<float>(static_cast<int64_t>(y) - BoardOriginY()), 0.0f);
    int32_t nearest = -1;
    // Only a centre closer than kReach counts, and on a tie the lower-numbered circle wins because
    // a later circle must be strictly nearer. The result is -1 when no centre is in reach.
    float nearestDistance = kReach;
    for (int32_t r = 0; r < kCircleCount; ++r) {
        const float distance = VectorLength(point - circleCentres[static_cast<size_t>(r)]);
        if (distance < nearestDistance) {
            nearest = r;
            nearestDistance = distance;
        }
    }
    return nearest;
}

int32_t RoundPuzzleMinigame::OnMouseMove(int32_t x, int32_t y) {
    // Hover is cleared first, so a move the shell consumes leaves no circle glowing.
    hoverCircle = -1;
    if (ShellMouseMove(x, y) != 0) return 1;
    hoverCircle = CircleAt(x, y);
    return 1;
}

int32_t RoundPuzzleMinigame::OnMouseDown(int32_t x, int32_t y, int32_t button, SceneObject** /*hover*/,
                                         SceneObject** /*highlight*/) {
    hoverCircle = -1;
    if (ShellMouseDown(x, y) != 0) return 1;
    // Refreshes the hover circle at the click point, since a click may arrive without a move
    // before it.
    OnMouseMove(x, y);
    // A turn starts only in state 2, over a circle, with no turn and no win sequence running, so
    // only one turn runs at a time.
    if (state != 2 || hoverCircle < 0 || turnProgress >= 0.0f || effectTimer >= 0.0f) return 1;
    // Button 0 turns forward (+1); every other button turns backward (-1).
    turnDirection = button == 0 ? 1 : -1;
    const Vector3& centre = circleCentres[static_cast<size_t>(hoverCircle)];
    PlayAt(button == 0 ? kSoundMgRoundlock1 : kSoundMgRoundlock2, centre.x + static_cast<float>(BoardOriginX()),
           centre.y + static_cast<float>(BoardOriginY()));
    turningCircle = hoverCircle;
    turnProgress = 0.0f;
    return 1;
}

int32_t RoundPuzzleMinigame::Update(float dt, SceneObject** /*hover*/, SceneObject** /*highlight*/) {
    if (!ShellUpdate(dt)) return kStatusOk;
    if (turnProgress >= 0.0f && turningCircle >= 0 && turningCircle < kCircleCount &&
        pieces.size() == static_cast<size_t>(kSlotCount)) {
        turnProgress += kTurnRate * dt;
        // p runs from 0 to 1 and is negated for a backward turn.
        float p = std::min(turnProgress, 1.0f);
        if (turnDirection < 0) p = -p;
        const Vector3& centre = circleCentres[static_cast<size_t>(turningCircle)];
        for (int32_t slot : CircleSlots(turningCircle)) {
            RoundPiece& piece = *pieces[static_cast<size_t>(slot)];
            const auto m = static_cast<float>(slot % 3);
            // At p = 0 this gives the slot's own SlotPlace, and at p = 1 the place of the next
            // position in the triple. For example, m = 2 gives (1 + 1 + 2) x 120 = 480 degrees,
            // the same direction as position 0's 120 degrees.
            piece.position = OnCircle(centre, (p + 1.0f + m) * 120.0f + CircleOffset(turningCircle) + 90.0f);
            // Uses the same formula as RestAngle shifted by p, so at p = 1 it equals the angle
            // MoveCircle then sets.
            piece.angle = (m + p - static_cast<float>(piece.home % 3)) * 120.0f * kDegree;
        }
        if (turnProgress >= 1.0f) {
            turnProgress = -1.0f;
            // When the turn ends the pieces are moved between slots, which snaps their positions
            // and angles to the new slots.
            MoveCircle(turningCircle, turnDirection < 0 ? -1 : 1);
        }
    }
    for (auto& piece : pieces) {
        // Angles stay between -2pi and 2pi (thirds from -3 to 3), so a single step folds them into
        // 0..2pi.
        if (piece->angle >= kFullTurn) {
            piece->angle -= kFullTurn;
        } else if (piece->angle < 0.0f) {
            piece->angle += kFullTurn;
        }
    }
    // The win sequence advances only when no turn is running and every piece is home.
    if (turnProgress < 0.0f && !pieces.empty() && HomeCount() == static_cast<int32_t>(pieces.size())) {
        StepWinSequence(dt, kWinRate, kWinEnd);
    }
    return kStatusOk;
}

int32_t RoundPuzzleMinigame::Draw(float alpha, gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    if (visible == 0) return kStatusOk;
    const float a = alpha * this->alpha;
    DrawFadeOverlay(a, device);
    const float flash = board::Clamp01(board::Glow(effectTimer));
    // The hover glow fades out over the first unit of the effect timer and is at full strength
    // before the win sequence starts.
    const float glowFade = effectTimer >= 0.0f ? std::clamp(1.0f - effectTimer, 0.0f, 1.0f) : 1.0f;
    // The glow fades over the first tenth of a turn and stays out until the turn ends.
    float turnFactor = 1.0f;
    // For example, a turn progress of 0.05 gives a factor of 0.5.
    if (turnProgress >= 0.0f) turnFactor = turnProgress < 0.1f ? 1.0f - turnProgress / 0.1f : 0.0f;
    const auto ox = static_cast<float>(BoardOriginX());
    const auto oy = static_cast<float>(BoardOriginY());
    if (SpriteRenderer* sprites = GetScreenRenderer()) {
        if (Texture* back = board::Resident(GetImage(kImageBackground))) {
            const auto w = static_cast<float>(back->GetWidth());
            const auto h = static_cast<float>(back->GetHeight());
            sprites->DrawImage(device, 0, ox, oy, w, h, back, 255, 255, 255, a, 0);
            if (flash > 0.0f) sprites->DrawImage(device, 3, ox, oy, w, h, back, 255, 255, 255, a * flash, 0);
        }
        for (const auto& piece : pieces) {
            // Piece images start at list entry 1, hence image + 1.
            Texture* image = board::Resident(GetImage(piece->image + 1));
            if (image == nullptr) continue;
            const float x = piece->position.x;
            const float y = piece->position.y;
            // Each piece is drawn first as a black shadow offset by 5 pixels at half alpha, then
            // as the piece itself, then with the flash overlay while the flash runs.
            sprites->DrawTextureSprite(device, 0, ox + 5.0f + x, oy + 5.0f + y, -1.0f, piece->angle, image, 0, 0, 0,
                                       0, a * 0.5f);
            sprites->DrawTextureSprite(device, 0, ox + x, oy + y, -1.0f, piece->angle, image, 255, 255, 255, 0, a);
            if (flash > 0.0f) {
                sprites->DrawTextureSprite(device, 3, ox + x, oy + y, -1.0f, piece->angle, image, 255, 255, 255, 0,
                                           a * flash);
            }
        }
        if (hoverCircle >= 0 && hoverCircle < kCircleCount) {
            if (Texture* glow = board::Resident(GetImage(kImageGlow))) {
                const Vector3& centre = circleCentres[static_cast<size_t>(hoverCircle)];
                sprites->DrawTextureSprite(device, 3, ox + centre.x, oy + centre.y, -1.0f, 0.0f, glow, 255, 255, 255,
                                           0, a * 0.5f * glowFade * turnFactor);
            }
        }
    }
    DrawShellTop(a, effectTimer, device);
    return kStatusOk;
}
