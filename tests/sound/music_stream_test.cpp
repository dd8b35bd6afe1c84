// Music streams: Ogg Vorbis through the refilled 512 KB buffer, MP3 through the player.

#include "sound/music_stream.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/logger.h"
#include "fixtures/wav_analysis.h"
#include "fixtures/wav_writer.h"
#include "tests/sound/sound_fixture.h"

namespace {

// Four bytes per frame (two channels of 16-bit samples), so this counts the frames that fill the
// music buffer exactly once at 22050 Hz. The tests below measure the silent first pass with it.
constexpr uint32_t kBufferFrames22k = kMusicBufferBytes / 4;  // stereo 16-bit frames: 5.94 s

class MusicTest : public SoundFixture {
  protected:
    // A looping-friendly tone: 441 Hz at 22050 Hz is exactly 50 samples a period.
    std::string WriteOggTone(const std::string& name, double seconds, uint32_t rate = 22050,
                             double freq = 441.0) {
        // Stereo tone at half of full scale, for the given number of frames. It is then encoded as
        // two-channel Ogg at the same rate and written under the sound folder, and the caller gets
        // that path back.
        const auto tone = fixtures::SineTone(freq, rate, static_cast<uint32_t>(seconds * rate), 2, 0.5);
        return WriteSound(name, fixtures::EncodeOgg(tone, 2, rate, 0.6f));
    }
    // Null when the id names no stream or names a stream of another kind, such as an MP3 one,
    // because dynamic_cast of a null or foreign pointer gives null.
    OggMusicStream* Stream(int32_t id) { return dynamic_cast<OggMusicStream*>(system->FindMusic(id)); }
};

// Plays a one-second looping file for one full buffer pass plus four seconds. It checks that the
// first pass is all zeros and that every later 10 ms window carries the tone.
TEST_F(MusicTest, OggStreamIsSilentForItsFirstBufferPassThenLoopsWithoutAGap) {
    const std::string path = WriteOggTone("loop.ogg", 1.0);
    const int32_t id = system->PlayMusicFile(path.c_str(), 1, 1000, nullptr);
    ASSERT_GE(id, 0);
    OggMusicStream* s = Stream(id);
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->GetDecoder(), nullptr);
    // One second of 22050 Hz stereo 16-bit PCM is 22050 × 4 = 88200 bytes.
    EXPECT_EQ(s->GetDecoder()->GetPcmSize(), 22050 * 4);
    EXPECT_FLOAT_EQ(s->GetLength(), 1.0f);
    // 131072 + 88200 frames in all: one silent pass, then four loops of the one-second file.
    const auto out = Advance(kBufferFrames22k + 4 * 22050);
    // The first pass: nothing of the file.
    EXPECT_EQ(fixtures::Peak(fixtures::Channel(out, 2, 0, 0, kBufferFrames22k)), 0.0);
    // Then the tone, through four loops of the file, with no gap anywhere.
    const auto rest = fixtures::Channel(out, 2, 0, kBufferFrames22k);
    EXPECT_NEAR(fixtures::ToneFrequency(rest, 22050), 441.0, 0.5);
    // RMS of a sine at amplitude 0.5 × 32767 is the peak over √2, about 11585.
    const double expectedRms = 0.5 * 32767 / std::sqrt(2.0);
    // Windows of 220 frames are 10 ms, or 4.4 periods of the 50-sample tone. Any dropout at a loop
    // seam pulls one window below 80% of the expected RMS.
    for (size_t at = 0; at + 220 <= rest.size(); at += 220) {
        const std::vector<double> window(rest.begin() + static_cast<std::ptrdiff_t>(at),
                                         rest.begin() + static_cast<std::ptrdiff_t>(at + 220));
        // The reported frame adds back the silent pass, so it indexes the whole output.
        ASSERT_GT(fixtures::Rms(window), 0.8 * expectedRms) << "gap at frame " << kBufferFrames22k + at;
    }
    // The played count wraps at the PCM size: the position stays below the length.
    EXPECT_GE(s->GetPosition(), 0.0f);
    // Played bytes wrap at the 88200-byte PCM size, so after several loops the position is still
    // inside one second.
    EXPECT_LT(s->GetPosition(), s->GetLength());
    EXPECT_FALSE(s->IsDone());
}

// With a ten-second file, one second of output moves played and written by 88200 bytes each, and
// the position follows the play cursor rather than what is audible.
TEST_F(MusicTest, OggPositionsFollowThePlayCursor) {
    const std::string path = WriteOggTone("pos.ogg", 10.0);
    const int32_t id = system->PlayMusicFile(path.c_str(), 1, 1000, nullptr);
    OggMusicStream* s = Stream(id);
    ASSERT_NE(s, nullptr);
    Advance(22050);
    EXPECT_NEAR(s->GetPosition(), 1.0f, 0.001f);
    EXPECT_EQ(s->GetPlayed(), 22050u * 4u);
    EXPECT_EQ(s->GetWritten(), 22050u * 4u);
    Advance(22050 * 10);
    // 11 s of output is 22050 × 11 frames; wrapping at the 10 s length leaves 1 s.
    EXPECT_NEAR(s->GetPosition(), 1.0f, 0.001f);  // 11 s into a 10 s loop
}

// Pausing freezes the position and silences the mix without removing the stream. Resuming puts the
// buffer cursor back where writing left off.
TEST_F(MusicTest, PauseAndResume) {
    const std::string path = WriteOggTone("pause.ogg", 2.0);
    const int32_t id = system->PlayMusicFile(path.c_str(), 1, 1000, nullptr);
    OggMusicStream* s = Stream(id);
    ASSERT_NE(s, nullptr);
    Advance(kBufferFrames22k + 22050);
    const float before = s->GetPosition();
    system->PauseAllMusic();
    EXPECT_TRUE(s->IsPaused());
    // A second Pause on an already paused stream still reports success.
    EXPECT_EQ(s->Pause(), kStatusOk);
    const auto paused = Advance(22050);
    EXPECT_EQ(fixtures::Peak(fixtures::Channel(paused, 2, 0)), 0.0);
    EXPECT_EQ(system->FindMusic(id), s);  // a paused stream stays
    EXPECT_FLOAT_EQ(s->GetPosition(), before);
    system->ResumeAllMusic();
    EXPECT_FALSE(s->IsPaused());
    uint32_t cursor = 0;
    s->GetBuffer()->GetCurrentPosition(&cursor, nullptr);
    // The buffer cursor after resume equals the written byte count reduced modulo the buffer size,
    // so playback restarts at the next unplayed byte.
    EXPECT_EQ(cursor, s->GetWritten() % kMusicBufferBytes);
    const auto resumed = Advance(22050);
    // The first 100 frames after resume are skipped before the tone's frequency and level are
    // measured.
    const auto left = fixtures::Channel(resumed, 2, 0, 100);
    EXPECT_NEAR(fixtures::ToneFrequency(left, 22050), 441.0, 0.5);
    // Expected RMS is about 0.354 × 32767, so 0.3 allows a little loss while still ruling out
    // silence.
    EXPECT_GT(fixtures::Rms(left), 0.3 * 32767);
    EXPECT_GT(s->GetPosition(), before);
}

// A non-looping stream is stopped once its played count passes the PCM size by two seconds of
// data. The stop callback's return value decides whether the stream is kept.
TEST_F(MusicTest, NonLoopingStreamStopsTwoSecondsPastItsData) {
    // 10 s at 44100 Hz stereo: 1764000 bytes of PCM; stopped at 1764000 + 352800 played.
    const std::string path = WriteOggTone("ten.ogg", 10.0, 44100, 441.0);
    // Statics, because a capture-less lambda is needed to convert to the callback pointer; both
    // are reset so a repeated run starts from zero.
    static uint32_t playedAtStop = 0;
    static int stops = 0;
    playedAtStop = 0;
    stops = 0;
    // Returning kStatusFail from the stop callback lets the system remove the stream; the stored
    // played count shows exactly where the stop fell.
    const int32_t id = system->PlayMusicFile(path.c_str(), 0, 1000, [](SoundVoice* v) {
        ++stops;
        playedAtStop = static_cast<OggMusicStream*>(v)->GetPlayed();
        return kStatusFail;
    });
    OggMusicStream* s = Stream(id);
    ASSERT_NE(s, nullptr);
    // 10 s × 44100 frames × 4 bytes = 1764000; the two-second tail is 2 × 44100 × 4 = 352800.
    ASSERT_EQ(s->GetDecoder()->GetPcmSize(), 1764000);
    // Each update passes 735 device frames = 5880 bytes of the 44100 Hz stream.
    const uint32_t updatesToStop = (1764000 + 352800) / 5880;  // exactly 360
    // 359 updates leave played at 359 × 5880 = 2110920 bytes, one update short of the stop.
    Advance((updatesToStop - 1) * 735);
    EXPECT_EQ(stops, 0);
    ASSERT_EQ(system->FindMusic(id), s);
    EXPECT_EQ(s->GetPlayed(), (updatesToStop - 1) * 5880);
    Advance(735);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(playedAtStop, 1764000u + 352800u);
    EXPECT_EQ(system->FindMusic(id), nullptr);
}

// One second plus two seconds of tail is 66150 frames, well short of the 131072-frame buffer. The
// stream ends while the buffer still plays its silent first pass.
TEST_F(MusicTest, ShortNonLoopingStreamEndsBeforeItsFirstPassIsOver) {
    // One second at 22050 Hz stereo stops two seconds after its data, three seconds in: before
    // the buffer has come round once, so none of it is heard.
    const std::string path = WriteOggTone("short.ogg", 1.0);
    const int32_t id = system->PlayMusicFile(path.c_str(), 0, 1000, nullptr);
    ASSERT_NE(Stream(id), nullptr);
    // One update of 735 frames short of three seconds, so the stream must still exist here.
    const auto out = Advance(3 * 22050 - 735);
    EXPECT_NE(system->FindMusic(id), nullptr);
    Advance(735);
    EXPECT_EQ(system->FindMusic(id), nullptr);
    EXPECT_EQ(fixtures::Peak(fixtures::Channel(out, 2, 0)), 0.0);
}

// Every PlayMusicFile call returns an id, even for a missing file, undecodable bytes, an odd
// extension or a null path. Failed streams are only dropped by the next Update.
TEST_F(MusicTest, StreamsThatCannotPlayAreRemovedAtTheNextUpdate) {
    const std::string ok = WriteOggTone("fine.ogg", 1.0);
    const std::string garbage = WriteSound("garbage.ogg", std::string(3000, 'g'));
    const std::string mixedCase = WriteSound("track.Mp3", "not even an mp3");
    const int32_t a = system->PlayMusicFile("sound\\missing.ogg", 1, 1000, nullptr);
    const int32_t b = system->PlayMusicFile(garbage.c_str(), 1, 1000, nullptr);
    // The tests here pick the MP3 player for ".mp3" and ".MP3", but ".Mp3" falls through to the
    // Ogg stream, which then fails on the non-Ogg bytes.
    const int32_t c = system->PlayMusicFile(mixedCase.c_str(), 1, 1000, nullptr);  // an Ogg stream
    const int32_t d = system->PlayMusicFile(nullptr, 1, 1000, nullptr);
    const int32_t e = system->PlayMusicFile(ok.c_str(), 1, 1000, nullptr);
    for (int32_t id : {a, b, c, d, e}) EXPECT_GE(id, 0);
    EXPECT_NE(dynamic_cast<OggMusicStream*>(system->FindMusic(c)), nullptr);
    EXPECT_EQ(dynamic_cast<Mp3MusicStream*>(system->FindMusic(c)), nullptr);
    // The missing file is already marked done before any update runs.
    EXPECT_TRUE(system->FindMusic(a)->IsDone());
    system->Update();
    for (int32_t id : {a, b, c, d}) EXPECT_EQ(system->FindMusic(id), nullptr) << id;
    EXPECT_NE(system->FindMusic(e), nullptr);
}

// A volume of -1 gives the stream the default of 1000. The music volume setting reaches the buffer
// of each playing stream.
TEST_F(MusicTest, MusicSwitchesAndVolume) {
    const std::string path = WriteOggTone("switch.ogg", 1.0);
    const int32_t id = system->PlayMusicFile(path.c_str(), 1, -1, nullptr);
    SoundVoice* s = system->FindMusic(id);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetVolume(), 1000);
    system->SetMusicVolume(500);
    int32_t db = 0;
    s->GetBuffer()->GetVolume(&db);
    // The test expects -519 from the buffer after the music volume is set to 500.
    EXPECT_EQ(db, -519);
    EXPECT_EQ(s->GetPan(), 0.0f);
    // Turning music off removes every stream and makes PlayMusicFile return -1. Turning it back on
    // restarts nothing; only new calls play.
    system->EnableMusic(0);
    EXPECT_TRUE(system->GetMusicStreams().empty());
    EXPECT_EQ(system->PlayMusicFile(path.c_str(), 1, -1, nullptr), -1);
    system->EnableMusic(1);
    EXPECT_TRUE(system->GetMusicStreams().empty());  // nothing restarts
    EXPECT_GE(system->PlayMusicFile(path.c_str(), 1, -1, nullptr), 0);
    system->StopAllMusic();
    EXPECT_TRUE(system->GetMusicStreams().empty());
}

// ---- MP3 --------------------------------------------------------------------------------------

class Mp3Test : public MusicTest {
  protected:
    // Writes a 440 Hz stereo WAV at 44100 Hz next to the target, encodes it to MP3 under
    // DATA/sound, and returns the "sound\\" path form that PlayMusicFile takes.
    std::string WriteMp3(const std::string& name, double seconds) {
        const auto tone = fixtures::SineTone(440.0, 44100, static_cast<uint32_t>(seconds * 44100), 2, 0.5);
        const auto wav = folders.WriteExe("DATA/sound/" + name + ".wav",
                                          fixtures::MakeWav(2, 44100, 16, fixtures::Pcm16Bytes(tone)));
        const auto mp3 = folders.ExeFolder() / "DATA" / "sound" / name;
        EXPECT_TRUE(fixtures::EncodeMp3(wav.string(), mp3.string()));
        return "sound\\" + name;
    }
    Mp3MusicStream* Mp3(int32_t id) { return dynamic_cast<Mp3MusicStream*>(system->FindMusic(id)); }
};

// Uses a real two-second MP3 through the player: length and position are read from it, and a
// looping stream past the end seeks back by the duration.
TEST_F(Mp3Test, ReportsDurationAndPositionAndLoops) {
    const std::string path = WriteMp3("tune.mp3", 2.0);
    const int32_t id = system->PlayMusicFile(path.c_str(), 1, 1000, nullptr);
    Mp3MusicStream* s = Mp3(id);
    ASSERT_NE(s, nullptr);
    // The 0.03 s tolerance lets the encoded length differ slightly from the two seconds written.
    EXPECT_NEAR(s->GetLength(), 2.0f, 0.03f);
    EXPECT_EQ(s->GetPosition(), 0.0f);
    const auto out = Advance(22050);
    EXPECT_NEAR(s->GetPosition(), 1.0f, 0.01f);
    // Frequency is measured from frame 4000 on, skipping the start of the decoded output.
    EXPECT_NEAR(fixtures::ToneFrequency(fixtures::Channel(out, 2, 0, 4000), 22050), 440.0, 1.0);
    // Past the end the stream seeks back by the duration and keeps playing.
    Advance(22050 + 11025);
    EXPECT_EQ(system->FindMusic(id), s);
    EXPECT_GT(s->GetPosition(), 0.4f);
    EXPECT_LT(s->GetPosition(), 0.6f);
    const auto more = Advance(11025);
    EXPECT_GT(fixtures::Rms(fixtures::Channel(more, 2, 0)), 0.2 * 32767);
    // Pause holds the position; the mixer goes quiet.
    system->PauseAllMusic();
    const float held = s->GetPosition();
    const auto quiet = Advance(4410);
    EXPECT_EQ(s->GetPosition(), held);
    EXPECT_EQ(fixtures::Peak(fixtures::Channel(quiet, 2, 0)), 0.0);
    system->ResumeAllMusic();
    Advance(4410);
    EXPECT_GT(s->GetPosition(), held);
}

// The logger is open only around PlayMusicFile, so the length line is written when the MP3 stream
// starts. A one-second file is still present at 0.5 s and gone after 1.5 s.
TEST_F(Mp3Test, NonLoopingMp3EndsAndIsRemovedAndLogsItsLength) {
    TempDir logDir;
    const std::string logPath = (logDir.Path() / "log.txt").string();
    ASSERT_NE(g_Logger, nullptr);
    g_Logger->Open(logPath.c_str());
    const std::string path = WriteMp3("once.MP3", 1.0);
    const int32_t id = system->PlayMusicFile(path.c_str(), 0, 1000, nullptr);
    g_Logger->Close();
    ASSERT_NE(Mp3(id), nullptr);
    EXPECT_NE(ReadFileBytes(logPath).find("MP3 Length:"), std::string::npos);
    Advance(22050 / 2);
    EXPECT_NE(system->FindMusic(id), nullptr);
    Advance(22050);
    EXPECT_EQ(system->FindMusic(id), nullptr);
}

// A player whose position and duration the test sets.
struct FakePlayerState {
    // Default length of the fake track in seconds; tests lower or zero it.
    double duration = 60.0;
    double position = 0.0;
    // Every value passed to PutCurrentPosition, in order, so tests can see each seek.
    std::vector<double> seeks;
    int32_t volume = 1;
    bool running = false;
};
// Reached from FakePlayer, because the player factory lambda captures nothing; it points at the
// fixture's state between SetUp and TearDown.
FakePlayerState* g_Fake = nullptr;

class FakePlayer : public mp3::Player {
  public:
    int32_t RenderFile(const std::string&) override { return mp3::kOk; }
    // The comma operator sets the running flag and then returns kOk.
    int32_t Run() override { return g_Fake->running = true, mp3::kOk; }
    int32_t Pause() override { return g_Fake->running = false, mp3::kOk; }
    int32_t Stop() override { return g_Fake->running = false, mp3::kOk; }
    int32_t GetDuration(double* s) override { return *s = g_Fake->duration, mp3::kOk; }
    int32_t GetCurrentPosition(double* s) override { return *s = g_Fake->position, mp3::kOk; }
    int32_t PutCurrentPosition(double s) override {
        g_Fake->seeks.push_back(s);
        g_Fake->position = s;
        return mp3::kOk;
    }
    int32_t PutVolume(int32_t v) override { return g_Fake->volume = v, mp3::kOk; }
    int32_t GetVolume(int32_t* v) override { return *v = g_Fake->volume, mp3::kOk; }
};

class FakeMp3Test : public SoundFixture {
  protected:
    // The factory is installed after the base SetUp, so every MP3 stream created in a test gets a
    // FakePlayer backed by this fixture's state.
    void SetUp() override {
        SoundFixture::SetUp();
        g_Fake = &fake;
        mp3::SetPlayerFactory([](audio::Device*) { return std::make_unique<FakePlayer>(); });
    }
    // The base teardown runs first while g_Fake is still set, so any player call made as streams
    // are torn down still finds the state. Only then are the factory and pointer cleared.
    void TearDown() override {
        SoundFixture::TearDown();
        mp3::SetPlayerFactory(nullptr);
        g_Fake = nullptr;
    }
    FakePlayerState fake;
};

// Volume 250 reaches the player as -1107. A position of 125 s in a 60 s track is reduced by whole
// durations in one seek, 125 − 2 × 60 = 5, not by a single 60.
TEST_F(FakeMp3Test, LoopingPositionPastTheDurationSeeksBackByIt) {
    const int32_t id = system->PlayMusicFile("sound\\a.mp3", 1, 250, nullptr);
    ASSERT_NE(system->FindMusic(id), nullptr);
    EXPECT_TRUE(fake.running);
    EXPECT_EQ(fake.volume, -1107);
    fake.seeks.clear();
    fake.position = 125.0;
    system->Update();
    ASSERT_EQ(fake.seeks.size(), 1u);
    EXPECT_DOUBLE_EQ(fake.seeks[0], 5.0);
    auto* s = static_cast<Mp3MusicStream*>(system->FindMusic(id));
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(s->GetPosition(), 5.0f);
    EXPECT_FLOAT_EQ(s->GetLength(), 60.0f);
    system->SetMusicVolume(900);
    // Volume 900 reaches the player as -77.
    EXPECT_EQ(fake.volume, -77);
}

// A zero-length track is accepted at play time but fails on the first update and is removed.
TEST_F(FakeMp3Test, ZeroDurationFailsTheFirstUpdate) {
    fake.duration = 0.0;
    const int32_t id = system->PlayMusicFile("sound\\zero.mp3", 1, 1000, nullptr);
    ASSERT_NE(system->FindMusic(id), nullptr);
    system->Update();
    EXPECT_EQ(system->FindMusic(id), nullptr);
}

// The stop triggers when the position reaches the duration, not before. A callback returning
// kStatusOk keeps the stopped stream, but a negative position read later removes it.
TEST_F(FakeMp3Test, NonLoopingStopsAtTheDuration) {
    static int calls = 0;
    calls = 0;
    const int32_t id = system->PlayMusicFile("sound\\b.MP3", 0, 1000, [](SoundVoice*) {
        ++calls;
        return kStatusOk;  // keep it
    });
    fake.position = 59.9;
    system->Update();
    EXPECT_EQ(calls, 0);
    fake.position = 60.0;
    system->Update();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(fake.running);
    EXPECT_NE(system->FindMusic(id), nullptr);
    // A negative position fails.
    fake.position = -1.0;
    system->Update();
    EXPECT_EQ(system->FindMusic(id), nullptr);
}

// Play on a stream rewinds the player to 0. When the factory yields no player, the stream is still
// created with a null player; Play fails and the next update removes it.
TEST_F(FakeMp3Test, PlayRewindsAndAMissingPlayerFails) {
    const int32_t id = system->PlayMusicFile("sound\\c.mp3", 1, 1000, nullptr);
    Mp3MusicStream* s = static_cast<Mp3MusicStream*>(system->FindMusic(id));
    fake.position = 30.0;
    system->Update();
    fake.seeks.clear();
    EXPECT_EQ(s->Play(), kStatusOk);
    ASSERT_FALSE(fake.seeks.empty());
    EXPECT_EQ(fake.seeks.back(), 0.0);
    EXPECT_FALSE(s->IsDone());
    // The replaced factory lasts for the rest of this test; TearDown clears it.
    mp3::SetPlayerFactory([](audio::Device*) -> std::unique_ptr<mp3::Player> { return nullptr; });
    const int32_t none = system->PlayMusicFile("sound\\d.mp3", 1, 1000, nullptr);
    EXPECT_EQ(static_cast<Mp3MusicStream*>(system->FindMusic(none))->GetPlayer(), nullptr);
    EXPECT_EQ(system->FindMusic(none)->Play(), kStatusFail);
    system->Update();
    EXPECT_EQ(system->FindMusic(none), nullptr);
}

}  // namespace
