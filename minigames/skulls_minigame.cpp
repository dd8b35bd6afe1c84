/*
 * Runs a pair-matching board of skulls. Restart deals a kind to each cell so the kinds come in
 * pairs, with one kind left single when the cell count is odd; clicks then select cells and match
 * them in OnMouseDown. cellKinds and cellStates are parallel vectors indexed by cell, and input,
 * hinting, Update and Draw all share them. CellCorner turns a cell into a screen corner using the
 * column and row pitches. Update starts the win sequence once fewer than two cells are unmatched,
 * and UseHint with Update flashes one matching pair for a few seconds.
 */
#include "minigames/skulls_minigame.h"

#include <string>

#include "core/random.h"
#include "core/status.h"
#include "image/texture.h"
#include "minigames/board_sprites.h"
#include "sound/sound_ids.h"

SkullsMinigame::SkullsMinigame(const char* title) : Minigame(title) {
    hintPeriod = 15.0f;
    rulesShown = 1;
    rulesTextId = 2;
    winTextId = 3;
    // The eight skull pictures take image list entries 0 to 7, so a cell's kind is also the index
    // of its picture; the two frames and the background follow as entries 8, 9 and 10, matching
    // kHoverFrame, kSelectFrame and kBackground.
    for (int32_t kind = 1; kind <= 8; ++kind) AddImage("data\\hamlet_minigame\\Skull_0" + std::to_string(kind) + ".png");
    AddImage("data\\hamlet_minigame\\Frame_02.png");
    AddImage("data\\hamlet_minigame\\Frame_01.png");
    AddImage("data\\hamlet_minigame\\MiniGame_02_Back.jpg");
}

SkullsMinigame::~SkullsMinigame() {
    // Calls this class's Reset by name, so the hint and cell state are cleared along with the base
    // state before destruction.
    SkullsMinigame::Reset();
    imageIds.clear();
}

int32_t SkullsMinigame::Restart() {
    cellKinds.clear();
    cellStates.clear();
    // The pool holds i / 2 for each cell, so on the 15-cell board it holds kinds 0 to 6 twice and
    // kind 7 once; drawing from it at random without replacement gives a random order of exactly
    // that multiset.
    std::vector<int32_t> pool;
    for (int32_t i = 0; i < CellCount(); ++i) {
        pool.push_back(i / 2);
        cellStates.push_back(0);
    }
    while (!pool.empty()) {
        const int32_t pick = RandomInt(static_cast<int32_t>(pool.size()));
        cellKinds.push_back(pool[static_cast<size_t>(pick)]);
        // Erasing each picked entry makes every pool value land in cellKinds exactly once, so the
        // pair counts survive the shuffle.
        pool.erase(pool.begin() + pick);
    }
    selectedCell = -1;
    hoveredCell = -1;
    return kStatusOk;
}

int32_t SkullsMinigame::ArrangeSolution() {
    // Marking every cell matched leaves UnmatchedCount at 0, which is below 2, so the next Update
    // runs the win sequence.
    for (int32_t& state : cellStates) state = 1;
    return kStatusOk;
}

std::unique_ptr<LevelMinigame> SkullsMinigame::Clone() const {
    auto copy = std::make_unique<SkullsMinigame>(title.c_str());
    copy->CopyBaseFields(*this);
    copy->cellKinds = cellKinds;
    copy->cellStates = cellStates;
    copy->gridOrigin = gridOrigin;
    copy->columnPitch = columnPitch;
    copy->rowPitch = rowPitch;
    copy->cellWidth = cellWidth;
    copy->cellHeight = cellHeight;
    copy->columns = columns;
    copy->rows = rows;
    copy->selectedCell = selectedCell;
    copy->hoveredCell = hoveredCell;
    copy->rulesTextId = rulesTextId;
    copy->winTextId = winTextId;
    copy->effectTimer = effectTimer;
    return copy;
}

void SkullsMinigame::ClearHintHighlight() {
    hintCellA = -1;
    hintCellB = -1;
    flashCount = 0;
    flashTimer = 0.0f;
}

int32_t SkullsMinigame::UseHint() {
    if (!BeginHint()) return kStatusOk;
    // Starts a 1-second flash. Update takes one off flashCount per second, so with kHintFlashes at
    // 5 the pair sparkles now and at four more ticks before the highlight clears.
    flashTimer = 1.0f;
    flashCount = kHintFlashes;
    const auto cells = static_cast<int32_t>(cellStates.size());
    // Stops at the first unmatched cell i that has an unmatched partner j of the same kind; if no
    // such pair exists the hint cells are left untouched, and SparkleCell ignores a -1 cell.
    for (int32_t i = 0; i < cells && hintCellA < 0; ++i) {
        if (cellStates[static_cast<size_t>(i)] != 0) continue;
        for (int32_t j = 0; j < cells; ++j) {
            if (j == i || cellStates[static_cast<size_t>(j)] != 0) continue;
            if (cellKinds[static_cast<size_t>(j)] != cellKinds[static_cast<size_t>(i)]) continue;
            hintCellA = i;
            hintCellB = j;
            break;
        }
    }
    SparkleCell(hintCellA);
    SparkleCell(hintCellB);
    return kStatusOk;
}

Texture* SkullsMinigame::SkullOf(int32_t cell) const {
    // Out-of-range cells, including the -1 used for no selection or hover, give null.
    if (cell < 0 || static_cast<size_t>(cell) >= cellKinds.size()) return nullptr;
    return board::Resident(GetImage(cellKinds[static_cast<size_t>(cell)]));
}

void SkullsMinigame::SparkleCell(int32_t cell) {
    // The range check lets UseHint and Update pass -1 when no pair was found.
    if (cell < 0 || static_cast<size_t>(cell) >= cellKinds.size()) return;
    const Texture* skull = SkullOf(cell);
    const float width = board::Width(skull);
    const float height = board::Height(skull);
    const Vector3 corner = CellCorner(cell);
    // Sparkles are scattered uniformly over the skull picture's box from the cell's corner, in a
    // number HintSparkleCount derives from the box area.
    const int32_t count = HintSparkleCount(width * height);
    for (int32_t i = 0; i < count; ++i) {
        const float x = corner.x + RandomFloat(width);
        const float y = corner.y + RandomFloat(height);
        AddHintSparkle(x, y);
    }
}

int32_t SkullsMinigame::Reset() {
    Minigame::Reset();
    ClearHintHighlight();
    ResetShell();
    // With the vectors cleared, Draw and the pointer loops have no cells to visit until Restart
    // deals again.
    cellKinds.clear();
    cellStates.clear();
    return kStatusOk;
}

int32_t SkullsMinigame::Open() {
    // A new layout is dealt only when BeginOpen reports true.
    if (BeginOpen()) Restart();
    return kStatusOk;
}

int32_t SkullsMinigame::LoadResources() {
    LoadImages();
    return kStatusOk;
}

int32_t SkullsMinigame::ReleaseResources() {
    ReleaseImages();
    return kStatusOk;
}

Vector3 SkullsMinigame::CellCorner(int32_t cell) const {
    // Cells are row-major: cell 7 with 5 columns is column 2, row 1, so with the default pitches
    // its corner is BoardOriginX + 154 + 2 × 99 and BoardOriginY + 74 + 99.
    const auto column = static_cast<float>(cell % columns);
    const auto row = static_cast<float>(cell / columns);
    return Vector3(static_cast<float>(BoardOriginX()) + gridOrigin.x + column * columnPitch,
                   static_cast<float>(BoardOriginY()) + gridOrigin.y + row * rowPitch, 0.0f);
}

int32_t SkullsMinigame::UnmatchedCount() const {
    int32_t count = 0;
    for (int32_t state : cellStates) count += state == 0 ? 1 : 0;
    return count;
}

int32_t SkullsMinigame::OnMouseMove(int32_t x, int32_t y) {
    // Hover is cleared first so that an early return, for a HUD hover or a running win effect,
    // leaves no skull hovered.
    hoveredCell = -1;
    if (ShellMouseMove(x, y) != 0) return 1;
    if (effectTimer >= 0.0f) return 1;
    const auto px = static_cast<float>(x);
    const auto py = static_cast<float>(y);
    for (int32_t cell = 0; cell < static_cast<int32_t>(cellStates.size()); ++cell) {
        if (cellStates[static_cast<size_t>(cell)] != 0) continue;
        const Vector3 corner = CellCorner(cell);
        // A cell counts only when the pointer is inside its cellWidth by cellHeight box and on an
        // opaque pixel of its skull picture, so the gaps between skulls pick nothing.
        if (px < corner.x || px >= corner.x + cellWidth || py < corner.y || py >= corner.y + cellHeight) continue;
        Texture* skull = SkullOf(cell);
        if (skull == nullptr || !skull->IsPixelOpaque(static_cast<int32_t>(px - corner.x),
                                                      static_cast<int32_t>(py - corner.y))) {
            continue;
        }
        hoveredCell = cell;
        break;
    }
    return 1;
}

int32_t SkullsMinigame::OnMouseDown(int32_t x, int32_t y, int32_t button, SceneObject** /*hover*/,
                                    SceneObject** /*highlight*/) {
    ClearHintHighlight();
    if (ShellMouseDown(x, y) != 0) return 1;
    // Recomputes hoveredCell at the click point, so the click acts on the skull under it even
    // without an earlier move event.
    OnMouseMove(x, y);
    if (effectTimer >= 0.0f) return 1;
    // A non-left button, a click off any unmatched skull, or a second click on the selected skull
    // all drop the selection.
    if (button != 0 || hoveredCell < 0 || hoveredCell == selectedCell) {
        selectedCell = -1;
        return 1;
    }
    const auto px = static_cast<float>(x);
    const auto py = static_cast<float>(y);
    if (selectedCell < 0) {
        selectedCell = hoveredCell;
        PlayAt(kSoundMgClick, px, py);
        return 1;
    }
    // Two different cells whose kinds agree both become matched; a mismatch only drops the
    // selection, so the next click is a new first pick.
    if (cellKinds[static_cast<size_t>(hoveredCell)] == cellKinds[static_cast<size_t>(selectedCell)]) {
        cellStates[static_cast<size_t>(hoveredCell)] = 1;
        cellStates[static_cast<size_t>(selectedCell)] = 1;
        selectedCell = -1;
        hoveredCell = -1;
        PlayAt(kSoundMgPuzzleSuccess, px, py);
    } else {
        selectedCell = -1;
        PlayAt(kSoundMgCancel, px, py);
    }
    return 1;
}

int32_t SkullsMinigame::Update(float dt, SceneObject** /*hover*/, SceneObject** /*highlight*/) {
    // On each 1-second tick one flash is taken off flashCount and the hint sound and sparkles
    // replay; the last tick clears the hint cells.
    if (flashTimer > 0.0f) {
        flashTimer -= dt;
        if (flashTimer <= 0.0f) {
            flashTimer = 0.0f;
            --flashCount;
            if (flashCount <= 0) {
                hintCellA = -1;
                hintCellB = -1;
            } else {
                PlayAt(kSoundMgHintActivate, 400.0f, 300.0f);
                flashTimer = 1.0f;
                SparkleCell(hintCellA);
                SparkleCell(hintCellB);
            }
        }
    }
    if (!ShellUpdate(dt)) return kStatusOk;
    // Fewer than two unmatched cells means no pair is left, as on the 15-cell board once all seven
    // pairs are matched and only the single skull remains.
    if (UnmatchedCount() < 2) StepWinSequence(dt, board::kWinRate, board::kWinEnd);
    return kStatusOk;
}

int32_t SkullsMinigame::Draw(float alpha, gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    if (visible == 0) return kStatusOk;
    const float a = alpha * this->alpha;
    DrawFadeOverlay(a, device);
    board::DrawNatural(device, 0, static_cast<float>(BoardOriginX()), static_cast<float>(BoardOriginY()),
                       GetImage(kBackground), a);
    for (int32_t cell = 0; cell < static_cast<int32_t>(cellKinds.size()); ++cell) {
        Texture* skull = SkullOf(cell);
        if (skull == nullptr) continue;
        const Vector3 at = CellCorner(cell);
        const bool matched = cellStates[static_cast<size_t>(cell)] != 0;
        // Matched skulls are drawn at grey level 100 instead of full white.
        const uint8_t shade = matched ? 100 : 255;
        board::DrawNatural(device, 0, at.x, at.y, skull, a, shade, shade, shade);
        // During the win effect only unmatched skulls get the extra glow pass, which on a solved
        // board means the single skull.
        if (effectTimer >= 0.0f && !matched) {
            const float glow = board::Clamp01(board::Glow(effectTimer));
            if (a * glow > 0.0f) board::DrawNatural(device, 3, at.x, at.y, skull, a * glow);
        }
        // The selection takes precedence over a hover on the same cell; each one draws a
        // half-strength mode-3 pass plus its frame picture.
        if (cell == selectedCell) {
            board::DrawNatural(device, 3, at.x, at.y, skull, a * 0.5f);
            board::DrawNatural(device, 0, at.x, at.y, GetImage(kSelectFrame), a);
        } else if (cell == hoveredCell) {
            board::DrawNatural(device, 3, at.x, at.y, skull, a * 0.5f);
            board::DrawNatural(device, 0, at.x, at.y, GetImage(kHoverFrame), a);
        }
        if (cell == hintCellA || cell == hintCellB) {
            // The hint pulse follows board::Glow of the flash timer times the board alpha, clamped
            // and scaled to a 0–255 grey, and is drawn at full opacity.
            const auto pulse = static_cast<uint8_t>(board::Clamp01(board::Glow(flashTimer) * a) * 255.0f);
            board::DrawNatural(device, 3, at.x, at.y, skull, 1.0f, pulse, pulse, pulse);
        }
    }
    DrawShellTop(a, effectTimer, device);
    return kStatusOk;
}
