// The shield: its board read from the data file item by item (partial boards for cut files and
// overlong names), clicks on pots and regions through transparent pixels, the hint's count, the
// win, the clone, and on the OpenGL device the tint of a painted region read back.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fixtures/mini_boards.h"
#include "gui/mouse_cursor.h"
#include "minigame_env.h"
#include "minigames/minigame_data_file.h"
#include "minigames/minigame_factory.h"
#include "minigames/shield_minigame.h"
#include "platform/cp1251.h"
#include "board_gl_env.h"
#include "scene/sparkle_effect.h"

namespace {

using mgfix::ShieldLayout;
using Shield = Probe<ShieldMinigame>;

class ShieldTest : public MinigameTest {
  protected:
    void SetUp() override {
        MinigameTest::SetUp();
        // Writes the board's data file under the data directory before each test, so constructors
        // can read it.
        mgfix::WriteShieldBoard(DataPath(""));
    }

    // A shield read from `bytes` (through a file of its own name), opened and running.
    std::unique_ptr<Shield> Running(const char* file = ShieldLayout::kFile) {
        // The constructor takes the data file path, and 0.6 s of Update after Open brings the game
        // to running state 2.
        auto game = std::make_unique<Shield>("shield", file);
        game->Open();
        game->Update(0.6f, nullptr, nullptr);
        EXPECT_EQ(game->state, 2);
        game->sounds.clear();
        return game;
    }
    // Writes the given bytes to cut.txt, overwriting any earlier content, and builds an unopened
    // shield from it.
    std::unique_ptr<ShieldMinigame> FromBytes(const std::string& bytes) {
        WriteData("ivanhoe_minigame/cut.txt", bytes);
        return std::make_unique<ShieldMinigame>("shield", "data\\ivanhoe_minigame\\cut.txt");
    }
    // Moves the application's mouse cursor to the point before pressing, so any code reading the
    // cursor sees the same point as the press.
    static void ClickBoard(Minigame& game, const int32_t (&at)[2], int32_t button = 0) {
        const int32_t x = Minigame::BoardOriginX() + at[0];
        const int32_t y = Minigame::BoardOriginY() + at[1];
        g_Application->GetMouseCursor().SetPosition(x, y);
        game.OnMouseDown(x, y, button, nullptr, nullptr);
    }
    // Lists the region colours in board order, where -1 is unpainted.
    static std::vector<int32_t> Colours(const ShieldMinigame& game) {
        std::vector<int32_t> colours;
        for (const auto& region : game.regions) colours.push_back(region->colour);
        return colours;
    }
};

TEST_F(ShieldTest, TheWholeFileGivesPictureTextsPotsAndRegionsWithTheirImages) {
    ShieldMinigame game("shield", ShieldLayout::kFile);
    // Slot 0 holds the background, and the file declares 2 pots and 3 regions.
    EXPECT_EQ(game.backgroundSlot, 0);
    EXPECT_EQ(game.paintCount, 2);
    EXPECT_EQ(game.regionCount, 3);
    EXPECT_EQ(game.rulesTextId, ShieldLayout::kRulesText);
    EXPECT_EQ(game.winTextId, ShieldLayout::kWinText);
    ASSERT_EQ(game.paints.size(), 2u);
    ASSERT_EQ(game.regions.size(), 3u);
    EXPECT_EQ(game.paints[1]->position.x, 20.0f);
    EXPECT_EQ(game.paints[1]->position.y, 60.0f);
    EXPECT_EQ((std::array<int, 3>{game.paints[0]->red, game.paints[0]->green, game.paints[0]->blue}),
              (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ((std::array<int, 3>{game.paints[1]->red, game.paints[1]->green, game.paints[1]->blue}),
              (std::array<int, 3>{0, 0, 255}));
    EXPECT_EQ(game.regions[1]->targetColour, 1);
    EXPECT_EQ(game.regions[2]->imageSlot, 5);
    // Both pots name one image: one id in two slots; the picture is a plain texture.
    EXPECT_EQ(game.GetImageId(1), game.GetImageId(2));
    TextureManager& textures = g_Application->GetTextureManager();
    EXPECT_EQ(game.GetImageId(0), textures.FindByName("data\\ivanhoe_minigame\\shield_back.png"));
    // A second object finds the images registered.
    const int32_t count = textures.GetCount();
    ShieldMinigame again("shield", ShieldLayout::kFile);
    EXPECT_EQ(textures.GetCount(), count);
    EXPECT_EQ(again.GetImageId(5), game.GetImageId(5));
}

// Each row gives the number of file items kept and the board expected from them. The value -2 only
// appears where the list is empty, so it is never compared.
struct CutCase {
    size_t items;
    int32_t backgroundSlot;
    int32_t paintCount;
    int32_t rulesText;
    size_t paints;
    size_t regions;
    int32_t lastPaintSlot;
    int32_t lastRegionTarget;
};

TEST_F(ShieldTest, AFileCutAfterEachItemGivesThePartialBoardOfTheFailureRules) {
    const CutCase cases[] = {
        {0, -1, 0, -1, 0, 0, -2, -2},  {1, 0, 0, -1, 0, 0, -2, -2},
        // Counts but no texts: a white pot without image and a region without target stay.
        {2, 0, 2, -1, 1, 1, -1, -1},   {3, 0, 2, 301, 1, 1, -1, -1},
        {4, 0, 2, 301, 1, 1, 1, -1},   {6, 0, 2, 301, 1, 1, 1, -1},
        {7, 0, 2, 301, 2, 1, -1, -1},  {10, 0, 2, 301, 2, 1, 2, -1},
        {11, 0, 2, 301, 2, 1, 2, -1},  {12, 0, 2, 301, 2, 1, 2, -1},
        {13, 0, 2, 301, 2, 1, 2, 0},   {14, 0, 2, 301, 2, 2, 2, -1},
        {19, 0, 2, 301, 2, 3, 2, 0},   {20, 0, 2, 301, 2, 3, 2, 0},
    };
    const mgfix::ItemFileDesc file = mgfix::ShieldFile();
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.items);
        auto game = FromBytes(file.Build(c.items));
        EXPECT_EQ(game->backgroundSlot, c.backgroundSlot);
        EXPECT_EQ(game->paintCount, c.paintCount);
        EXPECT_EQ(game->rulesTextId, c.rulesText);
        EXPECT_EQ(game->paints.size(), c.paints);
        EXPECT_EQ(game->regions.size(), c.regions);
        if (!game->paints.empty()) {
            EXPECT_EQ(game->paints.back()->imageSlot, c.lastPaintSlot);
        }
        if (!game->regions.empty()) {
            EXPECT_EQ(game->regions.back()->targetColour, c.lastRegionTarget);
        }
    }
    // A pot cut after its red and green keeps the white blue of a new pot.
    auto cut = FromBytes(file.Build(6));
    // Red 255 and green 0 are read, and blue keeps 255, a new pot's default.
    EXPECT_EQ((std::array<int, 3>{cut->paints[0]->red, cut->paints[0]->green, cut->paints[0]->blue}),
              (std::array<int, 3>{255, 0, 255}));
}

TEST_F(ShieldTest, AnOverlongImageNameIsAnItemThatCannotBeRead) {
    mgfix::ItemFileDesc file = mgfix::ShieldFile();
    // Region 1's image name becomes 100 bytes long. Reading then keeps region 1 with image -1 and
    // target -1, and no region after it.
    file.items[14] = std::string(100, 'r');  // region 1's image
    auto game = FromBytes(file.Build());
    ASSERT_EQ(game->regions.size(), 2u);
    EXPECT_EQ(game->regions[1]->imageSlot, -1);
    EXPECT_EQ(game->regions[1]->targetColour, -1);
    // A pot's name over 99 bytes ends the pots; the regions are read from there on.
    mgfix::ItemFileDesc pots = mgfix::ShieldFile();
    // Pot 1's name is 120 bytes, and its items 8 to 10 are removed so that the region items follow
    // straight after. All three regions are still read, and the last keeps target 0.
    pots.items[7] = std::string(120, 'p');
    pots.items.erase(pots.items.begin() + 8, pots.items.begin() + 11);
    auto second = FromBytes(pots.Build());
    ASSERT_EQ(second->paints.size(), 2u);
    EXPECT_EQ(second->paints[1]->imageSlot, -1);
    ASSERT_EQ(second->regions.size(), 3u);
    EXPECT_EQ(second->regions[2]->targetColour, 0);
    // A 99-byte name is read.
    mgfix::ItemFileDesc longest = mgfix::ShieldFile();
    // At 99 bytes the background name is still read, and the whole board follows.
    longest.items[0] = std::string(99, 'b');
    EXPECT_EQ(FromBytes(longest.Build())->regions.size(), 3u);
}

TEST_F(ShieldTest, PotsTakeTheClickOverRegionsAndTransparentPartsPassToTheNextRegion) {
    auto game = Running();
    // Before any pot is picked a region becomes unpainted, with the paint sound.
    game->regions[0]->colour = 1;
    ClickBoard(*game, ShieldLayout::kRegion[0]);
    EXPECT_EQ(game->regions[0]->colour, -1);
    EXPECT_EQ(game->Ids(), std::vector<int32_t>{kSoundMgPaintPaint});

    // Pot 1 lies over region 0's opaque part.
    game->sounds.clear();
    ClickBoard(*game, ShieldLayout::kPot1);
    EXPECT_EQ(game->selectedPaint, 1);
    EXPECT_EQ(Colours(*game), (std::vector<int32_t>{-1, -1, -1}));
    ASSERT_EQ(game->Ids(), std::vector<int32_t>{kSoundMgPaintSelect});
    // The sound is placed at the click's screen x.
    EXPECT_EQ(game->sounds[0].x, static_cast<float>(Minigame::BoardOriginX() + ShieldLayout::kPot1[0]));

    // Region 1's point lies inside region 0's rectangle, on its transparent part.
    ClickBoard(*game, ShieldLayout::kRegion[1]);
    // Region 1 takes pot 1's colour.
    EXPECT_EQ(Colours(*game), (std::vector<int32_t>{-1, 1, -1}));
    // Beside every image: nothing, silently.
    game->sounds.clear();
    // Board point (150, 150) lies outside every image.
    const int32_t beside[2] = {150, 150};
    ClickBoard(*game, beside);
    EXPECT_TRUE(game->sounds.empty());
}

TEST_F(ShieldTest, RightAndMiddlePressesDoNothingOnTheBoard) {
    auto game = Running();
    // Buttons 1 and 2 are ignored on both pots and regions.
    for (int32_t button : {1, 2}) {
        ClickBoard(*game, ShieldLayout::kPot0, button);
        ClickBoard(*game, ShieldLayout::kRegion[0], button);
    }
    EXPECT_EQ(game->selectedPaint, -1);
    EXPECT_TRUE(game->sounds.empty());
    // A left press still picks pot 0 and paints region 2 with it.
    ClickBoard(*game, ShieldLayout::kPot0);
    ClickBoard(*game, ShieldLayout::kRegion[2]);
    EXPECT_EQ(Colours(*game), (std::vector<int32_t>{-1, -1, 0}));
}

TEST_F(ShieldTest, PlayedRightTheWinStartsAndEndsSolvedWithTheWinText) {
    AddText(ShieldLayout::kWinText, "Painted");
    auto game = Running();
    // Pot 0 on regions 0 and 2 and pot 1 on region 1 is the full solution, so no region is wrong.
    ClickBoard(*game, ShieldLayout::kPot0);
    ClickBoard(*game, ShieldLayout::kRegion[0]);
    ClickBoard(*game, ShieldLayout::kRegion[2]);
    ClickBoard(*game, ShieldLayout::kPot1);
    ClickBoard(*game, ShieldLayout::kRegion[1]);
    EXPECT_EQ(game->WrongRegionCount(), 0);
    game->sounds.clear();
    // The win starts on the next Update: effectTimer becomes 0 and the flash sound plays.
    game->Update(0.01f, nullptr, nullptr);
    EXPECT_EQ(game->effectTimer, 0.0f);
    EXPECT_EQ(game->Ids(), std::vector<int32_t>{kSoundMgFlash});
    // Clicks are refused during the flash.
    ClickBoard(*game, ShieldLayout::kRegion[1]);
    // Region 1 keeps colour 1 despite the click.
    EXPECT_EQ(game->regions[1]->colour, 1);
    // After 1.5 s the game is still running, and 0.1 s more ends it solved in state 3 with one
    // balloon of the win text.
    game->Update(1.5f, nullptr, nullptr);
    EXPECT_EQ(game->state, 2);
    game->Update(0.1f, nullptr, nullptr);
    EXPECT_EQ(game->solved, 1);
    EXPECT_EQ(game->state, 3);
    ASSERT_EQ(world.textBalloons.size(), 1u);
    EXPECT_EQ(world.textBalloons[0]->Text, "Painted");
}

TEST_F(ShieldTest, ARegionWhoseTargetIsNoPotIsSetOnlyByTheHintOrTheArrangedSolution) {
    mgfix::ItemFileDesc file = mgfix::ShieldFile();
    file.items[15] = "7;0;";  // region 1's target: no such pot
    WriteData("ivanhoe_minigame/seven.txt", file.Build());
    auto game = Running("data\\ivanhoe_minigame\\seven.txt");
    // Neither pot can give region 1 colour 7.
    for (const auto* pot : {&ShieldLayout::kPot0, &ShieldLayout::kPot1}) {
        ClickBoard(*game, *pot);
        ClickBoard(*game, ShieldLayout::kRegion[1]);
        EXPECT_NE(game->regions[1]->colour, 7);
    }
    // ArrangeSolution sets region 1 to 7 even though no pot has that number.
    game->ArrangeSolution();
    EXPECT_EQ(Colours(*game), (std::vector<int32_t>{0, 7, 0}));
    game->Update(0.01f, nullptr, nullptr);
    // Restart unpaints every region. The cooldown is zeroed so the hint is allowed, and regions 0
    // and 2 are set right so that only region 1 is left for the hint.
    game->Restart();
    game->hintCooldown = 0.0f;
    game->regions[0]->colour = 0;
    game->regions[2]->colour = 0;
    game->UseHint();
    EXPECT_EQ(Colours(*game), (std::vector<int32_t>{0, 7, 0}));
}

TEST_F(ShieldTest, OneHintFixesAQuarterOfTheRegionsPlusOne) {
    // 12 regions (region 0's entry repeated), 2 of them wrong: n = 4 fixes both.
    mgfix::ItemFileDesc twelve = mgfix::ShieldFile();
    // Changes the counts item to 2 pots and 12 regions. Nine repeats of region 0's entry then make
    // up the total.
    twelve.items[1] = "2;12;";
    for (int32_t i = 0; i < 9; ++i) twelve.Word("data\\ivanhoe_minigame\\region_left.png").Pair(0, 0).Pair(20, 20);
    WriteData("ivanhoe_minigame/twelve.txt", twelve.Build());
    auto game = Running("data\\ivanhoe_minigame\\twelve.txt");
    ASSERT_EQ(game->regions.size(), 12u);
    game->ArrangeSolution();
    // Region 3 is unpainted and region 10 has the wrong colour. With 12 regions, 12 / 4 + 1 = 4
    // fixes covers both.
    game->regions[3]->colour = -1;
    game->regions[10]->colour = 1;
    game->UseHint();
    EXPECT_EQ(game->WrongRegionCount(), 0);
    EXPECT_EQ(game->Ids(), std::vector<int32_t>{kSoundMgHintActivate});
    // Sparkles only on the opaque third of each fixed region.
    ASSERT_FALSE(world.Effects().empty());
    // Every added effect is a sparkle.
    for (const auto& effect : world.Effects()) {
        const auto* sparkle = dynamic_cast<const SparkleEffect*>(effect.get());
        ASSERT_NE(sparkle, nullptr);
    }
    // The next Update starts the win.
    game->Update(0.01f, nullptr, nullptr);
    // effectTimer becomes 0 here, so the win has started.
    EXPECT_EQ(game->effectTimer, 0.0f);

    // 3 regions: n = 1 fixes only the first wrong one.
    auto three = Running();
    three->UseHint();
    EXPECT_EQ(Colours(*three), (std::vector<int32_t>{0, -1, -1}));
    three->Update(0.01f, nullptr, nullptr);
    // Regions 1 and 2 are still wrong, so no win starts and effectTimer stays negative.
    EXPECT_LT(three->effectTimer, 0.0f);
}

TEST_F(ShieldTest, TheLastWrongRegionFixedByAHintStartsTheWinOnTheNextUpdate) {
    auto game = Running();
    game->ArrangeSolution();
    game->regions[2]->colour = 1;
    game->UseHint();
    // The hint itself leaves effectTimer at -1; the win only begins on the next Update.
    EXPECT_EQ(game->effectTimer, -1.0f);
    game->Update(0.01f, nullptr, nullptr);
    EXPECT_EQ(game->effectTimer, 0.0f);
    // The hint is refused once the win runs.
    game->hintCooldown = 0.0f;
    game->sounds.clear();
    game->UseHint();
    EXPECT_TRUE(game->sounds.empty());
}

TEST_F(ShieldTest, TheCloneCarriesTheBoardAndItsColoursAndRestartUnpaintsIt) {
    auto game = Running();
    ClickBoard(*game, ShieldLayout::kPot1);
    ClickBoard(*game, ShieldLayout::kRegion[1]);
    auto copy = game->Clone();
    // The clone holds the same colours, selected pot, state, region count and image ids.
    auto& shield = dynamic_cast<ShieldMinigame&>(*copy);
    EXPECT_EQ(Colours(shield), (std::vector<int32_t>{-1, 1, -1}));
    EXPECT_EQ(shield.selectedPaint, 1);
    EXPECT_EQ(shield.state, 2);
    EXPECT_EQ(shield.regions.size(), 3u);
    EXPECT_EQ(shield.GetImageId(4), game->GetImageId(4));
    // Restart on the clone unpaints its regions and clears the selected pot.
    shield.Restart();
    EXPECT_EQ(Colours(shield), (std::vector<int32_t>{-1, -1, -1}));
    EXPECT_EQ(shield.selectedPaint, -1);
}

TEST_F(ShieldTest, TheFactoryMakesTheShieldWithItsDataFile) {
    // The title is encoded as cp1251 by the literal operator before being passed to the factory.
    static constexpr const auto& title = "Айвенго. Раскраска щита"_cp1251;
    auto made = CreateMinigame(title);
    auto* shield = dynamic_cast<ShieldMinigame*>(made.get());
    ASSERT_NE(shield, nullptr);
    EXPECT_EQ(shield->regions.size(), 3u);
    // The factory's shield reads its data file, giving 3 regions, and has rulesShown set to 1.
    EXPECT_EQ(shield->rulesShown, 1);
}

TEST_F(ShieldTest, WithoutAFileTheBoardIsEmptyAndWinsInTheFirstRunningFrame) {
    // With no file, the background and rules text stay -1.
    Shield game("shield", "data\\ivanhoe_minigame\\absent.txt");
    EXPECT_EQ(game.backgroundSlot, -1);
    EXPECT_EQ(game.rulesTextId, -1);
    game.Open();
    game.Update(0.6f, nullptr, nullptr);
    game.Update(0.01f, nullptr, nullptr);
    // An empty board has no wrong region, so the win starts in the first running Update.
    EXPECT_EQ(game.effectTimer, 0.0f);
}

// ---- On the OpenGL device -----------------------------------------------------------------------

using ShieldGlTest = OnGlDevice<ShieldTest>;

TEST_F(ShieldGlTest, ARegionPaintedRedReadsBackRedAndAnUnpaintedOneShowsThePicture) {
    auto game = Running();
    ClickBoard(*game, ShieldLayout::kPot0);
    ClickBoard(*game, ShieldLayout::kRegion[0]);
    // AtBoard reads the drawn frame's pixel at a board point, compared here as 0xRRGGBB.
    const gfxtest::Image image = DrawnFrame(*game);
    // Region 0, painted with pot 0, reads pure red. Region 1's point, unpainted, reads white.
    EXPECT_EQ(AtBoard(image, ShieldLayout::kRegion[0][0], ShieldLayout::kRegion[0][1]), 0xFF0000u);
    EXPECT_EQ(AtBoard(image, ShieldLayout::kRegion[1][0], ShieldLayout::kRegion[1][1]), 0xFFFFFFu);
}

}  // namespace
