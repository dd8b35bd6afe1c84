#pragma once
// The match-three mini-game: a grid of pieces of several kinds; swapping two neighbours that make
// a line of three or more collects the line, whose pieces fly to their goal or vanish, while the
// pieces above fall and new ones drop in. Goals are one count of any kind, or one count per kind
// for the first kinds (the bar layout).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/vector3.h"
#include "minigames/minigame.h"

namespace gfx {
class Device;
}

// One piece of the board.
class MatchThreePiece {
  public:
    enum State : int32_t {
        kIdle = 0,
        kMoving = 1,
        kChangingKind = 2,
        kFlying = 3,
        kVanishing = 4,
        kTaggedToFly = 5,
        kTaggedToVanish = 6,
    };

    MatchThreePiece();
    virtual ~MatchThreePiece() = default;

    std::unique_ptr<MatchThreePiece> Clone() const;
    // Starts a curved flight from start to end: both tangents as long as the way, bent 30 to 60
    // degrees off it, each to a side of its own.
    void StartFlight(const Vector3& start, const Vector3& end);
    // The point of the flight at t (0..1).
    Vector3 FlightPoint(float t) const;

    float angle = 0.0f;
    float trailTimer = 0.0f;
    float trailRate = 25.0f;
    Vector3 startTangent;
    Vector3 endTangent;
    Vector3 flightStart;
    Vector3 flightEnd;
    int32_t kind = -1;
    int32_t nextKind = -1;
    Vector3 position;
    int32_t state = kIdle;
    int32_t column = -1;
    int32_t row = -1;
    int32_t swapColumn = -1;
    int32_t swapRow = -1;
    int32_t swapPending = 0;
    int32_t dead = 0;
    float opacity = 1.0f;
    float timer = 0.0f;

  private:
    MatchThreePiece(const MatchThreePiece&) = default;
    MatchThreePiece& operator=(const MatchThreePiece&) = delete;
};

class MatchThreeMinigame : public Minigame {
  public:
    // Largest column and row count, kind count and bar count a data file may give.
    static constexpr int32_t kMaxSide = 64;
    static constexpr int32_t kMaxKinds = 64;
    static constexpr int32_t kMaxBars = 64;
    // Win sequence: rate per second and end value of effectTimer.
    static constexpr float kWinRate = 0.6f;
    static constexpr float kWinEnd = 1.2f;

    // Reads the image prefix and record 0 of the data file and registers the board images.
    MatchThreeMinigame(const char* title, const char* dataFileName);
    ~MatchThreeMinigame() override;
    MatchThreeMinigame(const MatchThreeMinigame&) = delete;
    MatchThreeMinigame& operator=(const MatchThreeMinigame&) = delete;

    // ---- Virtual operations ----
    // A fresh board: records 1 and up read again, a new grid dealt without a line of three.
    int32_t Restart() override;
    int32_t ArrangeSolution() override;
    std::unique_ptr<LevelMinigame> Clone() const override;
    int32_t UseHint() override;
    int32_t Reset() override;
    int32_t Open() override;
    int32_t LoadResources() override;
    int32_t ReleaseResources() override;
    int32_t OnMouseMove(int32_t x, int32_t y) override;
    int32_t OnMouseDown(int32_t x, int32_t y, int32_t button, SceneObject** hover,
                        SceneObject** highlight) override;
    int32_t OnMouseUp(int32_t x, int32_t y, int32_t button) override;
    int32_t Update(float dt, SceneObject** hover, SceneObject** highlight) override;
    int32_t Draw(float alpha, gfx::Device* device) override;

    // ---- Board queries ----
    Vector3 GetCellPosition(int32_t column, int32_t row) const;
    int32_t GetCellIndex(int32_t column, int32_t row) const;
    MatchThreePiece* GetPieceAt(int32_t column, int32_t row) const;
    // The image list entry; -1 outside the list.
    int32_t GetTextureId(int32_t index) const { return GetImageId(index); }
    Vector3 GetCollectPoint(int32_t kind) const;
    bool KindStillNeeded(int32_t kind) const;
    // The cell under a screen point, -1 for none.
    int32_t HitTestCell(int32_t x, int32_t y) const;
    // The top-left of a cell given by its index.
    Vector3 CellPositionOfIndex(int32_t cell) const;
    // Both hint cells lie on the grid.
    bool HintCellsOnGrid() const;
    bool IsBarLayout() const { return barCount >= 1; }
    // Goal pieces still to collect; the board is solved below 1.
    int32_t RemainingGoal() const;
    const std::vector<int32_t>& ImageList() const { return imageIds; }

    // ---- Rules ----
    // Tags and sends off every line of three or more; true when a line was found.
    bool CollectMatches();
    // True when some swap of neighbours would make a line.
    bool HasPossibleMove() const;
    // Exchanges the cells of two pieces and sets both moving to their new cells.
    static void SwapPieces(MatchThreePiece* a, MatchThreePiece* b);
    // The candidate swaps of the hint, as pairs of cells, in search order.
    std::vector<std::pair<int32_t, int32_t>> FindHintCandidates() const;

    // ---- Board parts of the operations ----
    // Reads the image prefix and record 0 and registers the board images (the constructor's).
    void ReadHeader();
    // Frees the grid and every piece.
    void FreeBoard();
    // The hint pulses (every window state).
    void UpdateHintPulses(float dt);
    // Piece pass, grid rebuild, refill, settling, reshuffle and goals of one running frame.
    void UpdateBoard(float dt);
    // Hint cells -1, no pulses.
    void EndHint();
    // The hint step once the window's conditions hold.
    void ShowHint();
    void BoardMouseDown(int32_t x, int32_t y, int32_t button);
    void BoardMouseMove(int32_t x, int32_t y);
    void BoardMouseUp(int32_t button);
    // The board's layers at opacity a, from the background to the selection frame.
    void DrawBoard(float a, gfx::Device* device) const;

    // The board origin on the screen.
    static Vector3 BoardOrigin();

    int32_t romeoVariant = 0;
    Vector3 gridOrigin;
    int32_t kindCount = 0;
    int32_t columns = 0;
    int32_t rows = 0;
    float cellWidth = 10.0f;
    float cellHeight = 10.0f;
    int32_t pressX = 0;
    int32_t pressY = 0;
    int32_t boardBusy = 0;
    int32_t goalTarget = 0;
    int32_t goalCount = 0;
    Vector3 collectPoint;
    Vector3 barPosition;
    int32_t barCount = 0;
    Vector3 doorPosition;
    float doorSlide = 0.0f;
    std::vector<float> doorSlides;
    std::vector<Vector3> doorPositions;
    std::vector<Vector3> barPositions;
    std::vector<Vector3> collectPoints;
    std::vector<int32_t> goalTargets;
    std::vector<int32_t> goalCounts;
    std::vector<int32_t> grid;
    std::vector<std::unique_ptr<MatchThreePiece>> pieces;
    std::string dataFile;
    int32_t hintPulsesLeft = 0;
    float hintPulseTimer = 0.0f;
    int32_t hintCellA = -1;
    int32_t hintCellB = -1;
    int32_t dragArmed = 0;
    int32_t hoverCell = -1;
    int32_t selectedCell = -1;

  protected:
    // count sparkles at random points of the piece's cell; a flying piece's begin later in life.
    void PieceSparkles(const MatchThreePiece& piece, int32_t count, bool flying) const;

  private:
    // Reads the data file; false when it cannot be opened or its word cannot be read.
    bool ReadRecords(std::string* prefix, std::vector<std::pair<int32_t, int32_t>>* records) const;
    void ApplyRecord(int32_t number, int32_t first, int32_t second);
    // True when the read values describe a board this class can play.
    bool BoardValuesUsable() const;
    void DealKinds();
    void CopyBoardFrom(const MatchThreeMinigame& other);
    void TagPiece(MatchThreePiece* piece);
    void StepPiece(MatchThreePiece* piece, float dt);
    void CountFlownPiece(const MatchThreePiece& piece);
    void GoalBurst(int32_t imageIndex, const Vector3& at) const;
    void Trail(MatchThreePiece* piece, float dt) const;
    void Refill();
    void Settle();
    void UpdateGoals(float dt);
    void SelectCell(int32_t cell, int32_t x, int32_t y);
    void PlayAtPoint(int32_t wellKnownSound, const Vector3& point);
    void PlayAtCursor(int32_t wellKnownSound);
    // Tries every exchange of a cell with its neighbours (left, right, up, down) on a copy of the
    // kinds, in grid order, and hands the runs through the cell that received the other kind to
    // the visitor; stops and returns true when the visitor does.
    using ExchangeVisitor = std::function<bool(int32_t cell, int32_t other, int32_t rowRun, int32_t columnRun)>;
    bool ForEachExchange(const ExchangeVisitor& visit) const;
    void HintSparkles() const;
    // The kinds in grid order, -1 for an empty cell.
    std::vector<int32_t> KindsInGridOrder() const;
    // Equal kinds through (column, row) along one axis of the kind array, at most 2 each way.
    int32_t RunLength(const std::vector<int32_t>& kinds, int32_t column, int32_t row, bool horizontal) const;
};
