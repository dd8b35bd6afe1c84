/*
 * Runs the pipe puzzle on a grid of PipeCell objects stored column by column. Restart rebuilds the
 * grid from the data file and gives each cell a random rotation, redrawn until the cell is wrong
 * (type 1 excepted). A click on a wrong cell sets a target rotation. Update then advances the
 * turn, lands it and counts the wrong cells, stepping the win sequence once none are left.
 * cellTurning is recomputed in every Update and blocks new clicks while any cell is still turning.
 */
#include "minigames/pipes_minigame.h"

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
#include "minigames/board_helpers.h"
#include "minigames/board_sprites.h"
#include "minigames/minigame_data_file.h"
#include "render/sprite_renderer.h"
#include "sound/sound_ids.h"

namespace {

constexpr float kQuarterTurn = std::numbers::pi_v<float> / 2.0f;
// Image names are held in buffers of 100 bytes.
constexpr size_t kMaxNameLength = 99;

std::string LimitedName(std::string name) {
    if (name.size() > kMaxNameLength) name.resize(kMaxNameLength);
    return name;
}

std::string PieceImageName(const std::string& prefix, int32_t number) {
    char suffix[16];
    // For number 3 this gives prefix + "_03.png".
    std::snprintf(suffix, sizeof(suffix), "_%02i.png", static_cast<int>(number));
    return LimitedName(prefix + suffix);
}

}  // namespace

// ---- PipeCell -------------------------------------------------------------------------------------

bool PipeCell::IsRight() const {
    // A cell in mid-turn is never right, so it can't complete the puzzle or be skipped by a hint
    // while it is moving.
    if (IsTurning()) return false;
    // Type 1 fits in every rotation. Type 3 fits in its solution and in the opposite rotation, so
    // solution 1 accepts both 1 and 3. Other types need the exact solution.
    if (type == 1) return true;
    if (type == 3) return rotation == solution || rotation == (solution + 2) % 4;
    return rotation == solution;
}

float PipeCell::GetAngle() const {
    const float from = static_cast<float>(rotation) * kQuarterTurn;
    if (!IsTurning()) return from;
    float to = static_cast<float>(targetRotation) * kQuarterTurn;
    // The 3→0 and 0→3 steps are unwrapped so the piece turns one quarter instead of three quarters
    // back. For 3→0 at progress 0.5 the angle is 3.5 quarter turns.
    if (rotation == 3 && targetRotation == 0) to = 4.0f * kQuarterTurn;
    if (rotation == 0 && targetRotation == 3) to = -kQuarterTurn;
    return from + (to - from) * turnProgress;
}

// ---- PipesMinigame --------------------------------------------------------------------------------

PipesMinigame::PipesMinigame(const char* title, const char* dataFile) : Minigame(title) {
    hintPeriod = 30.0f;
    rulesShown = 1;
    if (dataFile != nullptr) this->dataFile = dataFile;
    cells.reserve(100);
    imageIds.reserve(30);
    // Without a data file or an application, the game registers no images.
    if (this->dataFile.empty() || g_Application == nullptr) return;
    MinigameDataFile file(this->dataFile.c_str());
    std::string prefix;
    // The first word of the file is the prefix for every image name.
    if (!file.IsOpen() || !file.ReadWord(prefix)) return;
    for (int32_t number = 1; number <= 4; ++number) AddImage(PieceImageName(prefix, number));
    TextureManager& textures = g_Application->GetTextureManager();
    const std::string back = LimitedName(prefix + "_back.jpg");
    // The background is looked up by name first and added only when missing; its id is then stored
    // directly in imageIds.
    int32_t id = textures.FindByName(back.c_str());
    if (id < 0) id = textures.AddTexture(back.c_str(), 0, -1, nullptr, 1, 0, 0, nullptr, 0, 0, 0, 0);
    imageIds.push_back(id);
    AddImage(LimitedName(prefix + "_sel01.png"));
    AddImage(LimitedName(prefix + "_sel02.png"));
}

PipesMinigame::~PipesMinigame() {
    // The qualified call runs this class's Reset, which clears the cells and resets the shell.
    PipesMinigame::Reset();
}

void PipesMinigame::DeleteCells() {
    cells.clear();
}

int32_t PipesMinigame::Restart() {
    DeleteCells();
    cellTurning = 0;
    // The file is reopened and the prefix word is read past; the pairs follow it.
    MinigameDataFile file(dataFile.empty() ? nullptr : dataFile.c_str());
    std::string word;
    if (file.IsOpen() && file.ReadWord(word)) {
        const auto pairs = file.ReadPairs();
        int32_t cellPairs = 0;
        // Pair 0 is skipped. Pairs 1 to 4 set the text ids, the grid size, the origin and the cell
        // size, and every later pair is one cell as (type, solution), both 1-based.
        for (size_t i = 1; i < pairs.size(); ++i) {
            const auto [first, second] = pairs[i];
            switch (i) {
                case 1:
                    rulesTextId = first;
                    winTextId = second;
                    continue;
                case 2:
                    columns = first;
                    rows = second;
                    continue;
                case 3:
                    origin = Vector3(static_cast<float>(first), static_cast<float>(second), 0.0f);
                    continue;
                case 4:
                    cellWidth = static_cast<float>(first);
                    cellHeight = static_cast<float>(second);
                    continue;
                default:
                    break;
            }
            // Without a positive row count a cell has no place.
            if (rows <= 0) continue;
            auto cell = std::make_unique<PipeCell>();
            // Cells fill the grid column by column. With 4 rows, cell number 5 (counting from 0)
            // lands at column 1, row 1.
            cell->column = cellPairs / rows;
            cell->row = cellPairs % rows;
            ++cellPairs;
            cell->position = CellPosition(cell->column, cell->row);
            cell->rotation = RandomInt(4);
            cell->type = first - 1;
            cell->solution = second - 1;
            PipeCell& placed = *cell;
            cells.push_back(std::move(cell));
            // Rotations are redrawn until the cell is wrong, so every cell except type 1 starts
            // out of place.
            if (placed.type != 1) {
                while (placed.IsRight()) placed.rotation = RandomInt(4);
            }
        }
    }
    effectTimer = -1.0f;
    // -1 means no cell is hovered.
    hoverCell = -1;
    return kStatusOk;
}

int32_t PipesMinigame::ArrangeSolution() {
    for (auto& cell : cells) cell->rotation = cell->solution;
    return kStatusOk;
}

std::unique_ptr<LevelMinigame> PipesMinigame::Clone() const {
    auto copy = std::make_unique<PipesMinigame>(title.c_str(), dataFile.c_str());
    copy->CopyBaseFields(*this);
    copy->cellWidth = cellWidth;
    copy->cellHeight = cellHeight;
    copy->cellTurning = cellTurning;
    copy->origin = origin;
    copy->columns = columns;
    copy->rows = rows;
    copy->hoverCell = hoverCell;
    // Each cell is cloned, so the copy owns its own grid.
    for (const auto& cell : cells) copy->cells.push_back(cell->Clone());
    copy->rulesTextId = rulesTextId;
    copy->winTextId = winTextId;
    copy->effectTimer = effectTimer;
    copy->imageIds = imageIds;
    return copy;
}

void PipesMinigame::SparkleBurst(const PipeCell& cell) const {
    // Scatters 15 plus a random number of sparkles over the cell's screen rectangle.
    const int32_t count = RandomInt(5) + 15;
    for (int32_t i = 0; i < count; ++i) {
        const float x = cell.position.x + static_cast<float>(BoardOriginX()) + RandomFloat(cellWidth);
        const float y = cell.position.y + static_cast<float>(BoardOriginY()) + RandomFloat(cellHeight);
        AddHintSparkle(x, y);
    }
}

int32_t PipesMinigame::UseHint() {
    if (!BeginHint()) return kStatusOk;
    // left counts down after each fix, and the loop stops once it goes negative, so a hint fixes
    // up to cells / 5 + 2 wrong cells; 20 cells gives left 5 and six fixes.
    int32_t left = static_cast<int32_t>(cells.size() / 5) + 1;
    for (auto& cell : cells) {
        if (cell->IsRight()) continue;
        cell->rotation = cell->solution;
        // The target is set to the new rotation and the progress to 0, so the fixed cell is left
        // with no turn pending.
        cell->targetRotation = cell->rotation;
        cell->turnProgress = 0.0f;
        SparkleBurst(*cell);
        if (--left < 0) break;
    }
    return kStatusOk;
}

int32_t PipesMinigame::Reset() {
    Minigame::Reset();
    DeleteCells();
    ResetShell();
    return kStatusOk;
}

int32_t PipesMinigame::Open() {
    if (BeginOpen()) Restart();
    return kStatusOk;
}

int32_t PipesMinigame::LoadResources() {
    LoadImages();
    return kStatusOk;
}

int32_t PipesMinigame::ReleaseResources() {
    ReleaseImages();
    return kStatusOk;
}

Vector3 PipesMinigame::CellPosition(int32_t column, int32_t row) const {
    return origin + Vector3(static_cast<float>(column) * cellWidth, static_cast<float>(row) * cellHeight, 0.0f);
}

int32_t PipesMinigame::CellIndex(int32_t column, int32_t row) const {
    // Column-major index, column x rows + row; -1 off the grid or beyond the int32 range.
    if (column < 0 || row < 0 || column >= columns || row >= rows) return -1;
    const int64_t index = static_cast<int64_t>(column) * rows + row;
    return index <= INT32_MAX ? static_cast<int32_t>(index) : -1;
}

PipeCell* PipesMinigame::CellAt(int32_t column, int32_t row) const {
    const int32_t index = CellIndex(column, row);
    // Null when the grid holds fewer cells than the index needs.
    return index >= 0 && static_cast<size_t>(index) < cells.size() ? cells[static_cast<size_t>(index)].get()
                                                                    : nullptr;
}

int32_t PipesMinigame::CellUnder(int32_t x, int32_t y) const {
    // Works in 64 bits so subtracting the origins can't overflow. With board origin 0, grid origin
    // (100, 50) and 60 x 60 cells, the pointer at (250, 170) is column 2, row 2.
    const int64_t bx = static_cast<int64_t>(x) - BoardOriginX() - TruncToInt(origin.x);
    const int64_t by = static_cast<int64_t>(y) - BoardOriginY() - TruncToInt(origin.y);
    const int32_t width = TruncToInt(cellWidth);
    const int32_t height = TruncToInt(cellHeight);
    // A cell narrower than a pixel is never under the pointer.
    if (bx < 0 || by < 0 || width < 1 || height < 1) return -1;
    const int64_t column = bx / width;
    const int64_t row = by / height;
    if (column >= columns || row >= rows) return -1;
    return CellIndex(static_cast<int32_t>(column), static_cast<int32_t>(row));
}

int32_t PipesMinigame::OnMouseMove(int32_t x, int32_t y) {
    // Hover is cleared first, so a pointer the shell takes leaves no cell highlighted.
    hoverCell = -1;
    if (ShellMouseMove(x, y) != 0) return 1;
    hoverCell = CellUnder(x, y);
    return 1;
}

int32_t PipesMinigame::WrongCount() const {
    return static_cast<int32_t>(std::count_if(cells.begin(), cells.end(), [](const auto& c) { return !c->IsRight(); }));
}

int32_t PipesMinigame::OnMouseDown(int32_t x, int32_t y, int32_t button, SceneObject** /*hover*/,
                                   SceneObject** /*highlight*/) {
    hoverCell = -1;
    if (ShellMouseDown(x, y) != 0) return 1;
    hoverCell = CellUnder(x, y);
    // No new turn starts while a cell turned in the last Update, or when the pointer is off the
    // grid.
    if (cellTurning != 0 || hoverCell < 0 || static_cast<size_t>(hoverCell) >= cells.size()) return 1;
    // Once every cell is right, clicks do nothing; right cells are locked as well.
    if (WrongCount() == 0) return 1;
    PipeCell& cell = *cells[static_cast<size_t>(hoverCell)];
    if (cell.IsRight()) return 1;
    // Button 0 steps the target rotation up and button 2 steps it down, wrapping between 3 and 0.
    if (button == 0) cell.targetRotation = cell.rotation + 1 == 4 ? 0 : cell.rotation + 1;
    if (button == 2) cell.targetRotation = cell.rotation - 1 == -1 ? 3 : cell.rotation - 1;
    cell.turnProgress = 0.0f;
    const Vector3 cursor = board::CursorOnScreen();
    PlayAt(kSoundTubeTurn, cursor.x, cursor.y);
    return 1;
}

int32_t PipesMinigame::Update(float dt, SceneObject** /*hover*/, SceneObject** /*highlight*/) {
    // Cleared first, so it stays 0 on frames where ShellUpdate stops the update.
    cellTurning = 0;
    if (!ShellUpdate(dt)) return kStatusOk;
    int32_t wrong = 0;
    for (auto& cell : cells) {
        if (cell->IsTurning()) {
            cellTurning = 1;
            // Progress grows by kTurnRate per second. At 1 the cell lands on its target, and
            // landing on a right rotation plays the success sound and sparkles.
            cell->turnProgress += kTurnRate * dt;
            if (cell->turnProgress >= 1.0f) {
                cell->turnProgress = 0.0f;
                cell->rotation = cell->targetRotation;
                if (cell->IsRight()) {
                    PlayAt(kSoundTubeSuccess, cell->position.x + static_cast<float>(BoardOriginX()),
                           cell->position.y + static_cast<float>(BoardOriginY()));
                    SparkleBurst(*cell);
                }
            }
        }
        // Counted after the step, so a cell that lands right this frame already counts as right.
        if (!cell->IsRight()) ++wrong;
    }
    if (wrong == 0) StepWinSequence(dt, kWinRate, kWinEnd);
    return kStatusOk;
}

int32_t PipesMinigame::Draw(float alpha, gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    if (visible == 0) return kStatusOk;
    const float a = alpha * this->alpha;
    DrawFadeOverlay(a, device);
    SpriteRenderer* sprites = GetScreenRenderer();
    if (sprites != nullptr) {
        const float flash = board::Clamp01(board::Glow(effectTimer));
        const auto ox = static_cast<float>(BoardOriginX());
        const auto oy = static_cast<float>(BoardOriginY());
        if (Texture* back = board::Resident(GetImage(kImageBackground))) {
            const auto w = static_cast<float>(back->GetWidth());
            const auto h = static_cast<float>(back->GetHeight());
            sprites->DrawImage(device, 0, ox, oy, w, h, back, 255, 255, 255, a, 0);
            // While the win effect glows, the background and each piece are drawn a second time in
            // mode 3 at the flash strength.
            if (flash > 0.0f) sprites->DrawImage(device, 3, ox, oy, w, h, back, 255, 255, 255, a * flash, 0);
        }
        // The hover highlight shows only while no cell turns and the hovered cell is still wrong.
        const bool anyTurning =
            std::any_of(cells.begin(), cells.end(), [](const auto& c) { return c->IsTurning(); });
        const PipeCell* hovered = nullptr;
        if (!anyTurning && hoverCell >= 0 && static_cast<size_t>(hoverCell) < cells.size() &&
            !cells[static_cast<size_t>(hoverCell)]->IsRight()) {
            hovered = cells[static_cast<size_t>(hoverCell)].get();
        }
        auto drawNatural = [&](int32_t image, const PipeCell& cell) {
            if (Texture* texture = board::Resident(GetImage(image))) {
                sprites->DrawImage(device, image == kImageHoverGlow ? 3 : 0, cell.position.x + ox, cell.position.y + oy,
                                   static_cast<float>(texture->GetWidth()), static_cast<float>(texture->GetHeight()),
                                   texture, 255, 255, 255, a, 0);
            }
        };
        // The hover glow goes under the pieces and the hover frame over them.
        if (hovered != nullptr) drawNatural(kImageHoverGlow, *hovered);
        if (a > 0.0f) {
            const float halfWidth = cellWidth / 2.0f;
            const float halfHeight = cellHeight / 2.0f;
            for (const auto& cell : cells) {
                // Types outside 0..3 have no piece image.
                if (cell->type < 0 || cell->type > 3) continue;
                Texture* piece = board::Resident(GetImage(cell->type));
                if (piece == nullptr) continue;
                // The source is the cell-sized top-left part of the piece image, clamped to the
                // image's size.
                const gfx::Rect source{0, 0, std::clamp(TruncToInt(cellWidth), 0, piece->GetWidth()),
                                       std::clamp(TruncToInt(cellHeight), 0, piece->GetHeight())};
                // Sprites rotate around the cell centre, so the position is the cell's top-left
                // corner plus half a cell.
                const float cx = cell->position.x + ox + halfWidth;
                const float cy = cell->position.y + oy + halfHeight;
                // Wrong pieces are dimmed to 150 of 255.
                const uint8_t shade = cell->IsRight() ? 255 : 150;
                const float angle = cell->GetAngle();
                sprites->DrawSprite(device, 0, cx, cy, halfWidth, halfHeight, angle, piece, &source, shade, shade,
                                    shade, 0, a);
                if (flash > 0.0f) {
                    sprites->DrawSprite(device, 3, cx, cy, halfWidth, halfHeight, angle, piece, &source, 255, 255,
                                        255, 0, flash * a);
                }
            }
        }
        if (hovered != nullptr) drawNatural(kImageHoverFrame, *hovered);
    }
    // The shell's top layer is drawn last, over the pieces.
    DrawShellTop(a, effectTimer, device);
    return kStatusOk;
}
