// The factory's rows against the table they come from, what each title builds, and the titles
// that build a test mini-game or nothing; the replay index of a title.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "flow/minigame_titles.h"
#include "minigames/chest_minigame.h"
#include "minigames/minigame_factory.h"
#include "minigames/test_minigame.h"
#include "platform/cp1251.h"

namespace {

using C = MinigameClass;

// One expected factory row; replay is the value MinigameIndex must give for its title.
struct Row {
    std::string title;
    C type;
    std::string argument;  // "" for none
    int32_t replay;        // -1 for none
};

// The table, row for row, as the factory must hold it.
std::vector<Row> ExpectedRows() {
    // Each chest title comes with the name of its 2D scene in the matching a-constant; the factory
    // compares bytes, so these must match byte for byte.
    static constexpr const auto& t02 = "Холмс. Сундук Мориарти"_cp1251;
    static constexpr const auto& a02 = "Холмс. 2D Сундук Морриарти"_cp1251;
    static constexpr const auto& t03 = "Холмс. Сундук Холмса"_cp1251;
    static constexpr const auto& a03 = "Холмс. 2D Сундук Холмса"_cp1251;
    static constexpr const auto& t04 = "Холмс. Сундук Баскервиля"_cp1251;
    static constexpr const auto& a04 = "Холмс. 2D Сундук Баскервиля"_cp1251;
    static constexpr const auto& t05 = "Холмс. Химический опыт"_cp1251;
    static constexpr const auto& t06 = "Холмс. Открыть сундук Холмса"_cp1251;
    static constexpr const auto& t07 = "Холмс. Круглый пазл"_cp1251;
    static constexpr const auto& t08 = "Холмс. Картина"_cp1251;
    static constexpr const auto& t09 = "Холмс. Починить катер"_cp1251;
    static constexpr const auto& t10 = "Холмс. Открыть сейф Мориарти"_cp1251;
    static constexpr const auto& t11 = "Холмс. Соединить провода"_cp1251;
    static constexpr const auto& t12 = "Мушкетеры. Сундук кардинала"_cp1251;
    static constexpr const auto& a12 = "Три Мушкетера. 2D Сундук де Тревиля"_cp1251;
    static constexpr const auto& t13 = "Мушкетеры. Сундук де Тревиля"_cp1251;
    static constexpr const auto& a13 = "Три Мушкетера. 2D Сундук кардинала"_cp1251;
    static constexpr const auto& t14 = "Мушкетеры. Найти шпаги"_cp1251;
    static constexpr const auto& t15 = "Мушкетеры. Написать письмо"_cp1251;
    static constexpr const auto& t16 = "Мушкетеры. Шахматы"_cp1251;
    static constexpr const auto& t17 = "Мушкетеры. Найти бумагу"_cp1251;
    static constexpr const auto& t18 = "Мушкетеры. Починить часы"_cp1251;
    static constexpr const auto& t19 = "Айвенго. Стрелы Робин Гуда"_cp1251;
    static constexpr const auto& t20 = "Айвенго. Сварить суп"_cp1251;
    static constexpr const auto& t21 = "Айвенго. Одеть доспехи"_cp1251;
    static constexpr const auto& t22 = "Айвенго. Раскраска щита"_cp1251;
    static constexpr const auto& t23 = "Айвенго. Сундук"_cp1251;
    static constexpr const auto& a23 = "Айвенго 2D. Сундук"_cp1251;
    static constexpr const auto& t24 = "Айвенго. Ящик с инструментами"_cp1251;
    static constexpr const auto& a24 = "Айвенго 2D. Ящик"_cp1251;
    static constexpr const auto& t25 = "Айвенго. Шестеренки"_cp1251;
    static constexpr const auto& t26 = "Немо. Собрать пульт"_cp1251;
    static constexpr const auto& t27 = "Немо. Сундук Капитана"_cp1251;
    static constexpr const auto& a27 = "Немо. 2D Сундук"_cp1251;
    static constexpr const auto& t28 = "Остров. Проложить курс"_cp1251;
    static constexpr const auto& t29 = "Ромео. Починить фонтан"_cp1251;
    static constexpr const auto& t30 = "Ромео. Ящик трюмо"_cp1251;
    static constexpr const auto& a30 = "Ромео. 2D Ящик"_cp1251;
    static constexpr const auto& t31 = "Ромео. Матч 3"_cp1251;
    static constexpr const auto& t32 = "Ромео. Склеить стекло"_cp1251;
    static constexpr const auto& t33 = "Гамлет. Расставить оружие"_cp1251;
    static constexpr const auto& t34 = "Остров. Собрать карту"_cp1251;
    static constexpr const auto& t35 = "Остров. Собрать припасы"_cp1251;
    static constexpr const auto& t36 = "Гамлет. Миниигра Сундук"_cp1251;
    static constexpr const auto& a36 = "2D Гамлет. Сундук"_cp1251;
    static constexpr const auto& t37 = "Остров. Сундук Треллони"_cp1251;
    static constexpr const auto& a37 = "2D Треллони. Сундук"_cp1251;
    static constexpr const auto& t38 = "Остров. Сундук Смоллета"_cp1251;
    static constexpr const auto& a38 = "2D Смоллет. Сундук"_cp1251;
    static constexpr const auto& t39 = "Гамлет. Очистить кресты"_cp1251;
    static constexpr const auto& t40 = "Гамлет. Выбрать череп"_cp1251;
    static constexpr const auto& t41 = "Остров. Открыть сундук"_cp1251;
    // The test row and the chest rows have no replay index. The other rows take every index from 0
    // to 27 exactly once, so each replayable game has its own profile flag.
    return {
        {"TestMinigame", C::Test, "", -1},
        {t02.str(), C::Chest, a02.str(), -1},
        {t03.str(), C::Chest, a03.str(), -1},
        {t04.str(), C::Chest, a04.str(), -1},
        {t05.str(), C::Chemistry, "data\\holmes_minigame\\mg_ch.txt", 22},
        {t06.str(), C::SwapTiles, "data\\holmes_minigame\\holmes_15.txt", 21},
        {t07.str(), C::RoundPuzzle, "", 24},
        {t08.str(), C::Picture, "", 23},
        {t09.str(), C::Puzzle, "data\\holmes_minigame\\holmes_puzzle.txt", 25},
        {t10.str(), C::Safe, "", 26},
        {t11.str(), C::Wires, "data\\holmes_minigame\\holmes_wires.txt", 27},
        {t12.str(), C::Chest, a12.str(), -1},
        {t13.str(), C::Chest, a13.str(), -1},
        {t14.str(), C::Swords, "", 17},
        {t15.str(), C::Letter, "", 19},
        {t16.str(), C::Chess, "", 20},
        {t17.str(), C::Paper, "", 18},
        {t18.str(), C::Puzzle, "data\\musk_minigame\\musk_puzzle.txt", 16},
        {t19.str(), C::Arrows, "", 11},
        {t20.str(), C::MatchThree, "data\\ivanhoe_minigame\\ivanhoe_m3.txt", 12},
        {t21.str(), C::Puzzle, "data\\ivanhoe_minigame\\ivanhoe_puzzle.txt", 14},
        {t22.str(), C::Shield, "data\\ivanhoe_minigame\\mg_ivanhoe_shield.txt", 13},
        {t23.str(), C::Chest, a23.str(), -1},
        {t24.str(), C::Chest, a24.str(), -1},
        {t25.str(), C::Gears, "", 15},
        {t26.str(), C::SwapTiles, "data\\nemo_minigame\\nemo.txt", 0},
        {t27.str(), C::Chest, a27.str(), -1},
        {t28.str(), C::Course, "", 5},
        {t29.str(), C::Pipes, "data\\romeo_minigame\\romeo_pipe.txt", 2},
        {t30.str(), C::Chest, a30.str(), -1},
        {t31.str(), C::MatchThree, "data\\romeo_minigame\\romeo_m3.txt", 3},
        {t32.str(), C::Puzzle, "data\\romeo_minigame\\romeo_puzzle.txt", 1},
        {t33.str(), C::Puzzle, "data\\hamlet_minigame\\hamlet_puzzle.txt", 8},
        {t34.str(), C::Puzzle, "data\\treasure_minigame\\map_puzzle.txt", 4},
        {t35.str(), C::Supplies, "data\\treasure_minigame\\food_puzzle.txt", 6},
        {t36.str(), C::Chest, a36.str(), -1},
        {t37.str(), C::Chest, a37.str(), -1},
        {t38.str(), C::Chest, a38.str(), -1},
        {t39.str(), C::Crosses, "", 9},
        {t40.str(), C::Skulls, "", 10},
        {t41.str(), C::Lock, "", 7},
    };
}

TEST(MinigameFactoryTest, TheRowsAreTheTableInOrder) {
    const std::vector<Row> expected = ExpectedRows();
    const auto& rows = MinigameFactoryRows();
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i + 1));
        EXPECT_EQ(std::string(rows[i].title), expected[i].title);
        EXPECT_EQ(rows[i].type, expected[i].type);
        // A null argument is compared as an empty string.
        EXPECT_EQ(rows[i].argument != nullptr ? std::string(rows[i].argument) : std::string(), expected[i].argument);
        // MinigameIndex looks the title up apart from the row, so this checks both lookups agree.
        EXPECT_EQ(MinigameIndex(rows[i].title), expected[i].replay);
    }
}

TEST(MinigameFactoryTest, EveryRowBuildsItsClassWithItsTitleOrATestMinigameUntilTheClassExists) {
    for (const Row& row : ExpectedRows()) {
        SCOPED_TRACE(row.title);
        const auto game = CreateMinigame(row.title.c_str());
        ASSERT_NE(game, nullptr);
        EXPECT_EQ(game->title, row.title);
        EXPECT_EQ(game->state, 0);
        EXPECT_EQ(game->visible, 0);
        // MakeMinigameOfClass shows whether the class builds from this title and argument; when it
        // returns null, CreateMinigame is expected to fall back to a test mini-game.
        const bool built =
            MakeMinigameOfClass(row.type, row.title.c_str(), row.argument.empty() ? nullptr : row.argument.c_str()) !=
            nullptr;
        // Chest rows always build a chest whose scene name is the row's argument.
        if (row.type == C::Chest) {
            auto* chest = dynamic_cast<ChestMinigame*>(game.get());
            ASSERT_NE(chest, nullptr);
            EXPECT_EQ(chest->GetSceneName(), row.argument);
        } else if (row.type == C::Test || !built) {
            EXPECT_NE(dynamic_cast<TestMinigame*>(game.get()), nullptr);
        } else {
            // A class that builds is never replaced by a test mini-game.
            EXPECT_EQ(dynamic_cast<TestMinigame*>(game.get()), nullptr);
        }
    }
}

TEST(MinigameFactoryTest, TitlesAreComparedBytewiseAndAnEmptyTitleMakesNothing) {
    static constexpr const auto& lower = "мушкетеры. Шахматы"_cp1251;
    static constexpr const auto& chest = "Холмс. Сундук Холмса"_cp1251;
    static constexpr const auto& swap = "Холмс. Открыть сундук Холмса"_cp1251;
    // A title whose first letter differs in case, an unknown title, the test title and its
    // lower-case form all build a test mini-game that keeps the given title.
    for (const char* title : {lower.c_str(), "Unknown title", "TestMinigame", "testminigame"}) {
        const auto game = CreateMinigame(title);
        ASSERT_NE(game, nullptr) << title;
        EXPECT_NE(dynamic_cast<TestMinigame*>(game.get()), nullptr) << title;
        EXPECT_EQ(game->title, title);
    }
    // Empty and null titles build nothing.
    EXPECT_EQ(CreateMinigame(""), nullptr);
    EXPECT_EQ(CreateMinigame(nullptr), nullptr);
    EXPECT_NE(dynamic_cast<ChestMinigame*>(CreateMinigame(chest).get()), nullptr);
    // The swap-tiles title shares bytes with the chest title but does not build a chest, so a
    // whole title must match.
    EXPECT_EQ(dynamic_cast<ChestMinigame*>(CreateMinigame(swap).get()), nullptr);
}

TEST(MinigameFactoryTest, ReplayIndexOfTitles) {
    static constexpr const auto& first = "Немо. Собрать пульт"_cp1251;
    static constexpr const auto& last = "Холмс. Соединить провода"_cp1251;
    static constexpr const auto& chest = "Холмс. Сундук Холмса"_cp1251;
    // The swap-tiles row with the nemo data file has index 0 and the wires row has 27; a chest
    // title, an empty title and null give -1.
    EXPECT_EQ(MinigameIndex(first), 0);
    EXPECT_EQ(MinigameIndex(last), 27);
    EXPECT_EQ(MinigameIndex(chest), -1);
    EXPECT_EQ(MinigameIndex(""), -1);
    EXPECT_EQ(MinigameIndex(nullptr), -1);
}

}  // namespace
