#pragma once
// The sword cards: a 5 x 3 grid of cards face up, seven kinds of sword twice and an eighth once.
// Two cards of a kind clicked one after the other are matched and turn grey; when only the
// single card is left the deal is over: the board flashes, the cards fade and a new deal fades
// in. The fourth deal ends the game; a counter shows the deals done.

#include <memory>
#include <string>
#include <vector>

#include "core/vector3.h"
#include "minigames/minigame.h"

class SwordsMinigame : public Minigame {
  public:
    static constexpr float kWinRate = 0.6f;
    static constexpr float kWinEnd = 1.3f;
    static constexpr float kDealChangeRate = 2.0f;
    // Image list: background, selection overlay, hover overlay, then the cards of kinds 0 to 9.
    static constexpr int32_t kFirstCardImage = 3;

    explicit SwordsMinigame(const char* title);
    ~SwordsMinigame() override;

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
    int32_t Update(float dt, SceneObject** hover, SceneObject** highlight) override;
    int32_t Draw(float alpha, gfx::Device* device) override;

    // A new deal: the kinds base to base + 6 (modulo 10) twice and base + 7 once, shuffled.
    void DealBoard();
    // The top-left corner of card i in board coordinates.
    Vector3 CardCorner(int32_t card) const;
    // The counter as drawn: the format text with the deals done and the deals in all; empty
    // without the text.
    std::string CounterText() const;
    using Minigame::GetImageId;

    int32_t hintFlashCount = 0;
    float hintFlashTime = 0.0f;
    int32_t hintCardA = -1;
    int32_t hintCardB = -1;
    Vector3 gridOrigin{149.0f, 72.0f, 0.0f};
    float cellWidth = 100.0f;
    float cellHeight = 100.0f;
    float cardWidth = 94.0f;
    float cardHeight = 94.0f;
    int32_t columnCount = 5;
    int32_t rowCount = 3;
    std::vector<int32_t> cardKinds;
    std::vector<int32_t> cardMatched;
    int32_t selectedCard = -1;
    int32_t hoveredCard = -1;
    int32_t counterTextId = 208;
    int32_t dealsDone = 0;
    int32_t dealCount = 4;
    float dealChange = -1.0f;

  private:
    // The card's image, resident; null for a card outside the deal or without an image.
    Texture* CardImage(int32_t card) const;
    void SparkleOver(int32_t card) const;
    int32_t UnmatchedCount() const;
};
