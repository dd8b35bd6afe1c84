/*
 * Runs a tile-swap puzzle. tileAt maps each grid cell to the tile it shows, and Restart deals a
 * layout where no tile is in its own cell. Two clicks on misplaced cells set up a swap, which
 * Update animates and then applies to tileAt. The data file is read twice: the constructor reads
 * only the prefix and grid size to register cells + 4 images, and ReadBoard, run by each Restart,
 * reads the texts, tile size, grid origin and caption box and fits the caption. Input, hint pulses
 * and drawing all go through CellAt, GetCellPosition and IsHome over the same tileAt, and the
 * board is solved once every cell holds its own tile.
 */
#include "minigames/swap_tiles_minigame.h"

#include <cstdio>
#include <utility>

#include "core/application.h"
#include "core/random.h"
#include "core/status.h"
#include "flow/screen_manager.h"
#include "image/font_manager.h"
#include "image/texture.h"
#include "leveldata/texture_ids.h"
#include "minigames/board_sprites.h"
#include "minigames/minigame_data_file.h"
#include "minigames/minigame_world.h"
#include "sound/sound_ids.h"

namespace {

constexpr uint32_t kCaptionColour = 0x0A1432u;
constexpr int32_t kBufferSize = 100;

// The image name "<prefix>NN.png" as the game's 100-byte buffer holds it.
std::string ImageName(const std::string& prefix, int32_t number) {
    char name[kBufferSize];
    // %02i pads the number to two digits, so 7 gives "<prefix>07.png"; a longer result is cut to
    // fit the buffer.
    std::snprintf(name, sizeof name, "%s%02i.png", prefix.c_str(), static_cast<int>(number));
    return name;
}

bool SideInRange(int32_t side) {
    return side >= 0 && side <= SwapTilesMinigame::kMaxSide;
}

bool TileInRange(int32_t size) {
    return size >= 1 && size <= SwapTilesMinigame::kMaxTileSize;
}

}  // namespace

SwapTilesMinigame::SwapTilesMinigame(const char* title, const char* dataFile) : Minigame(title) {
    hintPeriod = kHintPeriod;
    rulesShown = 1;
    if (dataFile != nullptr) this->dataFile = dataFile;
    if (this->dataFile.empty()) return;
    MinigameDataFile file(this->dataFile.c_str());
    std::string prefix;
    if (!file.ReadWord(prefix)) return;
    // The grid size read here only sets how many images to register; ReadBoard reads it again on
    // each Restart.
    if (file.ReadPairZeroed(columns, rows) == 0 || !SideInRange(columns) || !SideInRange(rows)) {
        columns = rows = 0;
        return;
    }
    // The images follow the order Draw uses: tiles 0 to cells − 1, then the board picture, the
    // solved picture, the hover frame and the select frame. A 4 × 3 grid registers 16 images,
    // numbered 00 to 15.
    const int32_t count = columns * rows + 4;
    imageIds.reserve(static_cast<size_t>(count));
    for (int32_t k = 0; k < count; ++k) AddImage(ImageName(prefix, k));
}

SwapTilesMinigame::~SwapTilesMinigame() {
    SwapTilesMinigame::Reset();
}

// ---- Board ------------------------------------------------------------------------------------

void SwapTilesMinigame::ClearBoard() {
    tileAt.clear();
    captionShown = 0;
    captionLines.clear();
    captionX = captionY = captionWidth = captionHeight = 0.0f;
    captionFont = 1;
    captionScale = 1.0f;
    columns = rows = 0;
    gridOrigin = Vector3();
    tileWidth = tileHeight = 0;
    swapCellA = swapCellB = -1;
    swapTravelled = swapDistance = 0.0f;
    pulsePhase = 0.0f;
    hoverCell = selectedCell = -1;
}

void SwapTilesMinigame::ReadBoard() {
    if (dataFile.empty()) return;
    MinigameDataFile file(dataFile.c_str());
    std::string prefix;
    if (!file.ReadWord(prefix)) return;
    // Pairs are taken by position; records past the eighth are ignored.
    const auto entries = file.ReadPairs();
    int32_t captionText = -1;
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto [first, second] = entries[i];
        switch (i) {
            case 0:
                columns = first;
                rows = second;
                break;
            case 1:
                openNpcTextId = first;
                rulesTextId = second;
                break;
            case 2:
                winTextId = first;
                break;
            case 3:
                tileWidth = first;
                tileHeight = second;
                break;
            case 4:
                gridOrigin = Vector3(static_cast<float>(first), static_cast<float>(second), 0.0f);
                break;
            case 5:
                captionShown = first;
                // The text id stays -1 unless record 5 turns the caption on.
                if (first != 0) captionText = second;
                break;
            case 6:
                if (captionShown != 0) {
                    captionX = static_cast<float>(first);
                    captionY = static_cast<float>(second);
                }
                break;
            case 7:
                if (captionShown != 0) {
                    captionWidth = static_cast<float>(first);
                    captionHeight = static_cast<float>(second);
                }
                break;
            default:
                break;
        }
    }
    // A null text, or no application, turns the caption off; otherwise the text is broken into
    // captionLines at a scale that fits the caption box.
    const char* caption = g_Application != nullptr ? g_Application->GetText(captionText) : nullptr;
    if (caption == nullptr) {
        captionShown = 0;
    } else {
        captionScale = 1.0f;
        if (g_ScreenManager != nullptr) {
            g_ScreenManager->FitTextToBox(caption, &captionLines, &captionScale, captionFont, captionWidth,
                                          captionHeight, 1.0f);
        }
    }
    // A board the deal and the pointer test cannot serve is read as none.
    const bool sides = SideInRange(columns) && SideInRange(rows);
    const int32_t cells = sides ? columns * rows : 0;
    // With fewer than four cells the deal in Restart could not finish. On two cells, after cell 0
    // swaps with cell 1, cell 1 can only pick cell 0, which now holds tile 1, so the retry loop
    // would never end. A zero-cell board passes and stays empty.
    if (!sides || (cells > 0 && (cells < 4 || !TileInRange(tileWidth) || !TileInRange(tileHeight)))) {
        columns = rows = 0;
        tileWidth = tileHeight = 0;
    }
}

int32_t SwapTilesMinigame::Restart() {
    ClearBoard();
    rulesShown = 1;
    ReadBoard();
    effectTimer = -1.0f;
    pulsePhase = 0.0f;
    hoverCell = selectedCell = -1;
    const int32_t cells = columns * rows;
    tileAt.resize(static_cast<size_t>(cells));
    for (int32_t c = 0; c < cells; ++c) tileAt[static_cast<size_t>(c)] = c;
    // Each cell in turn swaps with a random other cell, retrying until neither tile would land in
    // its own cell. No swap ever sends a tile home, and each cell is misplaced after its own turn,
    // so the deal ends with no tile home.
    for (int32_t i = 0; i < cells; ++i) {
        int32_t j = -1;
        do {
            j = RandomInt(cells);
        } while (j == i || tileAt[static_cast<size_t>(j)] == i || tileAt[static_cast<size_t>(i)] == j);
        std::swap(tileAt[static_cast<size_t>(i)], tileAt[static_cast<size_t>(j)]);
    }
    return kStatusOk;
}

int32_t SwapTilesMinigame::ArrangeSolution() {
    // The identity mapping gives every cell its own tile, which Update's check reads as solved.
    for (size_t c = 0; c < tileAt.size(); ++c) tileAt[c] = static_cast<int32_t>(c);
    return kStatusOk;
}

Vector3 SwapTilesMinigame::GetCellPosition(int32_t cell) const {
    // Without columns there is no grid, and every cell maps to the origin.
    if (columns <= 0) return gridOrigin;
    // Cells are row-major and board-relative: with 4 columns and 100 × 80 tiles, cell 6 sits at
    // gridOrigin + (200, 80).
    return gridOrigin + Vector3(static_cast<float>((cell % columns) * tileWidth),
                                static_cast<float>((cell / columns) * tileHeight), 0.0f);
}

bool SwapTilesMinigame::IsHome(int32_t cell) const {
    return cell >= 0 && cell < CellCount() && tileAt[static_cast<size_t>(cell)] == cell;
}

int32_t SwapTilesMinigame::CellAt(int32_t x, int32_t y) const {
    if (CellCount() == 0 || tileWidth < 1 || tileHeight < 1) return -1;
    // The point is made board-relative and rounded. For example, with board origin (0, 0),
    // gridOrigin (100, 50) and 100 × 80 tiles, (349, 135) gives (249, 85), which is column 2, row
    // 1.
    const float bx = RoundToNearest(static_cast<float>(x - BoardOriginX()) - gridOrigin.x);
    const float by = RoundToNearest(static_cast<float>(y - BoardOriginY()) - gridOrigin.y);
    // The comparisons are negated so a NaN offset is rejected too.
    if (!(bx >= 0.0f) || !(by >= 0.0f)) return -1;
    if (bx >= static_cast<float>(columns * tileWidth) || by >= static_cast<float>(rows * tileHeight)) return -1;
    const int32_t column = static_cast<int32_t>(bx) / tileWidth;
    const int32_t row = static_cast<int32_t>(by) / tileHeight;
    if (column >= columns || row >= rows) return -1;
    return row * columns + column;
}

void SwapTilesMinigame::Burst(int32_t cell) const {
    if (cell < 0 || cell >= CellCount()) return;
    // Sparkles take screen positions, so the board origin is added to the board-relative cell
    // position.
    const Vector3 base = GetCellPosition(cell) + Vector3(static_cast<float>(BoardOriginX()),
                                                         static_cast<float>(BoardOriginY()), 0.0f);
    // The count comes from integer area arithmetic: 100 × 80 tiles give 2 × (240000 / 8100) = 2 ×
    // 29 = 58 sparkles, with a minimum of 6.
    int32_t count = 2 * ((tileWidth * 30 * tileHeight) / 8100);
    if (count < 6) count = 6;
    for (int32_t i = 0; i < count; ++i) {
        AddHintSparkle(base.x + static_cast<float>(RandomInt(tileWidth)),
                       base.y + static_cast<float>(RandomInt(tileHeight)));
    }
}

// ---- Shell operations -------------------------------------------------------------------------

std::unique_ptr<LevelMinigame> SwapTilesMinigame::Clone() const {
    auto copy = std::make_unique<SwapTilesMinigame>(title.c_str(), dataFile.c_str());
    copy->CopyBaseFields(*this);
    copy->openNpcTextId = openNpcTextId;
    copy->rulesTextId = rulesTextId;
    copy->winTextId = winTextId;
    copy->effectTimer = effectTimer;
    copy->columns = columns;
    copy->rows = rows;
    copy->gridOrigin = gridOrigin;
    copy->tileWidth = tileWidth;
    copy->tileHeight = tileHeight;
    copy->swapCellA = swapCellA;
    copy->swapCellB = swapCellB;
    copy->swapTravelled = swapTravelled;
    copy->swapDistance = swapDistance;
    copy->tileAt = tileAt;
    copy->pulsePhase = pulsePhase;
    copy->hoverCell = hoverCell;
    copy->selectedCell = selectedCell;
    copy->captionShown = captionShown;
    copy->captionLines = captionLines;
    copy->captionX = captionX;
    copy->captionY = captionY;
    copy->captionWidth = captionWidth;
    copy->captionHeight = captionHeight;
    copy->captionFont = captionFont;
    copy->captionScale = captionScale;
    return copy;
}

int32_t SwapTilesMinigame::UseHint() {
    if (!BeginHint()) return kStatusOk;
    hintTargetCell = hintSourceCell = -1;
    hintPulseTimer = 1.0f;
    // Five pulses: UseHint bursts once, and Update counts four more at 1-second steps before
    // clearing the cells.
    hintPulsesLeft = 5;
    // The loop does not stop at the first match, so the hint shows the last misplaced cell outside
    // a running swap. The target is the cell that tile belongs in, so swapping the two sends that
    // tile home.
    for (int32_t i = 0; i < CellCount(); ++i) {
        if (IsHome(i) || i == swapCellA || i == swapCellB) continue;
        hintTargetCell = tileAt[static_cast<size_t>(i)];
        hintSourceCell = i;
    }
    // Burst ignores -1, so no sparkles appear when every cell is home or swapping.
    Burst(hintTargetCell);
    Burst(hintSourceCell);
    return kStatusOk;
}

int32_t SwapTilesMinigame::Reset() {
    Minigame::Reset();
    ClearBoard();
    hintTargetCell = hintSourceCell = -1;
    hintPulsesLeft = 0;
    hintPulseTimer = 0.0f;
    ResetShell();
    return kStatusOk;
}

int32_t SwapTilesMinigame::Open() {
    if (BeginOpen()) Restart();
    return kStatusOk;
}

int32_t SwapTilesMinigame::LoadResources() {
    LoadImages();
    return kStatusOk;
}

int32_t SwapTilesMinigame::ReleaseResources() {
    ReleaseImages();
    return kStatusOk;
}

// ---- Input ------------------------------------------------------------------------------------

int32_t SwapTilesMinigame::OnMouseMove(int32_t x, int32_t y) {
    hoverCell = -1;
    // Hover is cleared first so an early return leaves none.
    if (ShellMouseMove(x, y) != 0) return 1;
    if (effectTimer < 0.0f && !SwapRunning()) {
        const int32_t cell = CellAt(x, y);
        // Only misplaced cells can be hovered, and none while the win effect or a swap runs.
        if (cell >= 0 && !IsHome(cell)) hoverCell = cell;
    }
    return 1;
}

int32_t SwapTilesMinigame::OnMouseDown(int32_t x, int32_t y, int32_t button, SceneObject** /*hover*/,
                                       SceneObject** /*highlight*/) {
    // Any click ends the hint pulses.
    hintTargetCell = hintSourceCell = -1;
    hintPulsesLeft = 0;
    hintPulseTimer = 0.0f;
    if (ShellMouseDown(x, y) != 0) return 1;
    hoverCell = -1;
    // A non-left click drops the selection.
    if (button != 0) {
        selectedCell = -1;
        return 1;
    }
    if (effectTimer >= 0.0f || SwapRunning()) return 1;
    const int32_t cell = CellAt(x, y);
    if (cell < 0) {
        selectedCell = -1;
        return 1;
    }
    hoverCell = cell;
    // Clicking a home cell clears both selection and hover, since home tiles take no part in
    // swaps.
    if (IsHome(cell)) {
        selectedCell = hoverCell = -1;
    } else if (cell == selectedCell) {
        selectedCell = -1;
    } else if (selectedCell < 0) {
        selectedCell = cell;
        hoverCell = -1;
        PlayAt(kSoundMgClick, board::CursorOnScreen().x, board::CursorOnScreen().y);
    } else {
        // The second pick sets up a swap: Update advances swapTravelled toward the distance
        // between the two cell positions and exchanges the tiles on arrival.
        swapCellA = cell;
        swapCellB = selectedCell;
        swapTravelled = 0.0f;
        const Vector3 a = GetCellPosition(swapCellA);
        const Vector3 b = GetCellPosition(swapCellB);
        swapDistance = VectorLength(b - a);
        hoverCell = selectedCell = -1;
        PlayAt(kSoundMgSwap, b.x, b.y);
        PlayAt(kSoundMgSwap, a.x, a.y);
        PlayAt(kSoundMgClick, board::CursorOnScreen().x, board::CursorOnScreen().y);
    }
    return 1;
}

// ---- Update -----------------------------------------------------------------------------------

int32_t SwapTilesMinigame::Update(float dt, SceneObject** /*hover*/, SceneObject** /*highlight*/) {
    // The same 1-second countdown as UseHint's pulse count: each tick bursts the hint cells again
    // until the count runs out.
    if (hintPulseTimer > 0.0f) {
        hintPulseTimer -= dt;
        if (hintPulseTimer <= 0.0f) {
            hintPulseTimer = 0.0f;
            --hintPulsesLeft;
            if (hintPulsesLeft < 1) {
                hintTargetCell = hintSourceCell = -1;
            } else {
                PlayAt(kSoundMgHintActivate, 400.0f, 300.0f);
                hintPulseTimer = 1.0f;
                Burst(hintTargetCell);
                Burst(hintSourceCell);
            }
        }
    }
    // state is sampled before StepFade so the step from 1 to 2 is caught; at that moment the NPC's
    // opening text and the rules text are shown.
    const int32_t before = state;
    if (!StepFade(dt, false)) {
        if (before == 1 && state == 2) {
            if (g_Application != nullptr) {
                minigame_world::ShowNpcText(g_TextureIds.AnimNemo, g_Application->GetText(openNpcTextId));
            }
            ShowText(rulesTextId);
        }
        return kStatusOk;
    }
    StepHintCooldown(dt);
    SetRunningFlags();

    // pulsePhase wraps to stay within [0, 1) for the hover and selection glow.
    pulsePhase += dt;
    if (pulsePhase >= 1.0f) pulsePhase -= 1.0f;

    if (SwapRunning()) {
        // The swap moves at kSwapSpeed per second, and tileAt is changed only once the travelled
        // length reaches the distance, so Draw interpolates until then.
        swapTravelled += kSwapSpeed * dt;
        if (swapTravelled >= swapDistance) {
            swapTravelled = swapDistance = 0.0f;
            const int32_t a = swapCellA;
            const int32_t b = swapCellB;
            std::swap(tileAt[static_cast<size_t>(a)], tileAt[static_cast<size_t>(b)]);
            // Each of the two cells that now holds its own tile plays the success sound and
            // bursts.
            for (int32_t cell : {a, b}) {
                if (!IsHome(cell)) continue;
                const Vector3 at = GetCellPosition(cell);
                PlayAt(kSoundMgPuzzleSuccess, at.x, at.y);
                Burst(cell);
            }
            swapCellA = swapCellB = -1;
            // Hover was held off during the swap, so it is refreshed from the current cursor
            // position.
            OnMouseMove(static_cast<int32_t>(board::CursorOnScreen().x), static_cast<int32_t>(board::CursorOnScreen().y));
        }
    }

    bool solved = true;
    // The board is solved only when every cell is home; the win sequence then steps on each
    // update.
    for (int32_t c = 0; c < CellCount() && solved; ++c) solved = IsHome(c);
    if (solved) StepWinSequence(dt, kWinRate, 1.0f);
    return kStatusOk;
}

// ---- Draw -------------------------------------------------------------------------------------

void SwapTilesMinigame::DrawTile(gfx::Device* device, int32_t cell, float x, float y, float alpha) const {
    // Home cells draw nothing here; a misplaced cell draws the tile that tileAt assigns it.
    if (IsHome(cell)) return;
    Texture* tile = board::Resident(GetImage(tileAt[static_cast<size_t>(cell)]));
    if (tile == nullptr || !(alpha > 0.0f)) return;
    board::DrawNatural(device, 0, x, y, tile, alpha);
    // A hint glow takes precedence over the selection or hover glow.
    if (cell == hintSourceCell || cell == hintTargetCell) {
        board::DrawNatural(device, 3, x, y, tile, alpha * board::Glow(hintPulseTimer));
    } else if (cell == selectedCell || cell == hoverCell) {
        board::DrawNatural(device, 3, x, y, tile, alpha * board::Glow(pulsePhase));
    }
}

int32_t SwapTilesMinigame::Draw(float alpha, gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    if (visible == 0) return kStatusOk;
    const float a = alpha * this->alpha;
    const auto ox = static_cast<float>(BoardOriginX());
    const auto oy = static_cast<float>(BoardOriginY());
    const int32_t cells = CellCount();
    DrawFadeOverlay(a, device);
    // Image cells is the board picture, drawn at the board origin.
    board::DrawNatural(device, 0, ox, oy, board::Resident(GetImage(cells)), a);

    if (captionShown != 0 && !captionLines.empty() && g_Application != nullptr) {
        FontManager& fonts = g_Application->GetFontManager();
        // The scaled height of "W" in the caption font serves as the line height.
        const float h = static_cast<float>(fonts.GetTextHeight(captionFont, "W")) * captionScale;
        const float cx = captionX + captionWidth / 2.0f;
        // Lines are centred vertically in the caption box: with 3 lines of height 20, the first
        // starts 30 above the box centre.
        float cy = captionY + captionHeight / 2.0f - static_cast<float>(captionLines.size()) * h / 2.0f;
        for (const std::string& line : captionLines) {
            // Caption opacity is a squared, so it fades faster than the board.
            fonts.DrawTextImmediate(captionFont, 0, ox + cx, oy + cy, line.c_str(), kCaptionColour, a * a, 1, 0,
                                    captionScale);
            cy += h;
        }
    }
    DrawFrame(a, device);

    float k = 1.0f;
    // Tiles fade out over the second half second of the win effect: effectTimer 0.75 gives k 0.5,
    // and 1.0 gives 0.
    if (effectTimer > 0.5f) k = board::Clamp01(2.0f - effectTimer / 0.5f);
    for (int32_t c = 0; c < cells; ++c) {
        // The two swapping cells are skipped here and drawn after the HUD, so they pass over
        // everything.
        if (c == swapCellA || c == swapCellB) continue;
        const Vector3 at = GetCellPosition(c);
        DrawTile(device, c, ox + at.x, oy + at.y, k * a);
    }
    // The hover frame is image cells + 2 and the select frame cells + 3; a selected cell shows
    // only the select frame.
    if (hoverCell >= 0 && hoverCell != selectedCell) {
        const Vector3 at = GetCellPosition(hoverCell);
        board::DrawNatural(device, 0, ox + at.x, oy + at.y, board::Resident(GetImage(cells + 2)), k * a);
    }
    if (selectedCell >= 0) {
        const Vector3 at = GetCellPosition(selectedCell);
        board::DrawNatural(device, 0, ox + at.x, oy + at.y, board::Resident(GetImage(cells + 3)), k * a);
    }
    if (effectTimer >= 0.0f) {
        Texture* solved = board::Resident(GetImage(cells + 1));
        // The solved picture fades in over the first half second of the effect as m rises from 0
        // to 1, then gets a Glow flash pass.
        const float m = effectTimer / 0.5f < 1.0f ? effectTimer / 0.5f : 1.0f;
        const float x = ox + gridOrigin.x;
        const float y = oy + gridOrigin.y;
        if (a * m > 0.0f) board::DrawNatural(device, 0, x, y, solved, a * m);
        const float flash = board::Glow(effectTimer);
        if (a * flash > 0.0f) board::DrawNatural(device, 3, x, y, solved, a * flash);
    }
    DrawHud(a, device);

    if (SwapRunning()) {
        const Vector3 a0 = GetCellPosition(swapCellA);
        const Vector3 b0 = GetCellPosition(swapCellB);
        Vector3 atA = a0;
        Vector3 atB = b0;
        // Guards against dividing by a near-zero distance.
        if (swapDistance > 0.00001f) {
            const float t = swapTravelled / swapDistance;
            // The tiles cross linearly, meeting at the midpoint halfway through, and each DrawTile
            // keeps the tile of its starting cell.
            atA = a0 + (b0 - a0) * t;
            atB = b0 + (a0 - b0) * t;
        }
        DrawTile(device, swapCellA, ox + atA.x, oy + atA.y, k * a);
        DrawTile(device, swapCellB, ox + atB.x, oy + atB.y, k * a);
    }
    DrawSolvedEffect(effectTimer, a, device);
    return kStatusOk;
}
