/*
 * Shared machinery of the tray puzzles. The constructor reads the data file's image prefix and
 * piece count and registers the images. RestartPlacedBoard reads the file again for the texts,
 * snap distance and places, then deals fresh pieces through BuildPieces. Pointer handlers turn
 * screen positions into board positions with ToBoard and then use TrackPointer, PickUpAt and
 * TurnCarriedPiece on `pieces`. The order of `pieces` is the drawing order, and `hoveredPiece` and
 * `carriedPiece` are indices into it, so any reorder must keep them in step. StepBoard and
 * StepHintBlink run once per frame, and sounds and sparkles are placed at screen points: the board
 * origin plus a piece's board position.
 */
#include "minigames/tray_minigame.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>

#include "core/application.h"
#include "core/random.h"
#include "core/status.h"
#include "gui/mouse_cursor.h"
#include "image/texture.h"
#include "image/texture_manager.h"
#include "leveldata/minigame_hud_assets.h"
#include "leveldata/screen_queries.h"
#include "minigames/board_helpers.h"
#include "minigames/minigame_data_file.h"
#include "render/sprite_renderer.h"
#include "sound/sound_ids.h"

namespace {

constexpr float kRotateButtonX = 65.0f;
constexpr float kRotateButtonY = 441.0f;

// Null when there is no application; RotateButton then yields null, so the button neither draws
// nor hits.
TextureManager* Textures() { return g_Application != nullptr ? &g_Application->GetTextureManager() : nullptr; }

// The top-left corner of the 800 x 600 layout on screen.
void LayoutCorner(int32_t* x, int32_t* y) {
    *x = Minigame::LayoutX();
    *y = Minigame::LayoutY();
}

}  // namespace

TrayMinigame::TrayMinigame(const char* title, const char* path, int32_t extraImages)
    : Minigame(title), dataPath(path != nullptr ? path : "") {
    MinigameDataFile file(dataPath.c_str());
    std::string prefix;
    int32_t first = 0;
    int32_t second = 0;
    // At least the piece count must be read, and it must lie in 0..kMaxTrayPieces. Image entry i-1
    // gets number i, so piece index k uses "prefix" plus k+1. For example, 12 pieces with
    // extraImages 1 register 01.png to 13.png, and the extra image is entry 12, i.e. entry
    // pieceCount.
    if (file.ReadWord(prefix) && file.ReadPairZeroed(first, second) >= 1 && first >= 0 && first <= kMaxTrayPieces) {
        pieceCount = first;
        rotationFlag = second;
        for (int32_t i = 1; i <= pieceCount + extraImages; ++i) {
            char number[16];
            // The two-digit pad gives 7 → "07.png"; 123 stays "123.png".
            std::snprintf(number, sizeof(number), "%02i.png", i);
            AddImage(prefix + number);
        }
    }
    // `rotationFlag` starts at 1, so even when the file cannot be read, rotation stays on and the
    // tray's bottom is raised.
    if (rotationFlag != 0) tray.bottom = PieceTray::kBottomWithRotation;
}

// The file is opened afresh and its prefix and first record are skipped, so the returned records
// start after the first. An unreadable header still returns true, with no records.
bool TrayMinigame::ReadRecords(std::vector<std::pair<int32_t, int32_t>>* records) const {
    records->clear();
    MinigameDataFile file(dataPath.c_str());
    if (!file.IsOpen()) return false;
    std::string prefix;
    int32_t first = 0;
    int32_t second = 0;
    if (file.ReadWord(prefix) && file.ReadPairZeroed(first, second) >= 1) *records = file.ReadPairs();
    return true;
}

int32_t TrayMinigame::Open() {
    // When BeginOpen refuses, nothing is reset; the status is kStatusOk either way.
    if (!BeginOpen()) return kStatusOk;
    rotateHovered = 0;
    Restart();
    return kStatusOk;
}

int32_t TrayMinigame::LoadResources() {
    LoadImages();
    return kStatusOk;
}

int32_t TrayMinigame::ReleaseResources() {
    ReleaseImages();
    return kStatusOk;
}

int32_t TrayMinigame::GetImageTextureId(int32_t entry) const { return GetImageId(entry); }

Vector3 TrayMinigame::ScatterPosition(int32_t i, int32_t quarterTurn) const {
    return tray.ScatterPosition(ImageAt(i), quarterTurn);
}

void TrayMinigame::ReturnPieceToTray(int32_t index) {
    if (!IsPieceIndex(index)) return;
    PuzzlePiece& piece = *pieces[static_cast<size_t>(index)];
    tray.ReturnPiece(PieceImage(piece), piece);
}

void TrayMinigame::ClearBoard() {
    pieces.clear();
    hoveredPiece = -1;
    carriedPiece = -1;
    points.clear();
    rotateHovered = 0;
}

bool TrayMinigame::StepBoard(float dt) {
    pulsePhase += dt;
    // One subtraction keeps the phase within a second for Triangle at normal frame steps.
    if (pulsePhase >= 1.0f) pulsePhase -= 1.0f;
    const Vector3 origin = BoardOrigin();
    GlideReturningPieces(pieces, dt, [&](PuzzlePiece& piece) {
        PlayAt(kSoundMgCancel, origin.x + piece.position.x, origin.y + piece.position.y);
    });
    // all_of on an empty list is true, so a board with no pieces reports finished on every step.
    return std::all_of(pieces.begin(), pieces.end(), [](const auto& piece) { return piece->state == kPiecePlaced; });
}

void TrayMinigame::TrackPointer(const Vector3& board) {
    if (PuzzlePiece* carried = CarriedPiece()) {
        carried->position = board;
    } else {
        hoveredPiece = PieceAt(board);
    }
}

bool TrayMinigame::PickUpAt(const Vector3& board) {
    const int32_t hit = PieceAt(board);
    if (hit < 0) return false;
    // The hit entry is moved to the end of the list; the next line relies on the piece now being
    // last.
    carriedPiece = MoveToTop(pieces, hit, nullptr);
    PuzzlePiece& piece = *pieces.back();
    piece.position = board;
    piece.state = kPieceFree;
    return true;
}

bool TrayMinigame::TurnCarriedPiece() {
    PuzzlePiece* carried = CarriedPiece();
    if (carried == nullptr) return false;
    carried->quarterTurn = PieceTray::NextQuarterTurn(carried->quarterTurn);
    return true;
}

const Vector3* TrayMinigame::PointAt(int32_t entry) const {
    if (entry < 0 || entry >= static_cast<int32_t>(points.size())) return nullptr;
    return &points[static_cast<size_t>(entry)];
}

void TrayMinigame::RestartPlacedBoard(float* snap) {
    points.clear();
    rotateHovered = 0;
    std::vector<std::pair<int32_t, int32_t>> records;
    if (ReadRecords(&records)) {
        if (records.size() > 0) {
            // Layout of records[0]: the rules and win text ids. Of records[1]: the snap distance,
            // with its second number ignored. Every later record is a place, and place j sits at
            // `points[j]`, looked up by piece index. For example, (501,502),(20,0),(100,50) gives
            // texts 501/502, snap 20 and `points[0]` = (100,50,0).
            rulesTextId = records[0].first;
            winTextId = records[0].second;
        }
        if (records.size() > 1) *snap = static_cast<float>(records[1].first);
        for (size_t i = 2; i < records.size(); ++i) {
            points.emplace_back(static_cast<float>(records[i].first), static_cast<float>(records[i].second), 0.0f);
        }
    }
    // A negative `effectTimer` means no win sequence is running; the handlers test its sign.
    effectTimer = -1.0f;
    pulsePhase = 0.0f;
    hoveredPiece = -1;
    carriedPiece = -1;
    // No per-piece preparation for this board.
    BuildPieces([](PuzzlePiece&) {});
}

int32_t TrayMinigame::RotatingBoardMouseMove(int32_t x, int32_t y) {
    // The hover state is captured before it is cleared, so HoverRotateButton plays its sound only
    // on entering the button.
    const int32_t rotateBefore = rotateHovered;
    hoveredPiece = -1;
    rotateHovered = 0;
    if (ShellMouseMove(x, y) != 0) return 1;
    // During the win effect the button's hover stays off, but pieces still follow the pointer.
    if (effectTimer < 0.0f) HoverRotateButton(x, y, rotateBefore);
    TrackPointer(ToBoard(x, y));
    return 1;
}

Vector3 TrayMinigame::ToBoard(int32_t x, int32_t y) {
    const Vector3 origin = BoardOrigin();
    return Vector3(static_cast<float>(x) - origin.x, static_cast<float>(y) - origin.y, 0.0f);
}

PuzzlePiece* TrayMinigame::CarriedPiece() const {
    if (carriedPiece < 0 || carriedPiece >= static_cast<int32_t>(pieces.size())) return nullptr;
    return pieces[static_cast<size_t>(carriedPiece)].get();
}

Texture* TrayMinigame::RotateButton() {
    TextureManager* textures = Textures();
    return textures != nullptr ? textures->GetTexture(g_MinigameHudTextures[kHudRotate]) : nullptr;
}

bool TrayMinigame::HitRotateButton(int32_t x, int32_t y) {
    Texture* button = RotateButton();
    if (button == nullptr) return false;
    int32_t left = 0;
    int32_t top = 0;
    LayoutCorner(&left, &top);
    left += static_cast<int32_t>(kRotateButtonX);
    top += static_cast<int32_t>(kRotateButtonY);
    // The bounding box is tested first, then opacity, so a transparent pixel inside the box
    // misses. For example, with the layout corner at (0,0) and a 64 x 64 button, the box spans x
    // 65..128 and y 441..504.
    if (x < left || y < top || x >= left + button->GetWidth() || y >= top + button->GetHeight()) return false;
    return button->IsPixelOpaque(x - left, y - top);
}

Vector3 TrayMinigame::RotateButtonCentre() {
    Texture* button = RotateButton();
    int32_t left = 0;
    int32_t top = 0;
    LayoutCorner(&left, &top);
    // Without a texture the width and height are 0, so the centre is the button's corner.
    const float w = button != nullptr ? static_cast<float>(button->GetWidth()) : 0.0f;
    const float h = button != nullptr ? static_cast<float>(button->GetHeight()) : 0.0f;
    return Vector3(static_cast<float>(left) + kRotateButtonX + w / 2.0f,
                   static_cast<float>(top) + kRotateButtonY + h / 2.0f, 0.0f);
}

void TrayMinigame::HoverRotateButton(int32_t x, int32_t y, int32_t before) {
    rotateHovered = 0;
    if (rotationFlag == 0 || !HitRotateButton(x, y)) return;
    rotateHovered = 1;
    if (before == 0) {
        const Vector3 centre = RotateButtonCentre();
        PlayAt(kSoundMenuToggleMisc, centre.x, centre.y);
    }
}

void TrayMinigame::DrawRotateButton(float alpha, gfx::Device* device) const {
    Texture* button = RotateButton();
    SpriteRenderer* sprites = GetScreenRenderer();
    if (rotationFlag == 0 || button == nullptr || sprites == nullptr) return;
    int32_t left = 0;
    int32_t top = 0;
    LayoutCorner(&left, &top);
    const float x = static_cast<float>(left) + kRotateButtonX;
    const float y = static_cast<float>(top) + kRotateButtonY;
    const float w = static_cast<float>(button->GetWidth());
    const float h = static_cast<float>(button->GetHeight());
    // Opacity is alpha squared (0.5 → 0.25). When hovered, a second pass draws the same image with
    // blend 3.
    sprites->DrawImage(device, 0, x, y, w, h, button, 255, 255, 255, alpha * alpha, 0);
    if (rotateHovered != 0) sprites->DrawImage(device, 3, x, y, w, h, button, 255, 255, 255, alpha * alpha, 0);
}

void TrayMinigame::StepHintBlink(float dt) {
    // A timer at or below zero means no blink is running.
    if (hintBlinkTimer <= 0.0f) return;
    hintBlinkTimer -= dt;
    if (hintBlinkTimer > 0.0f) return;
    hintBlinkTimer = 0.0f;
    --hintBlinks;
    // The hint sets 5 blinks of one second each. The blinks end at 1, 2, 3 and 4 s and restart
    // with sound and sparkles; the fifth ends at 5 s and clears the hinted piece.
    if (hintBlinks < 1) {
        hintedPiece = -1;
        return;
    }
    PlayAt(kSoundMgHintActivate, 400.0f, 300.0f);
    hintBlinkTimer = 1.0f;
    if (hintedPiece >= 0 && hintedPiece < static_cast<int32_t>(pieces.size())) {
        SparkleBurst(*pieces[static_cast<size_t>(hintedPiece)]);
    }
}

void TrayMinigame::ClearHintBlink() {
    hintedPiece = -1;
    hintBlinks = 0;
    hintBlinkTimer = 0.0f;
}

void TrayMinigame::SparkleBurst(const PuzzlePiece& piece) const {
    float w = 0.0f;
    float h = 0.0f;
    // A piece without an image gives no sparkles.
    if (!PieceTray::TurnedExtents(PieceImage(piece), piece.quarterTurn, &w, &h)) return;
    const int32_t count = HintSparkleCount(w * h);
    const Vector3 origin = BoardOrigin();
    for (int32_t i = 0; i < count; ++i) {
        // The offset is RandomFloat over the width minus half the width, which centres the spread
        // on the piece's position.
        const float x = origin.x + piece.position.x + RandomFloat(w) - w / 2.0f;
        const float y = origin.y + piece.position.y + RandomFloat(h) - h / 2.0f;
        AddHintSparkle(x, y);
    }
}

void TrayMinigame::PlayAtCursor(int32_t sound) {
    if (g_Application == nullptr) return;
    const MouseCursor& cursor = g_Application->GetMouseCursor();
    PlayAt(sound, static_cast<float>(cursor.GetX()), static_cast<float>(cursor.GetY()));
}

uint8_t TrayMinigame::GreyLevel(float level) {
    // Truncation, then clamping: 127.9 → 127, 312.7 → 255, -3 → 0.
    return static_cast<uint8_t>(std::clamp(TruncToInt(level), 0, 255));
}

void TrayMinigame::DrawPieceSprite(const PuzzlePiece& piece, const Vector3& origin, int32_t blend, uint8_t grey,
                                   float alpha, gfx::Device* device) const {
    Texture* image = PieceImage(piece);
    SpriteRenderer* sprites = GetScreenRenderer();
    if (image == nullptr || sprites == nullptr) return;
    // Half the larger side, e.g. 40 for an 80 x 40 image, whatever the turn.
    const float size = static_cast<float>(std::max(image->GetWidth(), image->GetHeight())) / 2.0f;
    sprites->DrawTextureSprite(device, blend, origin.x + piece.position.x, origin.y + piece.position.y, size,
                                       piece.RotationAngle(), image, grey, grey, grey, 0, alpha);
}

void TrayMinigame::DrawPieceImage(int32_t entry, const Vector3& origin, const Vector3& at, int32_t blend,
                                  uint8_t grey, float alpha, gfx::Device* device) const {
    Texture* image = ImageAt(entry);
    SpriteRenderer* sprites = GetScreenRenderer();
    if (image == nullptr || sprites == nullptr) return;
    // The top-left corner sits at origin + at, and the image keeps its own size.
    sprites->DrawImage(device, blend, origin.x + at.x, origin.y + at.y, static_cast<float>(image->GetWidth()),
                               static_cast<float>(image->GetHeight()), image, grey, grey, grey, alpha, 0);
}

void TrayMinigame::CopyTrayFields(TrayMinigame& copy) const {
    // The hint blink fields are not copied, so a clone starts with no blink. Its image list comes
    // from its own constructor reading `dataPath`.
    copy.CopyBaseFields(*this);
    copy.rulesTextId = rulesTextId;
    copy.winTextId = winTextId;
    copy.effectTimer = effectTimer;
    copy.points = points;
    copy.rotationFlag = rotationFlag;
    copy.rotateHovered = rotateHovered;
    copy.pieceCount = pieceCount;
    copy.tray = tray;
    copy.pulsePhase = pulsePhase;
    copy.hoveredPiece = hoveredPiece;
    copy.carriedPiece = carriedPiece;
    copy.pieces.clear();
    // Each piece is cloned, so the copy never shares piece objects with the source.
    for (const auto& piece : pieces) copy.pieces.push_back(piece->Clone());
}
