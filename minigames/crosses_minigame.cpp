/*
 * Runs the wiping game: spots with dirt levels from 1 down to 0 are scattered over three board
 * areas, a left-button stroke of the brush lowers the levels of nearby spots, and the win sequence
 * plays once the remaining dirt falls to cleanThreshold. Positions, levels and scales are three
 * parallel vectors that Restart refills and Reset clears, always together. Mouse moves sample
 * points along each stroke and pass them to WipeAt, Update checks DirtLeft, and Draw fades each
 * spot by its level and fills the progress bar from the same total.
 */
#include "minigames/crosses_minigame.h"

#include <algorithm>
#include <cmath>

#include "core/random.h"
#include "core/status.h"
#include "image/texture.h"
#include "minigames/board_sprites.h"
#include "sound/sound_ids.h"

namespace {

constexpr float kTwoPi = 6.2831855f;

// An area of the board: a parallelogram with corner P and edges a and b.
struct SpotArea {
    // The area is every corner + s·edgeA + t·edgeB, with s and t in 0..1.
    Vector3 corner;
    Vector3 edgeA;
    Vector3 edgeB;
};

constexpr SpotArea kAreas[3] = {
    {{115.0f, 422.0f, 0.0f}, {-49.0f, -222.0f, 0.0f}, {126.0f, -25.0f, 0.0f}},
    {{463.0f, 423.0f, 0.0f}, {-16.0f, -277.0f, 0.0f}, {-183.0f, -1.0f, 0.0f}},
    {{508.0f, 419.0f, 0.0f}, {10.0f, -178.0f, 0.0f}, {148.0f, 10.0f, 0.0f}},
};

// The offset along an edge for a spot with the margin: a random point at least the margin from
// both ends, or the middle of an edge too short for that.
Vector3 AlongEdge(const Vector3& edge, float margin) {
    // Example: an edge 100 long with margin 20 gives a random offset of 20..80; an edge 30 long
    // with margin 20 has no room and gives its middle, 15.
    const float room = VectorLength(edge) - 2.0f * margin;
    if (room <= 0.0f) return edge / 2.0f;
    return NormalizeVector(edge) * (RandomFloat(room) + margin);
}

}  // namespace

CrossesMinigame::CrossesMinigame(const char* title) : Minigame(title) {
    rulesShown = 1;
    rulesTextId = 0;
    winTextId = 1;
    for (const char* name : {"data\\hamlet_minigame\\MiniGame_01.jpg", "data\\hamlet_minigame\\Bar.png",
                             "data\\hamlet_minigame\\Bar_01.png", "data\\hamlet_minigame\\Pattern.png",
                             "data\\hamlet_minigame\\mogila.png", "data\\hamlet_minigame\\brush.png"}) {
        AddImage(name);
    }
}

CrossesMinigame::~CrossesMinigame() {
    CrossesMinigame::Reset();
}

int32_t CrossesMinigame::Restart() {
    spotPositions.clear();
    spotLevels.clear();
    spotScales.clear();
    const float radius = BrushRadius();
    for (int32_t i = 0; i < spotCount; ++i) {
        // Scales fall in 0.25..0.95. A spot's fraction i/spotCount picks its area: with spotCount
        // 10, spots 0–2 go to the first area, 3–7 (0.3 to 0.7) to the second, and 8–9 to the
        // third.
        const float scale = 0.25f + RandomFloat(0.7f);
        const float f = static_cast<float>(i) / static_cast<float>(spotCount);
        const SpotArea& area = kAreas[f < 0.3f ? 0 : f < 0.72f ? 1 : 2];
        // The margin scales with the spot, so bigger spots are kept further from the area's edges.
        const float margin = radius * scale;
        Vector3 position = area.corner;
        position += AlongEdge(area.edgeA, margin);
        position += AlongEdge(area.edgeB, margin);
        spotPositions.push_back(position);
        spotLevels.push_back(1.0f);
        spotScales.push_back(scale);
    }
    return kStatusOk;
}

int32_t CrossesMinigame::ArrangeSolution() {
    // All levels at 0 put DirtLeft at 0, below any non-negative threshold, so Update starts the
    // win.
    std::fill(spotLevels.begin(), spotLevels.end(), 0.0f);
    return kStatusOk;
}

std::unique_ptr<LevelMinigame> CrossesMinigame::Clone() const {
    auto copy = std::make_unique<CrossesMinigame>(title.c_str());
    copy->CopyBaseFields(*this);
    copy->spotPositions = spotPositions;
    copy->spotLevels = spotLevels;
    copy->spotScales = spotScales;
    copy->spotWidth = spotWidth;
    copy->spotHeight = spotHeight;
    copy->wiping = wiping;
    copy->lastX = lastX;
    copy->lastY = lastY;
    copy->spotCount = spotCount;
    copy->cleanThreshold = cleanThreshold;
    copy->rulesTextId = rulesTextId;
    copy->winTextId = winTextId;
    copy->effectTimer = effectTimer;
    return copy;
}

int32_t CrossesMinigame::UseHint() {
    if (!BeginHint()) return kStatusOk;
    // The hint removes a third of the spot count in dirt, clearing spots in order. Example: 9
    // spots with levels 0.5, 1, 1, 1 … give a budget of 3; the first three are cleared, leaving
    // 0.5, and the fourth drops to 0.5.
    float budget = static_cast<float>(spotLevels.size()) / 3.0f;
    for (size_t i = 0; i < spotLevels.size(); ++i) {
        float& level = spotLevels[i];
        if (level <= 0.0f) continue;
        if (budget < level) {
            level -= budget;
            SparkleSpot(i);
            break;
        }
        budget -= level;
        level = 0.0f;
        SparkleSpot(i);
    }
    return kStatusOk;
}

void CrossesMinigame::SparkleSpot(size_t spot) {
    // 3 more than RandomInt(4); on screens narrower than 1024 the count is divided by 1.28 and
    // truncated, so 6 becomes 4 and 3 becomes 2.
    int32_t count = RandomInt(4) + 3;
    if (ScreenWidth() < 1024) count = static_cast<int32_t>(static_cast<float>(count) / 1.28f);
    // The sparkles ring the spot at its scaled brush radius, in screen coordinates.
    const float reach = BrushRadius() * spotScales[spot];
    for (int32_t i = 0; i < count; ++i) {
        const float angle = RandomFloat(kTwoPi);
        AddHintSparkle(static_cast<float>(BoardOriginX()) + spotPositions[spot].x + reach * std::cos(angle),
                       static_cast<float>(BoardOriginY()) + spotPositions[spot].y + reach * std::sin(angle));
    }
}

int32_t CrossesMinigame::Reset() {
    Minigame::Reset();
    ResetShell();
    spotPositions.clear();
    spotLevels.clear();
    spotScales.clear();
    return kStatusOk;
}

int32_t CrossesMinigame::Open() {
    if (BeginOpen()) Restart();
    return kStatusOk;
}

int32_t CrossesMinigame::LoadResources() {
    LoadImages();
    return kStatusOk;
}

int32_t CrossesMinigame::ReleaseResources() {
    ReleaseImages();
    return kStatusOk;
}

float CrossesMinigame::DirtLeft() const {
    float sum = 0.0f;
    // Levels are squared, so a half-wiped spot counts 0.25 and a fresh board counts spotCount.
    for (float level : spotLevels) sum += level * level;
    return sum;
}

bool CrossesMinigame::WipeAt(const Vector3& point) {
    const float radius = BrushRadius();
    bool wiped = false;
    for (size_t i = 0; i < spotLevels.size(); ++i) {
        const float distance = VectorLength(spotPositions[i] - point);
        // A spot is reached while the point lies inside the brush radius scaled by that spot. The
        // amount uses the unscaled radius: with radius 40 and distance 10, share = 0.75 and amount
        // = 0.1 × 0.5625 ≈ 0.056.
        if (!(radius * spotScales[i] > distance)) continue;
        const float share = 1.0f - distance / radius;
        const float amount = 0.1f * share * share;
        // Levels never go below 0.
        spotLevels[i] = std::max(spotLevels[i] - amount, 0.0f);
        if (amount > 0.00001f) wiped = true;
    }
    return wiped;
}

int32_t CrossesMinigame::OnMouseMove(int32_t x, int32_t y) {
    // A move taken by the HUD returns before the last position is updated.
    if (ShellMouseMove(x, y) != 0) return 1;
    // Wiping stops once the win effect has started (effectTimer ≥ 0).
    if (effectTimer < 0.0f && wiping != 0) {
        const Vector3 origin(static_cast<float>(BoardOriginX()), static_cast<float>(BoardOriginY()), 0.0f);
        const Vector3 from = Vector3(static_cast<float>(lastX), static_cast<float>(lastY), 0.0f) - origin;
        const Vector3 to = Vector3(static_cast<float>(x), static_cast<float>(y), 0.0f) - origin;
        const Vector3 stroke = from - to;
        const float length = VectorLength(stroke);
        const Vector3 unit = length > 0.00001f ? stroke / length : Vector3();
        // Samples run from the new point back toward the last one in steps of max(length/10, 1),
        // leaving out the last point itself, which the previous move already sampled. A 50 px
        // stroke gives 10 samples 5 px apart, a 5 px stroke gives 5, and a zero-length one gives a
        // single sample at the point.
        const float step = length / 10.0f > 1.0f ? length / 10.0f : 1.0f;
        bool wiped = false;
        float t = 0.0f;
        do {
            if (WipeAt(to + unit * t)) wiped = true;
            t += step;
        } while (t < length);
        // The clean and empty sounds share one timer, and each needs its own pause since the last
        // sound.
        if (wiped && wipeSoundTimer >= kCleanSoundPause) {
            PlayAt(kSoundMgClean, static_cast<float>(x), static_cast<float>(y));
            wipeSoundTimer = 0.0f;
        } else if (!wiped && wipeSoundTimer >= kEmptySoundPause) {
            PlayAt(kSoundMgCleanEmpty, static_cast<float>(x), static_cast<float>(y));
            wipeSoundTimer = 0.0f;
        }
    }
    lastX = x;
    lastY = y;
    return 1;
}

int32_t CrossesMinigame::OnMouseDown(int32_t x, int32_t y, int32_t button, SceneObject** /*hover*/,
                                     SceneObject** /*highlight*/) {
    if (ShellMouseDown(x, y) != 0) return 1;
    if (button == 0) {
        // A stroke starts at the press: the last position may be stale (moves made while the
        // game was closed never reached it), and a stroke from there would wipe a line the
        // brush never crossed.
        lastX = x;
        lastY = y;
        wiping = 1;
        OnMouseMove(x, y);
    }
    // Any button press also updates the last position.
    lastX = x;
    lastY = y;
    return 1;
}

int32_t CrossesMinigame::OnMouseUp(int32_t x, int32_t y, int32_t button) {
    // Only releasing the left button ends the stroke.
    if (button == 0) wiping = 0;
    lastX = x;
    lastY = y;
    return 1;
}

int32_t CrossesMinigame::Update(float dt, SceneObject** /*hover*/, SceneObject** /*highlight*/) {
    if (!ShellUpdate(dt)) return kStatusOk;
    // Capped at 1 so the timer stays small however long no sound plays.
    wipeSoundTimer = std::min(wipeSoundTimer + dt, 1.0f);
    if (DirtLeft() <= cleanThreshold) StepWinSequence(dt, board::kWinRate, board::kWinEnd);
    return kStatusOk;
}

int32_t CrossesMinigame::Draw(float alpha, gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    if (visible == 0) return kStatusOk;
    const float a = alpha * this->alpha;
    const auto ox = static_cast<float>(BoardOriginX());
    const auto oy = static_cast<float>(BoardOriginY());
    DrawFadeOverlay(a, device);
    board::DrawNatural(device, 0, ox, oy, GetImage(kBackground), a);
    // Bar fill is the dirt removed over the dirt to remove: with spotCount 10, threshold 1 and
    // DirtLeft 5.5, it is 4.5/9 = 0.5, i.e. 109 of 218 px.
    const float progress = board::Clamp01((static_cast<float>(spotCount) - DirtLeft()) /
                                          (static_cast<float>(spotCount) - cleanThreshold));
    board::DrawSized(device, 0, ox + 291.0f, oy + 19.0f, 218.0f * progress, 22.0f, GetImage(kBarFill), a);
    board::DrawNatural(device, 0, ox + 251.0f, oy + 11.0f, GetImage(kBarFrame), a);
    Texture* spot = GetImage(kSpot);
    for (size_t i = 0; i < spotLevels.size(); ++i) {
        if (spotLevels[i] <= 0.0f) continue;
        const float width = spotWidth * spotScales[i];
        const float height = spotHeight * spotScales[i];
        board::DrawSized(device, 0, ox + spotPositions[i].x - width / 2.0f, oy + spotPositions[i].y - height / 2.0f,
                         width, height, spot, a * spotLevels[i]);
    }
    if (effectTimer >= 0.0f) {
        const float glow = board::Clamp01(board::Glow(effectTimer));
        // The grave picture glows in once the win effect runs.
        if (a * glow > 0.0f) board::DrawNatural(device, 3, ox + 489.0f, oy + 57.0f, GetImage(kGrave), a * glow);
    }
    if (Texture* brush = board::Resident(GetImage(kBrush))) {
        const Vector3 pointer = board::CursorOnScreen();
        // The brush is centred on the cursor, offset by (2, 12), drawn with the squared alpha; the
        // half sizes use integer division.
        board::DrawNatural(device, 0, pointer.x + 2.0f - static_cast<float>(brush->GetWidth() / 2),
                           pointer.y + 12.0f - static_cast<float>(brush->GetHeight() / 2), brush, a * a);
    }
    DrawShellTop(a, effectTimer, device);
    return kStatusOk;
}
