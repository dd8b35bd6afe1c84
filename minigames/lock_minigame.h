#pragma once
// The island chest lock ("Остров. Открыть сундук"): seven pins in a row that must be pushed up
// in a fixed order with a pick. A pin out of order drops every pin that is up; each pin pushed
// in order shows its place above it, and those numbers stay after a drop. With all seven up
// the lock opens and the game is solved.

#include <array>

#include "core/vector3.h"
#include "minigames/minigame.h"

class LockMinigame : public Minigame {
  public:
    static constexpr int32_t kPins = 7;
    // Pin states.
    enum PinState : int32_t {
        kDown,
        kRising,
        kUp,
        kFalling,
    };
    // Image list entries.
    enum Image : int32_t {
        kPick,
        kPin,
        kSlider,
        kLatch,
        kBackground,
        kCover,
    };
    static constexpr float kRiseRate = 2.0f;
    static constexpr float kFallRate = 4.0f;
    static constexpr float kNumberFadeRate = 2.0f;
    static constexpr float kPickY = 235.0f;
    static constexpr float kPickOffset = 584.0f;

    explicit LockMinigame(const char* title);
    ~LockMinigame() override;

    // All pins down, numbers hidden, pick at its start; 0.
    int32_t Restart() override;
    // Starts the opening effect at once, no pin moving; 0.
    int32_t ArrangeSolution() override;
    std::unique_ptr<LevelMinigame> Clone() const override;
    // Shows the next three numbers of the order, or once all are shown pushes every pin; 0.
    int32_t UseHint() override;
    int32_t Reset() override;
    int32_t Open() override;
    int32_t LoadResources() override;
    int32_t ReleaseResources() override;
    // The pick follows the pointer; then the HUD and the down pin under the pointer; 1.
    int32_t OnMouseMove(int32_t x, int32_t y) override;
    // The HUD, then a left press pushes the pin under the pointer when no pin moves; 1.
    int32_t OnMouseDown(int32_t x, int32_t y, int32_t button, SceneObject** hover,
                        SceneObject** highlight) override;
    int32_t Update(float dt, SceneObject** hover, SceneObject** highlight) override;
    int32_t Draw(float alpha, gfx::Device* device) override;

    int32_t GetTextureId(int32_t index) const { return GetImageId(index); }
    // The number of places j whose pin order[j] shows its number.
    int32_t ShownPlaces() const;

    std::array<int32_t, kPins> numberShown{};
    std::array<float, kPins> numberFade{};
    std::array<Vector3, kPins> labelPositions{{{220.0f, 70.0f, 0.0f},
                                               {273.0f, 70.0f, 0.0f},
                                               {323.0f, 70.0f, 0.0f},
                                               {375.0f, 70.0f, 0.0f},
                                               {425.0f, 70.0f, 0.0f},
                                               {477.0f, 70.0f, 0.0f},
                                               {529.0f, 70.0f, 0.0f}}};
    // The pin pushed first, second, ... seventh.
    std::array<int32_t, kPins> order{{6, 4, 5, 1, 2, 0, 3}};
    // Top-left corner of the pick, board coordinates.
    Vector3 pickPosition{0.0f, kPickY, 0.0f};
    std::array<Vector3, kPins> restPositions{{{206.0f, 150.0f, 0.0f},
                                              {258.0f, 150.0f, 0.0f},
                                              {311.0f, 150.0f, 0.0f},
                                              {362.0f, 150.0f, 0.0f},
                                              {413.0f, 150.0f, 0.0f},
                                              {465.0f, 150.0f, 0.0f},
                                              {517.0f, 150.0f, 0.0f}}};
    std::array<Vector3, kPins> raisedPositions{{{206.0f, 104.0f, 0.0f},
                                                {258.0f, 104.0f, 0.0f},
                                                {311.0f, 104.0f, 0.0f},
                                                {362.0f, 104.0f, 0.0f},
                                                {413.0f, 104.0f, 0.0f},
                                                {465.0f, 104.0f, 0.0f},
                                                {517.0f, 104.0f, 0.0f}}};
    // Progress 0 to 1 of the running rise or fall.
    float animationTime = 0.0f;
    std::array<int32_t, kPins> pinStates{};
    int32_t animationRunning = 0;
    int32_t hoveredPin = -1;

  private:
    // The first down pin under the screen point becomes the hovered pin and the pick moves below
    // it; nothing when there is none.
    void FindPinAt(int32_t x, int32_t y);
    // The end of a rise: rising pins up, then the order check.
    void EndRise();
    void PlayAtPin(int32_t sound, int32_t pin);
};
