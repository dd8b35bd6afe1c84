/*
 * Runs the gears board: 19 pegs laid out from constants, two fixed size-2 gears on pegs 0 and 1
 * (the first being the motor), and six loose gears scattered in a tray. A gear's state is 0
 * resting loose, 1 sliding to its tray spot, 2 placed on a peg and 3 fixed. The player clicks a
 * gear to pick it up, and it follows the pointer. The next click drops it on the nearest free peg
 * in reach or sends it back to the tray. Each placement or removal rebuilds the drive chain, and
 * Update turns the motor and chain each frame. hoverGear and heldGear index the gears vector,
 * whose order is also the drawing and hit-testing order.
 */
#include "minigames/gears_minigame.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/application.h"
#include "core/random.h"
#include "core/status.h"
#include "gui/mouse_cursor.h"
#include "image/texture.h"
#include "image/texture_manager.h"
#include "leveldata/screen_queries.h"
#include "leveldata/texture_ids.h"
#include "minigames/board_helpers.h"
#include "minigames/board_sprites.h"
#include "render/sprite_renderer.h"
#include "sound/sound_ids.h"

namespace {

constexpr float kFullTurn = 2.0f * std::numbers::pi_v<float>;

// The images the start-up loader registers, by gear size, then the shaft and the background.
constexpr const char* kImageNames[] = {
    "data\\ivanhoe_minigame\\gear01.png", "data\\ivanhoe_minigame\\gear02.png",
    "data\\ivanhoe_minigame\\gear03.png", "data\\ivanhoe_minigame\\shaft01.png",
    "data\\ivanhoe_minigame\\gear_back01.jpg",
};

// requiredSize is the gear size a hint puts on the peg; pegs with -1 get a gear only from the
// player.
struct PegLayout {
    float x;
    float y;
    int32_t requiredSize;
};

// Pegs 0 and 1 carry the motor and the still gear at the start.
constexpr PegLayout kPegs[GearsMinigame::kPegCount] = {
    {495, 0, 2},    {495, 440, 2},  {454, 83, 1},   {361, 168, 0},  {559, 44, -1},
    {399, 271, 2},  {490, 255, 1},  {577, 279, 2},  {563, 374, 1},  {358, 354, -1},
    {452, 370, -1}, {368, 29, -1},  {641, 91, -1},  {503, 183, -1}, {567, 146, -1},
    {662, 215, -1}, {685, 318, -1}, {319, 234, -1}, {513, 101, -1},
};

// The loose gears by size, in the order they are made.
constexpr int32_t kLooseSizes[] = {2, 2, 1, 1, 1, 0};

}  // namespace

// The per-size tables are indexed by gear size 0 to 2, so size 0 is the biggest gear with 16 teeth
// and size 2 the smallest with 8. imageIds follow kImageNames, so a gear's size is also its image
// index.
GearsMinigame::GearsMinigame(const char* title) : Minigame(title) {
    hintPeriod = 45.0f;
    rulesShown = 1;
    rulesTextId = 38;
    winTextId = 39;
    teethCounts = {16.0f, 12.0f, 8.0f};
    outerRadii = {80.0f, 63.0f, 45.0f};
    innerRadii = {62.0f, 45.0f, 27.0f};
    pegs.reserve(30);
    gears.reserve(30);
    imageIds.reserve(30);
    // The loader's ids; an image it has not noted is looked up by its name.
    const int32_t loaded[] = {g_TextureIds.TexIvanhoeGear01, g_TextureIds.TexIvanhoeGear02,
                              g_TextureIds.TexIvanhoeGear03, g_TextureIds.TexIvanhoeShaft01,
                              g_TextureIds.TexIvanhoeGearBack01};
    for (size_t i = 0; i < std::size(kImageNames); ++i) {
        int32_t id = loaded[i];
        if (id < 0 && g_Application != nullptr) id = g_Application->GetTextureManager().FindByName(kImageNames[i]);
        imageIds.push_back(id);
    }
}

// Calls this class's Reset by name, which empties the gears, the pegs and the shell.
GearsMinigame::~GearsMinigame() {
    GearsMinigame::Reset();
}

// Hover and held indices are cleared first because the gears vector is rebuilt and reordered
// below.
int32_t GearsMinigame::Restart() {
    effectTimer = -1.0f;
    pulseTimer = 0.0f;
    hoverGear = -1;
    heldGear = -1;
    gears.clear();
    pegs.clear();
    for (const PegLayout& layout : kPegs) {
        auto peg = std::make_unique<GearPeg>();
        peg->requiredSize = layout.requiredSize;
        peg->position = Vector3(layout.x, layout.y, 0.0f);
        pegs.push_back(std::move(peg));
    }
    // A fixed gear is size 2, stands in state 3 with direction 1 and marks its peg occupied, so
    // drops and hints pass that peg by; driver 1 makes it the motor.
    auto fixed = [this](int32_t pegIndex, int32_t driver) {
        auto gear = std::make_unique<Gear>();
        gear->size = 2;
        gear->innerRadius = innerRadii[2];
        gear->outerRadius = outerRadii[2];
        gear->isDriver = driver;
        gear->state = 3;
        gear->peg = pegIndex;
        gear->direction = 1;
        pegs[static_cast<size_t>(pegIndex)]->occupied = 1;
        gears.push_back(std::move(gear));
    };
    fixed(0, 1);
    fixed(1, 0);
    // Each loose gear is inserted at a random place among those already made, so the drawing order
    // and the indices of the two fixed gears differ from one opening to the next. The clamp keeps
    // the insert position inside the vector.
    for (int32_t size : kLooseSizes) {
        auto gear = std::make_unique<Gear>();
        gear->size = size;
        gear->innerRadius = innerRadii[static_cast<size_t>(size)];
        gear->outerRadius = outerRadii[static_cast<size_t>(size)];
        gear->position = RandomTrayPosition(size);
        const int32_t at = RandomInt(static_cast<int32_t>(gears.size()));
        gears.insert(gears.begin() + std::clamp(at, 0, static_cast<int32_t>(gears.size())), std::move(gear));
    }
    return kStatusOk;
}

// Makes every gear fixed and driving, so each turns by itself in Update and each counts as
// chained, which meets the two-gear win count.
int32_t GearsMinigame::ArrangeSolution() {
    for (auto& gear : gears) {
        gear->turning = 0;
        gear->state = 3;
        gear->isDriver = 1;
    }
    return kStatusOk;
}

// Copies the tuning and view fields and deep-copies each peg and gear, so the copy shares no board
// objects with this one.
std::unique_ptr<LevelMinigame> GearsMinigame::Clone() const {
    auto copy = std::make_unique<GearsMinigame>(title.c_str());
    copy->CopyBaseFields(*this);
    copy->angleStep = angleStep;
    copy->snapFactor = snapFactor;
    copy->trayLeft = trayLeft;
    copy->trayTop = trayTop;
    copy->trayRight = trayRight;
    copy->trayBottom = trayBottom;
    copy->pulseTimer = pulseTimer;
    copy->hoverGear = hoverGear;
    copy->heldGear = heldGear;
    copy->rulesTextId = rulesTextId;
    copy->winTextId = winTextId;
    copy->effectTimer = effectTimer;
    for (const auto& peg : pegs) copy->pegs.push_back(peg->Clone());
    for (const auto& gear : gears) copy->gears.push_back(gear->Clone());
    return copy;
}

int32_t GearsMinigame::Reset() {
    Minigame::Reset();
    gears.clear();
    pegs.clear();
    hoverGear = -1;
    heldGear = -1;
    ResetShell();
    return kStatusOk;
}

// The board is rebuilt only when BeginOpen returns true; otherwise it stays as it is.
int32_t GearsMinigame::Open() {
    if (BeginOpen()) Restart();
    return kStatusOk;
}

int32_t GearsMinigame::LoadResources() {
    LoadImages();
    return kStatusOk;
}

int32_t GearsMinigame::ReleaseResources() {
    ReleaseImages();
    return kStatusOk;
}

// The snapshot holds every peg position, then for each gear its vector index, turning flag (in two
// fields), driver flag, state, own peg and source peg. It always returns true.
bool GearsMinigame::GetGearBoardSounds(GearBoardSounds& board) const {
    board.pegs.clear();
    board.gears.clear();
    for (const auto& peg : pegs) board.pegs.push_back(peg->position);
    for (size_t i = 0; i < gears.size(); ++i) {
        const Gear& gear = *gears[i];
        GearSoundRecord record;
        record.index = static_cast<int32_t>(i);
        record.firstFlag = gear.turning;
        record.secondFlag = gear.isDriver;
        record.state = gear.state;
        record.ownPeg = gear.peg;
        record.linkedPeg = gear.drivenFromPeg;
        record.lastFlag = gear.turning;
        board.gears.push_back(record);
    }
    return true;
}

// ---- Board ----------------------------------------------------------------------------------------

Texture* GearsMinigame::GearImage(int32_t size) const {
    // Sizes 0 to 2 are also the image list entries of their gears.
    if (size < 0 || size > 2) return nullptr;
    return board::Resident(GetImage(size));
}

Gear* GearsMinigame::Held() const {
    return heldGear >= 0 && static_cast<size_t>(heldGear) < gears.size() ? gears[static_cast<size_t>(heldGear)].get()
                                                                          : nullptr;
}

// Falls back to a 100 by 100 box when the image is not resident. The centre is picked so the image
// fits a 225 by 404 area offset 20 from the board corner. With the fallback box, x is 70 plus
// RandomFloat(125), rounded, and y is 70 plus RandomFloat(304). A side the image is too big for
// takes the middle, 133 or 222.
Vector3 GearsMinigame::RandomTrayPosition(int32_t size) const {
    float w = 100.0f;
    float h = 100.0f;
    if (Texture* image = GearImage(size)) {
        w = static_cast<float>(image->GetWidth());
        h = static_cast<float>(image->GetHeight());
    }
    const float trayWidth = 225.0f;
    const float trayHeight = 404.0f;
    const float x = w < trayWidth ? RoundToNearest(RandomFloat(trayWidth - w) + w / 2.0f + 20.0f) : 133.0f;
    const float y = h < trayHeight ? RoundToNearest(RandomFloat(trayHeight - h) + h / 2.0f + 20.0f) : 222.0f;
    return Vector3(x, y, 0.0f);
}

// Sets the tray target by clamping the gear's current position into the tray rectangle. The gear
// then slides (state 1), or rests (state 0) when it is already inside. Peg fields are left alone,
// so callers free the peg first. A bad index or a missing image changes nothing.
void GearsMinigame::SendToTray(int32_t gearIndex) {
    if (gearIndex < 0 || static_cast<size_t>(gearIndex) >= gears.size()) return;
    Gear& gear = *gears[static_cast<size_t>(gearIndex)];
    Texture* image = GearImage(gear.size);
    if (image == nullptr) return;
    const float halfW = static_cast<float>(image->GetWidth()) / 2.0f;
    const float halfH = static_cast<float>(image->GetHeight()) / 2.0f;
    Vector3 target = gear.position;
    // An image wider than the tray ends at the tray's far side rather than failing the clamp.
    target.x = std::max(target.x, static_cast<float>(trayLeft) + halfW);
    target.x = std::min(target.x, static_cast<float>(trayRight) - halfW);
    target.y = std::max(target.y, static_cast<float>(trayTop) + halfH);
    if (target.y > static_cast<float>(trayBottom) - halfH) {
        target.y = RoundToNearest(static_cast<float>(trayBottom) - halfH);
    }
    gear.trayTarget = target;
    gear.state = VectorLength(target - gear.position) <= 1e-5f ? 0 : 1;
}

// Returns 1 when a board point lands on an opaque pixel of the gear's image; fixed gears never
// hit. A placed gear is tested around its peg, first against the image's half diagonal. The point
// is then rotated by minus the gear's angle, so the test matches the drawn sprite.
int32_t GearsMinigame::HitTestGear(int32_t gearIndex, float x, float y) const {
    if (gearIndex < 0 || static_cast<size_t>(gearIndex) >= gears.size()) return 0;
    const Gear& gear = *gears[static_cast<size_t>(gearIndex)];
    if (gear.state == 3) return 0;
    Texture* image = GearImage(gear.size);
    if (image == nullptr) return 0;
    const auto w = static_cast<float>(image->GetWidth());
    const auto h = static_cast<float>(image->GetHeight());
    if (gear.state == 2) {
        const GearPeg* peg = PegOf(gear);
        if (peg == nullptr) return 0;
        const float dx = x - peg->position.x;
        const float dy = y - peg->position.y;
        const float reach = std::sqrt((w / 2.0f) * (w / 2.0f) + (h / 2.0f) * (h / 2.0f));
        if (std::sqrt(dx * dx + dy * dy) > reach) return 0;
        // The point turned back into the image's own frame.
        const float c = std::cos(gear.angle);
        const float s = std::sin(gear.angle);
        const float u = dx * c + dy * s;
        const float v = -dx * s + dy * c;
        return image->IsPixelOpaque(TruncToInt(u + w / 2.0f), TruncToInt(v + h / 2.0f)) ? 1 : 0;
    }
    // A loose gear is tested as an upright box centred on its position.
    const float left = gear.position.x - w / 2.0f;
    const float top = gear.position.y - h / 2.0f;
    if (x < left || x > left + w || y < top || y > top + h) return 0;
    return image->IsPixelOpaque(TruncToInt(std::floor(x - left)), TruncToInt(std::floor(y - top))) ? 1 : 0;
}

// Hover is cleared on each call and found again below. Nothing on the board reacts while the shell
// takes the pointer or the solved effect runs (effectTimer at least 0). Coordinates are widened to
// 64 bits before the board origin is taken off.
int32_t GearsMinigame::OnMouseMove(int32_t x, int32_t y) {
    hoverGear = -1;
    if (ShellMouseMove(x, y) != 0) return 1;
    if (effectTimer >= 0.0f) return 1;
    const auto bx = static_cast<float>(static_cast<int64_t>(x) - BoardOriginX());
    const auto by = static_cast<float>(static_cast<int64_t>(y) - BoardOriginY());
    if (Gear* held = Held()) {
        held->position = Vector3(bx, by, 0.0f);
        return 1;
    }
    // Searched from the last gear back because later gears are drawn over earlier ones, so the
    // topmost hit wins.
    for (auto i = static_cast<int32_t>(gears.size()) - 1; i >= 0; --i) {
        if (HitTestGear(i, bx, by) != 0) {
            hoverGear = i;
            break;
        }
    }
    return 1;
}

// Precondition: index is valid. The gear moves to the back of the vector, so it is drawn on top
// and heldGear is the last index; gears after it shift down by one. A gear taken from a peg frees
// the peg and loses its link, angle and direction. The chain is then rebuilt, since gears it drove
// may lose their source.
void GearsMinigame::TakeGear(int32_t index, float x, float y) {
    auto taken = std::move(gears[static_cast<size_t>(index)]);
    gears.erase(gears.begin() + index);
    Gear& gear = *taken;
    gears.push_back(std::move(taken));
    gear.position = Vector3(x, y, 0.0f);
    const bool wasOnPeg = gear.state == 2;
    gear.state = 0;
    if (wasOnPeg) {
        if (PegOf(gear) != nullptr) pegs[static_cast<size_t>(gear.peg)]->occupied = 0;
    }
    gear.peg = -1;
    gear.drivenFromPeg = -1;
    gear.angle = 0.0f;
    gear.direction = 0;
    heldGear = static_cast<int32_t>(gears.size()) - 1;
    if (wasOnPeg) BuildDriveChain();
    const Vector3 cursor = board::CursorOnScreen();
    PlayAt(kSoundMgPickup, cursor.x, cursor.y);
}

// Precondition: a gear is held. The nearest peg by centre distance is taken only when it lies
// within snapFactor times the gear's outer radius and is free; the peg's required size plays no
// part. On a miss, the sound tells a gear sliding back (state 1) from one already resting in the
// tray.
void GearsMinigame::DropHeldGear(float x, float y) {
    Gear& gear = *Held();
    gear.position = Vector3(x, y, 0.0f);
    int32_t nearest = -1;
    float nearestDistance = 0.0f;
    for (size_t i = 0; i < pegs.size(); ++i) {
        const float distance = VectorLength(pegs[i]->position - gear.position);
        if (nearest < 0 || distance < nearestDistance) {
            nearest = static_cast<int32_t>(i);
            nearestDistance = distance;
        }
    }
    if (nearest >= 0 && nearestDistance <= snapFactor * gear.outerRadius &&
        pegs[static_cast<size_t>(nearest)]->occupied == 0) {
        GearPeg& peg = *pegs[static_cast<size_t>(nearest)];
        peg.occupied = 1;
        gear.peg = nearest;
        gear.state = 2;
        // Sounds take screen coordinates, so the board origin is added back.
        PlayAt(kSoundMgGearsSet, peg.position.x + static_cast<float>(BoardOriginX()),
               peg.position.y + static_cast<float>(BoardOriginY()));
        BuildDriveChain();
    } else {
        SendToTray(heldGear);
        const Vector3 cursor = board::CursorOnScreen();
        PlayAt(gear.state == 1 ? kSoundMgPuzzleFail : kSoundMgCancel, cursor.x, cursor.y);
    }
    heldGear = -1;
}

// Only button 0 acts. Carrying is click to pick up and click to drop: a press while holding always
// drops, and otherwise it takes the topmost gear under the point.
int32_t GearsMinigame::OnMouseDown(int32_t x, int32_t y, int32_t button, SceneObject** /*hover*/,
                                   SceneObject** /*highlight*/) {
    hoverGear = -1;
    if (ShellMouseDown(x, y) != 0) return 1;
    if (effectTimer >= 0.0f || button != 0) return 1;
    const auto bx = static_cast<float>(static_cast<int64_t>(x) - BoardOriginX());
    const auto by = static_cast<float>(static_cast<int64_t>(y) - BoardOriginY());
    if (Held() != nullptr) {
        DropHeldGear(bx, by);
        return 1;
    }
    for (auto i = static_cast<int32_t>(gears.size()) - 1; i >= 0; --i) {
        if (HitTestGear(i, bx, by) != 0) {
            TakeGear(i, bx, by);
            break;
        }
    }
    return 1;
}

int32_t GearsMinigame::Update(float dt, SceneObject** /*hover*/, SceneObject** /*highlight*/) {
    if (!ShellUpdate(dt)) return kStatusOk;
    // angleStep is this frame's motor turn and is read by TurnDriveChain below, so it is set
    // first.
    angleStep = kMotorSpeed * dt;
    pulseTimer += dt;
    // pulseTimer cycles through [0, 1) and drives the hover pulse.
    if (pulseTimer >= 1.0f) pulseTimer -= 1.0f;
    int32_t chained = 0;
    for (auto& gear : gears) {
        gear->turning = 0;
        // Only fixed drivers turn here; linked gears turn in TurnDriveChain.
        if (gear->state == 3 && gear->isDriver != 0) {
            gear->angle += angleStep;
            if (gear->angle > kFullTurn) gear->angle -= kFullTurn;
            gear->turning = 1;
        }
        // Only fixed gears count towards the win. After Restart the motor counts at once, and the
        // still gear on peg 1 counts once it has a source, so the win sequence advances while the
        // chain reaches it.
        if (gear->state == 3 && (gear->isDriver != 0 || gear->drivenFromPeg >= 0)) ++chained;
        if (gear->state == 1) {
            const Vector3 remaining = gear->trayTarget - gear->position;
            const float distance = VectorLength(remaining);
            const float step = kSlideSpeed * dt;
            // A gear within one step of its target lands on it and rests in state 0, so it never
            // overshoots; otherwise it moves one step along the remaining vector.
            if (distance <= 1e-5f || distance <= step) {
                gear->position = gear->trayTarget;
                gear->state = 0;
            } else {
                gear->position += remaining * (step / distance);
            }
        }
    }
    TurnDriveChain();
    // Without the solved effect, hover is refreshed at the current cursor. This also keeps a held
    // gear under the pointer when the mouse is still.
    if (effectTimer < 0.0f) {
        const Vector3 cursor = board::CursorOnScreen();
        OnMouseMove(static_cast<int32_t>(cursor.x), static_cast<int32_t>(cursor.y));
    } else {
        hoverGear = -1;
    }
    if (chained >= 2) StepWinSequence(dt, kWinRate, kWinEnd);
    return kStatusOk;
}

// Scatters sparkles at random angles on the gear's outer rim, around its peg in screen
// coordinates, with their count scaled to the gear's disc area.
void GearsMinigame::RimSparkles(const Gear& gear) const {
    const GearPeg* peg = PegOf(gear);
    if (peg == nullptr) return;
    const float r = gear.outerRadius;
    const int32_t count = HintSparkleCount(std::numbers::pi_v<float> * r * r);
    const float cx = peg->position.x + static_cast<float>(BoardOriginX());
    const float cy = peg->position.y + static_cast<float>(BoardOriginY());
    for (int32_t i = 0; i < count; ++i) {
        const float b = RandomFloat(kFullTurn);
        AddHintSparkle(cx + r * std::cos(b), cy + r * std::sin(b));
    }
}

// Runs only when BeginHint allows. Every gear that is neither fixed nor on a peg of its own
// required size goes back to the tray. Free pegs with a required size are then filled in peg order
// with a tray gear of that size, up to a third of the open required pegs. With the starting
// layout, eight pegs need a size and two hold fixed gears, so open is 6 and a hint places two
// gears.
int32_t GearsMinigame::UseHint() {
    if (!BeginHint()) return kStatusOk;
    // A carried gear goes back first, so that no peg is left to a gear that is not on it.
    if (Held() != nullptr) {
        SendToTray(heldGear);
        heldGear = -1;
    }
    int32_t open = 0;
    for (size_t p = 0; p < pegs.size(); ++p) {
        if (pegs[p]->requiredSize < 0) continue;
        const bool fixedThere = std::any_of(gears.begin(), gears.end(), [p](const auto& g) {
            return g->state == 3 && g->peg == static_cast<int32_t>(p);
        });
        if (!fixedThere) ++open;
    }
    int32_t left = open / 3;
    for (size_t i = 0; i < gears.size(); ++i) {
        Gear& gear = *gears[i];
        if (gear.state == 3) continue;
        // A gear on a wrong peg frees it and loses its link before it is sent to the tray.
        if (gear.state == 2) {
            const GearPeg* peg = PegOf(gear);
            if (peg != nullptr && peg->requiredSize == gear.size) continue;
            if (peg != nullptr) pegs[static_cast<size_t>(gear.peg)]->occupied = 0;
            gear.peg = -1;
            gear.drivenFromPeg = -1;
        }
        SendToTray(static_cast<int32_t>(i));
    }
    for (size_t p = 0; p < pegs.size(); ++p) {
        GearPeg& peg = *pegs[p];
        if (peg.requiredSize >= 0 && peg.occupied == 0) {
            for (auto& gear : gears) {
                // Gears resting or sliding in the tray qualify, including those just sent back
                // above.
                if ((gear->state != 0 && gear->state != 1) || gear->size != peg.requiredSize) continue;
                peg.occupied = 1;
                gear->peg = static_cast<int32_t>(p);
                gear->state = 2;
                --left;
                RimSparkles(*gear);
                break;
            }
        }
        // The budget is checked after each peg, so placing stops once it is used up.
        if (left <= 0) break;
    }
    // The chain is rebuilt once, after all placements.
    BuildDriveChain();
    return kStatusOk;
}

// ---- Drawing --------------------------------------------------------------------------------------

void GearsMinigame::DrawGear(gfx::Device* device, int32_t blend, const Gear& gear, Vector3 centre, uint8_t shade,
                             float opacity) const {
    // Draws the image centred on centre and rotated by the gear's angle, with shade on all three
    // colour channels (0 for a shadow) and the given opacity. The sprite size is half the image's
    // longer side.
    SpriteRenderer* sprites = GetScreenRenderer();
    Texture* image = GearImage(gear.size);
    if (sprites == nullptr || image == nullptr) return;
    const float size = static_cast<float>(std::max(image->GetWidth(), image->GetHeight())) / 2.0f;
    sprites->DrawTextureSprite(device, blend, centre.x, centre.y, size, gear.angle, image, shade, shade, shade, 0,
                               opacity);
}

// A non-negative highlight draws a hover glow at grey 200 times highlight, clamped to 255.
// Otherwise a positive flash draws a full-bright copy at that opacity. Both use blend 3.
void GearsMinigame::DrawGlow(gfx::Device* device, const Gear& gear, Vector3 centre, float highlight,
                             float flash) const {
    if (highlight >= 0.0f) {
        DrawGear(device, 3, gear, centre, static_cast<uint8_t>(std::clamp(TruncToInt(200.0f * highlight), 0, 255)),
                 1.0f);
    } else if (flash > 0.0f) {
        DrawGear(device, 3, gear, centre, 255, flash);
    }
}

// The shaft is drawn at the peg in screen coordinates at opacity a squared, with a second blend-3
// pass scaled by flash.
void GearsMinigame::DrawShaft(gfx::Device* device, const GearPeg& peg, float a, float flash) const {
    SpriteRenderer* sprites = GetScreenRenderer();
    Texture* shaft = board::Resident(GetImage(kImageShaft));
    if (sprites == nullptr || shaft == nullptr) return;
    const float size = static_cast<float>(std::max(shaft->GetWidth(), shaft->GetHeight())) / 2.0f;
    const float x = peg.position.x + static_cast<float>(BoardOriginX());
    const float y = peg.position.y + static_cast<float>(BoardOriginY());
    sprites->DrawTextureSprite(device, 0, x, y, size, 0.0f, shaft, 255, 255, 255, 0, a * a);
    if (flash > 0.0f) sprites->DrawTextureSprite(device, 3, x, y, size, 0.0f, shaft, 255, 255, 255, 0, a * a * flash);
}

// Fails without a device and draws nothing while hidden. Layers go back to front: background,
// shafts of free pegs, shadows of gears on pegs, those gears with their shafts, the frame, tray
// gears, the HUD, the held gear and the solved effect.
int32_t GearsMinigame::Draw(float alpha, gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    if (visible == 0) return kStatusOk;
    const float a = alpha * this->alpha;
    DrawFadeOverlay(a, device);
    // flash is the glow of half the effect timer clamped to 0 to 1; while it is positive, hover
    // highlights are off.
    const float flash = board::Clamp01(board::Glow(effectTimer / 2.0f));
    const float pulse = board::Glow(pulseTimer);
    const Vector3 origin(static_cast<float>(BoardOriginX()), static_cast<float>(BoardOriginY()), 0.0f);
    SpriteRenderer* sprites = GetScreenRenderer();
    if (Texture* back = board::Resident(GetImage(kImageBackground)); back != nullptr && sprites != nullptr) {
        sprites->DrawImage(device, 0, origin.x, origin.y, static_cast<float>(back->GetWidth()),
                           static_cast<float>(back->GetHeight()), back, 255, 255, 255, a, 0);
    }
    const float aa = a * a;
    // Shadows are the gear drawn black at reduced opacity, offset 5 right and 5 down.
    const Vector3 shadow(5.0f, 5.0f, 0.0f);
    // The hovered gear's highlight strength; -1 for none.
    auto highlightOf = [&](size_t i, float scale) {
        return flash <= 0.0f && static_cast<int32_t>(i) == hoverGear ? pulse * scale : -1.0f;
    };
    // The held gear is left out of the peg passes.
    auto onPeg = [&](size_t i) { return StandsOnPeg(*gears[i]) && static_cast<int32_t>(i) != heldGear; };
    if (a > 0.0f) {
        for (const auto& peg : pegs) {
            if (peg->occupied == 0) DrawShaft(device, *peg, a, flash);
        }
    }
    // Gears on their pegs: all shadows first, then the gears with their shafts on top.
    for (size_t i = 0; i < gears.size(); ++i) {
        if (onPeg(i)) DrawGear(device, 0, *gears[i], origin + PegOf(*gears[i])->position + shadow, 0, 0.5f * aa);
    }
    for (size_t i = 0; i < gears.size(); ++i) {
        if (!onPeg(i)) continue;
        const Gear& gear = *gears[i];
        const GearPeg& peg = *PegOf(gear);
        const Vector3 at = origin + peg.position;
        DrawGear(device, 0, gear, at, 255, aa);
        // A turning gear gets a second blend-3 pass over itself.
        if (gear.turning != 0) DrawGear(device, 3, gear, at, 255, aa);
        DrawGlow(device, gear, at, highlightOf(i, aa), aa * flash);
        DrawShaft(device, peg, a, flash);
    }
    DrawFrame(a, device);
    for (size_t i = 0; i < gears.size(); ++i) {
        const Gear& gear = *gears[i];
        // Tray gears are those resting or sliding; the held one is drawn last instead.
        if ((gear.state != 0 && gear.state != 1) || static_cast<int32_t>(i) == heldGear) continue;
        const Vector3 at = origin + gear.position;
        DrawGear(device, 0, gear, at + shadow, 0, 0.5f * aa);
        DrawGear(device, 0, gear, at, 255, aa);
        DrawGlow(device, gear, at, highlightOf(i, aa), aa * flash);
    }
    DrawHud(a, device);
    // The held gear is drawn above the HUD at half opacity, with a fainter shadow and a
    // half-strength pulse.
    if (const Gear* held = Held(); held != nullptr && (held->state == 0 || held->state == 1)) {
        const Vector3 at = origin + held->position;
        DrawGear(device, 0, *held, at + shadow, 0, 0.25f * aa);
        DrawGear(device, 0, *held, at, 255, 0.5f * aa);
        DrawGlow(device, *held, at, flash <= 0.0f ? pulse * 0.5f * aa : -1.0f, 0.5f * aa * flash);
    }
    DrawSolvedEffect(effectTimer / 2.0f, a, device);
    return kStatusOk;
}
