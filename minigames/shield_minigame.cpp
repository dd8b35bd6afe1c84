/*
 * Runs the shield-painting board. The constructor reads the picture, pots, regions and texts from
 * the data file into the image list and two lists of owned objects. Restart unpaints every region,
 * and OnMouseDown either picks a pot or paints the clicked region with the picked pot, hit-testing
 * opaque pixels of the images in board coordinates. Update steps the win sequence while
 * WrongRegionCount is zero, and Draw tints each painted region with its pot's colour. Clone
 * rebuilds from the same data file and then replaces the lists with copies of the source's.
 */
#include "minigames/shield_minigame.h"

#include <algorithm>

#include "core/random.h"
#include "core/status.h"
#include "image/texture.h"
#include "leveldata/minigame_hud_assets.h"
#include "leveldata/screen_queries.h"
#include "minigames/board_sprites.h"
#include "minigames/minigame_data_file.h"
#include "render/sprite_renderer.h"
#include "sound/sound_ids.h"

ShieldMinigame::ShieldMinigame(const char* title, const char* dataFileName) : Minigame(title) {
    rulesShown = 1;
    // Without a name the board stays empty: no images, pots or regions.
    if (dataFileName == nullptr || dataFileName[0] == '\0') return;
    this->dataFileName = dataFileName;
    MinigameDataFile file(dataFileName);
    // The data file is read only here; Clone reads it again by name.
    ReadBoard(file);
}

ShieldMinigame::~ShieldMinigame() {
    ShieldMinigame::Reset();
    regions.clear();
    paints.clear();
    dataFileName.clear();
}

// ---- Data file ----------------------------------------------------------------------------------

int32_t ShieldMinigame::AddSlot(const std::string& name, bool plain) {
    // The background is added plain, and every pot and region image with alpha. Each call appends
    // a new slot even for a texture already listed.
    imageIds.push_back(plain ? FindOrAddPlainTexture(name.c_str()) : FindOrAddAlphaTexture(name.c_str()));
    return static_cast<int32_t>(imageIds.size()) - 1;
}

// Items: the picture's name; pot and region counts; rules and win texts; per pot its image,
// x;y, red;green, blue;unused; per region its image, target;unused, x;y. The numbers start at 0
// before the counts only, so a number an item does not read keeps the item before's. An item
// counts as read when its word, or the first number of its pair, was read. Failures: no picture
// ends the reading; no counts leave the board empty; no texts go on with the pots; an unread pot
// item ends the pots (the pot stays with what it read) and the reading goes on with the
// regions; an unread region item ends the reading (the region stays with what it read).
void ShieldMinigame::ReadBoard(MinigameDataFile& file) {
    std::string word;
    if (!file.IsOpen() || !file.ReadWord(word)) return;
    backgroundSlot = AddSlot(word, true);
    int32_t a = 0;
    int32_t b = 0;
    // A zero or negative count skips its loop below.
    if (file.ReadPairZeroed(a, b) == 0) return;
    paintCount = a;
    regionCount = b;
    // When this pair is not read, rulesTextId and winTextId keep the values they already had.
    if (file.ReadPair(a, b) > 0) {
        rulesTextId = a;
        winTextId = b;
    }
    for (int32_t i = 0; i < paintCount; ++i) {
        // Because a failed pot stays in the list, paints.size() can be below paintCount; drawing
        // and clicks use paints.size().
        paints.push_back(std::make_unique<ShieldPaint>());
        ShieldPaint& paint = *paints.back();
        if (!file.ReadWord(word)) break;
        paint.imageSlot = AddSlot(word, false);
        if (file.ReadPair(a, b) == 0) break;
        paint.position = Vector3(static_cast<float>(a), static_cast<float>(b), 0.0f);
        if (file.ReadPair(a, b) == 0) break;
        // Only the low byte is kept: 300 becomes 44.
        paint.red = static_cast<uint8_t>(a & 0xFF);
        paint.green = static_cast<uint8_t>(b & 0xFF);
        if (file.ReadPair(a, b) == 0) break;
        paint.blue = static_cast<uint8_t>(a & 0xFF);
    }
    for (int32_t i = 0; i < regionCount; ++i) {
        regions.push_back(std::make_unique<ShieldRegion>());
        ShieldRegion& region = *regions.back();
        if (!file.ReadWord(word)) return;
        region.imageSlot = AddSlot(word, false);
        if (file.ReadPair(a, b) == 0) return;
        // An index into paints.
        region.targetColour = a;
        if (file.ReadPair(a, b) == 0) return;
        region.position = Vector3(static_cast<float>(a), static_cast<float>(b), 0.0f);
    }
}

// ---- Board --------------------------------------------------------------------------------------

Texture* ShieldMinigame::SlotTexture(int32_t slot) const {
    return board::Resident(GetImage(slot));
}

bool ShieldMinigame::Hits(int32_t slot, const Vector3& position, float bx, float by) const {
    Texture* texture = SlotTexture(slot);
    if (texture == nullptr) return false;
    const auto w = static_cast<float>(texture->GetWidth());
    const auto h = static_cast<float>(texture->GetHeight());
    // Example: an image at (100, 50) sized 40 × 30 with the point (120.7, 60.2) tests pixel (20,
    // 10).
    if (bx < position.x || bx >= position.x + w || by < position.y || by >= position.y + h) return false;
    return texture->IsPixelOpaque(static_cast<int32_t>(bx - position.x), static_cast<int32_t>(by - position.y));
}

int32_t ShieldMinigame::WrongRegionCount() const {
    return static_cast<int32_t>(std::count_if(regions.begin(), regions.end(), [](const auto& region) {
        // With no regions the count is 0, so Update treats an empty board as solved.
        return region->colour != region->targetColour;
    }));
}

void ShieldMinigame::SparkleOver(const ShieldRegion& region) const {
    Texture* texture = SlotTexture(region.imageSlot);
    if (texture == nullptr) return;
    const auto w = static_cast<float>(texture->GetWidth());
    const auto h = static_cast<float>(texture->GetHeight());
    // Tries scale with the image area. Points on transparent pixels are skipped, so sparse regions
    // get fewer sparkles.
    const int32_t count = HintSparkleCount(w * h);
    for (int32_t i = 0; i < count; ++i) {
        const float px = RandomFloat(w);
        const float py = RandomFloat(h);
        if (!texture->IsPixelOpaque(static_cast<int32_t>(px), static_cast<int32_t>(py))) continue;
        // Board origin plus region corner plus pixel offset gives the screen point.
        AddHintSparkle(static_cast<float>(BoardOriginX()) + region.position.x + px,
                       static_cast<float>(BoardOriginY()) + region.position.y + py);
    }
}

// ---- Virtual operations -------------------------------------------------------------------------

int32_t ShieldMinigame::Restart() {
    hintPeriod = 30.0f;
    // With no pot picked, a region click sets colour -1 and so clears the region.
    selectedPaint = -1;
    pulseTime = 0.0f;
    for (auto& region : regions) region->colour = -1;
    effectTimer = -1.0f;
    return kStatusOk;
}

int32_t ShieldMinigame::ArrangeSolution() {
    for (auto& region : regions) region->colour = region->targetColour;
    return kStatusOk;
}

std::unique_ptr<LevelMinigame> ShieldMinigame::Clone() const {
    // The constructor rereads the file; its image list, regions and pots are then replaced by this
    // board's, with regions and pots deep-copied.
    auto copy = std::make_unique<ShieldMinigame>(title.c_str(), dataFileName.c_str());
    copy->CopyBaseFields(*this);
    copy->backgroundSlot = backgroundSlot;
    copy->regionCount = regionCount;
    copy->paintCount = paintCount;
    copy->selectedPaint = selectedPaint;
    copy->pulseTime = pulseTime;
    copy->rulesTextId = rulesTextId;
    copy->winTextId = winTextId;
    copy->effectTimer = effectTimer;
    copy->regions.clear();
    copy->paints.clear();
    copy->imageIds = imageIds;
    for (const auto& region : regions) copy->regions.push_back(region->Clone());
    for (const auto& paint : paints) copy->paints.push_back(paint->Clone());
    return copy;
}

int32_t ShieldMinigame::UseHint() {
    if (!BeginHint()) return kStatusOk;
    // A hint fixes up to a quarter of the regions plus one, in list order: 10 regions give 3.
    int32_t left = static_cast<int32_t>(regions.size()) / 4 + 1;
    for (auto& region : regions) {
        if (region->colour != region->targetColour) {
            region->colour = region->targetColour;
            --left;
            SparkleOver(*region);
        }
        if (left < 1) break;
    }
    return kStatusOk;
}

int32_t ShieldMinigame::Reset() {
    Minigame::Reset();
    ResetShell();
    return kStatusOk;
}

int32_t ShieldMinigame::Open() {
    if (BeginOpen()) Restart();
    return kStatusOk;
}

int32_t ShieldMinigame::LoadResources() {
    LoadImages();
    return kStatusOk;
}

int32_t ShieldMinigame::ReleaseResources() {
    ReleaseImages();
    return kStatusOk;
}

int32_t ShieldMinigame::OnMouseMove(int32_t x, int32_t y) {
    // The shell still sees moves during the win sequence, but the move is always reported as
    // handled.
    if (effectTimer >= 0.0f) {
        ShellMouseMove(x, y);
        return 1;
    }
    return ShellMouseMove(x, y);
}

int32_t ShieldMinigame::OnMouseDown(int32_t x, int32_t y, int32_t button, SceneObject** /*hover*/,
                                    SceneObject** /*highlight*/) {
    if (ShellMouseDown(x, y) != 0) return 1;
    // Only left presses act, and none while the win sequence runs.
    if (effectTimer >= 0.0f || button != 0) return 1;
    const auto bx = static_cast<float>(x - BoardOriginX());
    const auto by = static_cast<float>(y - BoardOriginY());
    // Pots are tested first and the first hit in list order wins, so a pot lying over a region is
    // picked, not painted.
    for (size_t i = 0; i < paints.size(); ++i) {
        if (!Hits(paints[i]->imageSlot, paints[i]->position, bx, by)) continue;
        // The new pot's pulse starts at the beginning of its cycle.
        selectedPaint = static_cast<int32_t>(i);
        pulseTime = 0.0f;
        PlayAt(kSoundMgPaintSelect, board::CursorOnScreen().x, board::CursorOnScreen().y);
        return 1;
    }
    for (auto& region : regions) {
        if (!Hits(region->imageSlot, region->position, bx, by)) continue;
        // Paints with the picked pot; -1 unpaints.
        region->colour = selectedPaint;
        PlayAt(kSoundMgPaintPaint, board::CursorOnScreen().x, board::CursorOnScreen().y);
        return 1;
    }
    return 1;
}

int32_t ShieldMinigame::Update(float dt, SceneObject** /*hover*/, SceneObject** /*highlight*/) {
    if (!ShellUpdate(dt)) return kStatusOk;
    pulseTime += dt;
    // Keeps pulseTime in [0, 1): 0.95 + 0.1 becomes 0.05.
    if (pulseTime >= 1.0f) pulseTime -= 1.0f;
    if (WrongRegionCount() == 0) StepWinSequence(dt, kWinRate, kWinEnd);
    return kStatusOk;
}

int32_t ShieldMinigame::Draw(float alpha, gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    if (visible == 0) return kStatusOk;
    const float a = alpha * this->alpha;
    DrawFadeOverlay(a, device);
    if (SpriteRenderer* sprites = GetScreenRenderer()) {
        const float t = effectTimer;
        // A triangle of the timer: 0 up to t = 0, rising to 1 at t = 1 and back to 0 at t = 2. For
        // example, t = 1.5 gives 0.5.
        const float f = std::clamp(t <= 0.0f ? 0.0f : t <= 1.0f ? t : 2.0f - t, 0.0f, 1.0f);
        const auto ox = static_cast<float>(BoardOriginX());
        const auto oy = static_cast<float>(BoardOriginY());
        // The image at its own size from its board corner, again additively when flashing.
        auto draw = [&](Texture* texture, const Vector3& at, uint8_t r, uint8_t g, uint8_t b, float opacity) {
            if (texture == nullptr) return;
            const auto w = static_cast<float>(texture->GetWidth());
            const auto h = static_cast<float>(texture->GetHeight());
            sprites->DrawImage(device, 0, ox + at.x, oy + at.y, w, h, texture, r, g, b, opacity, 0);
            if (f > 0.0f) sprites->DrawImage(device, 3, ox + at.x, oy + at.y, w, h, texture, r, g, b, opacity * f, 0);
        };
        draw(SlotTexture(backgroundSlot), Vector3(), 255, 255, 255, a);
        if (a > 0.0f) {
            // Pots and regions fade with the square of the opacity, so at a = 0.5 they stand at
            // 0.25.
            const float a2 = a * a;
            for (size_t i = 0; i < paints.size(); ++i) {
                const ShieldPaint& paint = *paints[i];
                Texture* texture = SlotTexture(paint.imageSlot);
                draw(texture, paint.position, 255, 255, 255, a2);
                // The selected pot gets its extra pass only outside a flash and the win sequence.
                if (texture == nullptr || f > 0.0f || static_cast<int32_t>(i) != selectedPaint || effectTimer >= 0.0f)
                    continue;
                // The opacity is 0.5 plus half the glow of pulseTime times a²; the 0.5 part is not
                // scaled by a.
                sprites->DrawImage(device, 3, ox + paint.position.x, oy + paint.position.y,
                                   static_cast<float>(texture->GetWidth()), static_cast<float>(texture->GetHeight()),
                                   texture, 255, 255, 255, 0.5f * board::Glow(pulseTime) * a2 + 0.5f, 0);
            }
            for (const auto& region : regions) {
                // Unpainted regions, and colours outside the pot list, are not drawn, so the
                // background shows there.
                if (region->colour < 0 || region->colour >= static_cast<int32_t>(paints.size())) continue;
                const ShieldPaint& paint = *paints[static_cast<size_t>(region->colour)];
                draw(SlotTexture(region->imageSlot), region->position, paint.red, paint.green, paint.blue, a2);
            }
        }
    }
    // The shell top gets half the timer.
    DrawShellTop(a, effectTimer / 2.0f, device);
    return kStatusOk;
}
