#pragma once
// What the tray puzzles (picture puzzle, supplies packing, wires) share on top of the mini-game
// base: the data file's image prefix and first record, the image list, the pieces in drawing
// order with the hovered and carried entries, the tray, the rotate button, the hint blink and
// the sparkle burst over a piece, and the sounds at the cursor.

#include <cstdint>
#include <string>
#include <vector>

#include "core/vector3.h"
#include "minigames/minigame.h"
#include "minigames/piece_tray.h"

class Texture;

// A piece count beyond this reads as a first record that cannot be read.
constexpr int32_t kMaxTrayPieces = 256;

class TrayMinigame : public Minigame {
  public:
    // When closed: opening, the rotate button's hover cleared, and a fresh board (Restart).
    int32_t Open() override;
    int32_t LoadResources() override;
    int32_t ReleaseResources() override;

    // The texture id of an image list entry; -1 for an entry outside the list.
    int32_t GetImageTextureId(int32_t entry) const;
    // A random start position in the tray for piece i at that quarter turn.
    Vector3 ScatterPosition(int32_t i, int32_t quarterTurn) const;
    // Sends the piece back into the tray when it lies outside (state returning); a piece inside
    // stays where it is.
    void ReturnPieceToTray(int32_t index);
    // 1 when the board point is on an opaque pixel of the piece of that list entry as drawn.
    virtual int32_t HitTestPiece(int32_t index, float x, float y) const = 0;

    // Read-only views for tests and the drawing.
    const PieceList& Pieces() const { return pieces; }
    const PieceTray& Tray() const { return tray; }
    const std::vector<Vector3>& Points() const { return points; }
    int32_t GetPieceCount() const { return pieceCount; }
    int32_t GetRotationFlag() const { return rotationFlag; }
    int32_t GetCarriedPiece() const { return carriedPiece; }
    int32_t GetHoveredPiece() const { return hoveredPiece; }
    float GetWinTimer() const { return effectTimer; }

  protected:
    // Reads the prefix and the first record of the data file and registers the piece images and
    // `extraImages` more ("%s%02i.png", numbered from 1). A file that cannot be opened, a prefix or
    // first record that cannot be read or a piece count outside 0..256 leaves no pieces and no
    // images. The tray's bottom is raised when the rotation flag is set.
    TrayMinigame(const char* title, const char* path, int32_t extraImages);

    // The records after the first of the data file, read again: (first, second), a missing second
    // number read as 0. False, with no records, when the file cannot be opened.
    bool ReadRecords(std::vector<std::pair<int32_t, int32_t>>* records) const;
    // A restart of a board whose records are the texts (record 1), the snap distance into `snap`
    // (record 2) and the places (the rest): the records are read, the run state is cleared and
    // the pieces are dealt again.
    void RestartPlacedBoard(float* snap);
    // The pointer move of a board with the rotate button: the shell first, then the button's
    // hover and the pieces.
    int32_t RotatingBoardMouseMove(int32_t x, int32_t y);

    // The texture of an image list entry, of a piece's own image; null when missing.
    Texture* ImageAt(int32_t entry) const { return GetImage(entry); }
    Texture* PieceImage(const PuzzlePiece& piece) const { return GetImage(piece.index); }
    // The point list entry, null when the list is shorter.
    const Vector3* PointAt(int32_t entry) const;

    // The board origin on screen.
    static Vector3 BoardOrigin() {
        return Vector3(static_cast<float>(BoardOriginX()), static_cast<float>(BoardOriginY()), 0.0f);
    }
    // A mouse position in board coordinates.
    static Vector3 ToBoard(int32_t x, int32_t y);

    // Deletes every piece and makes n new ones at random quarter turns (0 without the rotation
    // flag), scattered in the tray and shuffled; `prepare` is called on each before insertion.
    template <typename Prepare>
    void BuildPieces(Prepare&& prepare) {
        pieces.clear();
        for (int32_t i = 0; i < pieceCount; ++i) {
            auto piece = std::make_unique<PuzzlePiece>();
            piece->index = i;
            if (rotationFlag == 0) piece->quarterTurn = 0;
            piece->position = ScatterPosition(i, piece->quarterTurn);
            prepare(*piece);
            InsertShuffled(pieces, std::move(piece));
        }
    }
    // The topmost piece (last entry first) that `hits` accepts; -1 for none.
    template <typename Hits>
    int32_t TopmostPiece(Hits&& hits) const {
        for (int32_t k = static_cast<int32_t>(pieces.size()) - 1; k >= 0; --k) {
            if (hits(k)) return k;
        }
        return -1;
    }
    PuzzlePiece* CarriedPiece() const;
    // No pieces, places or pointer state: a board before its first deal.
    void ClearBoard();
    // One update of the board: the pulse runs on and returning pieces glide home (the cancel
    // sound where each lands); true when every piece is placed.
    bool StepBoard(float dt);
    // The topmost piece under the board point; -1 for none.
    int32_t PieceAt(const Vector3& board) const {
        return TopmostPiece([&](int32_t k) { return HitTestPiece(k, board.x, board.y) != 0; });
    }
    // Pointer moves: the carried piece follows the board point, else the hovered piece is the one
    // under it.
    void TrackPointer(const Vector3& board);
    // Picks up the topmost piece under the board point: it goes to the top of the drawing order,
    // is centred on the point, becomes free and carried; false when none is hit.
    bool PickUpAt(const Vector3& board);
    // The carried piece turns by a quarter; false when none is carried.
    bool TurnCarriedPiece();
    // A valid index into the piece list.
    bool IsPieceIndex(int32_t k) const { return k >= 0 && k < static_cast<int32_t>(pieces.size()); }

    // The rotate button: its texture, its screen rectangle's top-left corner, a hit on an opaque
    // pixel, and its centre.
    static Texture* RotateButton();
    static bool HitRotateButton(int32_t x, int32_t y);
    static Vector3 RotateButtonCentre();
    // With the rotation flag: the rotate button's hover follows the pointer, and entering it
    // (not hovered `before`) plays the hover sound.
    void HoverRotateButton(int32_t x, int32_t y, int32_t before);
    void DrawRotateButton(float alpha, gfx::Device* device) const;

    // The hint blink: a running blink timer counts down, and each blink that ends starts the
    // next (sound and sparkles over the hinted piece) until none remain.
    void StepHintBlink(float dt);
    void ClearHintBlink();
    // Sparkles spread over the piece's turned box around its position.
    void SparkleBurst(const PuzzlePiece& piece) const;

    void PlayAtCursor(int32_t sound);

    // A triangle wave over a one-second phase: 0 at 0, 1 at 0.5, back to 0 at 1.
    static float Triangle(float phase) {
        const float t = phase / 0.5f;
        return t > 1.0f ? 2.0f - t : t;
    }
    // A colour level: the whole part, kept within 0..255.
    static uint8_t GreyLevel(float level);

    // The image sprite turned around a board position.
    void DrawPieceSprite(const PuzzlePiece& piece, const Vector3& origin, int32_t blend, uint8_t grey,
                         float alpha, gfx::Device* device) const;
    // The image with its top-left corner at a board point, unturned.
    void DrawPieceImage(int32_t entry, const Vector3& origin, const Vector3& at, int32_t blend, uint8_t grey,
                        float alpha, gfx::Device* device) const;

    // Copies the tray puzzles' shared fields (but the hint blink) into a clone.
    void CopyTrayFields(TrayMinigame& copy) const;

    std::vector<Vector3> points;
    std::string dataPath;
    int32_t rotationFlag = 1;
    int32_t rotateHovered = 0;
    int32_t pieceCount = 0;
    PieceTray tray;
    int32_t hintBlinks = 0;
    float hintBlinkTimer = 0.0f;
    int32_t hintedPiece = -1;
    float pulsePhase = 0.0f;
    int32_t hoveredPiece = -1;
    int32_t carriedPiece = -1;
    PieceList pieces;
};
