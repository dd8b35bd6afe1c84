#pragma once
// The base of the mini-games and the two whose boards the ambient sounds read. Only the fields
// the frame, the world and the ambient sounds read are here; the framework itself comes with
// the mini-games.

#include <cstdint>
#include <string>
#include <vector>

class Minigame {
  public:
    Minigame() = default;
    virtual ~Minigame() = default;
    Minigame(const Minigame&) = delete;
    Minigame& operator=(const Minigame&) = delete;

    virtual int32_t Reset();

    // 1 while the skip bar is shown; the drawn cursor then stays even during a click penalty.
    int32_t skipBarShown = 0;
    // 0 closed, 1 opening, 2 running, 3 closing.
    int32_t State = 0;
    // Set while the mini-game is shown.
    int32_t Visible = 0;
    int32_t Solved = 0;
    // The Russian title (Windows-1251): display name, save key and script name at once.
    std::string Title;
};

// The course mini-game of the island ("Остров. Проложить курс"): the wind blows in phases 1 and 3.
class CourseMinigame : public Minigame {
  public:
    int32_t Phase = 0;
};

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

// The gears mini-game ("Айвенго. Шестеренки").
class GearsMinigame : public Minigame {
  public:
    std::vector<GearPeg> Pegs;
    std::vector<Gear> Gears;
};
