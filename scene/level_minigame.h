#pragma once
// What the level, the game world, the frame and the ambient sounds know of a mini-game: the
// fields of the mini-games' base that they read, and the boards of the two mini-games whose
// sounds the ambient sounds place. The mini-games derive from it; the level and the world own
// their mini-games through it.

#include <cstdint>
#include <string>
#include <vector>

// A peg of the gears board, at a board position.
struct GearPeg {
    float X = 0.0f;
    float Y = 0.0f;
};

// One gear of the gears mini-game, in record order.
struct Gear {
    int32_t Index = -1;
    int32_t FirstFlag = 0;
    int32_t SecondFlag = 0;
    // 2 and 3: turning.
    int32_t State = 0;
    float Radius[2] = {0.0f, 0.0f};
    int32_t PegLink = -1;
    // -1 when not on a peg.
    int32_t OwnPeg = -1;
    int32_t LinkedPeg = -1;
    int32_t Extra[3] = {0, 0, 0};
    // Tested by the replay sounds.
    int32_t LastFlag = 0;
    float Positions[2][2] = {{0.0f, 0.0f}, {0.0f, 0.0f}};
};

class LevelMinigame {
  public:
    LevelMinigame() = default;
    virtual ~LevelMinigame() = default;
    LevelMinigame(const LevelMinigame&) = delete;
    LevelMinigame& operator=(const LevelMinigame&) = delete;

    // The phase of the course mini-game (the wind blows in phases 1 and 3); -1 for any other.
    virtual int32_t GetCoursePhase() const = 0;
    // The pegs and gears of the gears mini-game; null for any other.
    virtual const std::vector<GearPeg>* GetGearPegs() const = 0;
    virtual const std::vector<Gear>* GetGears() const = 0;

    // 1 while the skip bar is shown; the drawn cursor then stays even during a click penalty.
    int32_t skipBarShown = 0;
    // 0 closed, 1 opening, 2 running, 3 closing.
    int32_t State = 0;
    // Set while the mini-game is shown.
    int32_t Visible = 0;
    // The Russian title (Windows-1251): display name, save key and script name at once.
    std::string Title;
};
