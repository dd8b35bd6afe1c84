// The screen manager's start-up settings from "options.ini": the sound pan factor heard in the
// mixed output, the music pauses of the ambient sounds and the number presentation.

#include "flow/screen_manager.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "core/application.h"
#include "core/status.h"
#include "fixtures/disk_audio.h"
#include "fixtures/game_folders.h"
#include "fixtures/wav_analysis.h"
#include "fixtures/wav_writer.h"
#include "platform/audio.h"
#include "scene/ambient_sound_manager.h"
#include "sound/sound_system.h"
#include "sound/sound_voice.h"

namespace {

// A screen manager and an ambient sound manager of the test's own, published while it runs,
// over a 1024 x 768 frame in the game state.
class ScreenOptionsTest : public ::testing::Test {
  protected:
    // Saves the application's frame, state and the global managers, then sets a 1024 x 768 frame
    // in state 6. The globals are cleared before new managers are created, and TearDown puts the
    // saved ones back. The pan factor and number presentation are zeroed so that each test starts
    // from the same values.
    void SetUp() override {
        savedWidth = g_Application->GetWidth();
        savedHeight = g_Application->GetHeight();
        savedState = g_Application->GetState();
        g_Application->SetFrameForTesting(1024, 768, 6);
        savedScreens = g_ScreenManager;
        g_ScreenManager = nullptr;
        screens = std::make_unique<ScreenManager>();
        savedAmbient = g_AmbientSoundManager;
        g_AmbientSoundManager = nullptr;
        ambient = std::make_unique<AmbientSoundManager>();
        g_SoundPanFactor = 0.0f;
        g_NumberPresentation = 0;
    }
    // Resets the manager before destroying it, then restores the saved globals and frame.
    void TearDown() override {
        screens->Reset();
        screens.reset();
        g_ScreenManager = savedScreens;
        ambient.reset();
        g_AmbientSoundManager = savedAmbient;
        g_SoundPanFactor = 0.0f;
        g_NumberPresentation = 0;
        g_Application->SetFrameForTesting(savedWidth, savedHeight, savedState);
    }

    // Replaces the whole options file each time, always under an "[Options]" section with CRLF
    // line ends.
    void WriteOptions(const std::string& lines) {
        folders.WriteExe("DATA/options.ini", "[Options]\r\n" + lines);
    }

    GameFolders folders;
    std::unique_ptr<ScreenManager> screens;
    std::unique_ptr<AmbientSoundManager> ambient;

  private:
    ScreenManager* savedScreens = nullptr;
    AmbientSoundManager* savedAmbient = nullptr;
    int32_t savedWidth = 0;
    int32_t savedHeight = 0;
    int32_t savedState = 0;
};

TEST_F(ScreenOptionsTest, InitHandsTheOptionsToTheirOwners) {
    // 40 on the 0 to 100 scale becomes a factor of 0.4; the music delays are read as floats.
    WriteOptions(
        "Sound pan factor(0-100)=40\r\nMusic delay min=3\r\nMusic delay max=7\r\nText type index=2\r\n");
    ASSERT_EQ(screens->Init(), kStatusOk);
    EXPECT_FLOAT_EQ(g_SoundPanFactor, 0.4f);
    EXPECT_FLOAT_EQ(ambient->musicDelayMin, 3.0f);
    EXPECT_FLOAT_EQ(ambient->musicDelayMax, 7.0f);
    EXPECT_EQ(g_NumberPresentation, 2);

    // Without the keys the pan factor is 0; the music pauses and the presentation stay.
    WriteOptions("Text type index=\r\n");
    ASSERT_EQ(screens->Init(), kStatusOk);
    EXPECT_FLOAT_EQ(g_SoundPanFactor, 0.0f);
    EXPECT_FLOAT_EQ(ambient->musicDelayMin, 3.0f);
    EXPECT_FLOAT_EQ(ambient->musicDelayMax, 7.0f);
    EXPECT_EQ(g_NumberPresentation, 2);
}

// At factor 100 a tone placed at the right edge of the screen is heard on the right only, and
// one at the left edge on the left only.
TEST_F(ScreenOptionsTest, FullPanFactorPutsSoundsAtTheScreenEdgesOnTheirSides) {
    // Audio must not be running yet, so that the capture set up below receives the output of the
    // device this test opens.
    ASSERT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    WriteOptions("Sound pan factor(0-100)=100\r\n");
    ASSERT_EQ(screens->Init(), kStatusOk);

    DiskAudioCapture capture;
    audio::SetManualDevices(false);
    constexpr double kLevel = 0.4;
    // Writes two stereo 16-bit 22050 Hz tones at 0.4 of full scale, 440 Hz for "east" and 660 Hz
    // for "west". The different frequencies let the test measure each sound separately in the mix.
    for (const auto& [name, frequency] : {std::pair<const char*, double>{"east", 440.0}, {"west", 660.0}}) {
        const auto tone = fixtures::SineTone(frequency, 22050, 22050, 2, kLevel);
        folders.WriteExe(std::string("DATA/sound/") + name + ".wav",
                         fixtures::MakeWav(2, 22050, 16, fixtures::Pcm16Bytes(tone)));
    }
    // A header row and an empty row come before the two sounds. The fourth column, "pan by
    // position", is 1 for both sounds, so their screen position sets their pan.
    folders.WriteExe("DATA/sound/sounds.csv",
                     "name;file;loop;pan by position;volume;pan weight;key\r\n;;;;;;\r\n"
                     "east;east.wav;0;1;1.0;1.0\r\nwest;west.wav;0;1;1.0;1.0\r\n");
    Application* app = g_Application;
    SoundSystem* system = app->GetSoundSystem();
    ASSERT_EQ(system->Initialize(nullptr, 2, 2, 22050, 16), kStatusOk);
    app->LoadSoundCatalogue();
    system->EnableSound(1);
    system->SetSoundVolume(1000);
    // "east" is placed at x equal to the frame width, the right edge; "west" at x 0, the left
    // edge. Both are at the same y.
    const float right = static_cast<float>(app->GetWidth());
    EXPECT_GE(app->PlaySound(app->FindSound("east"), Vector3(right, 384.0f, 0.0f)), 0);
    EXPECT_GE(app->PlaySound(app->FindSound("west"), Vector3(0.0f, 384.0f, 0.0f)), 0);
    // Each stereo frame takes 2 channels x 2 bytes = 4 bytes, so 22050 * 4 * 3 / 2 = 132300 bytes
    // is 1.5 s of output. The capture calls Update while it waits.
    const uint64_t wanted = 22050ull * 4 * 3 / 2;  // 1.5 s of output
    const bool captured = capture.WaitForBytes(wanted, [system] { system->Update(); });
    // Cleanup runs before the ASSERT on the capture result. The sound system is shut down, and the
    // catalogue file is deleted and the catalogue read again, even when the capture failed.
    system->Shutdown();
    std::remove((folders.ExeFolder() / "DATA" / "sound" / "sounds.csv").c_str());
    app->LoadSoundCatalogue();
    ASSERT_TRUE(captured);

    const std::vector<int16_t> samples = capture.Samples();
    const auto left = fixtures::Channel(samples, 2, 0);
    const auto rightChannel = fixtures::Channel(samples, 2, 1);
    // Finds where the sound starts: the first frame in which either channel reaches 1000 in
    // absolute value.
    size_t start = 0;
    while (start < left.size() && std::fabs(left[start]) < 1000.0 && std::fabs(rightChannel[start]) < 1000.0)
        ++start;
    // Skips 1000 frames after the onset and measures 11025 frames, half a second. The stream must
    // hold at least 12000 frames after the onset for that.
    ASSERT_LT(start + 12000, left.size());
    const auto leftPart = fixtures::Channel(samples, 2, 0, start + 1000, 11025);
    const auto rightPart = fixtures::Channel(samples, 2, 1, start + 1000, 11025);
    // The expected amplitude is 0.4 * 32767, about 13107. Each tone must come within 5 % of this
    // on its own side and stay below 1 % on the other side.
    const double full = kLevel * 32767;
    EXPECT_NEAR(fixtures::ToneAmplitude(rightPart, 440.0, 22050), full, 0.05 * full);
    EXPECT_LT(fixtures::ToneAmplitude(leftPart, 440.0, 22050), 0.01 * full);
    EXPECT_NEAR(fixtures::ToneAmplitude(leftPart, 660.0, 22050), full, 0.05 * full);
    EXPECT_LT(fixtures::ToneAmplitude(rightPart, 660.0, 22050), 0.01 * full);
}

}  // namespace
