/*
 * Builds and runs the letter page. Restart chooses which rows carry a hidden line, pads each row
 * with filler letters taken cyclically from the filler text, then measures the tiles and centres
 * them. A mouse press starts a selection on an unfound tile, moves extend it through
 * ExtendSelection, and the release compares its length with the line length stored on its first
 * tile; a match calls FindLine, which UseHint also calls directly. The selection's row, start and
 * length are shared by the input handlers and Draw, and ClearSelection resets them. Update runs
 * the win sequence once FoundLines reaches the number of line texts.
 */
#include "minigames/letter_minigame.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/application.h"
#include "core/random.h"
#include "core/status.h"
#include "image/font_manager.h"
#include "image/texture.h"
#include "image/texture_manager.h"
#include "minigames/board_sprites.h"
#include "minigames/minigame_data_file.h"
#include "platform/files.h"
#include "sound/sound_ids.h"

namespace {

// A tile's hit box reaches half the gap beyond its letter on both sides.
constexpr float kHalfGap = LetterMinigame::kGap / 2.0f;
// The left frame piece is drawn this far left of the selection's first letter, so it sits outside
// the letter.
constexpr float kFrameLeftOverhang = 9.0f;
// The counter is drawn at this offset from the board origin and scaled down to fit a 400 by 28
// box.
constexpr float kCounterX = 649.0f;
constexpr float kCounterY = 21.0f;
constexpr float kCounterWidth = 400.0f;
constexpr float kCounterHeight = 28.0f;

// A copy of a game text with only the ASCII letters upper-cased; empty for a missing text.
std::string UpperText(const char* text) {
    // A null text becomes empty. Restart then treats a missing filler text as no padding, and a
    // missing line as a row of filler only.
    std::string copy = text != nullptr ? text : "";
    for (char& c : copy) c = platform::AsciiUpper(c);
    return copy;
}

FontManager* Fonts() {
    return g_Application != nullptr ? &g_Application->GetFontManager() : nullptr;
}

// The width comes from the measuring font times the scale. It is 0 without an application, which
// leaves every tile zero-sized.
float LetterWidth(const char* text, float scale) {
    const FontManager* fonts = Fonts();
    return fonts != nullptr
               ? static_cast<float>(fonts->GetTextWidth(LetterMinigame::kLetterFont, text)) * scale
               : 0.0f;
}

float LetterHeight(const char* text, float scale) {
    const FontManager* fonts = Fonts();
    return fonts != nullptr
               ? static_cast<float>(fonts->GetTextHeight(LetterMinigame::kLetterFont, text)) * scale
               : 0.0f;
}

// The range is half-open. With kGap 8, a tile at x 100 and 12 wide covers 96 up to just under 116;
// the next tile starts at 120, so its box begins at 116 and the boxes touch without overlapping.
bool InHitBox(const LetterTile& tile, float x) {
    return x >= tile.position.x - kHalfGap && x < tile.position.x + tile.width + kHalfGap;
}

// Only the letter and the row's top are set here; x, width and height are filled in once the row
// is complete.
std::unique_ptr<LetterTile> MakeTile(char letter, float y) {
    auto tile = std::make_unique<LetterTile>();
    tile->text[0] = letter;
    tile->position.y = y;
    return tile;
}

}  // namespace

// ---- Tiles and rows ---------------------------------------------------------------------------

std::unique_ptr<LetterTile> LetterTile::Clone() const {
    return std::make_unique<LetterTile>(*this);
}

std::unique_ptr<LetterRow> LetterRow::Clone() const {
    auto copy = std::make_unique<LetterRow>();
    for (const auto& tile : tiles) copy->tiles.push_back(tile->Clone());
    return copy;
}

// ---- LetterMinigame ---------------------------------------------------------------------------

LetterMinigame::LetterMinigame(const char* title) : Minigame(title) {
    // Text ids 196 to 202 are the hidden lines in order, and their count sets how many rows carry
    // a line.
    rulesTextId = 192;
    winTextId = 193;
    rulesShown = 1;
    rows.reserve(20);
    lineTextIds.reserve(10);
    for (int32_t id = 196; id <= 202; ++id) lineTextIds.push_back(id);
    // Without an application no images are registered. The background goes into imageIds directly,
    // ahead of the three frame pieces, matching the order of the Image enum.
    if (g_Application == nullptr) return;
    static constexpr const char* kBack = "data\\musk_minigame\\letter_back.jpg";
    TextureManager& textures = g_Application->GetTextureManager();
    int32_t back = textures.FindByName(kBack);
    if (back < 0) back = textures.AddTexture(kBack, 0, -1, kBack, 1, 0, 0, nullptr, 0, 0, 0, 0);
    imageIds.push_back(back);
    for (const char* name : {"data\\musk_minigame\\letter_l.png", "data\\musk_minigame\\letter_c.png",
                             "data\\musk_minigame\\letter_r.png"}) {
        AddImage(name);
    }
}

LetterMinigame::~LetterMinigame() {
    LetterMinigame::Reset();
    imageIds.clear();
}

void LetterMinigame::ClearSelection() {
    selectionStart = -1;
    selectionRow = -1;
    selectionLength = 0;
}

bool LetterMinigame::HasSelection() const {
    return selectionStart >= 0 && selectionRow >= 0;
}

const LetterRow* LetterMinigame::SelectedRow() const {
    // Both indices are checked here, so callers can index the row and tiles[selectionStart]
    // without further tests.
    if (!HasSelection() || static_cast<size_t>(selectionRow) >= rows.size()) return nullptr;
    const LetterRow* row = rows[static_cast<size_t>(selectionRow)].get();
    return static_cast<size_t>(selectionStart) < row->tiles.size() ? row : nullptr;
}

float LetterMinigame::LetterScale() const {
    // With rows 35 high (350 / 10) and a "W" 42 high, the scale is 35 / 42, about 0.83. Letters
    // shorter than a row keep scale 1, so letters are never enlarged.
    float s = 1.0f;
    const float h = LetterHeight("W", s);
    const float r = RowHeight();
    if (h > r) s = r / h;
    return s;
}

int32_t LetterMinigame::FoundLines() const {
    int32_t found = 0;
    for (const auto& row : rows) {
        // FindLine marks every tile of a line, so the first tile stands for the whole line.
        for (const auto& tile : row->tiles) found += tile->lineLength > 0 && tile->unfound == 0 ? 1 : 0;
    }
    return found;
}

std::string LetterMinigame::CounterText() const {
    const char* format = g_Application != nullptr ? g_Application->GetText(counterTextId) : nullptr;
    if (format == nullptr) return {};
    return FormatCounterText(format, FoundLines(), static_cast<int32_t>(lineTextIds.size()));
}

int32_t LetterMinigame::Restart() {
    // soundTimer at 1 lets the first drag sound play at once; an effectTimer below 0 means no win
    // effect is running, which the input handlers check.
    soundTimer = 1.0f;
    effectTimer = -1.0f;
    ClearSelection();
    rulesShown = 1;
    rows.clear();

    const std::string filler =
        UpperText(g_Application != nullptr ? g_Application->GetText(fillerTextId) : nullptr);
    const auto fillerLength = static_cast<int32_t>(filler.size());
    // Filler reading starts at a random offset, and p then wraps around the filler text, so rows
    // get different padding.
    int32_t p = fillerLength > 0 ? std::max(RandomInt(fillerLength), 0) : 0;
    const float s = LetterScale();
    const float r = RowHeight();
    float y = boardY;
    int32_t fillerRows = 0;
    int32_t next = 0;
    const auto lines = static_cast<int32_t>(lineTextIds.size());
    const int32_t count = RowCount();
    for (int32_t i = 0; i < count; ++i) {
        // A row becomes filler while the filler quota (rows minus lines) is unmet and
        // RandomInt(count - i) falls below the filler rows still owed; this spreads filler rows
        // over the page. Once every line is placed, each later row is filler too.
        const bool fillerRow =
            (fillerRows < count - lines && RandomInt(count - i) < count - lines - fillerRows) ||
            next >= lines;
        rows.push_back(std::make_unique<LetterRow>());
        auto& tiles = rows.back()->tiles;
        if (fillerRow) {
            ++fillerRows;
        } else {
            const char* text = g_Application != nullptr
                                   ? g_Application->GetText(lineTextIds[static_cast<size_t>(next)])
                                   : nullptr;
            ++next;
            const std::string line = UpperText(text);
            for (char letter : line) tiles.push_back(MakeTile(letter, y));
            // Only the first tile records the line's length, in bytes of its text, so a line can
            // only be found by a selection that starts on that tile.
            if (!tiles.empty()) tiles.front()->lineLength = static_cast<int32_t>(line.size());
        }
        // Pads the row one filler letter at a time, measuring the whole row again on each pass,
        // and stops before a letter that would make the row reach boardWidth. Without filler text,
        // no padding is added.
        for (float width = 0.0f; width < boardWidth && fillerLength > 0;) {
            float total = 0.0f;
            for (const auto& tile : tiles) total += LetterWidth(tile->text, s);
            if (!tiles.empty()) total += kGap * static_cast<float>(tiles.size() - 1);
            if (total >= boardWidth) break;
            const char letter = filler[static_cast<size_t>(p)];
            p = (p + 1) % fillerLength;
            const char text[2] = {letter, 0};
            width = total + LetterWidth(text, s) + kGap;
            if (width >= boardWidth) break;
            // Odd rows insert at the front when RandomInt(3) is nonzero, and even rows when it is
            // zero, so hidden lines sit at varying places from row to row.
            const bool front = (i % 2 == 1) == (RandomInt(3) != 0);
            if (front) {
                tiles.insert(tiles.begin(), MakeTile(letter, y));
            } else {
                tiles.push_back(MakeTile(letter, y));
            }
        }
        float total = 0.0f;
        for (const auto& tile : tiles) {
            tile->width = LetterWidth(tile->text, s);
            tile->height = LetterHeight(tile->text, s);
            total += tile->width;
        }
        if (!tiles.empty()) total += kGap * static_cast<float>(tiles.size() - 1);
        // Centres the row on the board: a row 400 wide on the 517 board starts 58.5 past boardX.
        float x = (boardWidth - total) / 2.0f + boardX;
        for (const auto& tile : tiles) {
            tile->position.x = x;
            x += tile->width + kGap;
        }
        y += r;
    }
    return kStatusOk;
}

int32_t LetterMinigame::ArrangeSolution() {
    for (const auto& row : rows) {
        for (const auto& tile : row->tiles) {
            // Only first tiles are marked, which is enough for FoundLines to count every line; the
            // other letters of each line keep their unfound flag.
            if (tile->lineLength > 0) tile->unfound = 0;
        }
    }
    return kStatusOk;
}

std::unique_ptr<LevelMinigame> LetterMinigame::Clone() const {
    // Constructing from the title rebuilds the image list and line ids. The selection and
    // soundTimer are not copied and keep their defaults.
    auto copy = std::make_unique<LetterMinigame>(title.c_str());
    copy->CopyBaseFields(*this);
    copy->rulesTextId = rulesTextId;
    copy->winTextId = winTextId;
    copy->counterTextId = counterTextId;
    copy->fillerTextId = fillerTextId;
    copy->effectTimer = effectTimer;
    copy->rows.clear();
    for (const auto& row : rows) copy->rows.push_back(row->Clone());
    copy->boardX = boardX;
    copy->boardY = boardY;
    copy->boardWidth = boardWidth;
    copy->boardHeight = boardHeight;
    return copy;
}

void LetterMinigame::FindLine(LetterRow& row, int32_t start, int32_t length) {
    // Sparkles are placed on screen, so the board origin is added to each tile's board position.
    const auto ox = static_cast<float>(BoardOriginX());
    const auto oy = static_cast<float>(BoardOriginY());
    // Clamps the range to the row, so a length running past the row's end stops at the last tile
    // and a negative length marks nothing.
    const auto end =
        std::min(static_cast<size_t>(start) + static_cast<size_t>(std::max(length, 0)), row.tiles.size());
    for (auto k = static_cast<size_t>(start); k < end; ++k) {
        LetterTile& tile = *row.tiles[k];
        tile.unfound = 0;
        const float width = tile.width + 2.0f * kHalfGap;
        const float height = tile.height + 2.0f * kHalfGap;
        const float left = ox + tile.position.x - kHalfGap;
        const float top = oy + tile.position.y - kHalfGap;
        // The area of each tile's hit box (the letter plus half a gap on every side) sets how many
        // sparkles it gets.
        const int32_t sparkles = HintSparkleCount(width * height);
        for (int32_t n = 0; n < sparkles; ++n) {
            const float dx = RandomFloat(width);
            const float dy = RandomFloat(height);
            AddHintSparkle(left + dx, top + dy);
        }
    }
}

int32_t LetterMinigame::UseHint() {
    if (effectTimer >= 0.0f || state != 2 || hintCooldown > 0.0f) return kStatusOk;
    for (const auto& row : rows) {
        for (size_t k = 0; k < row->tiles.size(); ++k) {
            const LetterTile& tile = *row->tiles[k];
            // Scans rows top to bottom and tiles left to right for the first unfound line start.
            // With none left, no cooldown or sound is spent.
            if (tile.unfound != 1 || tile.lineLength <= 0) continue;
            FindLine(*row, static_cast<int32_t>(k), tile.lineLength);
            hintCooldown = hintPeriod;
            PlayAt(kSoundMgHintActivate, 400.0f, 300.0f);
            return kStatusOk;
        }
    }
    return kStatusOk;
}

int32_t LetterMinigame::Reset() {
    Minigame::Reset();
    rows.clear();
    ResetShell();
    return kStatusOk;
}

int32_t LetterMinigame::Open() {
    if (BeginOpen()) Restart();
    return kStatusOk;
}

int32_t LetterMinigame::LoadResources() {
    LoadImages();
    return kStatusOk;
}

int32_t LetterMinigame::ReleaseResources() {
    ReleaseImages();
    return kStatusOk;
}

int32_t LetterMinigame::OnMouseDown(int32_t x, int32_t y, int32_t button, SceneObject** /*hover*/,
                                    SceneObject** /*highlight*/) {
    ClearSelection();
    // Every press first drops the old selection, even one that the HUD takes or that misses a
    // letter.
    if (ShellMouseDown(x, y) != 0) return 1;
    if (button != 0 || effectTimer >= 0.0f) return 1;
    const int32_t bx = x - BoardOriginX();
    const int32_t by = y - BoardOriginY();
    const auto top = static_cast<int32_t>(boardY);
    if (by < top) return 1;
    // The row is found by truncation: with RowHeight 35 and a top of 52, a board y of 80 gives row
    // 0 and 130 gives row 2.
    const auto row = static_cast<int32_t>(static_cast<float>(by - top) / RowHeight());
    if (row < 0 || static_cast<size_t>(row) >= rows.size()) return 1;
    const auto& tiles = rows[static_cast<size_t>(row)]->tiles;
    for (size_t k = 0; k < tiles.size(); ++k) {
        // Found letters cannot start a selection. Hit boxes touch without overlapping, so the
        // first match is the only one.
        if (tiles[k]->unfound != 1 || !InHitBox(*tiles[k], static_cast<float>(bx))) continue;
        selectionStart = static_cast<int32_t>(k);
        selectionRow = row;
        selectionLength = 1;
        const Vector3 pointer = board::CursorOnScreen();
        PlayAt(kSoundMgClick, pointer.x, pointer.y);
        break;
    }
    return 1;
}

void LetterMinigame::ExtendSelection(float x) {
    const LetterRow* row = SelectedRow();
    if (row == nullptr) return;
    const auto& tiles = row->tiles;
    auto last = static_cast<size_t>(selectionStart);
    // A drag left of the start's hit box leaves last at the start, shrinking the selection to one
    // letter; it never grows leftward.
    if (x >= tiles[last]->position.x - kHalfGap) {
        // Walks right until it reaches a found letter, which is left out, or the tile under the
        // pointer, which is kept. Beyond the row's end, the selection covers the whole run of
        // unfound tiles.
        for (size_t k = last; k < tiles.size(); ++k) {
            if (tiles[k]->unfound == 0) break;
            last = k;
            if (InHitBox(*tiles[k], x)) break;
        }
    }
    selectionLength = static_cast<int32_t>(last) - selectionStart + 1;
}

int32_t LetterMinigame::OnMouseMove(int32_t x, int32_t y) {
    if (ShellMouseMove(x, y) != 0) return 1;
    if (effectTimer >= 0.0f || !HasSelection()) return 1;
    const int32_t before = selectionLength;
    ExtendSelection(static_cast<float>(x - BoardOriginX()));
    // The sound plays only when the length changed and soundTimer has refilled; Update refills it
    // at 6 per second, which allows at most about six sounds a second.
    if (selectionLength != before && soundTimer >= 1.0f) {
        const Vector3 pointer = board::CursorOnScreen();
        PlayAt(kSoundMgCancel, pointer.x, pointer.y);
        soundTimer = 0.0f;
    }
    return 1;
}

int32_t LetterMinigame::OnMouseUp(int32_t x, int32_t /*y*/, int32_t button) {
    // A release with a non-left button, during the win effect or with no valid selection only
    // clears the selection.
    if (button != 0 || effectTimer >= 0.0f || SelectedRow() == nullptr) {
        ClearSelection();
        return 1;
    }
    // Extends once more to the release point, which may differ from the last move event.
    ExtendSelection(static_cast<float>(x - BoardOriginX()));
    LetterRow& row = *rows[static_cast<size_t>(selectionRow)];
    const LetterTile& start = *row.tiles[static_cast<size_t>(selectionStart)];
    const Vector3 pointer = board::CursorOnScreen();
    // Success needs the selection to start on a line's first tile and cover exactly its letters. A
    // start in mid-line fails, because those tiles have lineLength -1.
    if (start.lineLength >= 1 && start.lineLength == selectionLength) {
        PlayAt(kSoundMgMisc, pointer.x, pointer.y);
        FindLine(row, selectionStart, selectionLength);
    } else {
        PlayAt(kSoundMgSoupFail, pointer.x, pointer.y);
    }
    ClearSelection();
    return 1;
}

int32_t LetterMinigame::Update(float dt, SceneObject** /*hover*/, SceneObject** /*highlight*/) {
    soundTimer = std::min(soundTimer + 6.0f * dt, 1.0f);
    // When ShellUpdate returns false the win check is skipped for this frame.
    if (!ShellUpdate(dt)) return kStatusOk;
    // With no line text ids this holds at once.
    if (FoundLines() >= static_cast<int32_t>(lineTextIds.size())) {
        ClearSelection();
        StepWinSequence(dt, kWinRate, kWinEnd);
    }
    return kStatusOk;
}

int32_t LetterMinigame::Draw(float alpha, gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    if (visible == 0) return kStatusOk;
    const float a = alpha * this->alpha;
    DrawFadeOverlay(a, device);
    const auto ox = static_cast<float>(BoardOriginX());
    const auto oy = static_cast<float>(BoardOriginY());
    float k = 1.0f;
    float g = 0.0f;
    // During the win effect, k fades the counter and the selection frame out over two seconds. g
    // rises to 1 at effectTimer 1 and falls back to 0 at 2, driving a second background pass with
    // blend 3. For example, effectTimer 0.5 gives k 0.75 and g 0.5.
    if (effectTimer > 0.0f) {
        k = board::Clamp01(1.0f - effectTimer / 2.0f);
        g = board::Clamp01(effectTimer > 1.0f ? 2.0f - effectTimer : effectTimer);
    }
    board::DrawNatural(device, 0, ox, oy, GetImage(kBackground), a);
    if (g > 0.0f) board::DrawNatural(device, 3, ox, oy, GetImage(kBackground), a * g);

    if (FontManager* fonts = Fonts()) {
        const float s = LetterScale();
        for (size_t r = 0; r < rows.size(); ++r) {
            const auto& tiles = rows[r]->tiles;
            for (size_t t = 0; t < tiles.size(); ++t) {
                const LetterTile& tile = *tiles[t];
                const auto index = static_cast<int32_t>(t);
                const bool selected = static_cast<int32_t>(r) == selectionRow && index >= selectionStart &&
                                      index < selectionStart + selectionLength;
                // Selected letters and letters of found lines both use the highlight font.
                const int32_t font = selected || tile.unfound == 0 ? kHighlightFont : kLetterFont;
                fonts->DrawTextSmoothImmediate(font, 0, RoundToNearest(ox + tile.position.x),
                                               RoundToNearest(oy + tile.position.y), tile.text, 0xFFFFFF,
                                               a * a, 0, 0, s);
            }
        }
        if (g_Application->GetText(counterTextId) != nullptr) {
            const std::string counter = CounterText();
            float c = 1.0f;
            const auto width = static_cast<float>(fonts->GetTextWidth(kHighlightFont, counter.c_str()));
            // The counter is only ever shrunk: a counter 500 wide gets c 0.8, and its scaled
            // height is then checked against 28 as well.
            if (width > kCounterWidth) c = kCounterWidth / width;
            const auto height = static_cast<float>(fonts->GetTextHeight(kHighlightFont, counter.c_str()));
            if (height * c > kCounterHeight) c = kCounterHeight / height;
            fonts->DrawTextSmoothImmediate(kHighlightFont, 0, RoundToNearest(ox + kCounterX),
                                           RoundToNearest(oy + kCounterY), counter.c_str(), 0xFFFFFF,
                                           a * a * k * 0.7f, 2, 1, c);
        }
    }

    if (const LetterRow* row = SelectedRow()) {
        const LetterTile& start = *row->tiles[static_cast<size_t>(selectionStart)];
        // At least one tile is taken, so last is valid even when selectionLength is 0.
        const size_t end =
            std::min(static_cast<size_t>(selectionStart) + static_cast<size_t>(std::max(selectionLength, 1)),
                     row->tiles.size());
        const LetterTile& last = *row->tiles[end - 1];
        // The frame runs from the first letter's left edge to the last letter's right edge,
        // truncated to whole pixels.
        const auto sx = static_cast<float>(static_cast<int32_t>(start.position.x));
        const auto sy = static_cast<float>(static_cast<int32_t>(start.position.y));
        const auto ex = static_cast<float>(static_cast<int32_t>(last.position.x + last.width));
        const float r = RowHeight();
        // Centres each frame piece on the row's middle using its own height; a missing texture
        // counts as zero height.
        const auto topOf = [&](const Texture* texture) {
            const int32_t half = texture != nullptr ? texture->GetHeight() / 2 : 0;
            return RoundToNearest(oy + sy + r / 2.0f - static_cast<float>(half));
        };
        Texture* left = board::Resident(GetImage(kFrameLeft));
        Texture* middle = board::Resident(GetImage(kFrameMiddle));
        Texture* right = board::Resident(GetImage(kFrameRight));
        board::DrawNatural(device, 0, ox + sx - kFrameLeftOverhang, topOf(left), left, a * k);
        // The middle piece stretches across the selection at its natural height, between the
        // overhanging left piece and the right piece that starts at the last letter's right edge.
        board::DrawSized(device, 0, ox + sx, topOf(middle), RoundToNearest(ex - sx), board::Height(middle),
                         middle, a * k);
        board::DrawNatural(device, 0, ox + ex, topOf(right), right, a * k);
    }
    // The shell is drawn last, over the board, with effectTimer / 2 as the win progress.
    DrawShellTop(a, effectTimer / 2.0f, device);
    return kStatusOk;
}
