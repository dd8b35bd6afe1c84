// What the paper and the letter draw, in order, on the recording device: the pile from the paper
// up with the glows and frames of the hovered, picked and hinted scraps, the flying scraps on
// top, the swelling paper of the win; the page and the three pieces of the selection frame.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board_env.h"
#include "minigames/letter_minigame.h"
#include "minigames/paper_minigame.h"
#include "platform/cp1251.h"

namespace {

static constexpr const auto& kPaper = "Мушкетеры. Найти бумагу"_cp1251;
static constexpr const auto& kLetter = "Мушкетеры. Написать письмо"_cp1251;

using PaperLetterDrawTest = BoardTest;

std::string Image(int32_t number) {
    return "bumagi_mg" + std::string(number < 10 ? "0" : "") + std::to_string(number);
}

TEST_F(PaperLetterDrawTest, ThePileIsDrawnFromThePaperUpWithGlowsFramesAndFlyingScrapsOnTop) {
    for (int32_t i = 1; i <= 15; ++i) {
        WriteImage("data\\musk_minigame\\" + Image(i) + ".png", texfix::Picture(16, 16, 0xFF808080u));
    }
    PaperMinigame game(kPaper);
    Run(game);
    std::vector<std::unique_ptr<PaperScrap>> list;
    for (const auto& [kind, x] :
         {std::pair{4, 400.0f}, std::pair{0, 150.0f}, std::pair{1, 600.0f}, std::pair{0, 300.0f}}) {
        auto scrap = std::make_unique<PaperScrap>();
        scrap->kind = kind;
        scrap->position = Vector3(x, 100.0f, 0.0f);
        list.push_back(std::move(scrap));
    }
    game.scraps = std::move(list);
    game.scraps[3]->state = PaperScrap::kFlying;
    game.hoverIndex = 1;
    game.selectedIndex = 2;
    game.hintFirst = 1;
    game.hintPulseTime = 0.5f;
    EXPECT_EQ(DrawOnce(game),
              (std::vector<std::string>{Image(13), Image(5), Image(1), Image(1) + "+", Image(14),
                                        Image(1) + "+", Image(2), Image(2) + "+", Image(15), Image(1)}));
    // The win: the background flashes, the paper is drawn again swelling and glowing.
    game.effectTimer = 0.5f;
    game.hoverIndex = game.selectedIndex = game.hintFirst = -1;
    EXPECT_EQ(DrawOnce(game), (std::vector<std::string>{Image(13), Image(13) + "+", Image(5), Image(1),
                                                        Image(2), Image(5), Image(5) + "+", Image(1)}));
    // During a shuffle only the shuffled layout and the flying scraps.
    game.effectTimer = -1.0f;
    game.Shuffle();
    EXPECT_EQ(DrawOnce(game), (std::vector<std::string>{Image(13), Image(5), Image(1)}));
}

TEST_F(PaperLetterDrawTest, ThePageAndTheThreePiecesOfTheSelectionFrame) {
    ASSERT_TRUE(texfix::WriteWithMagick(folders->ExeFolder() / "DATA" / "musk_minigame" / "letter_back.jpg",
                                        texfix::Picture(16, 16, 0xFF808080u), false));
    WriteImages({"data\\musk_minigame\\letter_l.png", "data\\musk_minigame\\letter_c.png",
                 "data\\musk_minigame\\letter_r.png"});
    AddText(196, "abc");
    LetterMinigame game(kLetter);
    Run(game);
    const auto letterImages = [&] {
        std::vector<std::string> names;
        for (const std::string& name : DrawOnce(game)) {
            if (name.rfind("letter_", 0) == 0) names.push_back(name);
        }
        return names;
    };
    EXPECT_EQ(letterImages(), (std::vector<std::string>{"letter_back"}));
    for (size_t r = 0; r < game.rows.size(); ++r) {
        if (!game.rows[r]->tiles.empty()) game.selectionRow = static_cast<int32_t>(r);
    }
    game.selectionStart = 0;
    game.selectionLength = 2;
    EXPECT_EQ(letterImages(), (std::vector<std::string>{"letter_back", "letter_l", "letter_c", "letter_r"}));
    // The win's flash on the page.
    game.effectTimer = 1.0f;
    EXPECT_EQ(letterImages(),
              (std::vector<std::string>{"letter_back", "letter_back+", "letter_l", "letter_c", "letter_r"}));
}

}  // namespace
