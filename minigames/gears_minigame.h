#pragma once
// The gears board: 19 pegs, a motor gear on the top peg, a still gear on the bottom peg and six
// loose gears in a tray on the left. The player carries gears onto free pegs; a gear turns when
// its teeth mesh with exactly one turning gear, and the board is solved once the bottom gear is
// driven from the motor.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/vector3.h"
#include "minigames/minigame.h"

class Texture;

class GearPeg {
  public:
    virtual ~GearPeg() = default;
    std::unique_ptr<GearPeg> Clone() const { return std::make_unique<GearPeg>(*this); }

    // A gear stands on the peg (the gear names its peg).
    int32_t occupied = 0;
    // The gear size that belongs here in the solution; -1 for none.
    int32_t requiredSize = -1;
    // Centre relative to the board origin.
    Vector3 position;
};

class Gear {
  public:
    virtual ~Gear() = default;
    std::unique_ptr<Gear> Clone() const { return std::make_unique<Gear>(*this); }

    // Work flag of the chain's turning.
    int32_t updated = 0;
    // The motor: turns by itself and starts the chain.
    int32_t isDriver = 0;
    // 0 in the tray or the hand, 1 sliding back into the tray, 2 set on a peg, 3 fixed on a peg.
    int32_t state = 0;
    float innerRadius = 10.0f;
    float outerRadius = 10.0f;
    int32_t size = 0;
    int32_t peg = -1;
    // The peg whose gear drives this one; -1 when not driven.
    int32_t drivenFromPeg = -1;
    // +1 or -1 once driven; 0 when not set.
    int32_t direction = 0;
    float angle = 0.0f;
    // Turned in this frame.
    int32_t turning = 0;
    // Centre in the tray, the hand or while sliding; where it was dropped while on a peg.
    Vector3 position;
    Vector3 trayTarget;
};

class GearsMinigame : public Minigame {
  public:
    static constexpr int32_t kPegCount = 19;
    static constexpr float kMotorSpeed = 0.5f;
    static constexpr float kSlideSpeed = 1000.0f;
    static constexpr float kWinRate = 1.3f;
    static constexpr float kWinEnd = 2.0f;
    // Image list entries: gears of size 0..2, then these.
    static constexpr int32_t kImageShaft = 3;
    static constexpr int32_t kImageBackground = 4;

    explicit GearsMinigame(const char* title);
    ~GearsMinigame() override;

    int32_t Restart() override;
    int32_t ArrangeSolution() override;
    std::unique_ptr<LevelMinigame> Clone() const override;
    int32_t UseHint() override;
    int32_t Reset() override;
    int32_t Open() override;
    int32_t LoadResources() override;
    int32_t ReleaseResources() override;
    int32_t OnMouseMove(int32_t x, int32_t y) override;
    int32_t OnMouseDown(int32_t x, int32_t y, int32_t button, SceneObject** hover, SceneObject** highlight) override;
    int32_t Update(float dt, SceneObject** hover, SceneObject** highlight) override;
    int32_t Draw(float alpha, gfx::Device* device) override;
    bool GetGearBoardSounds(GearBoardSounds& board) const override;

    // ---- Gear train -----------------------------------------------------------------------------
    // The teeth of c and j, both on pegs, reach into each other's rings but not their discs.
    bool Meshes(const Gear& c, const Gear& j) const;
    // Recomputes who drives whom, the senses and the starting angles of the gears on pegs; 0.
    int32_t BuildDriveChain();
    // Turns every driven gear by its share of angleStep; 0.
    int32_t TurnDriveChain();

    // ---- Board ----------------------------------------------------------------------------------
    // A random resting place in the tray for a gear of the size.
    Vector3 RandomTrayPosition(int32_t size) const;
    // Sends the gear back into the tray: it rests where it lies when that is inside, else slides.
    void SendToTray(int32_t gearIndex);
    // The board point is on an opaque pixel of the gear.
    int32_t HitTestGear(int32_t gearIndex, float x, float y) const;
    int32_t GetTextureId(int32_t index) const { return GetImageId(index); }

    // The motor's turn in the current frame.
    float angleStep = 0.0f;
    // By gear size 0, 1, 2.
    std::vector<float> teethCounts;
    std::vector<float> outerRadii;
    std::vector<float> innerRadii;
    std::vector<std::unique_ptr<GearPeg>> pegs;
    // The drawing order; picking runs from the end.
    std::vector<std::unique_ptr<Gear>> gears;
    float snapFactor = 0.6f;
    int32_t trayLeft = 20;
    int32_t trayTop = 20;
    int32_t trayRight = 245;
    int32_t trayBottom = 424;
    float pulseTimer = 0.0f;
    int32_t hoverGear = -1;
    int32_t heldGear = -1;

  private:
    // The gear image of the size, resident; null when missing.
    Texture* GearImage(int32_t size) const;
    // The peg the gear names, when valid.
    const GearPeg* PegOf(const Gear& gear) const;
    // States 2 and 3 on a valid peg.
    bool StandsOnPeg(const Gear& gear) const;
    bool InChain(const Gear& gear) const;
    void Attach(Gear& c, const Gear& j);
    // A table value by gear size; 1 outside the table.
    static float BySize(const std::vector<float>& table, int32_t size);
    Gear* Held() const;
    // The hint's sparkles on the rim of a gear just set on its peg.
    void RimSparkles(const Gear& gear) const;
    void TakeGear(int32_t index, float x, float y);
    void DropHeldGear(float x, float y);
    // The gear's image centred on the screen point, turned by its angle, in grey `shade`.
    void DrawGear(gfx::Device* device, int32_t blend, const Gear& gear, Vector3 centre, uint8_t shade,
                  float opacity) const;
    // The additive hover copy of strength `highlight` when it is 0 or more, else the flash copy
    // at `flash` when it is above 0.
    void DrawGlow(gfx::Device* device, const Gear& gear, Vector3 centre, float highlight, float flash) const;
    void DrawShaft(gfx::Device* device, const GearPeg& peg, float a, float flash) const;
};
