#pragma once
// The base of the mini-games and the two whose boards the ambient sounds read. Only the fields
// the frame, the world and the ambient sounds read are here; the framework itself comes with
// the mini-games.

#include <cstdint>
#include <vector>

#include "scene/level_minigame.h"

class Minigame : public LevelMinigame {
  public:
    Minigame() = default;

    virtual int32_t Reset();

    // Neither the course nor the gears.
    int32_t GetCoursePhase() const override { return -1; }
    const std::vector<GearPeg>* GetGearPegs() const override { return nullptr; }
    const std::vector<Gear>* GetGears() const override { return nullptr; }

    int32_t Solved = 0;
};

// The course mini-game of the island ("Остров. Проложить курс"): the wind blows in phases 1 and 3.
class CourseMinigame : public Minigame {
  public:
    int32_t GetCoursePhase() const override { return Phase; }

    int32_t Phase = 0;
};

// The gears mini-game ("Айвенго. Шестеренки").
class GearsMinigame : public Minigame {
  public:
    const std::vector<GearPeg>* GetGearPegs() const override { return &Pegs; }
    const std::vector<Gear>* GetGears() const override { return &Gears; }

    std::vector<GearPeg> Pegs;
    std::vector<Gear> Gears;
};
