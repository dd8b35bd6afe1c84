/*
 * Runs a packing puzzle on top of TrayMinigame. Restart reads the grid and the solution points
 * from the data records and builds each piece's cell mask from its picture. The occupancy vector
 * records which grid cells the placed pieces cover. OnMouseDown picks pieces up or hands the
 * carried one to DropCarriedPiece, which snaps it to a cell only when CanPlacePiece accepts it
 * against occupancy. RebuildOccupancy runs after every pick-up, snap and hint so later checks see
 * the current grid, and Update hands the win sequence to StepBoard's result.
 */
#include "minigames/supplies_minigame.h"

#include <algorithm>
#include <cmath>

#include "core/random.h"
#include "core/status.h"
#include "image/texture.h"
#include "minigames/board_helpers.h"
#include "sound/sound_ids.h"

namespace {

// Rate and end time that Update passes to StepWinSequence.
constexpr float kWinRate = 0.6f;
constexpr float kWinEnd = 1.0f;

}  // namespace

SuppliesMinigame::SuppliesMinigame(const char* title, const char* dataPath) : TrayMinigame(title, dataPath, 1) {
    rulesShown = 1;
}

SuppliesMinigame::~SuppliesMinigame() { SuppliesMinigame::Reset(); }

int32_t SuppliesMinigame::Restart() {
    points.clear();
    rotateHovered = 0;
    gridColumns = 0;
    gridRows = 0;
    cellSize = Vector3();
    gridOrigin = Vector3();
    occupancy.clear();
    std::vector<std::pair<int32_t, int32_t>> records;
    // Records are taken by position. The first five fill the texts, the hint tolerance, the grid
    // size, the grid origin and the cell size, and every later record appends a point: the pieces'
    // solution corners, then the board picture's corner that Draw reads at PointAt(pieceCount).
    if (ReadRecords(&records)) {
        for (size_t i = 0; i < records.size(); ++i) {
            const float first = static_cast<float>(records[i].first);
            const float second = static_cast<float>(records[i].second);
            switch (i) {
            case 0:
                rulesTextId = records[i].first;
                winTextId = records[i].second;
                break;
            case 1:
                hintTolerance = first;
                break;
            case 2:
                gridColumns = records[i].first;
                gridRows = records[i].second;
                // A side outside 0 to kMaxSupplyGridSide zeroes both sides, so no occupancy is
                // built and every drop fails CanPlacePiece.
                if (gridColumns < 0 || gridColumns > kMaxSupplyGridSide || gridRows < 0 ||
                    gridRows > kMaxSupplyGridSide) {
                    gridColumns = 0;
                    gridRows = 0;
                }
                break;
            case 3:
                gridOrigin = Vector3(first, second, 0.0f);
                break;
            case 4:
                cellSize = Vector3(first, second, 0.0f);
                break;
            default:
                points.emplace_back(first, second, 0.0f);
                break;
            }
        }
    }
    // Occupancy is column-major, with index column × gridRows + row, and stays empty when either
    // side is 0.
    if (gridColumns * gridRows > 0) occupancy.assign(static_cast<size_t>(gridColumns * gridRows), 0);
    effectTimer = -1.0f;
    pulsePhase = 0.0f;
    hoveredPiece = -1;
    carriedPiece = -1;
    // Masks are computed while each piece is built, so cellSize has to be read from the records
    // before this point.
    BuildPieces([&](PuzzlePiece& piece) { ComputeMask(piece); });
    return kStatusOk;
}

void SuppliesMinigame::ComputeMask(PuzzlePiece& piece) const {
    Texture* image = PieceImage(piece);
    if (image == nullptr) return;
    const int32_t cellW = TruncToInt(cellSize.x);
    const int32_t cellH = TruncToInt(cellSize.y);
    // The mask has one entry per whole cell that fits in the picture: a 120 × 80 picture with
    // 40-pixel cells gives a 3 × 2 mask. A picture smaller than a cell returns before ResetMask.
    const int32_t w = cellW > 0 ? image->GetWidth() / cellW : 0;
    const int32_t h = cellH > 0 ? image->GetHeight() / cellH : 0;
    if (w <= 0 || h <= 0) return;
    piece.ResetMask(w, h);
    for (int32_t i = 0; i < w; ++i) {
        for (int32_t j = 0; j < h; ++j) {
            // Each mask cell samples the pixel at its centre; for example, cell (1, 0) with
            // 40-pixel cells reads pixel (60, 20), and an opaque centre marks the cell as filled.
            const int32_t px = TruncToInt(static_cast<float>(i) * cellSize.x + cellSize.x / 2.0f);
            const int32_t py = TruncToInt(static_cast<float>(j) * cellSize.y + cellSize.y / 2.0f);
            if (image->IsPixelOpaque(px, py)) piece.SetMaskAt(i, j, 1);
        }
    }
}

int32_t SuppliesMinigame::ArrangeSolution() {
    for (auto& piece : pieces) piece->state = kPiecePlaced;
    return kStatusOk;
}

std::unique_ptr<LevelMinigame> SuppliesMinigame::Clone() const {
    // An empty title is passed on as null.
    auto copy = std::make_unique<SuppliesMinigame>(title.empty() ? nullptr : title.c_str(), dataPath.c_str());
    CopyTrayFields(*copy);
    copy->gridColumns = gridColumns;
    copy->gridRows = gridRows;
    copy->cellSize = cellSize;
    copy->gridOrigin = gridOrigin;
    copy->occupancy = occupancy;
    copy->hintTolerance = hintTolerance;
    return copy;
}

int32_t SuppliesMinigame::Reset() {
    Minigame::Reset();
    gridColumns = 0;
    gridRows = 0;
    cellSize = Vector3();
    gridOrigin = Vector3();
    occupancy.clear();
    ClearBoard();
    ResetShell();
    return kStatusOk;
}

uint8_t SuppliesMinigame::CellAt(int32_t column, int32_t row) const {
    if (occupancy.empty() || column < 0 || row < 0 || column >= gridColumns || row >= gridRows) return 0;
    // Column-major lookup: on a 4 × 3 grid, cell (2, 1) reads entry 2 × 3 + 1 = 7.
    return occupancy[static_cast<size_t>(column * gridRows + row)];
}

int32_t SuppliesMinigame::HitTestPiece(int32_t index, float x, float y) const {
    if (!IsPieceIndex(index)) return 0;
    const PuzzlePiece& piece = *pieces[static_cast<size_t>(index)];
    Texture* image = PieceImage(piece);
    if (image == nullptr) return 0;
    // Pieces that are not placed may be turned, so they are tested through
    // PieceTray::HitTestTurned; placed pieces are tested as an unturned rectangle from their
    // top-left corner.
    if (piece.state != kPiecePlaced) return PieceTray::HitTestTurned(image, piece, x, y) ? 1 : 0;
    const float right = piece.position.x + static_cast<float>(image->GetWidth());
    const float bottom = piece.position.y + static_cast<float>(image->GetHeight());
    if (!(x >= piece.position.x && x <= right && y >= piece.position.y && y <= bottom)) return 0;
    return image->IsPixelOpaque(TruncToInt(std::floor(x - piece.position.x)),
                                TruncToInt(std::floor(y - piece.position.y)))
               ? 1
               : 0;
}

void SuppliesMinigame::CellOfPlaced(const PuzzlePiece& piece, int32_t* column, int32_t* row) const {
    // The cell comes from the corner's offset from gridOrigin, divided by the cell size in whole
    // pixels.
    const int32_t cellW = TruncToInt(cellSize.x);
    const int32_t cellH = TruncToInt(cellSize.y);
    *column = cellW >= 1 ? TruncToInt(piece.position.x - gridOrigin.x) / cellW : -1;
    *row = cellH >= 1 ? TruncToInt(piece.position.y - gridOrigin.y) / cellH : -1;
}

void SuppliesMinigame::RebuildOccupancy() {
    // The vector is created here when Restart left it empty but the grid now has cells; otherwise
    // it is zeroed in place. Either way each rebuild starts from an empty grid.
    if (occupancy.empty() && gridColumns * gridRows > 0) {
        occupancy.assign(static_cast<size_t>(gridColumns * gridRows), 0);
    } else {
        std::fill(occupancy.begin(), occupancy.end(), 0);
    }
    if (occupancy.empty()) return;
    for (const auto& piece : pieces) {
        if (piece->state != kPiecePlaced || !piece->HasMask()) continue;
        int32_t column = -1;
        int32_t row = -1;
        CellOfPlaced(*piece, &column, &row);
        // The 64-bit sums keep the far-edge test from overflowing; a piece whose mask would run
        // past the grid edge marks nothing.
        if (column < 0 || row < 0 || int64_t{column} + piece->maskWidth - 1 >= gridColumns ||
            int64_t{row} + piece->maskHeight - 1 >= gridRows) {
            continue;
        }
        for (int32_t i = 0; i < piece->maskWidth; ++i) {
            for (int32_t j = 0; j < piece->maskHeight; ++j) {
                // Only filled mask cells mark the grid, so the gaps in a piece's shape stay free
                // for other pieces.
                if (piece->MaskAt(i, j) != 0) occupancy[static_cast<size_t>((column + i) * gridRows + row + j)] = 1;
            }
        }
    }
}

int32_t SuppliesMinigame::CanPlacePiece(const PuzzlePiece& piece, int32_t column, int32_t row) const {
    if (occupancy.empty() || !piece.HasMask() || column < 0 || row < 0) return 0;
    // For example, a 2 × 2 mask at column 3 on a 4-column grid fails here, since 3 + 2 − 1 = 4 is
    // not below 4.
    if (int64_t{column} + piece.maskWidth - 1 >= gridColumns || int64_t{row} + piece.maskHeight - 1 >= gridRows) {
        return 0;
    }
    for (int32_t i = 0; i < piece.maskWidth; ++i) {
        for (int32_t j = 0; j < piece.maskHeight; ++j) {
            // Each filled mask cell must land on a free grid cell; empty mask cells may overlap
            // occupied ones.
            if (piece.MaskAt(i, j) != 0 && CellAt(column + i, row + j) != 0) return 0;
        }
    }
    return 1;
}

int32_t SuppliesMinigame::OnMouseMove(int32_t x, int32_t y) {
    return RotatingBoardMouseMove(x, y);
}

int32_t SuppliesMinigame::OnMouseDown(int32_t x, int32_t y, int32_t button, SceneObject** /*hover*/,
                                      SceneObject** /*highlight*/) {
    rotateHovered = 0;
    if (ShellMouseDown(x, y) != 0) return 1;
    // While no win effect runs and the rotation flag is set, a click on the rotate button or a
    // button-2 click turns the carried piece and does nothing else.
    if (effectTimer < 0.0f && rotationFlag != 0) {
        const bool onButton = HitRotateButton(x, y);
        if (onButton) {
            const Vector3 centre = RotateButtonCentre();
            PlayAt(kSoundMenuClickMisc, centre.x, centre.y);
            rotateHovered = 1;
        }
        if (onButton || button == 2) {
            TurnCarriedPiece();
            return 1;
        }
    }
    hoveredPiece = -1;
    if (button != 0) return 1;
    // ToBoard converts screen coordinates to the board space that piece positions use.
    const Vector3 board = ToBoard(x, y);
    // A left click while carrying always puts the piece down, so it never picks up another one at
    // the same time.
    if (CarriedPiece() != nullptr) {
        DropCarriedPiece(board.x, board.y);
        return 1;
    }
    if (PickUpAt(board)) {
        // Picking up may take a piece off the grid, so occupancy is rebuilt to free its cells.
        RebuildOccupancy();
        PlayAtCursor(kSoundMgPickup);
    }
    return 1;
}

void SuppliesMinigame::DropCarriedPiece(float x, float y) {
    PuzzlePiece* piece = CarriedPiece();
    // Cleared first, so the piece is no longer carried however the drop ends.
    carriedPiece = -1;
    if (piece == nullptr) return;
    piece->position = Vector3(x, y, 0.0f);
    Texture* image = PieceImage(*piece);
    // Only unturned pieces can snap to the grid; turned ones always go back to the tray.
    if (piece->quarterTurn == 0 && image != nullptr) {
        // The drop point is taken as the picture's centre. Subtracting half the picture gives its
        // top-left corner, and adding half a cell rounds to the nearest cell. Example: with grid
        // origin (100, 50), 40-pixel cells and an 80 × 40 picture dropped at (195, 92), rx is 75
        // and ry is 42, giving column 1 and row 1.
        const float rx = x - static_cast<float>(image->GetWidth()) / 2.0f - gridOrigin.x + cellSize.x / 2.0f;
        const float ry = y - static_cast<float>(image->GetHeight()) / 2.0f - gridOrigin.y + cellSize.y / 2.0f;
        const int32_t cellW = TruncToInt(cellSize.x);
        const int32_t cellH = TruncToInt(cellSize.y);
        int32_t column = -1;
        int32_t row = -1;
        // A negative offset keeps column and row at -1, which CanPlacePiece refuses, instead of
        // truncating a small negative value to cell 0.
        if (rx >= 0.0f && ry >= 0.0f && cellW > 0 && cellH > 0) {
            column = TruncToInt(rx) / cellW;
            row = TruncToInt(ry) / cellH;
        }
        if (CanPlacePiece(*piece, column, row) != 0) {
            // A fitting piece's corner moves exactly onto the cell, and occupancy is rebuilt so
            // the next drop sees it.
            piece->position = gridOrigin + Vector3(static_cast<float>(column) * cellSize.x,
                                                   static_cast<float>(row) * cellSize.y, 0.0f);
            piece->state = kPiecePlaced;
            RebuildOccupancy();
            PlayAtCursor(kSoundMgPuzzleSuccess);
            return;
        }
    }
    piece->state = kPieceFree;
    // The piece becomes free and goes back to the tray; which sound plays depends on what
    // ReturnPiece reports.
    PlayAtCursor(tray.ReturnPiece(image, *piece) ? kSoundMgPuzzleFail : kSoundMgCancel);
}

int32_t SuppliesMinigame::Update(float dt, SceneObject** /*hover*/, SceneObject** /*highlight*/) {
    if (!ShellUpdate(dt)) return kStatusOk;
    // The win sequence steps only while StepBoard returns true.
    if (StepBoard(dt)) StepWinSequence(dt, kWinRate, kWinEnd);
    return kStatusOk;
}

void SuppliesMinigame::PutBackAtOnce(PuzzlePiece& piece) const {
    piece.state = kPieceFree;
    Texture* image = PieceImage(piece);
    if (image == nullptr) return;
    // After ReturnPiece the position jumps straight to target, with no glide.
    tray.ReturnPiece(image, piece);
    piece.position = piece.target;
    piece.state = kPieceFree;
}

void SuppliesMinigame::HintSparkles(const PuzzlePiece& piece) const {
    Texture* image = PieceImage(piece);
    float w = 0.0f;
    float h = 0.0f;
    if (!PieceTray::TurnedExtents(image, piece.quarterTurn, &w, &h)) return;
    // The sparkle count scales with the turned picture's area: 90 × 90 gives 2 × round(30) = 60,
    // 45 × 45 gives 2 × round(7.5) = 16, and there are never fewer than 6 tries.
    const int32_t count =
        std::max(6, TruncToInt(2.0f * RoundToNearest(30.0f * w * h / 8100.0f)));
    const Vector3 origin = BoardOrigin();
    for (int32_t i = 0; i < count; ++i) {
        const float u = RandomFloat(w);
        const float v = RandomFloat(h);
        // Samples that fall on transparent pixels are dropped, so fewer sparkles than the count
        // may appear.
        if (image->IsPixelOpaque(TruncToInt(u), TruncToInt(v))) {
            // The point is offset by BoardOrigin, as in the piece drawing in Draw.
            AddHintSparkle(origin.x + piece.position.x + u, origin.y + piece.position.y + v);
        }
    }
}

int32_t SuppliesMinigame::UseHint() {
    if (!BeginHint()) return 0;
    // A carried piece goes straight back to the tray before the placed pieces are checked.
    if (PuzzlePiece* carried = CarriedPiece()) PutBackAtOnce(*carried);
    carriedPiece = -1;
    hoveredPiece = -1;
    for (auto& piece : pieces) {
        const Vector3* solution = PointAt(piece->index);
        if (piece->state != kPiecePlaced || solution == nullptr) continue;
        // A placed piece farther than hintTolerance from its solution point is sent back to the
        // tray; a nearer one is set exactly on that point.
        if (VectorLength(piece->position - *solution) > hintTolerance) {
            PutBackAtOnce(*piece);
        } else {
            piece->position = *solution;
        }
    }
    // About a third of the pieces are placed per hint, so 7 pieces give 2. Because the decrement
    // comes after placing, a count that starts at 0 or 1 still places one piece.
    int32_t remaining = static_cast<int32_t>(pieces.size()) / 3;
    for (auto& piece : pieces) {
        const Vector3* solution = PointAt(piece->index);
        if (piece->state == kPiecePlaced || solution == nullptr) continue;
        // Hint placement puts the piece on its solution point directly and does not go through
        // CanPlacePiece.
        piece->state = kPiecePlaced;
        piece->position = *solution;
        HintSparkles(*piece);
        if (--remaining <= 0) break;
    }
    // Rebuilding afterwards makes occupancy reflect both the returned pieces and the hint-placed
    // ones.
    RebuildOccupancy();
    return 0;
}

int32_t SuppliesMinigame::Draw(float alpha, gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    if (visible == 0) return kStatusOk;
    const float a = alpha * this->alpha;
    const float glow = Triangle(effectTimer);
    const float pulse = Triangle(pulsePhase);
    const Vector3 origin = BoardOrigin();
    DrawFadeOverlay(a, device);
    // The board picture is the image after the last piece, drawn at the point after the last
    // solution point.
    if (const Vector3* at = PointAt(pieceCount)) DrawPieceImage(pieceCount, origin, *at, 0, 255, a, device);
    DrawRotateButton(a, device);
    DrawFrame(a, device);

    const auto drawPiece = [&](const PuzzlePiece& piece, int32_t blend, uint8_t grey, float opacity) {
        if (piece.state == kPiecePlaced) {
            DrawPieceImage(piece.index, origin, piece.position, blend, grey, opacity, device);
        } else {
            DrawPieceSprite(piece, origin, blend, grey, opacity, device);
        }
    };
    const auto drawWithGlow = [&](const PuzzlePiece& piece) {
        if (a > 0.0f) drawPiece(piece, 0, 255, a);
        if (a * glow > 0.0f) drawPiece(piece, 3, 255, a * glow);
    };
    // The carried piece is skipped here and drawn after the HUD so it stays on top.
    for (int32_t k = 0; k < static_cast<int32_t>(pieces.size()); ++k) {
        if (k == carriedPiece) continue;
        const PuzzlePiece& piece = *pieces[static_cast<size_t>(k)];
        drawWithGlow(piece);
        // While no win effect runs, the hovered piece gets a mode-3 pass whose grey level follows
        // pulsePhase.
        if (effectTimer <= 0.0f && k == hoveredPiece) drawPiece(piece, 3, GreyLevel(200.0f * pulse * a), 1.0f);
    }
    DrawHud(a, device);
    if (const PuzzlePiece* carried = CarriedPiece(); carried != nullptr && carried->state != kPiecePlaced) {
        drawWithGlow(*carried);
        // The carried piece's extra pass uses a fixed grey level of 200 × 0.25 × a instead of the
        // pulse.
        if (effectTimer <= 0.0f) drawPiece(*carried, 3, GreyLevel(200.0f * 0.25f * a), 1.0f);
    }
    DrawSolvedEffect(effectTimer, a, device);
    return kStatusOk;
}
