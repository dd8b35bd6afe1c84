#pragma once
// The Musketeers' paper ("Мушкетеры. Найти бумагу"): the sought-for paper lies under a pile of
// twenty pairs of torn scraps. Two free scraps of one kind picked one after the other fly off the
// board; the right button (and the hint, when no pair is free) lays the rest of the pile anew.
// The game is won when only the paper is left. Every pile is built so that removing its pairs
// in the reverse order of laying clears it.

#include <memory>
#include <vector>

#include "core/vector3.h"
#include "minigames/minigame.h"

// One scrap of the pile.
class PaperScrap {
  public:
    enum State : int32_t {
        kLying,
        kFlying,
        kGone,
    };

    // Random angles, spin direction, kind and flight direction.
    PaperScrap();
    virtual ~PaperScrap() = default;

    // The layout built by a shuffle becomes the scrap's own.
    void CommitShuffle();
    std::unique_ptr<PaperScrap> Clone() const;

    int32_t state = kLying;
    int32_t kind = 0;
    Vector3 position;
    // Pixels per second while flying.
    Vector3 velocity;
    Vector3 shufflePosition;
    float shuffleAngle = 0.0f;
    float angle = 0.0f;
    // Radians per second while flying.
    float spin = 7.5f;
    // Indices of later scraps lying over this one (in the pile, and in the shuffled layout).
    std::vector<int32_t> coveredBy;
    std::vector<int32_t> shuffleCoveredBy;
};

class PaperMinigame : public Minigame {
  public:
    // Image list entries after the twelve scrap kinds.
    enum Image : int32_t {
        kBackground = 12,
        kHoverFrame = 13,
        kSelectFrame = 14,
    };
    static constexpr int32_t kImageCount = 15;
    // Half extent of a scrap picture's longer side.
    static constexpr float kScrapSize = 67.0f;
    static constexpr float kShuffleRate = 1.5f;
    static constexpr float kWinRate = 1.3f;
    static constexpr float kWinEnd = 2.1f;
    static constexpr int32_t kHintPulses = 5;

    explicit PaperMinigame(const char* title);
    ~PaperMinigame() override;

    // A new pile of `pairCount` pairs over the paper; 0.
    int32_t Restart() override;
    // Every scrap gone, the paper too; 0.
    int32_t ArrangeSolution() override;
    std::unique_ptr<LevelMinigame> Clone() const override;
    // Pulses the first free pair five times, or shuffles when there is none; 0.
    int32_t UseHint() override;
    int32_t Reset() override;
    int32_t Open() override;
    int32_t LoadResources() override;
    int32_t ReleaseResources() override;
    // The HUD, then the scrap under the pointer; 1.
    int32_t OnMouseMove(int32_t x, int32_t y) override;
    // Ends the hint, the HUD, then a pick (left, middle) or a shuffle (right); 1.
    int32_t OnMouseDown(int32_t x, int32_t y, int32_t button, SceneObject** hover,
                        SceneObject** highlight) override;
    int32_t Update(float dt, SceneObject** hover, SceneObject** highlight) override;
    int32_t Draw(float alpha, gfx::Device* device) override;

    int32_t GetTextureId(int32_t slot) const { return GetImageId(slot); }

    // ---- Pile model ---------------------------------------------------------------------------
    // 1 when the two lying scraps of the pile (or of the shuffled layout) cover each other.
    int32_t ScrapsOverlap(int32_t i, int32_t j) const;
    int32_t ShuffledScrapsOverlap(int32_t i, int32_t j) const;
    // 1 when the board pixel (x, y) picks the scrap at `index`, `partner` being the picked scrap
    // (-1 none): a scrap lying only under the picked scrap of its own kind can complete the pair.
    int32_t HitTestScrap(int32_t index, int32_t partner, int32_t x, int32_t y) const;
    // Each lying scrap of the pile (or of the shuffled layout) lists the later ones over it.
    void LinkCovers(bool shuffled);
    // Takes `index` out of the cover lists of the scraps below it.
    void RemoveCover(int32_t index);
    // Lays the lying scraps anew (animated); refused while one runs, after the win or without a
    // pile; 0.
    int32_t Shuffle();
    // Installs the shuffled layout; 0.
    int32_t FinishShuffle();
    // The highest scrap above the paper that the board point picks; -1 none.
    int32_t ScrapAt(int32_t x, int32_t y) const;
    // The caption's scale in its font: at most 40 pixels high and 570 wide.
    static float CaptionScale(const char* caption);

    int32_t hintPulseCount = 0;
    float hintPulseTime = 0.0f;
    int32_t hintFirst = -1;
    int32_t hintSecond = -1;
    float shuffleTime = 0.0f;
    int32_t targetKind = 4;
    int32_t pairCount = 20;
    int32_t kindCount = 12;
    // x, y, width, height.
    float pileArea[4] = {90.0f, 90.0f, 620.0f, 230.0f};
    float highlightPhase = 0.0f;
    int32_t hoverIndex = -1;
    int32_t selectedIndex = -1;
    // Index 0 is the paper; a later index lies higher.
    std::vector<std::unique_ptr<PaperScrap>> scraps;
    std::vector<std::unique_ptr<PaperScrap>> shuffledScraps;
    int32_t captionTextId = 188;

  private:
    // Where the two scraps of a new pair go, laid on two exposed scraps: near each other inside
    // the area when two tries allow, else apart anywhere in it. `shuffled` measures from the
    // exposed scraps' shuffled places. Returns the exposed entries chosen.
    // With `drawKind` a kind other than the paper's and the two exposed scraps' is drawn anew
    // for every try into `kind`.
    void PlacePair(const std::vector<PaperScrap*>& exposed, bool shuffled, bool drawKind, int32_t* i,
                   int32_t* j, Vector3* p1, Vector3* p2, int32_t* kind) const;
    // Drops the two chosen entries from the exposed list and adds the new pair.
    static void UpdateExposed(std::vector<PaperScrap*>& exposed, int32_t i, int32_t j, PaperScrap* s1,
                              PaperScrap* s2);
    Vector3 PileCentre() const;
    bool InPile(const Vector3& p) const;
    Vector3 RandomPilePoint() const;
    void ShowHintSparkles(int32_t index) const;
    void ClearHint();
    void DestroyScraps();
    void DrawScrap(gfx::Device* device, const PaperScrap& scrap, const Vector3& at, float angle, float covers,
                   float opacity) const;
};
