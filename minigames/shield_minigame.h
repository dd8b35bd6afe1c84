#pragma once
// The shield to paint: paint pots beside a shield picture split into regions. A pot picked with
// the left button tints every region clicked afterwards; the board is solved when every region
// shows its target pot. Picture, pots, regions, colours, targets and texts come from the data
// file, read once by the constructor, item by item.

#include <memory>
#include <string>
#include <vector>

#include "core/vector3.h"
#include "minigames/minigame.h"

class MinigameDataFile;
class Texture;

// One paint pot.
class ShieldPaint {
  public:
    virtual ~ShieldPaint() = default;
    std::unique_ptr<ShieldPaint> Clone() const { return std::make_unique<ShieldPaint>(*this); }

    uint8_t red = 255;
    uint8_t green = 255;
    uint8_t blue = 255;
    // Top-left corner of the pot image in board coordinates.
    Vector3 position;
    int32_t imageSlot = -1;
};

// One paintable region of the shield.
class ShieldRegion {
  public:
    virtual ~ShieldRegion() = default;
    std::unique_ptr<ShieldRegion> Clone() const { return std::make_unique<ShieldRegion>(*this); }

    int32_t imageSlot = -1;
    // Index of the pot the region shows; -1 unpainted.
    int32_t colour = -1;
    // Index of the pot the region must show.
    int32_t targetColour = -1;
    // Top-left corner of the region image in board coordinates.
    Vector3 position;
};

class ShieldMinigame : public Minigame {
  public:
    static constexpr float kWinRate = 1.3f;
    static constexpr float kWinEnd = 2.0f;

    // Reads the data file (when a name is given) through the application's file layer.
    ShieldMinigame(const char* title, const char* dataFileName);
    ~ShieldMinigame() override;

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

    // Builds the board from the data: picture, counts, texts, pots, regions. A partly read
    // item keeps what it read; see the failure rules in the source.
    void ReadBoard(MinigameDataFile& file);
    // The number of regions whose colour is not their target.
    int32_t WrongRegionCount() const;
    using Minigame::GetImageId;

    int32_t backgroundSlot = -1;
    int32_t regionCount = 0;
    int32_t paintCount = 0;
    std::vector<std::unique_ptr<ShieldRegion>> regions;
    std::vector<std::unique_ptr<ShieldPaint>> paints;
    int32_t selectedPaint = -1;
    float pulseTime = 0.0f;
    std::string dataFileName;

  private:
    // Appends the texture of the name (alpha, or plain) to the image list; its slot.
    int32_t AddSlot(const std::string& name, bool plain);
    // The element's texture, resident; null when it has none.
    Texture* SlotTexture(int32_t slot) const;
    // The element image holds the board point on an opaque pixel.
    bool Hits(int32_t slot, const Vector3& position, float bx, float by) const;
    void SparkleOver(const ShieldRegion& region) const;
};
