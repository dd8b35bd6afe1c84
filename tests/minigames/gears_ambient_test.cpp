// The ambient sounds of a running gears board, read from the gears mini-game itself: each gear on
// a peg that turns, or whose driver turns, sounds at its peg by its place in the gear list; the
// replay form puts the board sound at the origin.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/random.h"
#include "fixtures/wav_writer.h"
#include "gui/mouse_cursor.h"
#include "minigame_env.h"
#include "minigames/gears_minigame.h"
#include "platform/audio.h"
#include "platform/cp1251.h"
#include "scene/ambient_sound_manager.h"
#include "sound/sound_system.h"
#include "sound/sound_voice.h"

namespace {

static constexpr const auto& kTitle = "Айвенго. Шестеренки"_cp1251;

// A catalogue of the board's looping sounds on a hand-driven audio device, and a manager of the
// test's own.
class GearsAmbientTest : public MinigameTest {
  protected:
    void SetUp() override {
        MinigameTest::SetUp();
        audio::SetManualDevices(true);
        system = g_Application->GetSoundSystem();
        ASSERT_EQ(system->Initialize(nullptr, 2, 2, 22050, 16), 0);
        system->EnableSound(1);
        system->SetSoundVolume(1000);
        const std::string wav = fixtures::MakeWav(2, 22050, 16, std::string(4 * 2205, '\x01'));
        std::string csv = "name;file;loop;pan by position;volume;pan;key\r\n;;;;;;\r\n";
        for (const char* name : {"ambient_library", "mg_gears_0", "mg_gears_1", "mg_gears_2", "mg_gears_3",
                                 "mg_gears_4", "mg_gears_5"}) {
            folders->WriteExe(std::string("DATA/sound/") + name + ".wav", wav);
            csv += std::string(name) + ";" + name + ".wav;1;0;1;0;\r\n";
        }
        folders->WriteExe("DATA/sound/sounds.csv", csv);
        g_Application->LoadSoundCatalogue();
        savedManager = g_AmbientSoundManager;
        g_AmbientSoundManager = nullptr;
        manager = std::make_unique<AmbientSoundManager>();
        savedBook = g_CurrentBook;
        SeedRandom(3);
    }
    void TearDown() override {
        manager.reset();
        g_AmbientSoundManager = savedManager;
        g_CurrentBook = savedBook;
        std::filesystem::remove(folders->ExeFolder() / "DATA" / "sound" / "sounds.csv");
        g_Application->LoadSoundCatalogue();
        system->Shutdown();
        audio::SetManualDevices(false);
        MinigameTest::TearDown();
    }

    void Frame() {
        manager->Update(0.05f);
        system->Update();
    }

    const AmbientSound* Sound(const char* name, int32_t nth = 0) const {
        for (const auto& entry : manager->SoundEntries()) {
            if (entry->SoundId == g_Application->FindSound(name) && nth-- == 0) return entry.get();
        }
        return nullptr;
    }

    // A running gears board with the pegs at the board points and no gears.
    static std::unique_ptr<GearsMinigame> Board(std::initializer_list<Vector3> points) {
        auto game = std::make_unique<GearsMinigame>(kTitle);
        game->state = 2;
        game->visible = 1;
        for (const Vector3& point : points) {
            auto peg = std::make_unique<GearPeg>();
            peg->position = point;
            game->pegs.push_back(std::move(peg));
        }
        return game;
    }

    static Gear& AddGear(GearsMinigame& game, int32_t state, int32_t turning, int32_t peg, int32_t drivenFrom = -1) {
        auto gear = std::make_unique<Gear>();
        gear->state = state;
        gear->turning = turning;
        gear->peg = peg;
        gear->drivenFromPeg = drivenFrom;
        game.gears.push_back(std::move(gear));
        return *game.gears.back();
    }

    SoundSystem* system = nullptr;
    std::unique_ptr<AmbientSoundManager> manager;

  private:
    AmbientSoundManager* savedManager = nullptr;
    int32_t savedBook = 0;
};

TEST_F(GearsAmbientTest, TurningGearsEachGetTheirSoundAtTheirPeg) {
    auto gears = Board({Vector3(10.0f, 20.0f, 0.0f), Vector3(30.0f, 40.0f, 0.0f), Vector3(50.0f, 60.0f, 0.0f)});
    AddGear(*gears, 2, 1, 0);     // 0: turning on peg 0
    AddGear(*gears, 2, 0, 1, 0);  // 1: still, driven from the turning gear of peg 0
    AddGear(*gears, 1, 1, 2);     // 2: sliding: on no peg
    AddGear(*gears, 2, 1, -1);    // 3: on no peg
    AddGear(*gears, 2, 1, 9);     // 4: on a peg that does not exist
    CurrentLevel().Minigames.push_back(std::move(gears));
    g_CurrentBook = 4;
    CurrentLevel().Name = "Айвенго. Лес"_cp1251;
    CurrentLevel().Status = kLevelOpen3D;
    g_Application->GetMouseCursor().SetPosition(5, 6);
    Frame();
    // Board origin at 800 x 600: (0, 77).
    ASSERT_NE(Sound("mg_gears_1"), nullptr);
    EXPECT_FLOAT_EQ(Sound("mg_gears_1")->Position.x, 10.0f);
    EXPECT_FLOAT_EQ(Sound("mg_gears_1")->Position.y, 97.0f);
    ASSERT_NE(Sound("mg_gears_2"), nullptr);
    EXPECT_FLOAT_EQ(Sound("mg_gears_2")->Position.x, 30.0f);
    EXPECT_FLOAT_EQ(Sound("mg_gears_2")->Position.y, 117.0f);
    EXPECT_NE(system->FindVoice(Sound("mg_gears_1")->Handle), system->FindVoice(Sound("mg_gears_2")->Handle));
    EXPECT_EQ(Sound("mg_gears_3"), nullptr);
    EXPECT_EQ(Sound("mg_gears_4"), nullptr);
    EXPECT_EQ(Sound("mg_gears_5"), nullptr);
    ASSERT_NE(Sound("mg_gears_0"), nullptr);
    EXPECT_FLOAT_EQ(Sound("mg_gears_0")->Position.x, 5.0f);
    // Not while a balloon is shown.
    world.SetHeroText("Hello");
    Frame();
    EXPECT_EQ(Sound("mg_gears_0")->FadingOut, 1);
    world.ClearTextBalloons();
}

TEST_F(GearsAmbientTest, ADrivenGearSoundsWhileItsDriverIsTheMotorOrTurns) {
    auto gears = Board({Vector3(10.0f, 20.0f, 0.0f), Vector3(30.0f, 40.0f, 0.0f)});
    Gear& motor = AddGear(*gears, 3, 0, 0);
    motor.isDriver = 1;
    AddGear(*gears, 2, 0, 1, 0);
    GearsMinigame* board = gears.get();
    CurrentLevel().Minigames.push_back(std::move(gears));
    g_CurrentBook = 4;
    CurrentLevel().Status = kLevelOpen3D;
    Frame();
    EXPECT_NE(Sound("mg_gears_2"), nullptr);
    // A still driver that is no motor leaves it silent.
    board->gears[0]->isDriver = 0;
    Frame();
    Frame();
    EXPECT_TRUE(Sound("mg_gears_2") == nullptr || Sound("mg_gears_2")->FadingOut == 1);
}

TEST_F(GearsAmbientTest, ReplayOfTheGearsPutsTheBoardSoundAtTheOrigin) {
    auto gears = Board({Vector3(10.0f, 20.0f, 0.0f)});
    gears->visible = 0;
    for (int32_t i = 0; i < 7; ++i) AddGear(*gears, 0, 0, -1);
    AddGear(*gears, 2, 1, 0);  // index 7 asks for "mg_gears_6", which this catalogue lacks
    world.replayMinigame = std::move(gears);
    world.minigameReplay = 1;
    Frame();
    ASSERT_NE(Sound("mg_gears_0"), nullptr);
    EXPECT_FLOAT_EQ(Sound("mg_gears_0")->Position.x, 0.0f);
    EXPECT_FLOAT_EQ(Sound("mg_gears_0")->Position.y, 0.0f);
    EXPECT_EQ(manager->SoundEntries().size(), 2u);
    EXPECT_NE(Sound("ambient_library"), nullptr);
    world.minigameReplay = 0;
    world.replayMinigame.reset();
}

}  // namespace
