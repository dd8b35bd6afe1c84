/*
 * The wires board. A piece snaps onto any place within the snap distance, and a piece already
 * lying there is lifted into the hand in exchange. When every piece is placed, Update checks that
 * each sits on its own place, the point at its index. A wrong arrangement scatters all pieces back
 * to the tray; a right one runs the win sequence. The point at index `pieceCount` positions the
 * extra image, which is the board drawn under the pieces. The hint brings the topmost misplaced
 * piece forward and blinks it with a ghost at its own place.
 */
#include "minigames/wires_minigame.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/status.h"
#include "image/texture.h"
#include "sound/sound_ids.h"

namespace {

constexpr float kWinRate = 1.3f;
constexpr float kWinEnd = 2.0f;
// A piece this close to a place sits on it.
constexpr float kOnPlace = 5.0f;

}  // namespace

WiresMinigame::WiresMinigame(const char* title, const char* dataPath) : TrayMinigame(title, dataPath, 1) {
    hintPeriod = 30.0f;
    rulesShown = 1;
}

// Reset is qualified, so the destructor clears the hint blink, board and shell of this class.
WiresMinigame::~WiresMinigame() { WiresMinigame::Reset(); }

int32_t WiresMinigame::Restart() {
    // Record 2 of the data file lands in `snapDistance`.
    RestartPlacedBoard(&snapDistance);
    return kStatusOk;
}

int32_t WiresMinigame::ArrangeSolution() {
    for (auto& piece : pieces) {
        piece->state = kPiecePlaced;
        // A piece with no point keeps its position but still counts as placed.
        if (const Vector3* place = PointAt(piece->index)) piece->position = *place;
    }
    return kStatusOk;
}

std::unique_ptr<LevelMinigame> WiresMinigame::Clone() const {
    // An empty title is passed on as null.
    auto copy = std::make_unique<WiresMinigame>(title.empty() ? nullptr : title.c_str(), dataPath.c_str());
    CopyTrayFields(*copy);
    // `snapDistance` is not part of the shared copy, so it is copied here.
    copy->snapDistance = snapDistance;
    return copy;
}

int32_t WiresMinigame::Reset() {
    Minigame::Reset();
    ClearHintBlink();
    ClearBoard();
    ResetShell();
    return kStatusOk;
}

int32_t WiresMinigame::HitTestPiece(int32_t index, float x, float y) const {
    if (!IsPieceIndex(index)) return 0;
    const PuzzlePiece& piece = *pieces[static_cast<size_t>(index)];
    return PieceTray::HitTestTurned(PieceImage(piece), piece, x, y) ? 1 : 0;
}

bool WiresMinigame::OnOwnPlace(const PuzzlePiece& piece) const {
    const Vector3* place = PointAt(piece.index);
    return place != nullptr && VectorLength(piece.position - *place) < kOnPlace;
}

int32_t WiresMinigame::OnMouseMove(int32_t x, int32_t y) {
    const int32_t rotateBefore = rotateHovered;
    hoveredPiece = -1;
    rotateHovered = 0;
    if (ShellMouseMove(x, y) != 0) return 1;
    // Unlike RotatingBoardMouseMove, pieces stop following the pointer during the win effect.
    if (effectTimer >= 0.0f) return 1;
    HoverRotateButton(x, y, rotateBefore);
    TrackPointer(ToBoard(x, y));
    return 1;
}

int32_t WiresMinigame::OnMouseDown(int32_t x, int32_t y, int32_t button, SceneObject** /*hover*/,
                                   SceneObject** /*highlight*/) {
    // Any press ends a running hint blink.
    ClearHintBlink();
    rotateHovered = 0;
    if (ShellMouseDown(x, y) != 0) return 1;
    if (effectTimer < 0.0f && rotationFlag != 0) {
        const bool onButton = HitRotateButton(x, y);
        if (onButton) {
            const Vector3 centre = RotateButtonCentre();
            PlayAt(kSoundMenuClickMisc, centre.x, centre.y);
            rotateHovered = 1;
        }
        // A press on the button, or button 2 anywhere, turns the carried piece. The press is
        // consumed even when nothing is carried.
        if (onButton || button == 2) {
            TurnCarriedPiece();
            return 1;
        }
    }
    if (effectTimer >= 0.0f) return 1;
    hoveredPiece = -1;
    // Only button 0 picks pieces up or puts them down.
    if (button != 0) return 1;
    const Vector3 board = ToBoard(x, y);
    if (CarriedPiece() != nullptr) {
        PutDownHeldPiece(board.x, board.y);
        return 1;
    }
    if (PickUpAt(board)) PlayAtCursor(kSoundMgPickup);
    return 1;
}

void WiresMinigame::PutDownHeldPiece(float x, float y) {
    PuzzlePiece* piece = CarriedPiece();
    // The hand is cleared first; a swap below may fill it again.
    carriedPiece = -1;
    if (piece == nullptr) return;
    const Vector3 pointer(x, y, 0.0f);
    piece->position = pointer;
    Texture* image = PieceImage(*piece);
    bool placed = false;
    // The last point is never a snap target. For example, 4 pieces with 5 points snap only to
    // points 0..3.
    const int32_t places = static_cast<int32_t>(points.size()) - 1;
    // A piece without an image skips the search and goes back to the tray. The first place in list
    // order within reach wins, not the nearest one, and a distance equal to `snapDistance` still
    // snaps.
    for (int32_t j = 0; image != nullptr && j < places; ++j) {
        const Vector3 place = points[static_cast<size_t>(j)];
        if (VectorLength(piece->position - place) > snapDistance) continue;
        piece->state = kPiecePlaced;
        piece->position = place;
        placed = true;
        // Only the first other piece within kOnPlace of that place is lifted. It moves to the top,
        // sits at the pointer, becomes free and is carried, which swaps it with the dropped piece.
        // The piece pointers stay valid because the reorder moves only the owning entries.
        for (int32_t k = 0; k < static_cast<int32_t>(pieces.size()); ++k) {
            PuzzlePiece& other = *pieces[static_cast<size_t>(k)];
            if (&other == piece || VectorLength(other.position - place) >= kOnPlace) continue;
            carriedPiece = MoveToTop(pieces, k, nullptr);
            other.position = pointer;
            other.state = kPieceFree;
            break;
        }
        break;
    }
    if (placed) {
        PlayAtCursor(kSoundMgSet);
    } else {
        // When ReturnPiece reports true, the fail sound plays; otherwise the cancel sound plays.
        PlayAtCursor(tray.ReturnPiece(image, *piece) ? kSoundMgPuzzleFail : kSoundMgCancel);
    }
}

int32_t WiresMinigame::Update(float dt, SceneObject** /*hover*/, SceneObject** /*highlight*/) {
    // The blink runs on even when the shell stops the update.
    StepHintBlink(dt);
    if (!ShellUpdate(dt)) return kStatusOk;
    if (!StepBoard(dt)) return kStatusOk;
    const bool anyWrong = std::any_of(pieces.begin(), pieces.end(),
                                      [&](const auto& piece) { return !OnOwnPlace(*piece); });
    // A single wrong piece sends every piece back, the right ones too. any_of on an empty list is
    // false, so an empty board goes straight to the win sequence.
    if (anyWrong) {
        for (auto& piece : pieces) tray.ReturnPieceScattered(PieceImage(*piece), *piece);
        return kStatusOk;
    }
    StepWinSequence(dt, kWinRate, kWinEnd);
    return kStatusOk;
}

int32_t WiresMinigame::UseHint() {
    if (!BeginHint()) return 0;
    // Five one-second blinks, traced in StepHintBlink. The blink starts even when no piece is
    // found.
    hintedPiece = -1;
    hintBlinkTimer = 1.0f;
    hintBlinks = 5;
    const int32_t found = TopmostPiece([&](int32_t k) {
        const PuzzlePiece& piece = *pieces[static_cast<size_t>(k)];
        // A free piece lying on its own place still counts as misplaced, as does a placed piece on
        // a wrong place.
        return !(piece.state == kPiecePlaced && OnOwnPlace(piece));
    });
    if (found < 0) return 0;
    // Entries shift when one moves to the end, so the carried index is handed over too.
    hintedPiece = MoveToTop(pieces, found, &carriedPiece);
    hoveredPiece = -1;
    // After the move, the hinted piece is the last entry.
    SparkleBurst(*pieces.back());
    return 0;
}

void WiresMinigame::DrawGhost(const PuzzlePiece& piece, const Vector3& origin, int32_t blend, float opacity,
                              gfx::Device* device) const {
    const Vector3* place = PointAt(piece.index);
    if (place == nullptr) return;
    // A throwaway piece with the same turn, set at the piece's own place.
    PuzzlePiece ghost;
    ghost.index = piece.index;
    ghost.quarterTurn = piece.quarterTurn;
    ghost.position = *place;
    DrawPieceSprite(ghost, origin, blend, 255, opacity, device);
}

int32_t WiresMinigame::Draw(float alpha, gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    if (visible == 0) return kStatusOk;
    const float a = alpha * this->alpha;
    float flash = 0.0f;
    if (effectTimer >= 0.0f) {
        // The flash is a triangle over 1.5 s: timer 0.375 → 0.5, 0.75 → 1, 1.2 → 0.4, and 1.5 or
        // more → 0.
        flash = effectTimer / 0.75f;
        if (flash > 1.0f) flash = 2.0f - flash;
        flash = std::clamp(flash, 0.0f, 1.0f);
    }
    const Vector3 origin = BoardOrigin();
    DrawFadeOverlay(a, device);
    // Without a point at `pieceCount`, no board image is drawn.
    if (const Vector3* at = PointAt(pieceCount)) {
        DrawPieceImage(pieceCount, origin, *at, 0, 255, a, device);
        if (a * flash > 0.0f) DrawPieceImage(pieceCount, origin, *at, 3, 255, a * flash, device);
    }
    DrawRotateButton(a, device);
    DrawFrame(a, device);

    // The peak comes at 0.5 s left of a blink; an idle timer of 0 gives 0, so nothing blinks.
    const float blink = Triangle(hintBlinkTimer);
    for (int32_t k = 0; k < static_cast<int32_t>(pieces.size()); ++k) {
        // The carried piece is drawn after the HUD, above everything else.
        if (k == carriedPiece) continue;
        const PuzzlePiece& piece = *pieces[static_cast<size_t>(k)];
        DrawPieceSprite(piece, origin, 0, 255, a, device);
        if (effectTimer <= 0.0f && k == hoveredPiece) {
            // The hover pulse at a = 1: phase 0.25 gives grey 100, and phase 0.5 gives 200.
            DrawPieceSprite(piece, origin, 3, GreyLevel(200.0f * Triangle(pulsePhase) * a), 1.0f, device);
        }
    }
    if (IsPieceIndex(hintedPiece) && hintedPiece != carriedPiece) {
        const PuzzlePiece& piece = *pieces[static_cast<size_t>(hintedPiece)];
        DrawPieceSprite(piece, origin, 3, 255, blink * a, device);
        DrawGhost(piece, origin, 0, std::sqrt(blink * a), device);
        DrawGhost(piece, origin, 3, blink * a, device);
    }
    DrawHud(a, device);
    // A carried piece is drawn only while it is not placed.
    if (const PuzzlePiece* held = CarriedPiece(); held != nullptr && held->state != kPiecePlaced) {
        DrawPieceSprite(*held, origin, 0, 255, a, device);
        if (carriedPiece == hintedPiece) {
            DrawPieceSprite(*held, origin, 3, 255, blink * a, device);
            DrawGhost(*held, origin, 0, blink * a, device);
            DrawGhost(*held, origin, 3, std::sqrt(blink * a), device);
        }
        // A fixed highlight: grey 50 at a = 1.
        if (effectTimer <= 0.0f) DrawPieceSprite(*held, origin, 3, GreyLevel(200.0f * 0.25f * a), 1.0f, device);
    }
    // The solved effect gets half the win timer.
    DrawSolvedEffect(effectTimer / 2.0f, a, device);
    return kStatusOk;
}
