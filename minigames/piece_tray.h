#pragma once
// What the tray puzzles share about their pieces: the turned extents, the random place in the
// tray, the hit test of a turned piece, the slide back into the tray at 1000 pixels a second,
// the shuffled insertion and the move to the top of the drawing order. Positions are board
// coordinates; a piece's position is its centre while it lies free.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/vector3.h"
#include "minigames/puzzle_piece.h"

class Texture;

using PieceList = std::vector<std::unique_ptr<PuzzlePiece>>;

// The pieces' states in every tray puzzle.
constexpr int32_t kPieceFree = 0;
constexpr int32_t kPieceReturning = 1;
constexpr int32_t kPiecePlaced = 2;

// Pieces glide back into the tray at this speed, in pixels per second.
constexpr float kPieceGlideSpeed = 1000.0f;

// The tray, board coordinates; its bottom is raised when pieces turn (room for the rotate button).
struct PieceTray {
    int32_t left = 20;
    int32_t top = 20;
    int32_t right = 245;
    int32_t bottom = 424;

    static constexpr int32_t kBottomWithRotation = 346;

    // The image's width and height, swapped for quarter turns 1 and 3; false (and 0 x 0)
    // without an image.
    static bool TurnedExtents(const Texture* image, int32_t quarterTurn, float* w, float* h);
    // The next quarter turn: 3 wraps to 0.
    static int32_t NextQuarterTurn(int32_t quarterTurn) { return (quarterTurn + 1) & 3; }

    // A random start position for a piece of that image and turn, so that a piece that fits lies
    // wholly inside the tray; a missing image counts as 100 x 100.
    Vector3 ScatterPosition(const Texture* image, int32_t quarterTurn) const;

    // Whether the board point lies on an opaque pixel of the piece drawn turned around its
    // position; false without an image.
    static bool HitTestTurned(Texture* image, const PuzzlePiece& piece, float x, float y);

    // The point of the tray nearest to the piece where its turned box fits: x into
    // [left + w/2, right - w/2] and y into [top + h/2, round(bottom - h/2)], the left and top
    // limits winning for a piece larger than the tray.
    Vector3 ClampIntoTray(const Vector3& position, float w, float h) const;
    // Sets the glide target to the nearest place in the tray. When it is farther than 0.00001 the
    // piece starts returning (true); otherwise it is put on the target and keeps its state.
    // Nothing happens without an image (false).
    bool ReturnPiece(const Texture* image, PuzzlePiece& piece) const;
    // As ReturnPiece, with the target's height drawn anew in the tray before the clamping; a
    // piece already there becomes free.
    bool ReturnPieceScattered(const Texture* image, PuzzlePiece& piece) const;
};

// Moves every returning piece toward its target by dt x 1000 pixels; a piece that arrives is
// put on its target and becomes free, and `landed` is called with it.
template <typename Landed>
void GlideReturningPieces(PieceList& pieces, float dt, Landed&& landed) {
    const float step = dt * kPieceGlideSpeed;
    for (auto& piece : pieces) {
        if (piece->state != kPieceReturning) continue;
        const Vector3 toTarget = piece->target - piece->position;
        const float distance = VectorLength(toTarget);
        if (distance <= 0.00001f || step >= distance) {
            piece->position = piece->target;
            piece->state = kPieceFree;
            landed(*piece);
        } else {
            piece->position += NormalizeVector(toTarget) * step;
        }
    }
}

// Inserts the piece before a random entry (appends to an empty list), shuffling the drawing order.
void InsertShuffled(PieceList& pieces, std::unique_ptr<PuzzlePiece> piece);
// Moves the entry to the end of the list (drawn on top) and returns its new index; the index
// `follow` (a carried or hovered entry) is brought along. Nothing for an index out of range.
int32_t MoveToTop(PieceList& pieces, int32_t index, int32_t* follow);
