/*
 * Runs the crossbow gallery board. Restart lays out one row of targets and two rows of decoys on
 * arcs of radius 1500 around pivots far below the board. Each Update turns the figures, flies the
 * shot arrow, then steps the crossbow and the win sequence. OnMouseMove and OnMouseDown turn the
 * crossbow toward the pointer and fire when it is ready. crossbowState (0 reloading, 1 ready, 2
 * fired) and arrowState (0 none, 1 resting on the crossbow, 2 flying) hand off to each other:
 * reloading ends by loading an arrow, firing starts its flight, and the crossbow reloads only once
 * that arrow is gone.
 */
#include "minigames/arrows_minigame.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/application.h"
#include "core/random.h"
#include "core/status.h"
#include "image/texture.h"
#include "leveldata/texture_ids.h"
#include "leveldata/screen_queries.h"
#include "minigames/board_sprites.h"
#include "render/sprite_renderer.h"
#include "sound/sound_ids.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kArcEnd = 0.34906587f;  // 20 degrees
// The full swing; a figure that passes one end is moved back by this span, so it reappears at the
// other end.
constexpr float kArc = 2.0f * kArcEnd;
// Arrows that leave this area are lost.
constexpr float kAreaLeft = -100.0f;
constexpr float kAreaRight = 900.0f;
constexpr float kAreaTop = -100.0f;
constexpr float kAreaBottom = 540.0f;
// Below this a determinant or length counts as zero: parallel paths, degenerate hit lines and
// presses on the pivot.
constexpr float kLineEpsilon = 0.00001f;
// Image slots into imageIds: 1 is the loaded or flying arrow, 2 to 4 are the three stuck-arrow
// variants, and 6 is the fence drawn over each row.
constexpr int32_t kArrowSlot = 1;
constexpr int32_t kFirstStuckSlot = 2;
constexpr int32_t kFenceSlot = 6;
constexpr float kBurstRadius = 26.0f;

float Radians(float degrees) {
    return degrees * kPi / 180.0f;
}

// Hit-line columns and height of each figure kind, by image slot 11 to 15.
struct FigureKind {
    int32_t left;
    int32_t right;
    int32_t height;
};
// Indexed by slot - kTargetSlot, so only slots 11 to 15 are valid. Left and right are pixel
// columns from the image's left edge, and height is how far along Up() the hit line lies past the
// base point.
constexpr FigureKind kKinds[5] = {{20, 67, 53}, {23, 113, 56}, {24, 132, 53}, {20, 101, 56}, {28, 95, 56}};

// The base point, pivot + Up() * radius, starts at y = pivotY - 1500. That gives 93 for the
// targets' pivot of 1593, and 138 and 183 for the two decoy rows. Pivot x 400 centres every arc on
// the crossbow's column.
std::unique_ptr<ArrowItem> Figure(int32_t slot, float angle, float speed, float pivotY) {
    auto item = std::make_unique<ArrowItem>();
    item->imageSlot = slot;
    item->angle = angle;
    item->angularSpeed = speed;
    item->radius = 1500.0f;
    item->pivot = Vector3(400.0f, pivotY, 0.0f);
    const FigureKind& kind = kKinds[slot - ArrowsMinigame::kTargetSlot];
    item->hitLineLeft = kind.left;
    item->hitLineRight = kind.right;
    item->hitLineHeight = kind.height;
    return item;
}

// Where the tip's path a..a+m crosses the hit line p1..p2: the fraction along the line in
// [0, 1]; false when it does not.
bool Crossing(const Vector3& a, const Vector3& m, const Vector3& p1, const Vector3& p2, float* along) {
    const Vector3 e = p2 - p1;
    // Solves a + s*m = p1 + u*e with 2D cross products. den is m cross e, near zero when the paths
    // are parallel, and s must lie in [0, 1] so only this frame's step of the tip counts.
    const float den = e.y * m.x - e.x * m.y;
    if (std::fabs(den) <= kLineEpsilon) return false;
    const float s = ((p1.x - a.x) * e.y + (a.y - p1.y) * e.x) / den;
    if (s < 0.0f || s > 1.0f) return false;
    float u = -1.0f;
    // u is read back from whichever component of the line is not near zero; a line with both near
    // zero keeps u at -1 and is rejected.
    if (std::fabs(e.x) > kLineEpsilon) {
        u = (m.x * s + a.x - p1.x) / e.x;
    } else if (std::fabs(e.y) > kLineEpsilon) {
        u = (m.y * s + a.y - p1.y) / e.y;
    }
    if (u < 0.0f || u > 1.0f) return false;
    *along = u;
    return true;
}

}  // namespace

// ---- ArrowItem ----------------------------------------------------------------------------------

void ArrowItem::TrimStuckArrows(int32_t n) {
    // A negative n keeps nothing. Erasing from the front drops the oldest arrows first, and both
    // lists are trimmed alike so their entries stay paired.
    const size_t keep = static_cast<size_t>(std::max(n, 0));
    while (stuckOffsets.size() > keep) stuckOffsets.erase(stuckOffsets.begin());
    while (stuckVariants.size() > keep) stuckVariants.erase(stuckVariants.begin());
}

Vector3 ArrowItem::Up() const {
    // At angle 0 Up is (0, -1) and Right is (1, 0), because y grows downward; a positive angle
    // tilts the figure clockwise on screen.
    return Vector3(std::sin(angle), -std::cos(angle), 0.0f);
}

Vector3 ArrowItem::Right() const {
    return Vector3(std::cos(angle), std::sin(angle), 0.0f);
}

Vector3 ArrowItem::HitLineCentre() const {
    return pivot + Up() * (radius + static_cast<float>(hitLineHeight));
}

// ---- ArrowsMinigame -----------------------------------------------------------------------------

ArrowsMinigame::ArrowsMinigame(const char* title) : Minigame(title) {
    rulesShown = 1;
    hintPeriod = 30.0f;
    rulesTextId = 149;
    winTextId = 150;
    // imageIds holds one id per image slot; LoadResources and ReleaseResources walk its size, and
    // the slot constants index into it.
    imageIds.assign(std::begin(g_TextureIds.TexIvanhoeRobin), std::end(g_TextureIds.TexIvanhoeRobin));
}

ArrowsMinigame::~ArrowsMinigame() {
    // The qualified call runs this class's Reset, clearing the figures and crossbow state before
    // the image ids go.
    ArrowsMinigame::Reset();
    imageIds.clear();
}

Texture* ArrowsMinigame::FigureTexture(const ArrowItem& item) const {
    // The crossbow slot holds an animation rather than a figure texture, so it yields null. Any
    // other slot is made resident so its size can be read.
    return item.imageSlot == kCrossbowSlot ? nullptr : board::Resident(GetImage(item.imageSlot));
}

bool ArrowsMinigame::HitLine(const ArrowItem& item, Vector3* p1, Vector3* p2) const {
    Texture* texture = FigureTexture(item);
    if (texture == nullptr) return false;
    // Columns count from the image's left edge, so half the width is taken off to measure from the
    // centre. With left 20 on an image 100 wide, p1 lies 30 pixels left of the hit line's centre
    // along Right().
    const float half = static_cast<float>(texture->GetWidth()) / 2.0f;
    const Vector3 c = item.HitLineCentre();
    const Vector3 right = item.Right();
    *p1 = c + right * (static_cast<float>(item.hitLineLeft) - half);
    *p2 = c + right * (static_cast<float>(item.hitLineRight) - half);
    return true;
}

bool ArrowsMinigame::AllTargetsGone() const {
    // A target counts as gone only once it is hit and faded to zero opacity; with no targets at
    // all this is true.
    return std::none_of(targets.begin(), targets.end(),
                        [](const auto& target) { return target->isHit == 0 || target->opacity > 0.0f; });
}

Vector3 ArrowsMinigame::Aim(int32_t x, int32_t y) {
    // Converts the screen point to a board point relative to the crossbow pivot. A quarter turn is
    // added to DirectionAngle's result before it is stored as the crossbow's turn.
    const Vector3 d(static_cast<float>(x - BoardOriginX()) - kPivotX, static_cast<float>(y - BoardOriginY()) - kPivotY,
                    0.0f);
    aimAngle = DirectionAngle(d) + kPi / 2.0f;
    return d;
}

void ArrowsMinigame::BurstOver(const ArrowItem& item) const {
    const Vector3 c = item.HitLineCentre();
    // The sparkle count scales with the burst's area. 30 * pi * 26 * 26 / 8100 is about 7.87;
    // rounded to 8 and doubled, that gives 16, and never fewer than 6.
    const auto count = std::max(6, 2 * static_cast<int32_t>(RoundToNearest(30.0f * kPi * kBurstRadius * kBurstRadius /
                                                                           8100.0f)));
    for (int32_t i = 0; i < count; ++i) {
        // Each sparkle gets a distance from RandomFloat(kBurstRadius) and a random direction
        // around the hit line's centre, placed in screen coordinates.
        const float r = RandomFloat(kBurstRadius);
        const float b = RandomFloat(2.0f * kPi);
        AddHintSparkle(static_cast<float>(BoardOriginX()) + c.x + r * std::cos(b),
                       static_cast<float>(BoardOriginY()) + c.y + r * std::sin(b), 15.0f, 0.0f, 100.0f);
    }
}

void ArrowsMinigame::MoveFigures(float dt) {
    // Targets and decoys share one step: turn by angularSpeed * dt, wrap at the arc end on their
    // side of travel, and fade if hit.
    auto move = [dt](ArrowItem& item) {
        item.angle += dt * item.angularSpeed;
        bool wrapped = false;
        // Wrapping by the full arc keeps the overshoot. At 0.06 rad/s a target crosses the 0.698
        // rad swing in about 11.6 s, then reappears at the far end.
        if (item.angularSpeed > 0.0f && item.angle >= kArcEnd) {
            item.angle -= kArc;
            wrapped = true;
        } else if (item.angularSpeed < 0.0f && item.angle <= -kArcEnd) {
            item.angle += kArc;
            wrapped = true;
        }
        // A figure that wraps sheds its older stuck arrows, keeping 1 + RandomInt(2) of them.
        if (wrapped) item.TrimStuckArrows(1 + RandomInt(2));
        // A hit figure fades at 2 per second, so full opacity is gone in half a second; it keeps
        // turning while it fades.
        if (item.isHit != 0) item.opacity = std::max(item.opacity - 2.0f * dt, 0.0f);
    };
    for (auto& target : targets) move(*target);
    for (auto& decoy : decoys) move(*decoy);
}

void ArrowsMinigame::MoveArrow(float dt) {
    if (arrowState != 2) return;
    Vector3 a = arrowPosition;
    const Vector3 m = arrowDirection * (arrowSpeed * dt);
    arrowPosition += m;
    // An arrow leaving the area is dropped without a sound, which lets StepCrossbow finish its
    // reload.
    if (arrowPosition.x < kAreaLeft || arrowPosition.x >= kAreaRight || arrowPosition.y < kAreaTop ||
        arrowPosition.y >= kAreaBottom) {
        arrowState = 0;
        return;
    }
    // The tip sits 28 pixels ahead of arrowPosition along the flight. The tested segment runs from
    // the old tip over this frame's step m to the new tip.
    a += NormalizeVector(m) * 28.0f;
    // Row B, then row A, then the targets still standing; the first met takes the arrow.
    std::vector<ArrowItem*> order;
    // Decoys with speed >= 0 use pivot 1683, the row nearest the crossbow. Shooting upward, the
    // arrow meets that row before the one at 1638 and then the targets, so nearer rows shield
    // farther ones.
    for (auto& decoy : decoys) {
        if (decoy->angularSpeed >= 0.0f) order.push_back(decoy.get());
    }
    for (auto& decoy : decoys) {
        if (decoy->angularSpeed < 0.0f) order.push_back(decoy.get());
    }
    // Hit targets are left out, so a fading target no longer catches arrows; decoys always do.
    for (auto& target : targets) {
        if (target->isHit == 0) order.push_back(target.get());
    }
    const auto ox = static_cast<float>(BoardOriginX());
    const auto oy = static_cast<float>(BoardOriginY());
    for (ArrowItem* item : order) {
        Vector3 p1;
        Vector3 p2;
        float u = 0.0f;
        if (!HitLine(*item, &p1, &p2) || !Crossing(a, m, p1, p2, &u)) continue;
        const Vector3 c = item->HitLineCentre();
        // The crossing point is kept relative to the hit line's centre so DrawFigures can place
        // the stuck arrow as the figure moves.
        item->stuckOffsets.push_back(p1 + (p2 - p1) * u - c);
        item->stuckVariants.push_back(RandomInt(3));
        // Only a target is marked hit, with the hit sound at its centre; a decoy keeps the arrow
        // and plays the miss sound where the arrow is.
        if (item->imageSlot == kTargetSlot) {
            item->isHit = 1;
            PlayAt(kSoundMgArcheryHit, ox + c.x, oy + c.y);
            BurstOver(*item);
        } else {
            PlayAt(kSoundMgArcheryMiss, ox + arrowPosition.x, oy + arrowPosition.y);
        }
        // Either way the flight ends here, so only the first figure crossed in this order is
        // struck.
        arrowState = 0;
        return;
    }
}

void ArrowsMinigame::StepCrossbow(float dt) {
    // Reloading raises the frame at 3 per second, so it takes a third of a second. Reaching 1
    // makes the crossbow ready and puts an arrow on it.
    if (crossbowState == 0) {
        crossbowFrame += 3.0f * dt;
        if (crossbowFrame >= 1.0f) {
            crossbowFrame = 1.0f;
            crossbowState = 1;
            arrowState = 1;
        }
    } else if (crossbowState == 2) {
        // After a shot the frame falls at 7 per second and is clamped at 0.
        crossbowFrame -= 7.0f * dt;
        if (crossbowFrame < 0.0f) crossbowFrame = 0.0f;
        // The crossbow waits at frame 0 while the shot arrow still flies.
        if (crossbowFrame <= 0.0f && arrowState == 0) {
            crossbowState = 0;
            PlayAt(kSoundMgArcheryReload, 400.0f, 300.0f);
        }
    }
}

// ---- Virtual operations -------------------------------------------------------------------------

int32_t ArrowsMinigame::Restart() {
    targets.clear();
    decoys.clear();
    crossbowState = 0;
    crossbowFrame = 0.0f;
    arrowState = 0;
    for (int32_t i = 0; i < targetCount; ++i) {
        // Targets start evenly across the swing from -20 degrees in steps of 40 / targetCount;
        // with 9 targets that is -20, -15.6 and so on up to 15.6.
        const float degrees = static_cast<float>(i) * 40.0f / static_cast<float>(targetCount) - 20.0f;
        targets.push_back(Figure(kTargetSlot, Radians(degrees), 0.06f, 1593.0f));
    }
    // Each decoy row gets `spaced` evenly placed decoys plus two at random angles. With decoyCount
    // 12, spaced is 4, so each row has 6 decoys, four of them at -20, -10, 0 and 10 degrees.
    const int32_t spaced = decoyCount / 2 - 2;
    // The first pair builds the row turning at -0.08 around pivot 1638, the second the row at 0.1
    // around 1683. MoveArrow and Draw tell the rows apart only by the sign of angularSpeed.
    for (const auto& [speed, pivotY] : {std::pair{-0.08f, 1638.0f}, std::pair{0.1f, 1683.0f}}) {
        for (int32_t i = 0; i < spaced + 2; ++i) {
            const float degrees = i < spaced ? static_cast<float>(i) * 40.0f / static_cast<float>(spaced) - 20.0f
                                             : RandomFloat(40.0f) - 20.0f;
            // Decoy slots are 12 plus RandomInt(4), so each decoy's kind is picked at random.
            decoys.push_back(Figure(kFirstDecoySlot + RandomInt(4), Radians(degrees), speed, pivotY));
        }
    }
    // A negative effectTimer means no effect is running: the mouse handlers act, and Draw adds no
    // glow.
    effectTimer = -1.0f;
    return kStatusOk;
}

int32_t ArrowsMinigame::ArrangeSolution() {
    // Marking every target hit and fully faded makes AllTargetsGone true at once.
    for (auto& target : targets) {
        target->isHit = 1;
        target->opacity = 0.0f;
    }
    return kStatusOk;
}

std::unique_ptr<LevelMinigame> ArrowsMinigame::Clone() const {
    // The copy is built through the constructor, so it gets the same image ids; ArrowItem::Clone
    // copies each figure together with its stuck arrows.
    auto copy = std::make_unique<ArrowsMinigame>(title.c_str());
    copy->CopyBaseFields(*this);
    copy->targetCount = targetCount;
    copy->decoyCount = decoyCount;
    copy->rulesTextId = rulesTextId;
    copy->winTextId = winTextId;
    copy->effectTimer = effectTimer;
    for (const auto& target : targets) copy->targets.push_back(target->Clone());
    for (const auto& decoy : decoys) copy->decoys.push_back(decoy->Clone());
    copy->crossbowState = crossbowState;
    copy->crossbowFrame = crossbowFrame;
    copy->aimAngle = aimAngle;
    copy->arrowAngle = arrowAngle;
    copy->arrowState = arrowState;
    copy->arrowSpeed = arrowSpeed;
    copy->arrowDirection = arrowDirection;
    copy->arrowPosition = arrowPosition;
    return copy;
}

int32_t ArrowsMinigame::UseHint() {
    // Nothing happens when BeginHint returns false.
    if (!BeginHint()) return kStatusOk;
    // left starts at targetCount / 4 + 1, and the loop breaks only when it drops below zero. With
    // 9 targets, up to four still-standing targets are knocked out, each with its burst.
    int32_t left = targetCount / 4 + 1;
    for (auto& target : targets) {
        if (target->isHit != 0) continue;
        target->isHit = 1;
        BurstOver(*target);
        if (--left < 0) break;
    }
    return kStatusOk;
}

int32_t ArrowsMinigame::Reset() {
    // Base state is reset first, then this board's figures and crossbow, then the shell.
    Minigame::Reset();
    targets.clear();
    decoys.clear();
    crossbowState = 0;
    crossbowFrame = 0.0f;
    arrowState = 0;
    ResetShell();
    return kStatusOk;
}

int32_t ArrowsMinigame::Open() {
    if (BeginOpen()) Restart();
    return kStatusOk;
}

int32_t ArrowsMinigame::LoadResources() {
    for (int32_t slot = 0; slot < static_cast<int32_t>(imageIds.size()); ++slot) {
        // The crossbow slot holds an animation drawn by id, so it is never loaded or released as a
        // texture.
        if (slot == kCrossbowSlot) continue;
        if (Texture* texture = GetImage(slot)) texture->EnsureLoaded();
    }
    return kStatusOk;
}

int32_t ArrowsMinigame::ReleaseResources() {
    for (int32_t slot = 0; slot < static_cast<int32_t>(imageIds.size()); ++slot) {
        if (slot == kCrossbowSlot) continue;
        if (Texture* texture = GetImage(slot)) texture->Release();
    }
    return kStatusOk;
}

int32_t ArrowsMinigame::OnMouseMove(int32_t x, int32_t y) {
    // While no effect runs, the shell may consume the move, and then the crossbow does not turn.
    // During an effect the crossbow follows the pointer regardless.
    if (effectTimer < 0.0f && ShellMouseMove(x, y) != 0) return 1;
    Aim(x, y);
    return 1;
}

int32_t ArrowsMinigame::OnMouseDown(int32_t x, int32_t y, int32_t /*button*/, SceneObject** /*hover*/,
                                    SceneObject** /*highlight*/) {
    // The shell sees every press first; during an effect presses do nothing here.
    if (ShellMouseDown(x, y) != 0) return 1;
    if (effectTimer >= 0.0f) return 1;
    const Vector3 d = Aim(x, y);
    // A press on the pivot gives no direction: it only aims.
    if (crossbowState != 1 || VectorLength(d) <= kLineEpsilon) return 1;
    // A shot needs a ready crossbow. Setting both states together makes StepCrossbow wait for this
    // arrow before reloading.
    crossbowState = 2;
    arrowState = 2;
    arrowDirection = NormalizeVector(d);
    arrowAngle = aimAngle;
    // The arrow starts 10 pixels behind the pivot along its direction and flies at kArrowSpeed,
    // 900 pixels per second.
    arrowPosition = Vector3(kPivotX, kPivotY, 0.0f) - arrowDirection * 10.0f;
    PlayAt(kSoundMgArcheryShot, static_cast<float>(BoardOriginX()) + arrowPosition.x,
           static_cast<float>(BoardOriginY()) + arrowPosition.y);
    arrowSpeed = kArrowSpeed;
    return 1;
}

int32_t ArrowsMinigame::Update(float dt, SceneObject** /*hover*/, SceneObject** /*highlight*/) {
    // Figures and the arrow move on every update; the crossbow and the win sequence step only when
    // ShellUpdate returns true.
    MoveFigures(dt);
    MoveArrow(dt);
    if (!ShellUpdate(dt)) return kStatusOk;
    StepCrossbow(dt);
    // kWinRate and kWinEnd here are this class's own, 0.6 and 1.2, which hide board::kWinEnd.
    if (AllTargetsGone()) StepWinSequence(dt, kWinRate, kWinEnd);
    return kStatusOk;
}

void ArrowsMinigame::DrawFigures(gfx::Device* device, const std::vector<const ArrowItem*>& figures, float a, float f,
                                 int32_t fenceTop) const {
    SpriteRenderer* sprites = GetScreenRenderer();
    const auto ox = static_cast<float>(BoardOriginX());
    const auto oy = static_cast<float>(BoardOriginY());
    for (const ArrowItem* item : figures) {
        Texture* texture = FigureTexture(*item);
        if (texture == nullptr) continue;
        // Each sprite is centred half its height past the base point, so the image stands on it;
        // integer division drops half a pixel on odd heights.
        const Vector3 centre = item->pivot + item->Up() * (item->radius + static_cast<float>(texture->GetHeight() / 2));
        const float opacity = a * item->opacity;
        sprites->DrawTextureSprite(device, 0, ox + centre.x, oy + centre.y, -1.0f, item->angle, texture, 255, 255, 255,
                                   0, opacity);
        // The second pass with blend mode 3 adds the win glow, scaled by f.
        if (f > 0.0f) {
            sprites->DrawTextureSprite(device, 3, ox + centre.x, oy + centre.y, -1.0f, item->angle, texture, 255, 255,
                                       255, 0, opacity * f);
        }
    }
    // The fence is drawn after its row's figures and covers their lower parts, at fenceTop on the
    // board.
    if (Texture* fence = board::Resident(GetImage(kFenceSlot))) {
        const auto w = static_cast<float>(fence->GetWidth());
        const auto h = static_cast<float>(fence->GetHeight());
        const float top = oy + static_cast<float>(fenceTop);
        sprites->DrawImage(device, 0, ox + 3.0f, top, w, h, fence, 255, 255, 255, a, 0);
        if (f > 0.0f) sprites->DrawImage(device, 3, ox + 3.0f, top, w, h, fence, 255, 255, 255, a * f, 0);
    }
    for (const ArrowItem* item : figures) {
        // Stuck arrows are drawn last, over the fence, from a point 25 pixels back from the hit
        // line's centre along Up(), plus each offset. Variants are clamped to 0 to 2 (slots 2 to
        // 4), and only paired entries are drawn.
        const Vector3 base = item->HitLineCentre() - item->Up() * 25.0f;
        const size_t count = std::min(item->stuckOffsets.size(), item->stuckVariants.size());
        for (size_t i = 0; i < count; ++i) {
            Texture* arrow = board::Resident(GetImage(kFirstStuckSlot + std::clamp(item->stuckVariants[i], 0, 2)));
            if (arrow == nullptr) continue;
            const Vector3 at = base + item->stuckOffsets[i];
            sprites->DrawTextureSprite(device, 0, ox + at.x, oy + at.y, -1.0f, item->angle, arrow, 255, 255, 255, 0,
                                       a * item->opacity);
        }
    }
}

int32_t ArrowsMinigame::Draw(float alpha, gfx::Device* device) {
    // No device is a failure; an invisible board draws nothing but succeeds.
    if (device == nullptr) return kStatusFail;
    if (visible == 0) return kStatusOk;
    const float a = alpha * this->alpha;
    DrawFadeOverlay(a, device);
    if (SpriteRenderer* sprites = GetScreenRenderer()) {
        const auto ox = static_cast<float>(BoardOriginX());
        const auto oy = static_cast<float>(BoardOriginY());
        // f is the glow strength in [0, 1] from Glow: 0.5 at effectTimer 0.25, with its peak of 1
        // at 0.5.
        const float f = effectTimer <= 0.0f ? 0.0f : std::clamp(board::Glow(effectTimer), 0.0f, 1.0f);
        // An image at its own size from its board corner.
        auto image = [&](int32_t slot, float x, float y, bool flash) {
            Texture* texture = board::Resident(GetImage(slot));
            if (texture == nullptr) return;
            const auto w = static_cast<float>(texture->GetWidth());
            const auto h = static_cast<float>(texture->GetHeight());
            // A negative coordinate anchors the image to the far edge of an 800 by 440 board; x of
            // -1 gives left = 800 - width.
            const float left = x < 0.0f ? 800.0f - w : x;
            const float top = y < 0.0f ? 440.0f - h : y;
            sprites->DrawImage(device, 0, ox + left, oy + top, w, h, texture, 255, 255, 255, a, 0);
            if (flash && f > 0.0f) sprites->DrawImage(device, 3, ox + left, oy + top, w, h, texture, 255, 255, 255, a * f, 0);
        };
        image(0, 0.0f, 0.0f, true);
        // Rows are drawn back to front: targets with fence top 61, negative-speed decoys with 106,
        // and the rest with 151.
        std::vector<const ArrowItem*> rows[3];
        for (const auto& target : targets) rows[0].push_back(target.get());
        for (const auto& decoy : decoys) rows[decoy->angularSpeed < 0.0f ? 1 : 2].push_back(decoy.get());
        DrawFigures(device, rows[0], a, f, 61);
        DrawFigures(device, rows[1], a, f, 106);
        DrawFigures(device, rows[2], a, f, 151);
        const int32_t crossbow = GetImageId(kCrossbowSlot);
        sprites->DrawAnimSprite(device, 0, ox + kPivotX, oy + kPivotY, -1.0f, aimAngle, crossbow, crossbowFrame, 255,
                                255, 255, 0, a);
        if (f > 0.0f) {
            sprites->DrawAnimSprite(device, 3, ox + kPivotX, oy + kPivotY, -1.0f, aimAngle, crossbow, crossbowFrame,
                                    255, 255, 255, 0, a * f);
        }
        // An arrow shows only while loaded or flying. When loaded, it sits 10 pixels from the
        // pivot and turns with the crossbow's aim.
        if (Texture* arrow = board::Resident(GetImage(kArrowSlot)); arrow != nullptr && arrowState != 0) {
            Vector3 at = arrowPosition;
            float turn = arrowAngle;
            if (arrowState == 1) {
                at = Vector3(kPivotX, kPivotY, 0.0f) -
                     Vector3(std::cos(aimAngle + kPi / 2.0f), std::sin(aimAngle + kPi / 2.0f), 0.0f) * 10.0f;
                turn = aimAngle;
            }
            sprites->DrawTextureSprite(device, 0, ox + at.x, oy + at.y, -1.0f, turn, arrow, 255, 255, 255, 0, a);
        }
        // Trees: top right, bottom right, top left, bottom left (negative: from the far edge).
        image(8, -1.0f, 0.0f, false);
        image(7, -1.0f, -1.0f, false);
        image(10, 0.0f, 0.0f, false);
        image(9, 0.0f, -1.0f, false);
    }
    // The shell's top layer comes last, over the trees, even when no sprite renderer exists.
    DrawShellTop(a, effectTimer, device);
    return kStatusOk;
}
