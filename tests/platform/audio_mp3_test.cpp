// MP3 playback through the mixer on a hand-advanced device: duration, position, seeking,
// pause and volume.

#include <gtest/gtest.h>

#include "fixtures/temp_dir.h"
#include "fixtures/wav_analysis.h"
#include "fixtures/wav_writer.h"
#include "platform/audio.h"
#include "platform/mp3.h"

namespace {

// Each test gets a manual device and a two-second 440 Hz stereo MP3 made by encoding a WAV tone at
// 44100 Hz. The left channel is at 0.5 and the right at 0.25 because of the {1.0, 0.5} gains.
// Positions in the tests follow from 22050 device frames per second.
class Mp3Playback : public ::testing::Test {
  protected:
    void SetUp() override {
        audio::SetManualDevices(true);
        ASSERT_EQ(audio::CreateDevice(&device), audio::kOk);
        const auto tone = fixtures::SineTone(440.0, 44100, 2 * 44100, 2, 0.5, {1.0, 0.5});
        const auto wav = dir.Write("tone.wav", fixtures::MakeWav(2, 44100, 16, fixtures::Pcm16Bytes(tone)));
        mp3Path = (dir.Path() / "tone.mp3").string();
        ASSERT_TRUE(fixtures::EncodeMp3(wav.string(), mp3Path));
    }
    void TearDown() override { audio::SetManualDevices(false); }

    std::vector<int16_t> Render(uint32_t frames) {
        std::vector<int16_t> out;
        EXPECT_EQ(device->Render16(frames, &out), audio::kOk);
        return out;
    }
    double Position(mp3::Player& p) {
        double s = -1.0;
        EXPECT_EQ(p.GetCurrentPosition(&s), mp3::kOk);
        return s;
    }

    TempDir dir;
    std::string mp3Path;
    std::unique_ptr<audio::Device> device;
};

TEST_F(Mp3Playback, ReportsDurationAndPositionOfTheConsumedAudio) {
    std::unique_ptr<mp3::Player> p;
    ASSERT_EQ(mp3::CreatePlayer(device.get(), &p), mp3::kOk);
    double d = 0.0;
    EXPECT_EQ(p->GetDuration(&d), mp3::kNotReady);
    ASSERT_EQ(p->RenderFile(mp3Path), mp3::kOk);
    ASSERT_EQ(p->GetDuration(&d), mp3::kOk);
    EXPECT_NEAR(d, 2.0, 0.03);
    EXPECT_EQ(Position(*p), 0.0);
    // Nothing moves before Run.
    Render(2205);
    EXPECT_EQ(Position(*p), 0.0);
    ASSERT_EQ(p->Run(), mp3::kOk);
    const auto out = Render(22050);
    EXPECT_NEAR(Position(*p), 1.0, 0.001);
    const auto left = fixtures::Channel(out, 2, 0, 4000, 16000);
    const auto right = fixtures::Channel(out, 2, 1, 4000, 16000);
    EXPECT_NEAR(fixtures::ToneFrequency(left, 22050), 440.0, 1.0);
    EXPECT_NEAR(fixtures::ToneAmplitude(left, 440.0, 22050), 0.5 * 32767, 0.05 * 32767);
    EXPECT_NEAR(fixtures::ToneAmplitude(right, 440.0, 22050), 0.25 * 32767, 0.05 * 32767);
    // Paused, the position holds and the output is silent.
    ASSERT_EQ(p->Pause(), mp3::kOk);
    const auto paused = Render(2205);
    EXPECT_NEAR(Position(*p), 1.0, 0.001);
    EXPECT_EQ(fixtures::Peak(fixtures::Channel(paused, 2, 0)), 0.0);
}

// After seeking to 1.5 s, 5512 frames (11025 / 2, rounded down) add about 0.25 s. The next 22050
// frames run past the end, where the position equals the duration exactly and the output is
// silent. Seeking to 0 and rendering 2205 frames gives 0.1 s, and 100 s clamps to the duration.
TEST_F(Mp3Playback, SeeksAndReachesTheEnd) {
    std::unique_ptr<mp3::Player> p;
    ASSERT_EQ(mp3::CreatePlayer(device.get(), &p), mp3::kOk);
    ASSERT_EQ(p->RenderFile(mp3Path), mp3::kOk);
    double d = 0.0;
    p->GetDuration(&d);
    ASSERT_EQ(p->PutCurrentPosition(1.5), mp3::kOk);
    EXPECT_NEAR(Position(*p), 1.5, 0.001);
    ASSERT_EQ(p->Run(), mp3::kOk);
    Render(11025 / 2);  // a quarter of a second
    EXPECT_NEAR(Position(*p), 1.75, 0.002);
    Render(22050);
    EXPECT_EQ(Position(*p), d);  // the end reports the duration exactly
    const auto after = Render(2205);
    EXPECT_EQ(fixtures::Peak(fixtures::Channel(after, 2, 0)), 0.0);
    // Seeking back plays again; positions past the end clamp to it.
    ASSERT_EQ(p->PutCurrentPosition(0.0), mp3::kOk);
    Render(2205);
    EXPECT_NEAR(Position(*p), 0.1, 0.002);
    ASSERT_EQ(p->PutCurrentPosition(100.0), mp3::kOk);
    EXPECT_EQ(Position(*p), d);
}

// -600 scales the left amplitude of 0.5 by 10^(-600/2000), about 0.501. -10000 silences the
// output, and a positive value is refused.
TEST_F(Mp3Playback, VolumeInHundredthsOfADecibel) {
    std::unique_ptr<mp3::Player> p;
    ASSERT_EQ(mp3::CreatePlayer(device.get(), &p), mp3::kOk);
    ASSERT_EQ(p->RenderFile(mp3Path), mp3::kOk);
    ASSERT_EQ(p->PutVolume(-600), mp3::kOk);
    ASSERT_EQ(p->Run(), mp3::kOk);
    const auto out = Render(11025);
    EXPECT_NEAR(fixtures::ToneAmplitude(fixtures::Channel(out, 2, 0, 3000, 8000), 440.0, 22050),
                0.5 * 0.501 * 32767, 0.05 * 32767);
    ASSERT_EQ(p->PutVolume(-10000), mp3::kOk);
    const auto silent = Render(2205);
    EXPECT_EQ(fixtures::Peak(fixtures::Channel(silent, 2, 0)), 0.0);
    int32_t v = 0;
    p->GetVolume(&v);
    EXPECT_EQ(v, -10000);
    EXPECT_LT(p->PutVolume(5), 0);
}

// A file of noise, an empty file and a missing path each make RenderFile fail, and Run then fails
// because nothing was loaded. A player also cannot be created without a device.
TEST_F(Mp3Playback, FilesThatAreNotMp3FailToRender) {
    const auto notMp3 = dir.Write("noise.mp3", std::string(1000, '\x11'));
    const auto empty = dir.Write("empty.mp3", "");
    for (const std::string& path : {notMp3.string(), empty.string(), dir.Str() + "/missing.mp3"}) {
        std::unique_ptr<mp3::Player> p;
        ASSERT_EQ(mp3::CreatePlayer(device.get(), &p), mp3::kOk);
        EXPECT_LT(p->RenderFile(path), 0) << path;
        EXPECT_LT(p->Run(), 0);
    }
    std::unique_ptr<mp3::Player> none;
    EXPECT_LT(mp3::CreatePlayer(nullptr, &none), 0);
}

}  // namespace
