// End to end on SDL's disk driver: the real device mixes a WAV tone and an Ogg track into a file,
// in which the tones are found at their frequency, level and channel balance.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "fixtures/disk_audio.h"
#include "fixtures/wav_analysis.h"
#include "fixtures/wav_writer.h"
#include "sound/sound_ids.h"
#include "tests/sound/sound_fixture.h"

namespace {

TEST(SoundEndToEnd, DiskDriverCapturesTheToneAndTheMusic) {
    ASSERT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    GameFolders folders;
    DiskAudioCapture capture;
    audio::SetManualDevices(false);

    const auto tone = fixtures::SineTone(440.0, 22050, 22050, 2, 0.5);
    folders.WriteExe("DATA/sound/tone.wav", fixtures::MakeWav(2, 22050, 16, fixtures::Pcm16Bytes(tone)));
    const auto music = fixtures::SineTone(660.0, 44100, 44100, 2, 0.4);
    folders.WriteExe("DATA/sound/theme.ogg", fixtures::EncodeOgg(music, 2, 44100, 0.6f));
    folders.WriteExe("DATA/sound/sounds.csv",
                     "name;file;loop;pan;volume;pan weight;key\r\n\r\nx\r\n"
                     "tone;tone.wav;0;0;1.0;-0.2\r\nmain_theme;theme.ogg;1\r\n");

    Application* app = g_Application;
    app->SetFrameForTesting(app->GetWidth(), app->GetHeight(), 6);
    SoundSystem* system = app->GetSoundSystem();
    ASSERT_EQ(system->Initialize(nullptr, 2, 2, 22050, 16), kStatusOk);
    ASSERT_FALSE(system->GetDirectSound()->IsManual());
    app->LoadSoundCatalogue();
    system->EnableSound(1);
    system->EnableMusic(1);
    ASSERT_GE(app->PlaySound(app->FindSound("tone"), Vector3(512, 384, 0)), 0);
    ASSERT_GE(app->PlayMusic(g_SoundIds[kSoundMainTheme], Vector3()), 0);

    const uint64_t wanted = 22050ull * 4 * 5;  // five seconds of output
    capture.WaitForBytes(wanted, [system] { system->Update(); });
    system->Shutdown();
    std::remove((folders.ExeFolder() / "DATA" / "sound" / "sounds.csv").c_str());
    app->LoadSoundCatalogue();
    ASSERT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);

    const std::vector<int16_t> samples = capture.Samples();
    ASSERT_GE(samples.size() * 2, wanted);
    const auto left = fixtures::Channel(samples, 2, 0);
    size_t start = 0;
    while (start < left.size() && std::fabs(left[start]) < 1000.0) ++start;
    ASSERT_LT(start + 22050, left.size());

    // The WAV tone: 440 Hz, full level on the left, 20 dB down on the right.
    const auto toneLeft = fixtures::Channel(samples, 2, 0, start + 1000, 18000);
    const auto toneRight = fixtures::Channel(samples, 2, 1, start + 1000, 18000);
    EXPECT_NEAR(fixtures::ToneFrequency(toneLeft, 22050), 440.0, 0.5);
    EXPECT_NEAR(fixtures::ToneAmplitude(toneLeft, 440.0, 22050), 0.5 * 32767, 0.02 * 32767);
    EXPECT_NEAR(
        fixtures::ToneAmplitude(toneRight, 440.0, 22050) / fixtures::ToneAmplitude(toneLeft, 440.0, 22050),
        0.1, 0.005);

    // The music, heard after its first buffer pass (2.97 s at 44100 Hz stereo): 660 Hz, centred.
    const size_t musicFrom = start + static_cast<size_t>(3.2 * 22050);
    ASSERT_LT(musicFrom + 22050, left.size());
    const auto musicLeft = fixtures::Channel(samples, 2, 0, musicFrom, 22050);
    const auto musicRight = fixtures::Channel(samples, 2, 1, musicFrom, 22050);
    EXPECT_NEAR(fixtures::ToneFrequency(musicLeft, 22050), 660.0, 1.0);
    EXPECT_NEAR(fixtures::ToneAmplitude(musicLeft, 660.0, 22050), 0.4 * 32767, 0.04 * 32767);
    EXPECT_NEAR(fixtures::ToneAmplitude(musicRight, 660.0, 22050),
                fixtures::ToneAmplitude(musicLeft, 660.0, 22050), 0.01 * 32767);
    // Between the tone's end and the music's first pass: silence.
    const auto between =
        fixtures::Channel(samples, 2, 0, start + 22050 + 500, static_cast<size_t>(1.5 * 22050));
    EXPECT_LT(fixtures::Peak(between), 1.0);
}

}  // namespace
