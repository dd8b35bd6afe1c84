/*
 * Turns a mini-game title into a newly built object. CreateMinigame rejects a null or empty title,
 * then asks FindMinigameFactoryRow for the first row of kRows whose title matches byte for byte.
 * It passes that row's class and argument to MakeMinigameOfClass. When no row matches, or the
 * switch gives null, it builds a TestMinigame carrying the same title. The table is fixed when the
 * program is built and is only read afterwards; MinigameFactoryRows hands out the same array by
 * reference.
 */
#include "minigames/minigame_factory.h"

#include <cstring>

#include "minigames/arrows_minigame.h"
#include "minigames/chemistry_minigame.h"
#include "minigames/chess_minigame.h"
#include "minigames/chest_minigame.h"
#include "minigames/course_minigame.h"
#include "minigames/crosses_minigame.h"
#include "minigames/gears_minigame.h"
#include "minigames/letter_minigame.h"
#include "minigames/lock_minigame.h"
#include "minigames/match_three_minigame.h"
#include "minigames/minigame.h"
#include "minigames/paper_minigame.h"
#include "minigames/picture_minigame.h"
#include "minigames/pipes_minigame.h"
#include "minigames/puzzle_minigame.h"
#include "minigames/round_puzzle_minigame.h"
#include "minigames/safe_minigame.h"
#include "minigames/shield_minigame.h"
#include "minigames/skulls_minigame.h"
#include "minigames/supplies_minigame.h"
#include "minigames/swap_tiles_minigame.h"
#include "minigames/swords_minigame.h"
#include "minigames/test_minigame.h"
#include "minigames/wires_minigame.h"
#include "platform/cp1251.h"

namespace {

using C = MinigameClass;

// Hoisted: some compilers stumble over many converted temporaries inside one braced list.
static constexpr const auto& kTitle02 = "Холмс. Сундук Мориарти"_cp1251;
// The kScene strings are only ever used as the second argument of Chest rows, which the header
// describes as the name of the level the chest shows. FindMinigameFactoryRow compares titles
// alone, so a scene string never selects a row.
static constexpr const auto& kScene02 = "Холмс. 2D Сундук Морриарти"_cp1251;
static constexpr const auto& kTitle03 = "Холмс. Сундук Холмса"_cp1251;
static constexpr const auto& kScene03 = "Холмс. 2D Сундук Холмса"_cp1251;
static constexpr const auto& kTitle04 = "Холмс. Сундук Баскервиля"_cp1251;
static constexpr const auto& kScene04 = "Холмс. 2D Сундук Баскервиля"_cp1251;
static constexpr const auto& kTitle05 = "Холмс. Химический опыт"_cp1251;
static constexpr const auto& kTitle06 = "Холмс. Открыть сундук Холмса"_cp1251;
static constexpr const auto& kTitle07 = "Холмс. Круглый пазл"_cp1251;
static constexpr const auto& kTitle08 = "Холмс. Картина"_cp1251;
static constexpr const auto& kTitle09 = "Холмс. Починить катер"_cp1251;
static constexpr const auto& kTitle10 = "Холмс. Открыть сейф Мориарти"_cp1251;
static constexpr const auto& kTitle11 = "Холмс. Соединить провода"_cp1251;
static constexpr const auto& kTitle12 = "Мушкетеры. Сундук кардинала"_cp1251;
static constexpr const auto& kScene12 = "Три Мушкетера. 2D Сундук де Тревиля"_cp1251;
static constexpr const auto& kTitle13 = "Мушкетеры. Сундук де Тревиля"_cp1251;
static constexpr const auto& kScene13 = "Три Мушкетера. 2D Сундук кардинала"_cp1251;
static constexpr const auto& kTitle14 = "Мушкетеры. Найти шпаги"_cp1251;
static constexpr const auto& kTitle15 = "Мушкетеры. Написать письмо"_cp1251;
static constexpr const auto& kTitle16 = "Мушкетеры. Шахматы"_cp1251;
static constexpr const auto& kTitle17 = "Мушкетеры. Найти бумагу"_cp1251;
static constexpr const auto& kTitle18 = "Мушкетеры. Починить часы"_cp1251;
static constexpr const auto& kTitle19 = "Айвенго. Стрелы Робин Гуда"_cp1251;
static constexpr const auto& kTitle20 = "Айвенго. Сварить суп"_cp1251;
static constexpr const auto& kTitle21 = "Айвенго. Одеть доспехи"_cp1251;
static constexpr const auto& kTitle22 = "Айвенго. Раскраска щита"_cp1251;
static constexpr const auto& kTitle23 = "Айвенго. Сундук"_cp1251;
static constexpr const auto& kScene23 = "Айвенго 2D. Сундук"_cp1251;
static constexpr const auto& kTitle24 = "Айвенго. Ящик с инструментами"_cp1251;
static constexpr const auto& kScene24 = "Айвенго 2D. Ящик"_cp1251;
static constexpr const auto& kTitle25 = "Айвенго. Шестеренки"_cp1251;
static constexpr const auto& kTitle26 = "Немо. Собрать пульт"_cp1251;
static constexpr const auto& kTitle27 = "Немо. Сундук Капитана"_cp1251;
static constexpr const auto& kScene27 = "Немо. 2D Сундук"_cp1251;
static constexpr const auto& kTitle28 = "Остров. Проложить курс"_cp1251;
static constexpr const auto& kTitle29 = "Ромео. Починить фонтан"_cp1251;
static constexpr const auto& kTitle30 = "Ромео. Ящик трюмо"_cp1251;
static constexpr const auto& kScene30 = "Ромео. 2D Ящик"_cp1251;
static constexpr const auto& kTitle31 = "Ромео. Матч 3"_cp1251;
static constexpr const auto& kTitle32 = "Ромео. Склеить стекло"_cp1251;
static constexpr const auto& kTitle33 = "Гамлет. Расставить оружие"_cp1251;
static constexpr const auto& kTitle34 = "Остров. Собрать карту"_cp1251;
static constexpr const auto& kTitle35 = "Остров. Собрать припасы"_cp1251;
static constexpr const auto& kTitle36 = "Гамлет. Миниигра Сундук"_cp1251;
static constexpr const auto& kScene36 = "2D Гамлет. Сундук"_cp1251;
static constexpr const auto& kTitle37 = "Остров. Сундук Треллони"_cp1251;
static constexpr const auto& kScene37 = "2D Треллони. Сундук"_cp1251;
static constexpr const auto& kTitle38 = "Остров. Сундук Смоллета"_cp1251;
static constexpr const auto& kScene38 = "2D Смоллет. Сундук"_cp1251;
static constexpr const auto& kTitle39 = "Гамлет. Очистить кресты"_cp1251;
static constexpr const auto& kTitle40 = "Гамлет. Выбрать череп"_cp1251;
static constexpr const auto& kTitle41 = "Остров. Открыть сундук"_cp1251;

// The array length is kMinigameFactoryRowCount (41), and rows are searched in this order. A row
// whose argument is nullptr belongs to a class that MakeMinigameOfClass builds from the title
// alone. The other non-chest rows give a relative data file path written with backslashes, and
// each class opens that file itself.
const std::array<MinigameFactoryRow, kMinigameFactoryRowCount> kRows = {{
    {"TestMinigame", C::Test, nullptr},
    {kTitle02, C::Chest, kScene02},
    {kTitle03, C::Chest, kScene03},
    {kTitle04, C::Chest, kScene04},
    {kTitle05, C::Chemistry, "data\\holmes_minigame\\mg_ch.txt"},
    {kTitle06, C::SwapTiles, "data\\holmes_minigame\\holmes_15.txt"},
    {kTitle07, C::RoundPuzzle, nullptr},
    {kTitle08, C::Picture, nullptr},
    {kTitle09, C::Puzzle, "data\\holmes_minigame\\holmes_puzzle.txt"},
    {kTitle10, C::Safe, nullptr},
    {kTitle11, C::Wires, "data\\holmes_minigame\\holmes_wires.txt"},
    {kTitle12, C::Chest, kScene12},
    {kTitle13, C::Chest, kScene13},
    {kTitle14, C::Swords, nullptr},
    {kTitle15, C::Letter, nullptr},
    {kTitle16, C::Chess, nullptr},
    {kTitle17, C::Paper, nullptr},
    {kTitle18, C::Puzzle, "data\\musk_minigame\\musk_puzzle.txt"},
    {kTitle19, C::Arrows, nullptr},
    {kTitle20, C::MatchThree, "data\\ivanhoe_minigame\\ivanhoe_m3.txt"},
    {kTitle21, C::Puzzle, "data\\ivanhoe_minigame\\ivanhoe_puzzle.txt"},
    {kTitle22, C::Shield, "data\\ivanhoe_minigame\\mg_ivanhoe_shield.txt"},
    {kTitle23, C::Chest, kScene23},
    {kTitle24, C::Chest, kScene24},
    {kTitle25, C::Gears, nullptr},
    {kTitle26, C::SwapTiles, "data\\nemo_minigame\\nemo.txt"},
    {kTitle27, C::Chest, kScene27},
    {kTitle28, C::Course, nullptr},
    {kTitle29, C::Pipes, "data\\romeo_minigame\\romeo_pipe.txt"},
    {kTitle30, C::Chest, kScene30},
    {kTitle31, C::MatchThree, "data\\romeo_minigame\\romeo_m3.txt"},
    {kTitle32, C::Puzzle, "data\\romeo_minigame\\romeo_puzzle.txt"},
    {kTitle33, C::Puzzle, "data\\hamlet_minigame\\hamlet_puzzle.txt"},
    {kTitle34, C::Puzzle, "data\\treasure_minigame\\map_puzzle.txt"},
    {kTitle35, C::Supplies, "data\\treasure_minigame\\food_puzzle.txt"},
    {kTitle36, C::Chest, kScene36},
    {kTitle37, C::Chest, kScene37},
    {kTitle38, C::Chest, kScene38},
    {kTitle39, C::Crosses, nullptr},
    {kTitle40, C::Skulls, nullptr},
    {kTitle41, C::Lock, nullptr},
}};

}  // namespace

// The reference points at a namespace-scope array with static lifetime, so it stays valid for the
// whole run and needs no copy.
const std::array<MinigameFactoryRow, kMinigameFactoryRowCount>& MinigameFactoryRows() {
    return kRows;
}

// One case per class; a class that is built returns its object here, the others return null
// and the factory falls back to a TestMinigame.
std::unique_ptr<Minigame> MakeMinigameOfClass(MinigameClass type, const char* title, const char* argument) {
    // Every MinigameClass enumerator has its own case here. The second column of the table decides
    // the constructor shape: classes whose rows carry a path or scene name get (title, argument),
    // and the rest get (title) and ignore argument.
    switch (type) {
        case C::Test:
            return std::make_unique<TestMinigame>(title);

        // For Chest the argument is a Windows-1251 scene name, not a file path, so the string is
        // passed through untouched.
        case C::Chest:
            return std::make_unique<ChestMinigame>(title, argument);

        case C::Puzzle:
            return std::make_unique<PuzzleMinigame>(title, argument);

        case C::Supplies:
            return std::make_unique<SuppliesMinigame>(title, argument);

        case C::Wires:
            return std::make_unique<WiresMinigame>(title, argument);

        case C::Crosses:
            return std::make_unique<CrossesMinigame>(title);

        case C::Skulls:
            return std::make_unique<SkullsMinigame>(title);

        case C::Lock:
            return std::make_unique<LockMinigame>(title);

        case C::Course:
            return std::make_unique<CourseMinigame>(title);

        case C::MatchThree:
            return std::make_unique<MatchThreeMinigame>(title, argument);

        case C::Pipes:
            return std::make_unique<PipesMinigame>(title, argument);

        case C::Gears:
            return std::make_unique<GearsMinigame>(title);

        case C::Shield:
            return std::make_unique<ShieldMinigame>(title, argument);

        case C::Arrows:
            return std::make_unique<ArrowsMinigame>(title);

        case C::Paper:
            return std::make_unique<PaperMinigame>(title);

        case C::Chess:
            return std::make_unique<ChessMinigame>(title);

        case C::Letter:
            return std::make_unique<LetterMinigame>(title);

        case C::Swords:
            return std::make_unique<SwordsMinigame>(title);

        case C::SwapTiles:
            return std::make_unique<SwapTilesMinigame>(title, argument);

        case C::RoundPuzzle:
            return std::make_unique<RoundPuzzleMinigame>(title);

        case C::Picture:
            return std::make_unique<PictureMinigame>(title);

        case C::Safe:
            return std::make_unique<SafeMinigame>(title);

        case C::Chemistry:
            return std::make_unique<ChemistryMinigame>(title, argument);
    }
    // Every enumerator returns inside the switch, so this null is reached only for a MinigameClass
    // value outside the declared enumerators, for example one cast from an integer.
    return nullptr;
}

const MinigameFactoryRow* FindMinigameFactoryRow(const char* title) {
    // The null check comes before std::strcmp, because std::strcmp has undefined behaviour on a
    // null pointer.
    if (title == nullptr) return nullptr;
    for (const MinigameFactoryRow& row : kRows) {
        // Matching is exact and byte-wise, so the caller's title must use the same Windows-1251
        // bytes and the same case. The first equal row wins, and its address stays valid because
        // kRows is static.
        if (std::strcmp(row.title, title) == 0) return &row;
    }
    return nullptr;
}

std::unique_ptr<Minigame> CreateMinigame(const char* title) {
    // A null or empty title gives null instead of the TestMinigame fallback, so callers must be
    // ready for an empty pointer.
    if (title == nullptr || title[0] == '\0') return nullptr;
    if (const MinigameFactoryRow* row = FindMinigameFactoryRow(title)) {
        // A row that is found but whose class makes null falls through to the fallback below
        // rather than returning null.
        if (auto made = MakeMinigameOfClass(row->type, title, row->argument)) return made;
    }
    // Example: for "Foo", which is in no row, the caller gets TestMinigame("Foo"). The title
    // "TestMinigame" reaches the same class, but through the first row and the Test case.
    return std::make_unique<TestMinigame>(title);
}
