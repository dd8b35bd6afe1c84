// The factory builds the tray puzzles for their titles, each with its data file.

#include <gtest/gtest.h>

#include <string>

#include "minigames/minigame_factory.h"
#include "minigames/puzzle_minigame.h"
#include "minigames/supplies_minigame.h"
#include "minigames/wires_minigame.h"
#include "platform/cp1251.h"

namespace {

static constexpr const auto& kRomeo = "Ромео. Склеить стекло"_cp1251;
static constexpr const auto& kMap = "Остров. Собрать карту"_cp1251;
static constexpr const auto& kHamlet = "Гамлет. Расставить оружие"_cp1251;
static constexpr const auto& kIvanhoe = "Айвенго. Одеть доспехи"_cp1251;
static constexpr const auto& kClock = "Мушкетеры. Починить часы"_cp1251;
static constexpr const auto& kBoat = "Холмс. Починить катер"_cp1251;
static constexpr const auto& kFood = "Остров. Собрать припасы"_cp1251;
static constexpr const auto& kWires = "Холмс. Соединить провода"_cp1251;

// Each of the six titles must yield a PuzzleMinigame that keeps the same title and starts in state
// 0, since Open has not been called yet.
TEST(TrayFactoryTest, TitlesBuildTheirTrayPuzzles) {
    for (const char* title : {kRomeo.c_str(), kMap.c_str(), kHamlet.c_str(), kIvanhoe.c_str(), kClock.c_str(),
                              kBoat.c_str()}) {
        std::unique_ptr<Minigame> game = CreateMinigame(title);
        ASSERT_NE(dynamic_cast<PuzzleMinigame*>(game.get()), nullptr) << title;
        EXPECT_EQ(game->title, title);
        EXPECT_EQ(game->state, 0);
    }
    // The food and wires titles go to their own classes. Each temporary unique_ptr lives until the
    // end of its full expression, so the dynamic_cast is checked before the game is destroyed.
    EXPECT_NE(dynamic_cast<SuppliesMinigame*>(CreateMinigame(kFood.c_str()).get()), nullptr);
    EXPECT_NE(dynamic_cast<WiresMinigame*>(CreateMinigame(kWires.c_str()).get()), nullptr);
}

}  // namespace
