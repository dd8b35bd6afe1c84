#pragma once
// The mini-game factory: a title (Windows-1251, compared bytewise) gives a new object of its
// class, built with the data file or the 2D scene name that belongs to the title. Every title
// outside the table, and every row whose class cannot be made, gives a TestMinigame of that
// title.

#include <array>
#include <cstdint>
#include <memory>

class Minigame;

// The classes the table names.
enum class MinigameClass : int32_t {
    Test,
    Chest,
    Puzzle,
    Supplies,
    Wires,
    Crosses,
    Skulls,
    Lock,
    Course,
    MatchThree,
    Pipes,
    Gears,
    Shield,
    Arrows,
    Paper,
    Chess,
    Letter,
    Swords,
    SwapTiles,
    RoundPuzzle,
    Picture,
    Safe,
    Chemistry,
};

struct MinigameFactoryRow {
    // The title, Windows-1251.
    const char* title = nullptr;
    MinigameClass type = MinigameClass::Test;
    // The second constructor argument: a data file path or, for a chest, the name of the level
    // it shows (Windows-1251); null when the class takes the title alone.
    const char* argument = nullptr;
};

constexpr size_t kMinigameFactoryRowCount = 41;

// The rows in the order the title is compared; the first equal title wins.
const std::array<MinigameFactoryRow, kMinigameFactoryRowCount>& MinigameFactoryRows();

// The first row whose title equals `title` byte for byte; null for a null title or one outside
// the table.
const MinigameFactoryRow* FindMinigameFactoryRow(const char* title);

// A new object of the class, built with (title, argument) or (title); null while the class is
// not built. Each class switches itself on in its own case of this function.
std::unique_ptr<Minigame> MakeMinigameOfClass(MinigameClass type, const char* title, const char* argument);

// A new mini-game owned by the caller; null for a null or empty title.
std::unique_ptr<Minigame> CreateMinigame(const char* title);
