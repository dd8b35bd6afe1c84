/*
 * Plays a match-three board laid out by a data file. The constructor reads the header record of
 * kind and bar counts and registers the images, and each Restart applies the other records and
 * deals a fresh board. grid maps each cell, numbered column * rows + row, to an index into pieces
 * or -1. UpdateBoard rebuilds grid every frame from each piece's column and row, then refills
 * holes from above. When the board falls quiet, Settle turns lines of three into flying or
 * vanishing pieces or swaps the moved pair back, and a board with no move is recoloured. Flown
 * pieces count toward one goal or one goal per bar kind, and the win sequence runs once
 * RemainingGoal reaches zero.
 */
#include "minigames/match_three_minigame.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/application.h"
#include "core/random.h"
#include "core/status.h"
#include "gui/mouse_cursor.h"
#include "image/texture.h"
#include "image/texture_manager.h"
#include "leveldata/fly_animation.h"
#include "leveldata/well_known_assets.h"
#include "minigames/board_helpers.h"
#include "minigames/minigame_data_file.h"
#include "platform/cp1251.h"
#include "render/sprite_renderer.h"
#include "sound/sound_ids.h"

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kTwoPi = 2.0f * kPi;
// Pixels per second of a moving piece.
constexpr float kMoveSpeed = 350.0f;

}  // namespace

// ---- MatchThreePiece ---------------------------------------------------------------------

MatchThreePiece::MatchThreePiece() : angle(RandomFloat(kTwoPi)), trailTimer(RandomFloat(1.0f)) {}

// A member-wise copy, so the clone keeps the random angle, trail timer and flight curve.
std::unique_ptr<MatchThreePiece> MatchThreePiece::Clone() const {
    return std::unique_ptr<MatchThreePiece>(new MatchThreePiece(*this));
}

// Each tangent is as long as the chord and points 30 to 60 degrees off it, to a side drawn
// separately for each end, so the flight bows instead of going straight.
void MatchThreePiece::StartFlight(const Vector3& start, const Vector3& end) {
    flightStart = start;
    position = start;
    flightEnd = end;
    const Vector3 d = end - start;
    const float length = VectorLength(d);
    const float a0 = DirectionAngle(NormalizeVector(d));
    auto tangent = [&]() {
        const float bend = (30.0f + RandomFloat(30.0f)) * (kPi / 180.0f);
        const float side = RandomInt(2) == 0 ? -1.0f : 1.0f;
        const float a = a0 + side * bend;
        return Vector3(std::cos(a), std::sin(a), 0.0f) * length;
    };
    startTangent = tangent();
    endTangent = tangent();
}

// Point at t on the curve set by StartFlight, which StepPiece walks from t 0 to 1.
Vector3 MatchThreePiece::FlightPoint(float t) const {
    Vector3 out;
    HermiteInterpolate(&out, &flightStart, &flightEnd, &startTangent, &endTangent, t);
    return out;
}

// ---- Board queries -----------------------------------------------------------------------

Vector3 MatchThreeMinigame::BoardOrigin() {
    // Screen offset of the board; piece positions and layout points are relative to it.
    return Vector3(static_cast<float>(BoardOriginX()), static_cast<float>(BoardOriginY()), 0.0f);
}

// Top-left of a cell in board coordinates; e.g. gridOrigin (100, 50) with 40 by 40 cells puts
// column 2, row 1 at (180, 90). Negative rows lie above the grid, where Refill starts new pieces.
Vector3 MatchThreeMinigame::GetCellPosition(int32_t column, int32_t row) const {
    return gridOrigin + Vector3(static_cast<float>(column) * cellWidth, static_cast<float>(row) * cellHeight, 0.0f);
}

// Cells are stored column by column, so column 2, row 1 of a 6-row grid is entry 13; off-grid and
// empty cells both give -1.
int32_t MatchThreeMinigame::GetCellIndex(int32_t column, int32_t row) const {
    if (column < 0 || row < 0 || column >= columns || row >= rows) return -1;
    const size_t cell = static_cast<size_t>(column) * static_cast<size_t>(rows) + static_cast<size_t>(row);
    return cell < grid.size() ? grid[cell] : -1;
}

// Null for an off-grid or empty cell and for an index past the end of pieces.
MatchThreePiece* MatchThreeMinigame::GetPieceAt(int32_t column, int32_t row) const {
    const int32_t index = GetCellIndex(column, row);
    if (index < 0 || static_cast<size_t>(index) >= pieces.size()) return nullptr;
    return pieces[static_cast<size_t>(index)].get();
}

// A kind without a recorded collect point gives the zero vector.
Vector3 MatchThreeMinigame::GetCollectPoint(int32_t kind) const {
    if (kind < 0 || static_cast<size_t>(kind) >= collectPoints.size()) return Vector3();
    return collectPoints[static_cast<size_t>(kind)];
}

// False for kinds without a goal entry, so TagPiece makes such pieces vanish instead of fly.
bool MatchThreeMinigame::KindStillNeeded(int32_t kind) const {
    if (kind < 0 || static_cast<size_t>(kind) >= goalTargets.size() ||
        static_cast<size_t>(kind) >= goalCounts.size()) {
        return false;
    }
    return goalCounts[static_cast<size_t>(kind)] < goalTargets[static_cast<size_t>(kind)];
}

// Returns a cell number, not a piece index. Offsets and cell size are truncated to whole pixels
// and worked in 64 bits. E.g. gridOrigin (100, 50), 40-pixel cells and a point at (185, 95) from
// the board origin give column 2, row 1. Points left of or above the grid give -1, as do cells
// under one pixel.
int32_t MatchThreeMinigame::HitTestCell(int32_t x, int32_t y) const {
    const Vector3 origin = BoardOrigin();
    const int64_t u = static_cast<int64_t>(x) - static_cast<int64_t>(origin.x) - TruncToInt(gridOrigin.x);
    const int64_t v = static_cast<int64_t>(y) - static_cast<int64_t>(origin.y) - TruncToInt(gridOrigin.y);
    const int64_t w = TruncToInt(cellWidth);
    const int64_t h = TruncToInt(cellHeight);
    if (u < 0 || v < 0 || w < 1 || h < 1) return -1;
    const int64_t column = u / w;
    const int64_t row = v / h;
    if (column >= columns || row >= rows) return -1;
    return static_cast<int32_t>(column * rows + row);
}

// In the bar layout this is the sum of each kind's shortfall, each at least 0 and the sum capped
// at INT32_MAX; e.g. targets 5 and 3 with counts 5 and 1 leave 2. With no goals at all the result
// is 0.
int32_t MatchThreeMinigame::RemainingGoal() const {
    if (!IsBarLayout()) return std::max(0, goalTarget - goalCount);
    int64_t remaining = 0;
    const size_t n = std::min(goalTargets.size(), goalCounts.size());
    for (size_t i = 0; i < n; ++i) {
        remaining += std::max<int64_t>(0, static_cast<int64_t>(goalTargets[i]) - goalCounts[i]);
    }
    return static_cast<int32_t>(std::min<int64_t>(remaining, INT32_MAX));
}

// ---- Data file and images ------------------------------------------------------------------

bool MatchThreeMinigame::ReadRecords(std::string* prefix, std::vector<std::pair<int32_t, int32_t>>* records) const {
    // Opens the data file afresh on each call. It gives false without a file name, when the file
    // cannot be opened or when the prefix word is missing. Otherwise every pair after the prefix
    // comes back, record 0 being the header.
    if (dataFile.empty()) return false;
    MinigameDataFile file(dataFile.c_str());
    if (!file.IsOpen() || !file.ReadWord(*prefix)) return false;
    *records = file.ReadPairs();
    return true;
}

// Image indices follow registration order, which DrawBoard relies on: 0 the background, 1 to kinds
// the pieces, and kinds+1 and kinds+2 the selection frames. Then come either one bar and one door,
// or all bars, all doors and the tile.
void MatchThreeMinigame::ReadHeader() {
    std::string prefix;
    std::vector<std::pair<int32_t, int32_t>> records;
    if (!ReadRecords(&prefix, &records) || records.empty()) return;
    const int32_t kinds = records[0].first;
    const int32_t bars = records[0].second;
    // More kinds or bars than a board can show register no images and keep the empty board.
    if (kinds > kMaxKinds || bars > kMaxBars) return;
    kindCount = kinds;
    barCount = bars;

    // Names longer than this buffer are cut short by snprintf.
    char name[512];
    auto add = [&](bool alpha) {
        if (alpha) {
            AddImage(name);
            return;
        }
        // The background goes straight to the texture manager, reusing a texture already loaded
        // under that name, and its id becomes the next image entry.
        TextureManager& manager = g_Application->GetTextureManager();
        int32_t id = manager.FindByName(name);
        if (id < 0) id = manager.AddTexture(name, 0, -1, nullptr, 1, 0, 0, nullptr, 0, 0, 0, 0);
        imageIds.push_back(id);
    };
    const char* p = prefix.c_str();
    std::snprintf(name, sizeof name, "%s_back.jpg", p);
    add(false);
    for (int32_t i = 1; i <= kindCount; ++i) {
        std::snprintf(name, sizeof name, "%s_obj%02i.png", p, i);
        add(true);
    }
    std::snprintf(name, sizeof name, "%s_sel01.png", p);
    add(true);
    std::snprintf(name, sizeof name, "%s_sel02.png", p);
    add(true);
    if (barCount < 1) {
        std::snprintf(name, sizeof name, "%s_bar.png", p);
        add(true);
        std::snprintf(name, sizeof name, "%s_door.png", p);
        add(true);
        return;
    }
    for (int32_t i = 1; i <= barCount; ++i) {
        std::snprintf(name, sizeof name, "%s_bar%02i.png", p, i);
        add(true);
    }
    for (int32_t i = 1; i <= barCount; ++i) {
        std::snprintf(name, sizeof name, "%s_door%02i.png", p, i);
        add(true);
    }
    std::snprintf(name, sizeof name, "%s_tile.png", p);
    add(true);
}

// Records 1 to 4 are shared. Without bars, 5 is the bar, 6 the collect point, 7 the goal (second
// value unused) and 9 the door; others are ignored. With bars, records come in triples per bar
// (position, collect point, goal), one record is skipped and each later one adds a door. E.g. with
// two bars, 5 to 10 are the triples, 11 is skipped, and 12 and 13 are doors.
void MatchThreeMinigame::ApplyRecord(int32_t number, int32_t first, int32_t second) {
    const Vector3 point(static_cast<float>(first), static_cast<float>(second), 0.0f);
    switch (number) {
        case 1:
            rulesTextId = first;
            winTextId = second;
            return;
        case 2:
            cellWidth = static_cast<float>(first);
            cellHeight = static_cast<float>(second);
            return;
        case 3:
            columns = first;
            rows = second;
            return;
        case 4:
            gridOrigin = point;
            return;
        default:
            break;
    }
    if (!IsBarLayout()) {
        if (number == 5) barPosition = point;
        if (number == 6) collectPoint = point;
        if (number == 7) {
            goalTarget = first;
            goalCount = 0;
        }
        if (number == 9) doorPosition = point;
        return;
    }
    const int32_t barRecords = 3 * barCount;
    if (number < 5 + barRecords) {
        switch ((number - 5) % 3) {
            case 0:
                barPositions.push_back(point);
                break;
            case 1:
                collectPoints.push_back(point);
                break;
            default:
                goalTargets.push_back(first);
                goalCounts.push_back(0);
                break;
        }
    } else if (number > 5 + barRecords) {
        doorPositions.push_back(point);
        doorSlides.push_back(0.0f);
    }
}

// Zero columns or rows within range pass as an empty board. Otherwise a 2 by 2 board may use one
// kind, while a 3 by 1 board needs three.
bool MatchThreeMinigame::BoardValuesUsable() const {
    if (columns < 0 || rows < 0 || columns > kMaxSide || rows > kMaxSide) return false;
    if (columns == 0 || rows == 0) return true;
    // The hit test divides by the whole-pixel cell size.
    if (TruncToInt(cellWidth) < 1 || TruncToInt(cellHeight) < 1) return false;
    if (kindCount < 1) return false;
    // The deal never ends without three kinds where a line of three fits.
    const bool lineFits = columns >= 3 || rows >= 3;
    return !(lineFits && kindCount < 3);
}

void MatchThreeMinigame::FreeBoard() {
    grid.clear();
    pieces.clear();
}

// Clears every goal and layout list and re-reads the data file, so goals restart from zero;
// kindCount and barCount stay as the constructor read them.
int32_t MatchThreeMinigame::Restart() {
    boardBusy = 0;
    goalTarget = 0;
    goalCount = 0;
    collectPoint = Vector3();
    barPosition = Vector3();
    doorPosition = Vector3();
    dragArmed = 0;
    doorSlide = 0.0f;
    doorSlides.clear();
    doorPositions.clear();
    barPositions.clear();
    collectPoints.clear();
    goalTargets.clear();
    goalCounts.clear();

    std::string prefix;
    std::vector<std::pair<int32_t, int32_t>> records;
    if (ReadRecords(&prefix, &records)) {
        for (size_t i = 1; i < records.size(); ++i) {
            ApplyRecord(static_cast<int32_t>(i), records[i].first, records[i].second);
        }
    }

    // effectTimer -1 keeps DrawBoard's flash off and its highlights at full strength.
    effectTimer = -1.0f;
    hoverCell = -1;
    selectedCell = -1;
    FreeBoard();

    if (!BoardValuesUsable()) {
        // The empty board of a missing file: nothing to play, goals met at once.
        columns = 0;
        rows = 0;
        goalTarget = 0;
        goalCount = 0;
        barPositions.clear();
        collectPoints.clear();
        goalTargets.clear();
        goalCounts.clear();
        return kStatusOk;
    }

    // Fills every cell with a new piece in column-major order, so at first each piece index equals
    // its cell number.
    grid.assign(static_cast<size_t>(columns) * static_cast<size_t>(rows), -1);
    for (int32_t c = 0; c < columns; ++c) {
        for (int32_t r = 0; r < rows; ++r) {
            auto piece = std::make_unique<MatchThreePiece>();
            piece->column = c;
            piece->row = r;
            piece->position = GetCellPosition(c, r);
            grid[static_cast<size_t>(c) * static_cast<size_t>(rows) + static_cast<size_t>(r)] =
                static_cast<int32_t>(pieces.size());
            pieces.push_back(std::move(piece));
        }
    }
    DealKinds();
    return kStatusOk;
}

// Cells are dealt column by column, so the two cells to the left and the two above are already
// set; a kind that would complete a line with either pair is redrawn. Missing cells read -2, which
// no kind matches.
void MatchThreeMinigame::DealKinds() {
    auto kindAt = [&](int32_t c, int32_t r) {
        const MatchThreePiece* p = GetPieceAt(c, r);
        return p != nullptr ? p->kind : -2;
    };
    for (int32_t c = 0; c < columns; ++c) {
        for (int32_t r = 0; r < rows; ++r) {
            MatchThreePiece* piece = GetPieceAt(c, r);
            if (piece == nullptr) continue;
            int32_t kind = -1;
            do {
                kind = RandomInt(kindCount);
            } while ((c >= 2 && kindAt(c - 1, r) == kind && kindAt(c - 2, r) == kind) ||
                     (r >= 2 && kindAt(c, r - 1) == kind && kindAt(c, r - 2) == kind));
            piece->kind = kind;
        }
    }
}

// Pieces are cloned one by one, keeping null entries in place so grid indices still point at the
// right pieces; grid itself is copied only for a non-empty board.
void MatchThreeMinigame::CopyBoardFrom(const MatchThreeMinigame& other) {
    rulesTextId = other.rulesTextId;
    winTextId = other.winTextId;
    effectTimer = other.effectTimer;
    dragArmed = other.dragArmed;
    gridOrigin = other.gridOrigin;
    kindCount = other.kindCount;
    columns = other.columns;
    rows = other.rows;
    cellWidth = other.cellWidth;
    cellHeight = other.cellHeight;
    pressX = other.pressX;
    pressY = other.pressY;
    boardBusy = other.boardBusy;
    goalTarget = other.goalTarget;
    goalCount = other.goalCount;
    collectPoint = other.collectPoint;
    barPosition = other.barPosition;
    barCount = other.barCount;
    doorPosition = other.doorPosition;
    doorSlide = other.doorSlide;
    doorSlides = other.doorSlides;
    doorPositions = other.doorPositions;
    barPositions = other.barPositions;
    collectPoints = other.collectPoints;
    goalTargets = other.goalTargets;
    goalCounts = other.goalCounts;
    grid.clear();
    if (static_cast<int64_t>(columns) * rows > 0) grid = other.grid;
    hoverCell = other.hoverCell;
    selectedCell = other.selectedCell;
    pieces.clear();
    for (const auto& piece : other.pieces) pieces.push_back(piece ? piece->Clone() : nullptr);
}

// ---- Sound and sparkles ----------------------------------------------------------------------

void MatchThreeMinigame::PlayAtPoint(int32_t wellKnownSound, const Vector3& point) {
    PlayAt(wellKnownSound, point.x, point.y);
}

// Sound positions are screen coordinates; this one takes the current pointer position.
void MatchThreeMinigame::PlayAtCursor(int32_t wellKnownSound) {
    const MouseCursor& cursor = g_Application->GetMouseCursor();
    PlayAt(wellKnownSound, static_cast<float>(cursor.GetX()), static_cast<float>(cursor.GetY()));
}

// Sparkles land at random points of the piece's cell rectangle in screen coordinates; flying
// pieces pass a random 0.05 to 0.15 as the last value, others 0.
void MatchThreeMinigame::PieceSparkles(const MatchThreePiece& piece, int32_t count, bool flying) const {
    const Vector3 origin = BoardOrigin();
    for (int32_t i = 0; i < count; ++i) {
        const float x = RandomFloat(cellWidth);
        const float y = RandomFloat(cellHeight);
        const Vector3 at = origin + piece.position + Vector3(x, y, 0.0f);
        AddHintSparkle(at.x, at.y, 15.0f, flying ? 0.05f + RandomFloat(0.1f) : 0.0f);
    }
}

// ---- Rules ---------------------------------------------------------------------------------

void MatchThreeMinigame::SwapPieces(MatchThreePiece* a, MatchThreePiece* b) {
    // Each piece records its own cell in swapColumn and swapRow before the cells are exchanged, so
    // Settle can send both back. grid is untouched here and is rebuilt from the new columns and
    // rows by the next UpdateBoard.
    a->swapColumn = a->column;
    a->swapRow = a->row;
    b->swapColumn = b->column;
    b->swapRow = b->row;
    std::swap(a->column, b->column);
    std::swap(a->row, b->row);
    a->state = MatchThreePiece::kMoving;
    b->state = MatchThreePiece::kMoving;
    a->swapPending = 1;
    b->swapPending = 1;
}

// Pieces are only tagged here, so a piece in two lines is tagged twice but sparkles once. A flight
// ends half a cell up and left of the target point, so a cell-sized piece ends centred on it.
void MatchThreeMinigame::TagPiece(MatchThreePiece* piece) {
    const Vector3 half = Vector3(cellWidth, cellHeight, 0.0f) * 0.5f;
    if (!IsBarLayout()) {
        piece->StartFlight(piece->position, collectPoint - half);
        piece->state = MatchThreePiece::kTaggedToFly;
    } else if (piece->kind < barCount && KindStillNeeded(piece->kind)) {
        piece->StartFlight(piece->position, GetCollectPoint(piece->kind) - half);
        piece->state = MatchThreePiece::kTaggedToFly;
    } else {
        piece->state = MatchThreePiece::kTaggedToVanish;
    }
    piece->timer = 0.0f;
}

// Each cell is checked as the far end of a horizontal and a vertical triple, so longer lines are
// caught by overlapping triples. A row of four tags cells 0 to 2 and then 1 to 3.
bool MatchThreeMinigame::CollectMatches() {
    bool found = false;
    for (int32_t c = 0; c < columns; ++c) {
        for (int32_t r = 0; r < rows; ++r) {
            MatchThreePiece* p = GetPieceAt(c, r);
            if (p == nullptr) continue;
            MatchThreePiece* a = GetPieceAt(c - 1, r);
            MatchThreePiece* b = GetPieceAt(c - 2, r);
            if (a != nullptr && b != nullptr && a->kind == p->kind && b->kind == p->kind) {
                TagPiece(p);
                TagPiece(a);
                TagPiece(b);
                found = true;
            }
            a = GetPieceAt(c, r - 1);
            b = GetPieceAt(c, r - 2);
            if (a != nullptr && b != nullptr && a->kind == p->kind && b->kind == p->kind) {
                TagPiece(p);
                TagPiece(a);
                TagPiece(b);
                found = true;
            }
        }
    }
    // Tagged pieces start now: flyers with 20 to 24 sparkles, vanishers with 15 to 19.
    for (const auto& piece : pieces) {
        if (!piece) continue;
        if (piece->state == MatchThreePiece::kTaggedToFly) {
            piece->state = MatchThreePiece::kFlying;
            PieceSparkles(*piece, 20 + RandomInt(5), true);
        } else if (piece->state == MatchThreePiece::kTaggedToVanish) {
            piece->state = MatchThreePiece::kVanishing;
            PieceSparkles(*piece, 15 + RandomInt(5), false);
        }
    }
    return found;
}

// Kind per cell in grid's column-major numbering, -1 for an empty cell.
std::vector<int32_t> MatchThreeMinigame::KindsInGridOrder() const {
    std::vector<int32_t> kinds(grid.size(), -1);
    for (size_t i = 0; i < grid.size(); ++i) {
        const int32_t index = grid[i];
        if (index >= 0 && static_cast<size_t>(index) < pieces.size() && pieces[static_cast<size_t>(index)]) {
            kinds[i] = pieces[static_cast<size_t>(index)]->kind;
        }
    }
    return kinds;
}

// Counts the line through the cell along one axis, up to two steps each way, so results run 1 to 5
// and 3 or more is a match. E.g. kinds A A A B in a row, measured from the second A, give 3.
int32_t MatchThreeMinigame::RunLength(const std::vector<int32_t>& kinds, int32_t column, int32_t row,
                                   bool horizontal) const {
    auto at = [&](int32_t c, int32_t r) {
        return kinds[static_cast<size_t>(c) * static_cast<size_t>(rows) + static_cast<size_t>(r)];
    };
    const int32_t kind = at(column, row);
    // An empty cell makes no line.
    if (kind < 0) return 1;
    int32_t count = 1;
    for (int32_t sign : {1, -1}) {
        for (int32_t step = 1; step <= 2; ++step) {
            const int32_t c = horizontal ? column + sign * step : column;
            const int32_t r = horizontal ? row : row + sign * step;
            if (c < 0 || r < 0 || c >= columns || r >= rows || at(c, r) != kind) break;
            ++count;
        }
    }
    return count;
}

namespace {
constexpr int32_t kNeighbourSteps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
}

// Tries each cell against each on-grid neighbour on a copy of the kinds, measuring lines through
// the first cell only. Since every pair is tried from both ends, a line at either cell is seen.
// Stops when the visitor returns true, and gives false when grid does not match the board size.
bool MatchThreeMinigame::ForEachExchange(const ExchangeVisitor& visit) const {
    std::vector<int32_t> kinds = KindsInGridOrder();
    if (kinds.size() != static_cast<size_t>(columns) * static_cast<size_t>(rows)) return false;
    for (int32_t c = 0; c < columns; ++c) {
        for (int32_t r = 0; r < rows; ++r) {
            const size_t cell = static_cast<size_t>(c) * static_cast<size_t>(rows) + static_cast<size_t>(r);
            for (const auto& step : kNeighbourSteps) {
                const int32_t nc = c + step[0];
                const int32_t nr = r + step[1];
                if (nc < 0 || nr < 0 || nc >= columns || nr >= rows) continue;
                const size_t other = static_cast<size_t>(nc) * static_cast<size_t>(rows) + static_cast<size_t>(nr);
                std::swap(kinds[cell], kinds[other]);
                const int32_t rowRun = RunLength(kinds, c, r, true);
                const int32_t columnRun = RunLength(kinds, c, r, false);
                std::swap(kinds[cell], kinds[other]);
                if (visit(static_cast<int32_t>(cell), static_cast<int32_t>(other), rowRun, columnRun)) return true;
            }
        }
    }
    return false;
}

// True as soon as any exchange makes a line of three.
bool MatchThreeMinigame::HasPossibleMove() const {
    return ForEachExchange([](int32_t, int32_t, int32_t rowRun, int32_t columnRun) {
        return rowRun >= 3 || columnRun >= 3;
    });
}

// Lists an exchange once for each line it makes at its starting cell, so exchanges making more
// lines are likelier picks.
std::vector<std::pair<int32_t, int32_t>> MatchThreeMinigame::FindHintCandidates() const {
    std::vector<std::pair<int32_t, int32_t>> candidates;
    ForEachExchange([&](int32_t cell, int32_t other, int32_t rowRun, int32_t columnRun) {
        if (rowRun >= 3) candidates.emplace_back(cell, other);
        if (columnRun >= 3) candidates.emplace_back(cell, other);
        return false;
    });
    return candidates;
}

// ---- Per frame -----------------------------------------------------------------------------

void MatchThreeMinigame::EndHint() {
    hintCellA = -1;
    hintCellB = -1;
    hintPulsesLeft = 0;
    hintPulseTimer = 0.0f;
}

// Starts five one-second pulses even when no exchange is found. The hint cells then stay -1, so
// nothing glows or sparkles, but the pulse sounds still play.
void MatchThreeMinigame::ShowHint() {
    hintCellA = -1;
    hintCellB = -1;
    hintPulseTimer = 1.0f;
    hintPulsesLeft = 5;
    const auto candidates = FindHintCandidates();
    if (candidates.empty()) return;
    const auto& pick = candidates[static_cast<size_t>(RandomInt(static_cast<int32_t>(candidates.size())))];
    hintCellA = pick.first;
    hintCellB = pick.second;
    HintSparkles();
}

bool MatchThreeMinigame::HintCellsOnGrid() const {
    const int32_t cells = columns * rows;
    return hintCellA >= 0 && hintCellA < cells && hintCellB >= 0 && hintCellB < cells;
}

// Cell numbers decode as column = cell / rows and row = cell % rows; e.g. 14 on a 6-row grid is
// column 2, row 2.
void MatchThreeMinigame::HintSparkles() const {
    if (!HintCellsOnGrid()) return;
    for (int32_t cell : {hintCellA, hintCellB}) {
        const MatchThreePiece* piece = GetPieceAt(cell / rows, cell % rows);
        // The count is drawn whether or not the cell holds a piece.
        const int32_t count = 25 + RandomInt(5);
        if (piece != nullptr) PieceSparkles(*piece, count, false);
    }
}

// Each time the one-second timer runs out a pulse is used. After ShowHint the first four expiries
// replay the sound and sparkles, and the fifth clears the hint cells, about five seconds in all.
void MatchThreeMinigame::UpdateHintPulses(float dt) {
    if (!(hintPulseTimer > 0.0f)) return;
    hintPulseTimer -= dt;
    if (hintPulseTimer > 0.0f) return;
    hintPulseTimer = 0.0f;
    hintPulsesLeft -= 1;
    if (hintPulsesLeft < 1) {
        hintCellA = -1;
        hintCellB = -1;
        return;
    }
    PlayAt(kSoundMgHintActivate, 400.0f, 300.0f);
    hintPulseTimer = 1.0f;
    HintSparkles();
}

// Sparkles cover the whole bar image: 20 to 24, plus one per 100 pixels of area, e.g. 80 more for
// a 40 by 200 image.
void MatchThreeMinigame::GoalBurst(int32_t textureIndex, const Vector3& at) const {
    const Texture* texture = g_Application->GetTextureManager().GetTexture(GetTextureId(textureIndex));
    if (texture == nullptr) return;
    const int32_t w = texture->GetWidth();
    const int32_t h = texture->GetHeight();
    const int32_t count = 20 + RandomInt(5) + (w * h) / 100;
    const Vector3 origin = BoardOrigin() + at;
    for (int32_t i = 0; i < count; ++i) {
        const float x = static_cast<float>(RandomInt(w));
        const float y = static_cast<float>(RandomInt(h));
        AddHintSparkle(origin.x + x, origin.y + y);
    }
}

// The burst fires only on the increment that first reaches the target: with target 10, 9 to 10
// bursts and 10 to 11 does not. Image kindCount+3 is the single bar, and kindCount+3+k the bar of
// kind k.
void MatchThreeMinigame::CountFlownPiece(const MatchThreePiece& piece) {
    if (!IsBarLayout()) {
        const int32_t old = goalCount;
        goalCount += 1;
        if (old < goalTarget && goalTarget <= goalCount) GoalBurst(kindCount + 3, barPosition);
        return;
    }
    const int32_t k = piece.kind;
    if (k < 0 || k >= barCount || static_cast<size_t>(k) >= goalCounts.size() ||
        static_cast<size_t>(k) >= goalTargets.size()) {
        return;
    }
    const size_t i = static_cast<size_t>(k);
    const int32_t old = goalCounts[i];
    goalCounts[i] += 1;
    if (old < goalTargets[i] && goalTargets[i] <= goalCounts[i] && i < barPositions.size()) {
        GoalBurst(kindCount + 3 + k, barPositions[i]);
    }
}

// trailTimer advances at trailRate per second, scaled by 0.78125 when the application is under
// 1024 wide. Each time it passes 1, one to three sparkles appear 10 pixels from the piece's
// corner.
void MatchThreeMinigame::Trail(MatchThreePiece* piece, float dt) const {
    const float s = g_Application->GetWidth() < 1024 ? 0.78125f : 1.0f;
    piece->trailTimer += s * piece->trailRate * dt;
    if (!(piece->trailTimer > 1.0f)) return;
    piece->trailTimer -= 1.0f;
    const Vector3 point = BoardOrigin() + piece->position;
    const int32_t count = 1 + RandomInt(3);
    for (int32_t i = 0; i < count; ++i) {
        const float a = RandomFloat(kTwoPi);
        const Vector3 at = point + Vector3(std::cos(a), std::sin(a), 0.0f) * 10.0f;
        AddHintSparkle(at.x, at.y, 10.0f);
    }
}

// Moving, changing and vanishing pieces mark the board busy; flying pieces do not, so play and
// settling go on while they fly.
void MatchThreeMinigame::StepPiece(MatchThreePiece* piece, float dt) {
    switch (piece->state) {
        case MatchThreePiece::kMoving: {
            boardBusy = 1;
            const Vector3 target = GetCellPosition(piece->column, piece->row);
            const float step = kMoveSpeed * dt;
            const Vector3 d = target - piece->position;
            // Moves in a straight line at kMoveSpeed and snaps to the cell once within one frame's
            // step, becoming idle.
            if (VectorLength(d) < step) {
                piece->position = target;
                piece->state = MatchThreePiece::kIdle;
            } else {
                piece->position += NormalizeVector(d) * step;
            }
            // Pieces above the grid fade in: hidden one cell height above its top, half visible
            // half a cell above, and fully shown inside.
            const float top = gridOrigin.y;
            const float y = piece->position.y;
            if (y < top - cellHeight) {
                piece->opacity = 0.0f;
            } else if (y < top) {
                piece->opacity = 1.0f - (top - y) / cellHeight;
            } else {
                piece->opacity = 1.0f;
            }
            return;
        }
        // A one-second crossfade, after which the piece takes nextKind.
        case MatchThreePiece::kChangingKind:
            boardBusy = 1;
            piece->timer += dt;
            if (piece->timer >= 1.0f) {
                piece->timer = 1.0f;
                piece->state = MatchThreePiece::kIdle;
                piece->kind = piece->nextKind;
            }
            return;
        // The timer runs at 1.2 per second. The curve ends at 1 (about 0.83 s), and sounds play on
        // the first frame and at 0.8. The piece is counted at 1.5, fades from 1 to 1.5 and is dead
        // at 2. Each threshold is a crossing between old and new timer, so it fires once.
        case MatchThreePiece::kFlying: {
            piece->opacity = 1.0f;
            const float old = piece->timer;
            piece->timer += 1.2f * dt;
            const Vector3 screen = BoardOrigin() + piece->position;
            if (old <= 0.0f && 0.0f < piece->timer) {
                PlayAtPoint(romeoVariant != 0 ? kSoundMgAlchemySuccess : kSoundMgSoupSuccess, screen);
            }
            // A long frame may carry the timer past 1.5 together with the arrival or the end:
            // the piece is still counted once.
            const bool counted = old < 1.5f && 1.5f <= piece->timer;
            if (piece->timer >= 2.0f) {
                if (counted) CountFlownPiece(*piece);
                piece->opacity = 0.0f;
                piece->timer = 2.0f;
                piece->dead = 1;
                piece->position = piece->flightEnd;
                return;
            }
            if (old < 0.8f && 0.8f <= piece->timer) {
                PlayAtPoint(romeoVariant != 0 ? kSoundMgAlchemy : kSoundMgSoup, screen);
            }
            if (counted) CountFlownPiece(*piece);
            if (piece->timer > 1.0f) {
                // Sits at the flight end while fading; e.g. timer 1.25 gives opacity 0.5.
                piece->opacity = std::max(0.0f, (1.5f - piece->timer) / 0.5f);
                piece->position = piece->flightEnd;
            } else {
                piece->position = piece->FlightPoint(piece->timer);
            }
            // Leaves a trail only while on the curve.
            if (piece->timer <= 1.0f) Trail(piece, dt);
            return;
        }
        // Gone in half a second; its sound plays on the first frame because TagPiece left the
        // timer at 0.
        case MatchThreePiece::kVanishing: {
            boardBusy = 1;
            const float old = piece->timer;
            piece->timer += 2.0f * dt;
            piece->opacity = 1.0f - piece->timer;
            if (old <= 0.0f && 0.0f < piece->timer) {
                PlayAtPoint(kSoundMgAlchemyRegular, BoardOrigin() + piece->position);
            }
            if (piece->timer >= 1.0f) {
                piece->opacity = 0.0f;
                piece->timer = 1.0f;
                piece->dead = 1;
            }
            return;
        }
        default:
            return;
    }
}

// Works each column from the bottom up: a hole takes the nearest piece above it, whose old cell
// becomes a hole handled later in the loop. Without a piece above, a new one starts at row -1, -2
// and so on, so a column's new pieces fall in as a stack.
void MatchThreeMinigame::Refill() {
    for (int32_t c = 0; c < columns; ++c) {
        int32_t s = -1;
        for (int32_t r = rows - 1; r >= 0; --r) {
            const size_t cell = static_cast<size_t>(c) * static_cast<size_t>(rows) + static_cast<size_t>(r);
            if (grid[cell] != -1) continue;
            boardBusy = 1;
            int32_t index = -1;
            bool blocked = false;
            // A blocked hole waits for a later frame but has already marked the board busy.
            for (int32_t above = r - 1; above >= 0; --above) {
                const MatchThreePiece* candidate = GetPieceAt(c, above);
                if (candidate == nullptr) continue;
                // A vanishing piece keeps its place until it is gone: nothing passes it.
                if (candidate->state == MatchThreePiece::kVanishing) {
                    blocked = true;
                    break;
                }
                int32_t& entry = grid[static_cast<size_t>(c) * static_cast<size_t>(rows) + static_cast<size_t>(above)];
                index = entry;
                entry = -1;
                break;
            }
            if (blocked) continue;
            // E.g. two holes at the top of a column: the lower one gets a new piece from row -1,
            // the upper one from row -2, and both travel two rows.
            if (index < 0) {
                auto fresh = std::make_unique<MatchThreePiece>();
                fresh->position = GetCellPosition(c, s);
                fresh->kind = RandomInt(kindCount);
                fresh->opacity = 0.0f;
                s -= 1;
                index = static_cast<int32_t>(pieces.size());
                pieces.push_back(std::move(fresh));
            }
            MatchThreePiece* piece = pieces[static_cast<size_t>(index)].get();
            piece->column = c;
            piece->row = r;
            piece->state = MatchThreePiece::kMoving;
            piece->swapPending = 0;
            grid[cell] = index;
        }
    }
}

// Runs when the board has just fallen quiet. A match keeps the swap that caused it, so pending
// swaps are cleared. Without one, each pending piece goes back to its recorded cell and a fail
// sound plays at their mean position.
void MatchThreeMinigame::Settle() {
    if (CollectMatches()) {
        boardBusy = 1;
        for (const auto& piece : pieces) {
            if (piece) piece->swapPending = 0;
        }
        return;
    }
    Vector3 sum;
    int32_t returned = 0;
    for (const auto& piece : pieces) {
        if (!piece || piece->swapPending == 0) continue;
        piece->column = piece->swapColumn;
        piece->row = piece->swapRow;
        piece->swapPending = 0;
        piece->state = MatchThreePiece::kMoving;
        boardBusy = 1;
        sum += piece->position;
        ++returned;
    }
    if (returned > 0) {
        PlayAtPoint(romeoVariant != 0 ? kSoundMgAlchemyFail : kSoundMgSoupFail,
                       BoardOrigin() + sum / static_cast<float>(returned));
    }
}

// Doors slide in over half a second once their goal is met.
void MatchThreeMinigame::UpdateGoals(float dt) {
    if (!IsBarLayout()) {
        if (goalTarget - goalCount <= 0) doorSlide = std::min(1.0f, doorSlide + 2.0f * dt);
        return;
    }
    const size_t n = std::min(goalTargets.size(), goalCounts.size());
    for (size_t i = 0; i < n && i < doorSlides.size(); ++i) {
        if (goalCounts[i] >= goalTargets[i]) doorSlides[i] = std::min(1.0f, doorSlides[i] + 2.0f * dt);
    }
}

// Steps and erases pieces first; erasing shifts indices, so grid is rebuilt right after from each
// piece's column and row.
void MatchThreeMinigame::UpdateBoard(float dt) {
    const int32_t wasBusy = boardBusy;
    boardBusy = 0;
    for (size_t i = 0; i < pieces.size();) {
        if (!pieces[i]) {
            pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        StepPiece(pieces[i].get(), dt);
        if (pieces[i]->dead != 0) {
            pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        ++i;
    }

    // Flying pieces are left out, so their cells count as holes and refill while they fly;
    // vanishing pieces keep theirs until they die.
    std::fill(grid.begin(), grid.end(), -1);
    for (size_t i = 0; i < pieces.size(); ++i) {
        const MatchThreePiece& piece = *pieces[i];
        if (piece.dead != 0 || piece.state == MatchThreePiece::kFlying) continue;
        if (piece.column < 0 || piece.row < 0 || piece.column >= columns || piece.row >= rows) continue;
        grid[static_cast<size_t>(piece.column) * static_cast<size_t>(rows) + static_cast<size_t>(piece.row)] =
            static_cast<int32_t>(i);
    }

    Refill();

    // Settling runs only on the frame the board turns quiet, so a still board is not re-examined
    // every frame. With no match and no move, idle pieces crossfade to random kinds. When that
    // change ends, Settle and this check run again, collecting any new lines and recolouring until
    // a move exists.
    if (boardBusy == 0 && wasBusy != 0) {
        Settle();
        if (boardBusy == 0 && !HasPossibleMove()) {
            boardBusy = 1;
            for (const auto& piece : pieces) {
                if (!piece || piece->state != MatchThreePiece::kIdle) continue;
                piece->nextKind = RandomInt(kindCount);
                piece->timer = 0.0f;
                piece->state = MatchThreePiece::kChangingKind;
            }
        }
    }

    UpdateGoals(dt);
}

// ---- Input -----------------------------------------------------------------------------------

void MatchThreeMinigame::SelectCell(int32_t cell, int32_t x, int32_t y) {
    // A fresh selection clicks and arms dragging from the press point.
    PlayAtCursor(kSoundMgClick);
    selectedCell = cell;
    dragArmed = 1;
    pressX = x;
    pressY = y;
}

// Hover updates even while busy, but presses then do nothing. Any button but the left, or a press
// off the grid, clears the selection.
void MatchThreeMinigame::BoardMouseDown(int32_t x, int32_t y, int32_t button) {
    hoverCell = HitTestCell(x, y);
    if (boardBusy != 0) return;
    if (button != 0) {
        selectedCell = -1;
        return;
    }
    const int32_t cell = hoverCell;
    if (cell < 0) {
        selectedCell = -1;
        return;
    }
    if (selectedCell < 0 || rows < 1) {
        SelectCell(cell, x, y);
        return;
    }
    const int32_t sc = selectedCell / rows;
    const int32_t sr = selectedCell % rows;
    const int32_t pc = cell / rows;
    const int32_t pr = cell % rows;
    MatchThreePiece* selected = GetPieceAt(sc, sr);
    MatchThreePiece* pressed = GetPieceAt(pc, pr);
    // A second press swaps with the selected piece when both are idle and at most one step apart;
    // diagonal cells are two steps away and only re-select.
    if (selected != nullptr && pressed != nullptr && selected->state == MatchThreePiece::kIdle &&
        pressed->state == MatchThreePiece::kIdle && std::abs(sc - pc) + std::abs(sr - pr) < 2) {
        PlayAtCursor(kSoundMgClick);
        SwapPieces(selected, pressed);
        selectedCell = -1;
        return;
    }
    SelectCell(cell, x, y);
}

// A drag swaps once the pointer is more than a fifth of the mean cell side from the press, e.g. 8
// pixels for 40-pixel cells. The swap goes toward the neighbour on the axis of larger movement,
// and ties go vertical.
void MatchThreeMinigame::BoardMouseMove(int32_t x, int32_t y) {
    if (selectedCell >= 0 && dragArmed != 0 && rows >= 1) {
        const float dx = static_cast<float>(x - pressX);
        const float dy = static_cast<float>(y - pressY);
        if (std::sqrt(dx * dx + dy * dy) > 0.2f * (cellWidth + cellHeight) / 2.0f) {
            int32_t c = selectedCell / rows;
            int32_t r = selectedCell % rows;
            MatchThreePiece* selected = GetPieceAt(c, r);
            if (std::fabs(dy) >= std::fabs(dx)) {
                r += dy >= 0.0f ? 1 : -1;
            } else {
                c += dx >= 0.0f ? 1 : -1;
            }
            MatchThreePiece* neighbour = GetPieceAt(c, r);
            if (selected != nullptr && neighbour != nullptr && selected->state == MatchThreePiece::kIdle &&
                neighbour->state == MatchThreePiece::kIdle) {
                SwapPieces(selected, neighbour);
                selectedCell = -1;
                dragArmed = 0;
                EndHint();
            }
        }
    }
    hoverCell = HitTestCell(x, y);
}

// Releasing the left button disarms dragging but keeps the selection, so a second press can still
// complete a swap.
void MatchThreeMinigame::BoardMouseUp(int32_t button) {
    if (button == 0) dragArmed = 0;
}

// ---- Drawing ---------------------------------------------------------------------------------

namespace {

// The images of one Draw: the board origin, the opacity and the flash.
struct BoardPainter {
    SpriteRenderer* sprites = nullptr;
    gfx::Device* device = nullptr;
    const MatchThreeMinigame* board = nullptr;
    Vector3 origin;
    // Rises from 0 to 1 and falls back, set by DrawBoard from effectTimer; at 0 no second pass is
    // drawn.
    float flash = 0.0f;

    // Texture of an image-list entry, or null when the manager has none.
    Texture* Image(int32_t index) const {
        return g_Application->GetTextureManager().GetTexture(board->GetTextureId(index));
    }
    // The image at its own size with its top-left at the board point; with the flash, once more
    // additively at the opacity times the flash.
    void Draw(int32_t index, const Vector3& at, int32_t blend, float opacity, bool withFlash) const {
        Texture* texture = Image(index);
        if (texture == nullptr) return;
        const float w = static_cast<float>(texture->GetWidth());
        const float h = static_cast<float>(texture->GetHeight());
        sprites->DrawImage(device, blend, origin.x + at.x, origin.y + at.y, w, h, texture, 255, 255, 255, opacity, 0);
        if (withFlash && flash > 0.0f) {
            sprites->DrawImage(device, 3, origin.x + at.x, origin.y + at.y, w, h, texture, 255, 255, 255,
                               opacity * flash, 0);
        }
    }
    // A goal bar filled from the bottom to the fraction.
    void DrawBar(int32_t index, const Vector3& at, float fill, float a) const {
        Texture* texture = Image(index);
        if (texture == nullptr) return;
        const float w = static_cast<float>(texture->GetWidth());
        const float h = static_cast<float>(texture->GetHeight());
        // Cuts the empty part off the top: fill 0.25 of a 200-pixel bar cuts 150, drawing the
        // lower 50 pixels from texture coordinate 0.75 down.
        const float cut = h * (1.0f - fill);
        sprites->DrawImagePart(device, 0, 0.0f, 1.0f - fill, 1.0f, 1.0f, origin.x + at.x, origin.y + at.y + cut, w,
                               h - cut, texture, 255, 255, 255, a);
        if (flash > 0.0f) {
            sprites->DrawImagePart(device, 3, 0.0f, 1.0f - fill, 1.0f, 1.0f, origin.x + at.x, origin.y + at.y + cut,
                                   w, h - cut, texture, 255, 255, 255, flash * a * a);
        }
    }
    // A door slid in from just left of the layout by the fraction.
    void DrawDoor(int32_t index, const Vector3& rest, float slide, float a) const {
        Texture* texture = Image(index);
        if (texture == nullptr) return;
        const float w = static_cast<float>(texture->GetWidth());
        // E.g. width 100 and rest x 300: slide 0 puts the door at -100, 0.5 at 100, and 1 at its
        // rest.
        Draw(index, Vector3(-w + (w + rest.x) * slide, rest.y, 0.0f), 0, a, true);
    }
};

// A zero target draws an empty bar instead of dividing by zero; counts past the target stay full.
float FillOf(int32_t count, int32_t target) {
    if (target == 0) return 0.0f;
    return std::clamp(static_cast<float>(count) / static_cast<float>(target), 0.0f, 1.0f);
}

}  // namespace

// Board position of a cell number, or the grid origin when there are no rows.
Vector3 MatchThreeMinigame::CellPositionOfIndex(int32_t cell) const {
    if (rows < 1) return gridOrigin;
    return GetCellPosition(cell / rows, cell % rows);
}

// While effectTimer runs from 0 to 0.5 the highlights fade out (b 1 to 0) and the flash rises,
// peaking at 0.5 and gone by 1. E.g. effectTimer 0.25 gives b and f both 0.5. Layers go
// background, goal tiles, highlights, pieces, hint glow, bars, doors, flying pieces and the
// selection frame.
void MatchThreeMinigame::DrawBoard(float a, gfx::Device* device) const {
    SpriteRenderer* sprites = g_Application->GetScreenRenderer();
    if (sprites == nullptr || device == nullptr) return;
    float b = 1.0f;
    float f = 0.0f;
    if (effectTimer > 0.0f) {
        b = std::clamp((0.5f - effectTimer) / 0.5f, 0.0f, 1.0f);
        f = effectTimer / 0.5f;
        if (f > 1.0f) f = 2.0f - f;
        f = std::clamp(f, 0.0f, 1.0f);
    }
    BoardPainter paint{sprites, device, this, BoardOrigin(), f};
    const int32_t k = kindCount;
    const int32_t n = barCount;

    paint.Draw(0, Vector3(), 0, a, true);

    // Tiles mark pieces of kinds with a bar. Each fades as its kind's door slides in, and with the
    // change of a piece whose next kind no longer needs a bar.
    if (n >= 1) {
        for (const auto& piece : pieces) {
            if (!piece || piece->state == MatchThreePiece::kFlying || piece->kind < 0 || piece->kind >= n) continue;
            if (!(a * piece->opacity > 0.0f)) continue;
            const size_t kind = static_cast<size_t>(piece->kind);
            const float t = kind < doorSlides.size() ? 1.0f - doorSlides[kind] : 1.0f;
            float m = 1.0f;
            if (piece->state == MatchThreePiece::kChangingKind &&
                (piece->nextKind >= n || !KindStillNeeded(piece->nextKind))) {
                m = 1.0f - piece->timer;
            }
            paint.Draw(k + 3 + 2 * n, piece->position, 0, a * 0.6f * piece->opacity * m * t, true);
        }
    }

    // Hover and selection glows show only on a quiet board; a selected cell under the pointer is
    // drawn once.
    if (boardBusy == 0 && b > 0.0f) {
        if (hoverCell >= 0) paint.Draw(k + 1, CellPositionOfIndex(hoverCell), 3, a * b, false);
        if (selectedCell >= 0 && selectedCell != hoverCell) {
            paint.Draw(k + 1, CellPositionOfIndex(selectedCell), 3, a * b, false);
        }
    }

    const bool hinted = HintCellsOnGrid() && static_cast<size_t>(columns) * static_cast<size_t>(rows) <= grid.size();
    for (size_t i = 0; i < pieces.size(); ++i) {
        const MatchThreePiece* piece = pieces[i].get();
        if (piece == nullptr || piece->state == MatchThreePiece::kFlying || piece->kind < 0) continue;
        if (!(a * piece->opacity > 0.0f)) continue;
        const bool changing = piece->state == MatchThreePiece::kChangingKind;
        const float m = changing ? 1.0f - piece->timer : 1.0f;
        paint.Draw(piece->kind + 1, piece->position, 0, a * piece->opacity * m, true);
        if (changing && piece->nextKind >= 0) {
            paint.Draw(piece->nextKind + 1, piece->position, 0, (1.0f - m) * a * piece->opacity, true);
        }
        const int32_t index = static_cast<int32_t>(i);
        // Hint pieces are found by comparing grid entries with this piece's index. The glow
        // reaches full as the pulse timer falls from 1 to 0.5 and fades out by 0.
        if (hinted && (grid[static_cast<size_t>(hintCellA)] == index || grid[static_cast<size_t>(hintCellB)] == index)) {
            float g = hintPulseTimer / 0.5f;
            if (g > 1.0f) g = 2.0f - g;
            paint.Draw(piece->kind + 1, piece->position, 3, g * a * piece->opacity * m, false);
        }
    }

    if (n < 1) {
        paint.DrawBar(k + 3, barPosition, FillOf(goalCount, goalTarget), a);
    } else {
        const size_t bars = std::min({barPositions.size(), goalTargets.size(), goalCounts.size()});
        for (size_t i = 0; i < bars; ++i) {
            paint.DrawBar(k + 3 + static_cast<int32_t>(i), barPositions[i], FillOf(goalCounts[i], goalTargets[i]), a);
        }
    }

    if (n < 1) {
        if (doorSlide > 0.0f) paint.DrawDoor(k + 4, doorPosition, doorSlide, a);
    } else {
        for (size_t i = 0; i < doorSlides.size() && i < doorPositions.size(); ++i) {
            if (doorSlides[i] > 0.0f) paint.DrawDoor(k + 3 + n + static_cast<int32_t>(i), doorPositions[i], doorSlides[i], a);
        }
    }

    // Flying pieces go over bars and doors. From timer 0.9 to 2 an arrival animation plays on the
    // piece's cell centre, sized from the larger cell side and turned by the piece's random angle.
    for (const auto& piece : pieces) {
        if (!piece || piece->state != MatchThreePiece::kFlying || piece->kind < 0) continue;
        if (paint.Image(piece->kind + 1) == nullptr) continue;
        if (a * piece->opacity > 0.0f) paint.Draw(piece->kind + 1, piece->position, 0, a * piece->opacity, true);
        if (piece->timer >= 0.9f) {
            const float u = std::clamp((piece->timer - 0.9f) / 1.1f, 0.0f, 1.0f);
            const Vector3 centre = paint.origin + piece->position + Vector3(cellWidth / 2.0f, cellHeight / 2.0f, 0.0f);
            sprites->DrawAnimSprite(device, 3, centre.x, centre.y, std::max(cellWidth, cellHeight) * 3.5f / 2.0f,
                                    piece->angle, g_FlyArrivalAnimation, u, 255, 255, 255, 0, a * 0.3f);
        }
    }

    // The selection frame is drawn over everything else.
    if (selectedCell >= 0 && b > 0.0f) paint.Draw(k + 2, CellPositionOfIndex(selectedCell), 0, a * b, false);
}

// ---- The window's operations -------------------------------------------------------------

MatchThreeMinigame::MatchThreeMinigame(const char* title, const char* dataFileName) : Minigame(title) {
    // A title equal to this encoded constant selects the alchemy sounds over the soup sounds in
    // StepPiece and Settle.
    static constexpr const auto& kRomeoTitle = "Ромео. Матч 3"_cp1251;
    romeoVariant = this->title == kRomeoTitle.c_str() ? 1 : 0;
    if (dataFileName != nullptr) dataFile = dataFileName;
    rulesShown = 1;
    hintPeriod = 7.0f;
    // Registers the images at construction; Restart reads the remaining records each time it runs.
    ReadHeader();
}

MatchThreeMinigame::~MatchThreeMinigame() {
    // Qualified call, so this class's Reset clears the hint, board and shell in the destructor.
    MatchThreeMinigame::Reset();
}

// Marks every goal met without touching the board, so RemainingGoal drops to 0 and Update starts
// the win sequence.
int32_t MatchThreeMinigame::ArrangeSolution() {
    if (IsBarLayout()) {
        for (size_t i = 0; i < goalCounts.size() && i < goalTargets.size(); ++i) goalCounts[i] = goalTargets[i];
    } else {
        goalCount = goalTarget;
    }
    return kStatusOk;
}

// The new object's constructor reads the header and registers the images again before the base and
// board fields are copied over.
std::unique_ptr<LevelMinigame> MatchThreeMinigame::Clone() const {
    auto copy = std::make_unique<MatchThreeMinigame>(title.c_str(), dataFile.c_str());
    copy->CopyBaseFields(*this);
    copy->CopyBoardFrom(*this);
    return copy;
}

// No hint while pieces move; BeginHint decides whether one may be used now.
int32_t MatchThreeMinigame::UseHint() {
    if (boardBusy == 0 && BeginHint()) ShowHint();
    return kStatusOk;
}

int32_t MatchThreeMinigame::Reset() {
    Minigame::Reset();
    dragArmed = 0;
    EndHint();
    FreeBoard();
    ResetShell();
    return kStatusOk;
}

int32_t MatchThreeMinigame::Open() {
    if (BeginOpen()) Restart();
    return kStatusOk;
}

int32_t MatchThreeMinigame::LoadResources() {
    LoadImages();
    return kStatusOk;
}

int32_t MatchThreeMinigame::ReleaseResources() {
    ReleaseImages();
    return kStatusOk;
}

int32_t MatchThreeMinigame::OnMouseMove(int32_t x, int32_t y) {
    // Cleared first so a move the shell takes leaves no cell hovered.
    hoverCell = -1;
    if (ShellMouseMove(x, y) != 0) return 1;
    BoardMouseMove(x, y);
    return 1;
}

int32_t MatchThreeMinigame::OnMouseDown(int32_t x, int32_t y, int32_t button, SceneObject** /*hover*/,
                                        SceneObject** /*highlight*/) {
    // Any press ends a shown hint, even one the shell consumes.
    EndHint();
    if (ShellMouseDown(x, y) != 0) return 1;
    BoardMouseDown(x, y, button);
    return 1;
}

int32_t MatchThreeMinigame::OnMouseUp(int32_t /*x*/, int32_t /*y*/, int32_t button) {
    BoardMouseUp(button);
    return 1;
}

int32_t MatchThreeMinigame::Update(float dt, SceneObject** /*hover*/, SceneObject** /*highlight*/) {
    // Hint pulses count down even on frames where ShellUpdate stops the board.
    UpdateHintPulses(dt);
    if (!ShellUpdate(dt)) return kStatusOk;
    UpdateBoard(dt);
    // Checked every frame, so an empty board or met goals start the win sequence at once.
    if (RemainingGoal() < 1) StepWinSequence(dt, kWinRate, kWinEnd);
    return kStatusOk;
}

int32_t MatchThreeMinigame::Draw(float alpha, gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    if (visible == 0) return kStatusOk;
    const float a = alpha * this->alpha;
    DrawFadeOverlay(a, device);
    DrawBoard(a, device);
    DrawShellTop(a, effectTimer, device);
    return kStatusOk;
}
