/*
 * Runs a pair-matching board: cards are dealt in pairs of the same kind, a left click on two
 * unmatched cards of one kind marks both as matched, and a board counts as cleared once at most
 * one unmatched card is left. Restart deals the first of dealCount boards. Update counts cleared
 * boards in dealsDone and, between boards, drives dealChange from 0 to 4, redealing as it passes
 * 3, until the last board starts the win sequence. Mouse input first goes through the base class's
 * shell helpers and is ignored while dealChange or effectTimer is non-negative. Draw uses
 * dealChange, effectTimer and hintFlashTime to fade, flash and highlight the cards.
 */
#include "minigames/swords_minigame.h"

#include <algorithm>
#include <cstdio>

#include "core/application.h"
#include "core/random.h"
#include "core/status.h"
#include "image/font_manager.h"
#include "image/texture.h"
#include "leveldata/minigame_hud_assets.h"
#include "leveldata/screen_queries.h"
#include "minigames/board_sprites.h"
#include "minigames/minigame_data_file.h"
#include "render/sprite_renderer.h"
#include "sound/sound_ids.h"

namespace {

constexpr int32_t kCounterFont = 4;

}  // namespace

SwordsMinigame::SwordsMinigame(const char* title) : Minigame(title) {
    rulesShown = 1;
    hintPeriod = 15.0f;
    rulesTextId = 206;
    winTextId = 207;
    // Thirteen images in order: index 0 is the background, 1 and 2 are the frames Draw lays over
    // the selected and the hovered card, and card kind k is read from kFirstCardImage + k.
    for (int32_t i = 1; i <= 13; ++i) {
        char name[48];
        std::snprintf(name, sizeof name, "data\\musk_minigame\\shpaga_mg%02i.png", static_cast<int>(i));
        imageIds.push_back(FindOrAddAlphaTexture(name));
    }
    cardKinds.reserve(15);
    cardMatched.reserve(15);
}

SwordsMinigame::~SwordsMinigame() {
    SwordsMinigame::Reset();
    imageIds.clear();
}

// ---- Board --------------------------------------------------------------------------------------

void SwordsMinigame::DealBoard() {
    cardKinds.clear();
    cardMatched.clear();
    // A negative column or row count deals an empty board instead of a negative one.
    const int32_t count = std::max(columnCount, 0) * std::max(rowCount, 0);
    const int32_t base = RandomInt(10);
    std::vector<int32_t> work;
    for (int32_t i = 0; i < count; ++i) {
        // Two consecutive cards share a kind, and the kinds count up from a random base and wrap
        // past 10. For example, base 8 with a 3 x 2 board gives 8, 8, 9, 9, 0, 0. With an odd card
        // count, the last kind gets only one card.
        int32_t kind = base + i / 2;
        if (kind >= 10) kind -= 10;
        work.push_back(kind);
        cardMatched.push_back(0);
    }
    // Each pass moves a random remaining kind to the end of cardKinds, so the pairs come out
    // shuffled while every kind keeps its count.
    while (!work.empty()) {
        const int32_t r = RandomInt(static_cast<int32_t>(work.size()));
        cardKinds.push_back(work[static_cast<size_t>(r)]);
        work.erase(work.begin() + r);
    }
    // Indices from the previous board would point at different cards now, so the selection and
    // hover are dropped.
    selectedCard = -1;
    hoveredCard = -1;
}

Vector3 SwordsMinigame::CardCorner(int32_t card) const {
    const int32_t column = columnCount > 0 ? card % columnCount : 0;
    const int32_t row = rowCount > 0 ? card % rowCount : 0;
    // The result is relative to the board, so callers add BoardOriginX and BoardOriginY to get
    // screen positions.
    return gridOrigin + Vector3(static_cast<float>(column) * cellWidth, static_cast<float>(row) * cellHeight, 0.0f);
}

std::string SwordsMinigame::CounterText() const {
    const char* format = g_Application != nullptr ? g_Application->GetText(counterTextId) : nullptr;
    if (format == nullptr) return {};
    // The text is looked up by counterTextId each time, and the counter is empty when there is no
    // application or no text.
    return FormatCounterText(format, dealsDone, dealCount);
}

Texture* SwordsMinigame::CardImage(int32_t card) const {
    if (card < 0 || static_cast<size_t>(card) >= cardKinds.size()) return nullptr;
    // Returns null for any index outside the deal, including -1, so callers can pass an unset
    // selection or hint straight in.
    return board::Resident(GetImage(kFirstCardImage + cardKinds[static_cast<size_t>(card)]));
}

void SwordsMinigame::SparkleOver(int32_t card) const {
    Texture* image = CardImage(card);
    if (image == nullptr) return;
    const auto w = static_cast<float>(image->GetWidth());
    const auto h = static_cast<float>(image->GetHeight());
    const Vector3 corner = CardCorner(card);
    // The number of sparkles follows the card image's area, and each sparkle lands at a random
    // point inside that image's rectangle at the card's screen position.
    const int32_t count = HintSparkleCount(w * h);
    for (int32_t i = 0; i < count; ++i) {
        const float x = RandomFloat(w);
        const float y = RandomFloat(h);
        AddHintSparkle(static_cast<float>(BoardOriginX()) + corner.x + x,
                       static_cast<float>(BoardOriginY()) + corner.y + y);
    }
}

int32_t SwordsMinigame::UnmatchedCount() const {
    return static_cast<int32_t>(std::count(cardMatched.begin(), cardMatched.end(), 0));
}

// ---- Virtual operations -------------------------------------------------------------------------

int32_t SwordsMinigame::Restart() {
    dealsDone = 0;
    // Four boards per game. dealChange at -1 means no change between boards is running.
    dealCount = 4;
    dealChange = -1.0f;
    DealBoard();
    return kStatusOk;
}

int32_t SwordsMinigame::ArrangeSolution() {
    // Setting dealsDone to dealCount with every card matched sends the next Update straight into
    // the win sequence.
    std::fill(cardMatched.begin(), cardMatched.end(), 1);
    dealChange = -1.0f;
    dealsDone = dealCount;
    return kStatusOk;
}

std::unique_ptr<LevelMinigame> SwordsMinigame::Clone() const {
    // The new object reloads the images through the constructor, and then the board, layout,
    // selection and progress fields are copied over.
    auto copy = std::make_unique<SwordsMinigame>(title.c_str());
    copy->CopyBaseFields(*this);
    copy->cardKinds = cardKinds;
    copy->cardMatched = cardMatched;
    copy->counterTextId = counterTextId;
    copy->gridOrigin = gridOrigin;
    copy->cellWidth = cellWidth;
    copy->cellHeight = cellHeight;
    copy->cardWidth = cardWidth;
    copy->cardHeight = cardHeight;
    copy->columnCount = columnCount;
    copy->rowCount = rowCount;
    copy->selectedCard = selectedCard;
    copy->hoveredCard = hoveredCard;
    copy->rulesTextId = rulesTextId;
    copy->winTextId = winTextId;
    copy->effectTimer = effectTimer;
    copy->dealsDone = dealsDone;
    copy->dealCount = dealCount;
    copy->dealChange = dealChange;
    return copy;
}

int32_t SwordsMinigame::UseHint() {
    // Refused between deals before the cooldown restarts.
    if (dealChange >= 0.0f || !BeginHint()) return kStatusOk;
    hintCardA = -1;
    hintCardB = -1;
    hintFlashTime = 1.0f;
    // Update counts these down once per second and adds a sparkle burst each time, so the hint
    // shows bursts at 0, 1, 2, 3 and 4 seconds and clears at 5.
    hintFlashCount = 5;
    // Only indices covered by both vectors are searched. The first unmatched card with an
    // unmatched partner of the same kind wins. If there is no such pair, both hint cards stay -1,
    // the sparkle calls do nothing, and the flash timer still runs.
    const auto count = static_cast<int32_t>(std::min(cardKinds.size(), cardMatched.size()));
    for (int32_t i = 0; i < count && hintCardA < 0; ++i) {
        if (cardMatched[static_cast<size_t>(i)] != 0) continue;
        for (int32_t j = 0; j < count; ++j) {
            if (j == i || cardMatched[static_cast<size_t>(j)] != 0 ||
                cardKinds[static_cast<size_t>(j)] != cardKinds[static_cast<size_t>(i)])
                continue;
            hintCardA = i;
            hintCardB = j;
            break;
        }
    }
    SparkleOver(hintCardA);
    SparkleOver(hintCardB);
    return kStatusOk;
}

int32_t SwordsMinigame::Reset() {
    Minigame::Reset();
    ResetShell();
    hintCardA = -1;
    hintCardB = -1;
    hintFlashCount = 0;
    hintFlashTime = 0.0f;
    cardKinds.clear();
    cardMatched.clear();
    return kStatusOk;
}

int32_t SwordsMinigame::Open() {
    if (BeginOpen()) Restart();
    return kStatusOk;
}

int32_t SwordsMinigame::LoadResources() {
    LoadImages();
    return kStatusOk;
}

int32_t SwordsMinigame::ReleaseResources() {
    ReleaseImages();
    return kStatusOk;
}

int32_t SwordsMinigame::OnMouseMove(int32_t x, int32_t y) {
    // Hover is cleared before anything else, so an early return leaves no card hovered.
    hoveredCard = -1;
    if (ShellMouseMove(x, y) != 0) return 1;
    if (dealChange >= 0.0f || effectTimer >= 0.0f) return 1;
    const auto ox = static_cast<float>(BoardOriginX());
    const auto oy = static_cast<float>(BoardOriginY());
    const auto px = static_cast<float>(x);
    const auto py = static_cast<float>(y);
    for (size_t i = 0; i < cardKinds.size() && i < cardMatched.size(); ++i) {
        if (cardMatched[i] != 0) continue;
        const Vector3 corner = CardCorner(static_cast<int32_t>(i));
        const float left = ox + corner.x;
        const float top = oy + corner.y;
        // A point must fall within the card rectangle and on an opaque pixel of its image. Cards
        // are tested in index order, so where cards overlap the lower index takes the hover.
        if (px < left || px >= left + cardWidth || py < top || py >= top + cardHeight) continue;
        Texture* image = CardImage(static_cast<int32_t>(i));
        if (image == nullptr || !image->IsPixelOpaque(static_cast<int32_t>(px - left), static_cast<int32_t>(py - top)))
            continue;
        hoveredCard = static_cast<int32_t>(i);
        break;
    }
    return 1;
}

int32_t SwordsMinigame::OnMouseDown(int32_t x, int32_t y, int32_t button, SceneObject** /*hover*/,
                                    SceneObject** /*highlight*/) {
    // Any click cancels a running hint flash.
    hintCardA = -1;
    hintCardB = -1;
    hintFlashCount = 0;
    hintFlashTime = 0.0f;
    if (ShellMouseDown(x, y) != 0) return 1;
    // Recomputes the hover at the click point, so the choice below does not depend on an earlier
    // mouse move event.
    OnMouseMove(x, y);
    if (dealChange >= 0.0f || effectTimer >= 0.0f) return 1;
    const auto cards = static_cast<int32_t>(cardKinds.size());
    // A non-left button or a click off every unmatched card drops the selection. The first card
    // picked becomes the selection, and picking it again drops it.
    if (button != 0 || hoveredCard < 0) {
        selectedCard = -1;
    } else if (selectedCard < 0) {
        PlayAt(kSoundMgClick, board::CursorOnScreen().x, board::CursorOnScreen().y);
        selectedCard = hoveredCard;
    } else if (selectedCard == hoveredCard) {
        selectedCard = -1;
    } else if (selectedCard < cards && hoveredCard < cards &&
               static_cast<size_t>(std::max(selectedCard, hoveredCard)) < cardMatched.size()) {
        if (cardKinds[static_cast<size_t>(selectedCard)] == cardKinds[static_cast<size_t>(hoveredCard)]) {
            cardMatched[static_cast<size_t>(selectedCard)] = 1;
            cardMatched[static_cast<size_t>(hoveredCard)] = 1;
            selectedCard = -1;
            hoveredCard = -1;
            PlayAt(kSoundMgPuzzleSuccess, board::CursorOnScreen().x, board::CursorOnScreen().y);
        } else {
            selectedCard = -1;
            PlayAt(kSoundMgCancel, board::CursorOnScreen().x, board::CursorOnScreen().y);
        }
    } else {
        selectedCard = -1;
    }
    return 1;
}

int32_t SwordsMinigame::Update(float dt, SceneObject** /*hover*/, SceneObject** /*highlight*/) {
    // The hint timer runs before the shell check, so the flashes keep counting while the shell
    // holds the board.
    if (hintFlashTime > 0.0f) {
        hintFlashTime -= dt;
        if (hintFlashTime <= 0.0f) {
            hintFlashTime = 0.0f;
            --hintFlashCount;
            if (hintFlashCount <= 0) {
                hintCardA = -1;
                hintCardB = -1;
            } else {
                PlayAt(kSoundMgHintActivate, 400.0f, 300.0f);
                hintFlashTime = 1.0f;
                SparkleOver(hintCardA);
                SparkleOver(hintCardB);
            }
        }
    }
    if (!ShellUpdate(dt)) return kStatusOk;
    // While a board change runs, the board logic waits. For example, t passes 3 while the cards
    // are fully faded in Draw, which is where the new deal is made, and the change ends at 4.
    if (dealChange >= 0.0f) {
        const float before = dealChange;
        dealChange += kDealChangeRate * dt;
        if (dealChange >= 4.0f) {
            dealChange = -1.0f;
        } else if (before < 3.0f && dealChange >= 3.0f) {
            DealBoard();
        }
        return kStatusOk;
    }
    // The board counts as cleared at zero or one unmatched card, so the odd card left over on an
    // odd-sized board does not block progress.
    if (UnmatchedCount() > 1) return kStatusOk;
    if (dealsDone >= dealCount) {
        StepWinSequence(dt, kWinRate, kWinEnd);
        return kStatusOk;
    }
    // With dealCount 4, the first three cleared boards take dealsDone to 1, 2 and 3 and each start
    // a board change. The fourth takes it to 4 and starts the win sequence, and later frames go
    // through the dealsDone >= dealCount branch.
    ++dealsDone;
    if (dealsDone < dealCount) {
        dealChange = 0.0f;
        // A sound plays at the centre of each card still unmatched, which is at most one card
        // here.
        for (size_t i = 0; i < cardMatched.size(); ++i) {
            if (cardMatched[i] != 0) continue;
            const Vector3 corner = CardCorner(static_cast<int32_t>(i));
            PlayAt(kSoundMgMisc, static_cast<float>(BoardOriginX()) + corner.x + cellWidth / 2.0f,
                   static_cast<float>(BoardOriginY()) + corner.y + cellHeight / 2.0f);
        }
    } else if (effectTimer < 0.0f) {
        StepWinSequence(dt, kWinRate, kWinEnd);
    }
    return kStatusOk;
}

int32_t SwordsMinigame::Draw(float alpha, gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    if (visible == 0) return kStatusOk;
    const float a = alpha * this->alpha;
    DrawFadeOverlay(a, device);
    SpriteRenderer* sprites = GetScreenRenderer();
    if (sprites != nullptr) {
        const auto ox = static_cast<float>(BoardOriginX());
        const auto oy = static_cast<float>(BoardOriginY());
        // f is the win glow, used only while effectTimer is running.
        const float f = effectTimer < 0.0f ? 0.0f : std::clamp(board::Glow(effectTimer), 0.0f, 1.0f);
        float g = 0.0f;
        float c = 1.0f;
        // As dealChange goes from 0 to 2, the flash g rises and then falls. From 2 to 4 the card
        // opacity c falls to 0 and then rises back. For example, t = 2.5 gives c = 0.5, and t =
        // 3.25 gives c = 0.25.
        if (const float t = dealChange; t >= 0.0f) {
            if (t < 1.0f) {
                g = t;
            } else if (t < 2.0f) {
                g = 2.0f - t;
            } else if (t < 3.0f) {
                c = 3.0f - t;
            } else {
                c = t - 3.0f;
            }
            g = std::clamp(g, 0.0f, 1.0f);
            c = std::clamp(c, 0.0f, 1.0f);
        }
        // The win glow takes priority over the board-change flash for the background and unmatched
        // cards.
        const float flash = f > 0.0f ? f : g;
        auto draw = [&](int32_t blend, float x, float y, Texture* image, uint8_t grey, float opacity) {
            sprites->DrawImage(device, blend, x, y, static_cast<float>(image->GetWidth()),
                               static_cast<float>(image->GetHeight()), image, grey, grey, grey, opacity, 0);
        };
        if (Texture* background = board::Resident(GetImage(0))) {
            draw(0, ox, oy, background, 255, a);
            if (flash > 0.0f) draw(3, ox, oy, background, 255, a * flash);
        }
        const float p = board::Glow(hintFlashTime);
        for (int32_t i = 0; i < static_cast<int32_t>(cardKinds.size()); ++i) {
            Texture* image = CardImage(i);
            if (image == nullptr) continue;
            const Vector3 corner = CardCorner(i);
            const float x = ox + corner.x;
            const float y = oy + corner.y;
            const bool matched = static_cast<size_t>(i) < cardMatched.size() && cardMatched[static_cast<size_t>(i)] != 0;
            // Matched cards stay on the board but are tinted at 100 instead of 255.
            draw(0, x, y, image, matched ? 100 : 255, a * c);
            if (!matched && flash > 0.0f) draw(3, x, y, image, 255, a * c * flash);
            // The selection frame wins over the hover frame when both apply to the same card.
            const int32_t overlay = i == selectedCard ? 1 : i == hoveredCard ? 2 : -1;
            if (overlay > 0) {
                draw(3, x, y, image, matched ? 100 : 255, a * 0.5f * c);
                if (Texture* frame = board::Resident(GetImage(overlay))) draw(0, x, y, frame, 255, a * c);
            }
            if (i == hintCardA || i == hintCardB) {
                // The hint pulse changes the tint of the added draw and keeps its opacity at 1, so
                // the glow comes and goes with board alpha, card fade and the hint timer.
                draw(3, x, y, image, static_cast<uint8_t>(std::clamp(255.0f * p * a * c, 0.0f, 255.0f)), 1.0f);
            }
        }
        const std::string counter = CounterText();
        if (!counter.empty() && g_Application != nullptr) {
            FontManager& fonts = g_Application->GetFontManager();
            float scale = 1.0f;
            const auto width = static_cast<float>(fonts.GetTextWidth(kCounterFont, counter.c_str()));
            // The counter shrinks to fit 400 wide and 40 high. For example, text 500 wide gives
            // scale 0.8, which is then checked against the height.
            if (width > 400.0f) scale = 400.0f / width;
            const auto height = static_cast<float>(fonts.GetTextHeight(kCounterFont, counter.c_str()));
            if (height * scale > 40.0f) scale = 40.0f / height;
            fonts.DrawTextSmoothImmediate(kCounterFont, 0, RoundToNearest(ox + 400.0f), RoundToNearest(oy + 400.0f),
                                          counter.c_str(), 0xFFFFFF, a * a * 0.6f, 1, 1, scale);
        }
    }
    // The shell layer is drawn after the board so it appears on top, even when the screen renderer
    // is missing.
    DrawShellTop(a, effectTimer, device);
    return kStatusOk;
}
