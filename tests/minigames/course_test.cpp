// The course: the wind table and its push, sailing without friction, docking before the land
// test, wrecks on a land-mask picture and the restart after them, the countdown with its sounds
// and words, the hints along the waypoints, the win, and the ambient wind of the running phases.

#include <gtest/gtest.h>

#include <filesystem>

#include "board_env.h"
#include "fixtures/wav_writer.h"
#include "minigames/course_minigame.h"
#include "minigames/minigame_factory.h"
#include "platform/audio.h"
#include "platform/cp1251.h"
#include "scene/ambient_sound_manager.h"
#include "sound/sound_system.h"

namespace {

// The course game's name in cp1251, the encoding the ambient case below also uses for its level
// name. The factory creates the game from it.
static constexpr const auto& kCourse = "Остров. Проложить курс"_cp1251;

using Course = Probe<CourseMinigame>;

// Every case gets the same land mask and a cursor far from any ship, so no wind blows until a case
// places the cursor.
class CourseTest : public BoardTest {
  protected:
    void SetUp() override {
        BoardTest::SetUp();
        // The land mask: 480 x 340 of open water at board (99, 27) with one block of land at
        // board x 279..299, y 67..117.
        texfix::Picture mask(480, 340, 0);
        // FillRect takes corner coordinates here: picture x 180..200 and y 40..90 plus the offset
        // (99, 27) give the board block 279..299 by 67..117.
        mask.FillRect(180, 40, 200, 90, 0xFF00FF00u);
        WriteImage("data\\treasure_minigame\\map_hit_test01.png", mask);
        // At (-500, -500) the cursor lies far beyond the wind's 89 px reach from any board point
        // used below.
        PlaceCursor(-500.0f, -500.0f);
    }

    // A running game sailing from the board point with the velocity.
    static void Sail(Course& game, float x, float y, Vector3 velocity = Vector3()) {
        // Run first, then the phase is forced to sailing and the sounds are cleared, so each case
        // sees only the sounds of its own frames.
        Run(game);
        game.phase = CourseMinigame::kSailing;
        game.shipPosition = Vector3(x, y, 0.0f);
        game.shipVelocity = velocity;
        game.sounds.clear();
    }
};

TEST_F(CourseTest, TheFactoryMakesItWithA15SecondHintTheRulesButtonAndTheShipOnTheStart) {
    auto game = CreateMinigame(kCourse);
    auto* course = dynamic_cast<CourseMinigame*>(game.get());
    ASSERT_NE(course, nullptr);
    // (210, 89) is the start point that wrecks and Restart return the ship to. Texture id 6 lies
    // past the game's table and reads -1.
    EXPECT_FLOAT_EQ(course->hintPeriod, 15.0f);
    EXPECT_EQ(course->rulesShown, 1);
    EXPECT_FLOAT_EQ(course->shipPosition.x, 210.0f);
    EXPECT_FLOAT_EQ(course->shipPosition.y, 89.0f);
    EXPECT_GE(course->GetTextureId(CourseMinigame::kWordBackdrop), 0);
    EXPECT_EQ(course->GetTextureId(6), -1);
    EXPECT_EQ(course->GetCoursePhase(), CourseMinigame::kCountdown);
}

TEST_F(CourseTest, WindStrengthIsFullWithin20PixelsFallsTo15AndStopsAt89) {
    const CourseMinigame game(kCourse);
    struct Case {
        float distance;
        float strength;
    };
    // Worked: at 54.5 px the strength is 100 x (0.15 + 0.85 x (1 - 34.5 / 69)) = 57.5. Just under
    // 89 px it is barely above 15, and at 89 px it drops straight to 0.
    for (const Case c : {Case{0.0f, 100.0f}, Case{20.0f, 100.0f}, Case{54.5f, 57.5f}, Case{88.999f, 15.001f},
                         Case{89.0f, 0.0f}, Case{300.0f, 0.0f}}) {
        EXPECT_NEAR(game.WindStrength(c.distance), c.strength, 2e-3f) << c.distance;
    }
}

TEST_F(CourseTest, TheCursorOnTheCentrePushesTowardPlusXAtFullStrength) {
    Course game(kCourse);
    Sail(game, 200.0f, 150.0f);
    PlaceCursor(200.0f, 150.0f);
    // Distance 0 pushes along +x at strength 100, adding 100 x 0.1 = 10 px/s of velocity. The
    // position 200 + 10 x 0.1 = 201 shows that the velocity changes before the ship moves.
    game.Update(0.1f, nullptr, nullptr);
    EXPECT_FLOAT_EQ(game.shipVelocity.x, 10.0f);
    EXPECT_FLOAT_EQ(game.shipVelocity.y, 0.0f);
    EXPECT_FLOAT_EQ(game.shipPosition.x, 201.0f);
    // A cursor 40 px below pushes up, at 100 x (0.15 + 0.85 x (1 - 20 / 69)).
    game.shipVelocity = Vector3();
    PlaceCursor(201.0f, 190.0f);
    game.Update(0.1f, nullptr, nullptr);
    // The wind pushes away from the cursor, so a cursor below gives negative y: about -7.54 px/s
    // after 0.1 s.
    EXPECT_NEAR(game.shipVelocity.y, -0.1f * 100.0f * (0.15f + 0.85f * (49.0f / 69.0f)), 1e-4f);
    EXPECT_NEAR(game.shipVelocity.x, 0.0f, 1e-6f);
}

TEST_F(CourseTest, BeyondTheWindsReachTheShipKeepsItsVelocityAndAShipAtRestStays) {
    Course game(kCourse);
    Sail(game, 200.0f, 150.0f, Vector3(5.0f, -2.0f, 0.0f));
    // At exactly 89 px no wind blows and no gust sounds. With no friction the ship drifts 5 x 0.5
    // = 2.5 px in x and -2 x 0.5 = -1 px in y.
    PlaceCursor(200.0f, 239.0f);  // 89 px
    game.Update(0.5f, nullptr, nullptr);
    EXPECT_FLOAT_EQ(game.shipVelocity.x, 5.0f);
    EXPECT_FLOAT_EQ(game.shipVelocity.y, -2.0f);
    EXPECT_FLOAT_EQ(game.shipPosition.x, 202.5f);
    EXPECT_FLOAT_EQ(game.shipPosition.y, 149.0f);
    EXPECT_TRUE(game.sounds.empty());
    game.shipVelocity = Vector3();
    // A ship at rest with no wind stays put and stays in the sailing phase.
    game.Update(0.5f, nullptr, nullptr);
    EXPECT_FLOAT_EQ(game.shipPosition.x, 202.5f);
    EXPECT_EQ(game.phase, CourseMinigame::kSailing);
}

TEST_F(CourseTest, TheFirstGustSoundsAtOnceAndThenOncePerSecond) {
    Course game(kCourse);
    Sail(game, 150.0f, 200.0f);
    std::vector<int32_t> frames;
    for (int32_t frame = 0; frame < 12; ++frame) {
        // The cursor is kept 60 px left of the ship, inside the wind's reach, and the ship is
        // reset after each frame so that distance never changes.
        PlaceCursor(game.shipPosition.x - 60.0f, game.shipPosition.y);
        const size_t before = game.sounds.size();
        game.Update(0.25f, nullptr, nullptr);
        if (game.sounds.size() > before) {
            EXPECT_EQ(game.sounds.back().sound, kSoundCourseWind2);
            frames.push_back(frame);
        }
        game.shipVelocity = Vector3();
        game.shipPosition = Vector3(150.0f, 200.0f, 0.0f);
    }
    // With 0.25 s frames the later gusts are four frames (1 s) apart; only the first gap is three
    // frames.
    EXPECT_EQ(frames, (std::vector<int32_t>{0, 3, 7, 11}));  // the first gust leaves 0.25 s over
}

TEST_F(CourseTest, LandOrTheEdgeOfTheMaskWrecksTheShipUnlessItIsWithin74OfTheDestination) {
    struct Case {
        const char* what;
        float x;
        float y;
        int32_t phase;
    };
    // The destination lies at (510, 92), where the hints end. Within 74 px of it the ship docks
    // even off the mask, because docking is checked before land.
    const Case cases[] = {
        {"open water 13.3 px short of the land", 265.0f, 92.0f, CourseMinigame::kSailing},
        {"square reaching into the land", 267.0f, 92.0f, CourseMinigame::kWrecked},
        {"left of the mask", 98.0f, 200.0f, CourseMinigame::kWrecked},
        {"below the mask", 300.0f, 367.0f, CourseMinigame::kWrecked},
        {"on the land block", 289.0f, 92.0f, CourseMinigame::kWrecked},
        {"73 px from the destination, off the mask", 510.0f + 73.0f, 92.0f, CourseMinigame::kDocking},
        {"75 px from the destination, off the mask", 510.0f + 75.0f, 92.0f, CourseMinigame::kWrecked},
    };
    // Each case starts a fresh game and runs one 0.01 s frame. The mask spans board x 99..578 and
    // y 27..366, so x 98 and y 367 fall off it.
    for (const Case& c : cases) {
        Course game(kCourse);
        Sail(game, c.x, c.y);
        game.Update(0.01f, nullptr, nullptr);
        EXPECT_EQ(game.phase, c.phase) << c.what;
        if (c.phase == CourseMinigame::kWrecked) {
            ASSERT_EQ(game.sounds.size(), 1u) << c.what;
            EXPECT_EQ(game.sounds[0].sound, kSoundMgWreck);
            // A wreck plays one sound, placed at the ship's board point shifted by the board's
            // origin.
            EXPECT_FLOAT_EQ(game.sounds[0].x, OriginX() + c.x);
            EXPECT_FLOAT_EQ(game.sounds[0].y, OriginY() + c.y);
        }
    }
}

TEST_F(CourseTest, AWreckShowsItsTextAfterTwoSecondsAndStartsANewCountdownFromTheStart) {
    AddText(11, "Aground!");
    Course game(kCourse);
    // At 60 px/s toward the land block, a ship starting at x 250 hits it within the 20 frames of
    // 0.05 s.
    Sail(game, 250.0f, 92.0f, Vector3(60.0f, 0.0f, 0.0f));
    for (int32_t i = 0; i < 20 && game.phase == CourseMinigame::kSailing; ++i) game.Update(0.05f, nullptr, nullptr);
    ASSERT_EQ(game.phase, CourseMinigame::kWrecked);
    const size_t balloons = world.textBalloons.size();
    // At 1.95 s the wreck still shows no text. 0.15 s more passes 2 s: the text balloon appears
    // and a new countdown begins with the ship at rest on the start.
    RunFor(game, 1.95f, 0.05f);
    EXPECT_EQ(game.phase, CourseMinigame::kWrecked);
    EXPECT_EQ(world.textBalloons.size(), balloons);
    RunFor(game, 0.15f, 0.05f);
    EXPECT_EQ(game.phase, CourseMinigame::kCountdown);
    EXPECT_EQ(Balloons().back(), "Aground!");
    EXPECT_FLOAT_EQ(game.shipPosition.x, 210.0f);
    EXPECT_FLOAT_EQ(game.shipPosition.y, 89.0f);
    EXPECT_FLOAT_EQ(game.shipVelocity.x, 0.0f);
}

TEST_F(CourseTest, WithoutALandMaskTheFirstSailingFrameWrecks) {
    struct NoMask : Course {
        // With the land mask's image id set to -1, the first sailing frame wrecks even though
        // (300, 250) is open water on the written mask.
        NoMask() : Course(kCourse) { imageIds[kLandMask] = -1; }
    };
    NoMask game;
    Sail(game, 300.0f, 250.0f);
    game.Update(0.01f, nullptr, nullptr);
    EXPECT_EQ(game.phase, CourseMinigame::kWrecked);
}

TEST_F(CourseTest, TheCountdownHoldsTheShipPlaysThreeSoundsAndChangesItsWordAt1And2Seconds) {
    Course game(kCourse);
    game.Open();
    // The first 0.5 s frame follows Open. Its sounds are cleared so that only those of the 0.25 s
    // frames below count.
    game.Update(0.5f, nullptr, nullptr);
    game.sounds.clear();
    PlaceCursor(210.0f, 89.0f);  // full wind on the ship, which must not move
    std::vector<std::pair<int32_t, int32_t>> played;
    std::vector<int32_t> words;
    for (int32_t frame = 0; frame < 13; ++frame) {
        const size_t before = game.sounds.size();
        game.Update(0.25f, nullptr, nullptr);
        for (size_t i = before; i < game.sounds.size(); ++i) played.emplace_back(frame, game.sounds[i].sound);
        // CountdownWord is recorded only while counting down, giving one entry for each of frames
        // 0..11.
        if (game.phase == CourseMinigame::kCountdown) words.push_back(game.CountdownWord());
        if (frame < 11) {
            EXPECT_EQ(game.phase, CourseMinigame::kCountdown) << frame;
            EXPECT_FLOAT_EQ(game.shipPosition.x, 210.0f);
            EXPECT_FLOAT_EQ(game.shipVelocity.x, 0.0f);
        }
    }
    // Ready in the first frame, steady past 1 s, go past 2 s, sailing past 3 s.
    EXPECT_EQ(played, (std::vector<std::pair<int32_t, int32_t>>{
                          {0, kSoundCourseReady}, {4, kSoundCourseSteady}, {8, kSoundCourseGo}}));
    // The word changes at exactly 1 s and 2 s (frames 3 and 7), one frame before the steady and go
    // sounds, which need more than 1 s and 2 s. Frame 11 at 3.0 s still counts down, and frame 12
    // sails.
    EXPECT_EQ(words, (std::vector<int32_t>{12, 12, 12, 13, 13, 13, 13, 14, 14, 14, 14, 14}));
    EXPECT_EQ(game.phase, CourseMinigame::kSailing);
    // The countdown sounds are placed at (400, 300), not at the ship.
    EXPECT_FLOAT_EQ(game.sounds[0].x, 400.0f);
    EXPECT_FLOAT_EQ(game.sounds[0].y, 300.0f);
}

TEST_F(CourseTest, TwoHintsReachTheDestinationAndTheShipThenDocksStopsAndWins) {
    AddText(10, "Land ho!");
    PlayerProfile& profile = UseProfile();
    Course game(kCourse);
    Run(game);
    const size_t effects = EffectCount();
    // The first hint moves the ship to the waypoint (409, 330), spawns 30 effects and plays the
    // hint sound. The second hint is refused while hintCooldown runs.
    game.UseHint();
    EXPECT_FLOAT_EQ(game.shipPosition.x, 409.0f);
    EXPECT_FLOAT_EQ(game.shipPosition.y, 330.0f);
    EXPECT_EQ(EffectCount() - effects, 30u);
    EXPECT_EQ(game.sounds.back().sound, kSoundMgHintActivate);
    game.UseHint();  // refused: the cooldown runs
    EXPECT_FLOAT_EQ(game.shipPosition.x, 409.0f);
    // Zeroing hintCooldown lets the next hint move the ship on to the destination (510, 92). A
    // further hint leaves it there, and the game is still counting down.
    game.hintCooldown = 0.0f;
    game.UseHint();
    EXPECT_FLOAT_EQ(game.shipPosition.x, 510.0f);
    EXPECT_FLOAT_EQ(game.shipPosition.y, 92.0f);
    game.hintCooldown = 0.0f;
    game.UseHint();  // at the destination it stays there
    EXPECT_FLOAT_EQ(game.shipPosition.x, 510.0f);
    EXPECT_EQ(game.phase, CourseMinigame::kCountdown);
    // 3.1 s covers the countdown plus one sailing frame, which already finds the ship docking. 2.3
    // s more bring the win: solved, state 3, the text 10 balloon and the profile's slot 5 set.
    RunFor(game, 3.1f, 0.05f);  // the countdown, then one sailing frame
    EXPECT_EQ(game.phase, CourseMinigame::kDocking);
    RunFor(game, 2.3f, 0.05f);
    EXPECT_EQ(game.solved, 1);
    EXPECT_EQ(game.state, 3);
    EXPECT_EQ(Balloons().back(), "Land ho!");
    EXPECT_EQ(profile.MinigameSolved[5], 1);
}

TEST_F(CourseTest, AHintWhileDockingRestartsTheCountdownOnTheDestinationAndTheShipDocksAtOnce) {
    Course game(kCourse);
    // 50 px short of the destination at 400 px/s, the first frame docks and the second still moves
    // the ship.
    Sail(game, 460.0f, 92.0f, Vector3(400.0f, 0.0f, 0.0f));
    game.Update(0.01f, nullptr, nullptr);
    ASSERT_EQ(game.phase, CourseMinigame::kDocking);
    game.Update(0.01f, nullptr, nullptr);
    ASSERT_GT(VectorLength(game.shipVelocity), 0.0f);
    // The hint puts the ship on the destination and restarts the countdown from 0.
    game.UseHint();
    EXPECT_FLOAT_EQ(game.shipPosition.x, 510.0f);
    EXPECT_EQ(game.phase, CourseMinigame::kCountdown);
    EXPECT_FLOAT_EQ(game.phaseTimer, 0.0f);
    // A full 3.0 s still counts down. The next frame sails and the one after docks, since the ship
    // sits on the destination.
    RunFor(game, 3.0f, 0.05f);
    ASSERT_EQ(game.phase, CourseMinigame::kCountdown);
    game.Update(0.05f, nullptr, nullptr);
    ASSERT_EQ(game.phase, CourseMinigame::kSailing);
    game.Update(0.05f, nullptr, nullptr);
    EXPECT_EQ(game.phase, CourseMinigame::kDocking);
}

TEST_F(CourseTest, DockingBrakesAtLeast152PixelsPerSecondSquaredUntilTheShipStops) {
    Course game(kCourse);
    Sail(game, 470.0f, 92.0f, Vector3(100.0f, 0.0f, 0.0f));
    game.phase = CourseMinigame::kDocking;
    game.Update(0.1f, nullptr, nullptr);
    // At 100 px/s the 0.1 s brake removes 15.2 (152 px/s²). At 2000 px/s it removes 30, which is
    // 1.5 % of the speed, so fast ships brake harder than that floor.
    EXPECT_NEAR(game.shipVelocity.x, 100.0f - 15.2f, 1e-4f);
    game.shipVelocity = Vector3(2000.0f, 0.0f, 0.0f);
    game.Update(0.1f, nullptr, nullptr);
    EXPECT_NEAR(game.shipVelocity.x, 2000.0f * 0.985f, 1e-2f);
    game.shipVelocity = Vector3(10.0f, 0.0f, 0.0f);
    game.Update(0.1f, nullptr, nullptr);
    // At 10 px/s the brake exceeds the speed: the velocity ends at 0, not negative, and the stop
    // sets effectTimer to 0.
    EXPECT_FLOAT_EQ(game.shipVelocity.x, 0.0f);
    EXPECT_FLOAT_EQ(game.effectTimer, 0.0f);  // stopped: the win starts
}

TEST_F(CourseTest, ClicksNeverMoveTheShipAndTheHudIsIgnoredDuringTheWin) {
    WriteHud();
    Course game(kCourse);
    Sail(game, 200.0f, 150.0f);
    const int32_t closeX = LayoutX() + 752 + 20;
    const int32_t closeY = LayoutY() + 83 + 20;
    // A press on the ship's own screen point is taken (returns 1) but changes neither position nor
    // velocity.
    EXPECT_EQ(game.OnMouseDown(static_cast<int32_t>(OriginX()) + 200, static_cast<int32_t>(OriginY()) + 150, 0,
                               nullptr, nullptr),
              1);
    EXPECT_FLOAT_EQ(game.shipPosition.x, 200.0f);
    EXPECT_FLOAT_EQ(game.shipVelocity.x, 0.0f);
    // ArrangeSolution places the ship on the destination but leaves it sailing. The next frames
    // dock it and start the win, seen as effectTimer >= 0.
    game.ArrangeSolution();
    EXPECT_FLOAT_EQ(game.shipPosition.x, 510.0f);
    EXPECT_EQ(game.phase, CourseMinigame::kSailing);
    RunFor(game, 0.1f, 0.05f);
    ASSERT_GE(game.effectTimer, 0.0f);
    // During the win the HUD is ignored: hovering the close button does not activate it, and a
    // press leaves the state at 2.
    EXPECT_EQ(game.OnMouseMove(closeX, closeY), 1);
    EXPECT_EQ(game.closeActive, 0);
    EXPECT_EQ(game.OnMouseDown(closeX, closeY, 0, nullptr, nullptr), 1);
    EXPECT_EQ(game.state, 2);
    // Before the win the close button closes.
    Course other(kCourse);
    Run(other);
    other.OnMouseDown(closeX, closeY, 0, nullptr, nullptr);
    EXPECT_EQ(other.state, 3);
}

TEST_F(CourseTest, CloneCarriesTheRunAndRestartLeavesTheWindAlone) {
    Course game(kCourse);
    Sail(game, 300.0f, 200.0f, Vector3(3.0f, 4.0f, 0.0f));
    game.windSoundTimer = 0.25f;
    // The clone carries position, velocity, phase and the wind's phase. Restart then returns to
    // the countdown at the start but keeps windSoundTimer.
    auto copy = game.Clone();
    auto* course = dynamic_cast<CourseMinigame*>(copy.get());
    ASSERT_NE(course, nullptr);
    EXPECT_FLOAT_EQ(course->shipPosition.x, 300.0f);
    EXPECT_FLOAT_EQ(course->shipVelocity.y, 4.0f);
    EXPECT_EQ(course->phase, CourseMinigame::kSailing);
    EXPECT_FLOAT_EQ(course->windPhase, game.windPhase);
    game.Restart();
    EXPECT_EQ(game.phase, CourseMinigame::kCountdown);
    EXPECT_FLOAT_EQ(game.shipPosition.x, 210.0f);
    EXPECT_FLOAT_EQ(game.windSoundTimer, 0.25f);
}

// The ambient sounds over the real course: "course_wind1" loops while it sails or docks.
class CourseAmbientTest : public BoardTest {
  protected:
    // Sound is enabled on manual audio devices, and course_wind1 is catalogued as a looping sound
    // with its own wav. The global ambient manager and the current book are saved so TearDown can
    // restore them.
    void SetUp() override {
        BoardTest::SetUp();
        audio::SetManualDevices(true);
        system = g_Application->GetSoundSystem();
        ASSERT_EQ(system->Initialize(nullptr, 2, 2, 22050, 16), 0);
        system->EnableSound(1);
        system->SetSoundVolume(1000);
        folders->WriteExe("DATA/sound/course_wind1.wav", fixtures::MakeWav(2, 22050, 16, std::string(4 * 2205, '\x01')));
        folders->WriteExe("DATA/sound/sounds.csv",
                          "name;file;loop;pan by position;volume;pan;key\r\n;;;;;;\r\n"
                          "course_wind1;course_wind1.wav;1;0;1;0;\r\n");
        g_Application->LoadSoundCatalogue();
        // The global manager is set aside and a private one is made, and the checks read their
        // entries from that private manager.
        savedManager = g_AmbientSoundManager;
        g_AmbientSoundManager = nullptr;
        manager = std::make_unique<AmbientSoundManager>();
        savedBook = g_CurrentBook;
    }
    void TearDown() override {
        // TearDown undoes SetUp in reverse: the manager goes first, the globals come back, and the
        // catalogue is reloaded without the written CSV before the sound system shuts down.
        manager.reset();
        g_AmbientSoundManager = savedManager;
        g_CurrentBook = savedBook;
        std::filesystem::remove(folders->ExeFolder() / "DATA" / "sound" / "sounds.csv");
        g_Application->LoadSoundCatalogue();
        system->Shutdown();
        audio::SetManualDevices(false);
        BoardTest::TearDown();
    }
    void Frame() {
        // One 0.05 s ambient step, then a sound-system update.
        manager->Update(0.05f);
        system->Update();
    }
    bool WindPlays() const {
        for (const auto& entry : manager->SoundEntries()) {
            // The wind counts as playing if any ambient entry carries course_wind1's sound id.
            if (entry->SoundId == g_Application->FindSound("course_wind1")) return true;
        }
        return false;
    }

    SoundSystem* system = nullptr;
    std::unique_ptr<AmbientSoundManager> manager;

  private:
    AmbientSoundManager* savedManager = nullptr;
    int32_t savedBook = 0;
};

TEST_F(CourseAmbientTest, TheCourseWindBlowsInItsSailingAndDockingPhasesOnly) {
    auto course = std::make_unique<CourseMinigame>(kCourse);
    CourseMinigame* game = course.get();
    Run(*game);
    // The running game is handed to the current level, which is set up as an open 3D level of book
    // 2 with its name given in cp1251.
    CurrentLevel().Minigames.push_back(std::move(course));
    g_CurrentBook = 2;
    CurrentLevel().Name = "Остров Сокровищ. Таверна"_cp1251.str();
    CurrentLevel().Status = kLevelOpen3D;
    // StopAll before each phase makes every check start from silence: phases 1 and 3 start the
    // wind, while 0 and 2 do not.
    for (int32_t phase : {0, 1, 2, 3}) {
        manager->StopAll();
        game->phase = phase;
        Frame();
        EXPECT_EQ(WindPlays(), phase == 1 || phase == 3) << phase;
    }
    // A game whose state is not running brings no wind, even in phase 1.
    game->state = 1;  // not running
    manager->StopAll();
    game->phase = 1;
    Frame();
    EXPECT_FALSE(WindPlays());
}

}  // namespace
