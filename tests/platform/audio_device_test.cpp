// The mixer on a hand-advanced device: cursors, looping, locking, gains and rate conversion.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "fixtures/wav_analysis.h"
#include "fixtures/wav_writer.h"
#include "platform/audio.h"

namespace {

// Fixture for the hand-advanced device. Nothing plays until a test calls Render, so cursors and
// output depend only on the frames asked for, never on wall-clock time.
class ManualDevice : public ::testing::Test {
  protected:
    // The manual switch must be on before CreateDevice, which the IsManual assertion checks.
    // Setting the primary buffer's format fixes the output every test reads: stereo, 22050 Hz,
    // 16-bit. So one rendered frame is two int16 samples, and it consumes 4 bytes of a buffer in
    // the same format.
    void SetUp() override {
        audio::SetManualDevices(true);
        ASSERT_EQ(audio::CreateDevice(&device), audio::kOk);
        ASSERT_TRUE(device->IsManual());
        const audio::WaveFormat out = audio::MakePcmFormat(2, 22050, 16);
        audio::BufferDescription primary;
        primary.flags = audio::kCapsPrimary;
        // Only the format applied through this primary buffer matters; the buffer object itself is
        // not kept past SetUp.
        std::unique_ptr<audio::Buffer> p;
        ASSERT_EQ(device->CreateBuffer(primary, &p), audio::kOk);
        ASSERT_EQ(p->SetFormat(&out), audio::kOk);
    }
    void TearDown() override { audio::SetManualDevices(false); }

    // Creates a buffer exactly the size of the given bytes and fills it through one Lock of the
    // whole range. Lock starts at offset 0, so nothing wraps and the first region must hold every
    // byte (n1 == size). The format is copied because the description only points at it.
    std::unique_ptr<audio::Buffer> MakeBuffer(const audio::WaveFormat& format, const std::string& bytes) {
        audio::WaveFormat f = format;
        audio::BufferDescription d;
        d.flags = 0xE2;
        d.bufferBytes = static_cast<uint32_t>(bytes.size());
        d.format = &f;
        std::unique_ptr<audio::Buffer> b;
        EXPECT_EQ(device->CreateBuffer(d, &b), audio::kOk);
        // On a failed create the EXPECT has already recorded the failure. The empty pointer is
        // returned so callers can ASSERT on it rather than dereference it.
        if (!b) return b;
        void* p1 = nullptr;
        void* p2 = nullptr;
        uint32_t n1 = 0, n2 = 0;
        EXPECT_EQ(b->Lock(0, d.bufferBytes, &p1, &n1, &p2, &n2, 0), audio::kOk);
        EXPECT_EQ(n1, d.bufferBytes);
        std::memcpy(p1, bytes.data(), n1);
        EXPECT_EQ(b->Unlock(p1, n1, p2, n2), audio::kOk);
        return b;
    }

    // Advances the manual device by the given number of frames and returns them interleaved left
    // and right: 250 frames give 500 samples.
    std::vector<int16_t> Render(uint32_t frames) {
        std::vector<int16_t> out;
        EXPECT_EQ(device->Render16(frames, &out), audio::kOk);
        return out;
    }

    std::unique_ptr<audio::Device> device;
};

// A ramp of distinct stereo frames: left i, right -i.
std::vector<int16_t> Ramp(uint32_t frames) {
    // Values start at 1 and -1, so no sample is ever 0. That lets the tests tell played data apart
    // from the silence that follows the end of a buffer.
    std::vector<int16_t> s;
    for (uint32_t i = 0; i < frames; ++i) {
        s.push_back(static_cast<int16_t>(i + 1));
        s.push_back(static_cast<int16_t>(-static_cast<int>(i) - 1));
    }
    return s;
}

// Returns the play cursor, which is a byte offset into the buffer (the tests compare it against
// frames × 4).
uint32_t PlayCursor(const audio::Buffer& b) {
    uint32_t play = 0, write = 0;
    EXPECT_EQ(b.GetCurrentPosition(&play, &write), audio::kOk);
    return play;
}

bool IsPlaying(const audio::Buffer& b) {
    uint32_t status = 0;
    EXPECT_EQ(b.GetStatus(&status), audio::kOk);
    return (status & audio::kStatusPlaying) != 0;
}

// The buffer holds 1000 frames. After 999 device frames one frame remains, so it is still playing.
// The next 501 frames play that last frame and then 500 frames of zeros, and the playing status
// clears. So the first 2000 samples equal the ramp and the remaining 1000 are 0.
TEST_F(ManualDevice, OneShotStereoBufferStopsAtItsEnd) {
    const auto ramp = Ramp(1000);
    auto b = MakeBuffer(audio::MakePcmFormat(2, 22050, 16), fixtures::Pcm16Bytes(ramp));
    ASSERT_TRUE(b);
    ASSERT_EQ(b->Play(0), audio::kOk);
    auto out = Render(999);
    EXPECT_TRUE(IsPlaying(*b));
    const auto tail = Render(501);
    out.insert(out.end(), tail.begin(), tail.end());
    EXPECT_FALSE(IsPlaying(*b));
    for (size_t i = 0; i < ramp.size(); ++i) ASSERT_EQ(out[i], ramp[i]) << "sample " << i;
    for (size_t i = ramp.size(); i < out.size(); ++i) ASSERT_EQ(out[i], 0) << "sample " << i;
    // Played again, it starts from the beginning.
    ASSERT_EQ(b->Play(0), audio::kOk);
    // The buffer stopped on its own at its end, yet the new play starts from frame 0 and not from
    // the end.
    const auto again = Render(2);
    EXPECT_EQ(again[0], ramp[0]);
}

// Looping has no end: 250 device frames over a 100-frame buffer are 2.5 passes. Sample i is
// therefore ramp[i % 200], with no silence at either wrap.
TEST_F(ManualDevice, LoopingBufferWrapsWithoutAGap) {
    const auto ramp = Ramp(100);
    auto b = MakeBuffer(audio::MakePcmFormat(2, 22050, 16), fixtures::Pcm16Bytes(ramp));
    ASSERT_EQ(b->Play(audio::kPlayLooping), audio::kOk);
    const auto out = Render(250);
    for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], ramp[i % ramp.size()]) << "sample " << i;
    EXPECT_TRUE(IsPlaying(*b));
    // 250 frames mod 100 leaves the cursor at frame 50, which is 50 × 4 = 200 bytes.
    EXPECT_EQ(PlayCursor(*b), 50u * 4u);
    uint32_t status = 0;
    b->GetStatus(&status);
    EXPECT_NE(status & audio::kStatusLooping, 0u);
}

// A source format, how many device frames to render at 22050 Hz, and the buffer bytes those frames
// must consume.
struct CursorCase {
    uint16_t channels;
    uint32_t rate;
    uint16_t bits;
    uint32_t deviceFrames;
    uint32_t expectedBytes;
};

TEST_F(ManualDevice, CursorAdvancesExactlyByTheFramesConsumed) {
    // Source frames consumed = device frames × source rate / 22050, then multiplied by the bytes
    // per frame. At 11025 Hz mono 8-bit, 200 device frames use 100 source frames of 1 byte each,
    // giving 100 bytes. At 44100 Hz stereo, 100 device frames use 200 source frames of 4 bytes,
    // giving 800 bytes.
    const CursorCase cases[] = {
        {2, 22050, 16, 123, 123 * 4},  // same rate
        {1, 11025, 8, 200, 100},       // half rate, one byte a frame
        {2, 44100, 16, 100, 200 * 4},  // double rate
        {1, 22050, 16, 1, 2},
    };
    for (const auto& c : cases) {
        const audio::WaveFormat f = audio::MakePcmFormat(c.channels, c.rate, c.bits);
        // The buffer is 10000 frames long, far more than any case consumes, so none reaches its
        // end during the check. The byte value does not matter.
        auto b = MakeBuffer(f, std::string(f.blockAlign * 10000, '\x10'));
        ASSERT_TRUE(b);
        ASSERT_EQ(b->Play(0), audio::kOk);
        Render(c.deviceFrames);
        EXPECT_EQ(PlayCursor(*b), c.expectedBytes)
            << c.channels << "ch " << c.rate << " Hz " << c.bits << " bit";
        // A stopped buffer keeps its cursor and does not move.
        ASSERT_EQ(b->Stop(), audio::kOk);
        // After Stop, 50 more device frames must leave the cursor where it was.
        Render(50);
        EXPECT_EQ(PlayCursor(*b), c.expectedBytes);
    }
}

TEST_F(ManualDevice, SetCursorPlaysFromThere) {
    const auto ramp = Ramp(100);
    auto b = MakeBuffer(audio::MakePcmFormat(2, 22050, 16), fixtures::Pcm16Bytes(ramp));
    // 163 bytes falls inside frame 40, so the cursor becomes 160. The first sample rendered is
    // that frame's left value, which sits at index 80 of the interleaved ramp.
    ASSERT_EQ(b->SetCurrentPosition(40 * 4 + 3), audio::kOk);  // rounds down to a frame
    EXPECT_EQ(PlayCursor(*b), 160u);
    ASSERT_EQ(b->Play(0), audio::kOk);
    const auto out = Render(1);
    EXPECT_EQ(out[0], ramp[80]);
    // 400 is the buffer's own size. A position must lie strictly inside the buffer.
    EXPECT_EQ(b->SetCurrentPosition(400), audio::kInvalidParam);
}

// The buffer is 1000 bytes. Locking 300 bytes from offset 900 yields 100 bytes up to the end plus
// 200 bytes wrapped to the start. The output pattern then shows which buffer bytes each region
// really was.
TEST_F(ManualDevice, LockAcrossTheEndGivesTwoRegions) {
    const audio::WaveFormat f = audio::MakePcmFormat(2, 22050, 16);
    auto b = MakeBuffer(f, std::string(1000, '\0'));
    void* p1 = nullptr;
    void* p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    ASSERT_EQ(b->Lock(900, 300, &p1, &n1, &p2, &n2, 0), audio::kOk);
    EXPECT_EQ(n1, 100u);
    EXPECT_EQ(n2, 200u);
    ASSERT_NE(p2, nullptr);
    // A second lock while locked is refused.
    void* q1 = nullptr;
    uint32_t m1 = 0;
    // A second Lock while one is held fails with a negative code; only the sign is checked here.
    EXPECT_LT(b->Lock(0, 4, &q1, &m1, nullptr, nullptr, 0), 0);
    const int16_t a = 1111, z = 2222;
    for (uint32_t i = 0; i < n1; i += 2) std::memcpy(static_cast<char*>(p1) + i, &a, 2);
    for (uint32_t i = 0; i < n2; i += 2) std::memcpy(static_cast<char*>(p2) + i, &z, 2);
    ASSERT_EQ(b->Unlock(p1, n1, p2, n2), audio::kOk);
    ASSERT_EQ(b->Play(0), audio::kOk);
    // 250 frames are 500 samples of 2 bytes each, which spans the whole 1000-byte buffer once, so
    // every byte's value can be checked by its sample index.
    const auto out = Render(250);
    for (size_t i = 0; i < 100; ++i) EXPECT_EQ(out[i], z) << i;    // bytes 0..199
    for (size_t i = 100; i < 450; ++i) EXPECT_EQ(out[i], 0) << i;  // untouched
    for (size_t i = 450; i < 500; ++i) EXPECT_EQ(out[i], a) << i;  // bytes 900..999
    // A lock inside the buffer gives one region; bad ranges fail.
    ASSERT_EQ(b->Lock(0, 100, &p1, &n1, &p2, &n2, 0), audio::kOk);
    EXPECT_EQ(n1, 100u);
    EXPECT_EQ(n2, 0u);
    EXPECT_EQ(p2, nullptr);
    ASSERT_EQ(b->Unlock(p1, n1, nullptr, 0), audio::kOk);
    // An offset equal to the size, and a length one past it, are both refused. With
    // kLockEntireBuffer the zero offset and length are replaced by the whole buffer, so n1 is
    // 1000.
    EXPECT_EQ(b->Lock(1000, 4, &p1, &n1, &p2, &n2, 0), audio::kInvalidParam);
    EXPECT_EQ(b->Lock(0, 1001, &p1, &n1, &p2, &n2, 0), audio::kInvalidParam);
    EXPECT_EQ(b->Lock(0, 0, &p1, &n1, &p2, &n2, audio::kLockEntireBuffer), audio::kOk);
    EXPECT_EQ(n1, 1000u);
    EXPECT_EQ(b->Unlock(p1, n1, nullptr, 0), audio::kOk);
}

// Volume and pan are in hundredths of a decibel, so gain = 10^(value/2000). For example, -600
// gives 0.5012 and -2000 gives 0.1; -10000 is exact silence. A negative pan cuts the right channel
// and a positive pan cuts the left, and pan adds to volume on the side it cuts: -2000 volume with
// 2000 pan gives left 10^(-4000/2000) = 0.01 and right 0.1.
TEST_F(ManualDevice, VolumeAndPanTables) {
    struct Case {
        int32_t volume;
        int32_t pan;
        double left;
        double right;
    };
    const Case cases[] = {
        {0, 0, 1.0, 1.0},          {-10000, 0, 0.0, 0.0},
        {-600, 0, 0.5012, 0.5012}, {-2000, 0, 0.1, 0.1},
        {0, -10000, 1.0, 0.0},     {0, 10000, 0.0, 1.0},
        {0, -2000, 1.0, 0.1},      {0, 600, 0.5012, 1.0},
        {-2000, 2000, 0.01, 0.1},  {-9999, 0, 0.00001, 0.00001},
    };
    // A constant 20000 on both channels; out[20] and out[21] are frame 10's left and right. At
    // -9999 the expected 0.2 lies within the 1.0 tolerance of 0.
    std::vector<int16_t> dc(2 * 4000, 20000);
    for (const auto& c : cases) {
        auto b = MakeBuffer(audio::MakePcmFormat(2, 22050, 16), fixtures::Pcm16Bytes(dc));
        ASSERT_EQ(b->SetVolume(c.volume), audio::kOk);
        ASSERT_EQ(b->SetPan(c.pan), audio::kOk);
        // These start at 1, a value no case sets, so the equality checks show the getters really
        // wrote.
        int32_t v = 1, p = 1;
        b->GetVolume(&v);
        b->GetPan(&p);
        EXPECT_EQ(v, c.volume);
        EXPECT_EQ(p, c.pan);
        ASSERT_EQ(b->Play(0), audio::kOk);
        const auto out = Render(100);
        EXPECT_NEAR(out[20], 20000 * c.left, 1.0) << c.volume << " / " << c.pan;
        EXPECT_NEAR(out[21], 20000 * c.right, 1.0) << c.volume << " / " << c.pan;
    }
    auto b = MakeBuffer(audio::MakePcmFormat(2, 22050, 16), fixtures::Pcm16Bytes(dc));
    // Volume is accepted only from -10000 to 0, and pan only up to 10000 in magnitude.
    EXPECT_EQ(b->SetVolume(1), audio::kInvalidParam);
    EXPECT_EQ(b->SetVolume(-10001), audio::kInvalidParam);
    EXPECT_EQ(b->SetPan(10001), audio::kInvalidParam);
}

// Two voices of 20000 each sum to 40000, which the mixer clips to 32767. Once one voice is
// silenced, the other comes through alone at 20000.
TEST_F(ManualDevice, MixesVoicesAndClipsTheSum) {
    std::vector<int16_t> dc(2 * 100, 20000);
    auto a = MakeBuffer(audio::MakePcmFormat(2, 22050, 16), fixtures::Pcm16Bytes(dc));
    auto b = MakeBuffer(audio::MakePcmFormat(2, 22050, 16), fixtures::Pcm16Bytes(dc));
    a->Play(0);
    b->Play(0);
    const auto out = Render(10);
    EXPECT_EQ(out[0], 32767);
    b->SetVolume(-10000);
    const auto out2 = Render(10);
    EXPECT_EQ(out2[0], 20000);
}

// One second of 8-bit mono tone at 11025 Hz is played over 22050 device frames. Each source frame
// becomes two device frames, so the pitch must stay at 440 Hz and amplitude 0.5. The mono data
// must come out identical on left and right.
TEST_F(ManualDevice, EightBitMono11025MixesAtTheRightPitch) {
    const auto tone = fixtures::SineTone(440.0, 11025, 11025, 1, 0.5);
    auto b = MakeBuffer(audio::MakePcmFormat(1, 11025, 8), fixtures::Pcm8Bytes(tone));
    ASSERT_EQ(b->Play(0), audio::kOk);
    const auto out = Render(22050);
    const auto left = fixtures::Channel(out, 2, 0, 100, 21800);
    const auto right = fixtures::Channel(out, 2, 1, 100, 21800);
    EXPECT_NEAR(fixtures::ToneFrequency(left, 22050), 440.0, 0.5);
    EXPECT_NEAR(fixtures::ToneFrequency(right, 22050), 440.0, 0.5);
    EXPECT_NEAR(fixtures::ToneAmplitude(left, 440.0, 22050), 0.5 * 32767, 0.03 * 32767);
    EXPECT_EQ(left, right);
    // The frequency control plays the same data an octave higher.
    ASSERT_EQ(b->SetFrequency(22050), audio::kOk);
    // The first play consumed the whole buffer, so the cursor is rewound explicitly before the
    // faster replay.
    ASSERT_EQ(b->SetCurrentPosition(0), audio::kOk);
    ASSERT_EQ(b->Play(0), audio::kOk);
    // At 22050 Hz the 11025 source frames play one-to-one in 11025 device frames, so the tone
    // doubles to 880 Hz.
    const auto fast = Render(11025);
    EXPECT_NEAR(fixtures::ToneFrequency(fixtures::Channel(fast, 2, 0, 10, 11000), 22050), 880.0, 1.0);
    uint32_t hz = 0;
    b->GetFrequency(&hz);
    EXPECT_EQ(hz, 22050u);
    // 50 Hz is refused here just as it is for a buffer format in RefusesFormatsItCannotPlay.
    EXPECT_EQ(b->SetFrequency(50), audio::kInvalidParam);
}

// A 44100 Hz stereo tone with channel gains 1.0 and 0.25 gives left 0.4 and right 0.1. Two source
// frames go into each device frame, and the pitch and both channel levels must survive the
// conversion.
TEST_F(ManualDevice, StereoFortyFourKilohertzDownToDeviceRate) {
    const auto tone = fixtures::SineTone(1000.0, 44100, 44100, 2, 0.4, {1.0, 0.25});
    auto b = MakeBuffer(audio::MakePcmFormat(2, 44100, 16), fixtures::Pcm16Bytes(tone));
    ASSERT_EQ(b->Play(0), audio::kOk);
    const auto out = Render(22050);
    const auto left = fixtures::Channel(out, 2, 0, 100, 21000);
    const auto right = fixtures::Channel(out, 2, 1, 100, 21000);
    EXPECT_NEAR(fixtures::ToneFrequency(left, 22050), 1000.0, 1.0);
    EXPECT_NEAR(fixtures::ToneAmplitude(left, 1000.0, 22050), 0.4 * 32767, 0.03 * 32767);
    EXPECT_NEAR(fixtures::ToneAmplitude(right, 1000.0, 22050), 0.1 * 32767, 0.03 * 32767);
}

// Format faults return kBadFormat: 24-bit samples, 3 channels, a rate of 50 or 400000 Hz, a
// non-PCM tag, or a blockAlign that does not match the channels and bits. With a playable format,
// a byte count of 3 or 0x10000000 returns kInvalidParam instead.
TEST_F(ManualDevice, RefusesFormatsItCannotPlay) {
    struct Case {
        audio::WaveFormat format;
        uint32_t bytes;
        int32_t expected;
    };
    audio::WaveFormat adpcm = audio::MakePcmFormat(1, 22050, 16);
    adpcm.formatTag = 2;
    audio::WaveFormat badAlign = audio::MakePcmFormat(2, 22050, 16);
    badAlign.blockAlign = 3;
    const Case cases[] = {
        {audio::MakePcmFormat(2, 22050, 16), 1000, audio::kOk},
        {audio::MakePcmFormat(2, 22050, 24), 1000, audio::kBadFormat},
        {audio::MakePcmFormat(3, 22050, 16), 1000, audio::kBadFormat},
        {audio::MakePcmFormat(1, 50, 8), 1000, audio::kBadFormat},
        {audio::MakePcmFormat(1, 400000, 8), 1000, audio::kBadFormat},
        {adpcm, 1000, audio::kBadFormat},
        {badAlign, 1000, audio::kBadFormat},
        {audio::MakePcmFormat(1, 22050, 8), 3, audio::kInvalidParam},
        {audio::MakePcmFormat(1, 22050, 8), 0x10000000, audio::kInvalidParam},
    };
    for (const auto& c : cases) {
        audio::BufferDescription d;
        d.flags = 0xE2;
        d.bufferBytes = c.bytes;
        d.format = &c.format;
        std::unique_ptr<audio::Buffer> b;
        EXPECT_EQ(device->CreateBuffer(d, &b), c.expected);
        // The output buffer is set only when creation succeeds.
        EXPECT_EQ(b != nullptr, c.expected == audio::kOk);
    }
}

// No flags are set here. A fresh 8-bit buffer must hold 0x80, the midpoint of unsigned 8-bit PCM,
// and that midpoint must render as 0, not as a loud offset.
TEST_F(ManualDevice, NewEightBitBufferHoldsSilence) {
    const audio::WaveFormat f = audio::MakePcmFormat(1, 22050, 8);
    audio::BufferDescription d;
    d.bufferBytes = 64;
    d.format = &f;
    std::unique_ptr<audio::Buffer> b;
    ASSERT_EQ(device->CreateBuffer(d, &b), audio::kOk);
    void* p1 = nullptr;
    uint32_t n1 = 0;
    ASSERT_EQ(b->Lock(0, 64, &p1, &n1, nullptr, nullptr, 0), audio::kOk);
    EXPECT_EQ(std::string(static_cast<char*>(p1), n1), std::string(64, '\x80'));
    b->Unlock(p1, n1, nullptr, 0);
    b->Play(audio::kPlayLooping);
    const auto out = Render(32);
    for (int16_t s : out) EXPECT_EQ(s, 0);
}

// After the device is gone, the buffer still accepts Play and reports playing, and it is then
// destroyed last.
TEST_F(ManualDevice, BufferOutlivesItsDevice) {
    auto b = MakeBuffer(audio::MakePcmFormat(2, 22050, 16), std::string(400, '\x01'));
    device.reset();
    EXPECT_EQ(b->Play(0), audio::kOk);
    EXPECT_TRUE(IsPlaying(*b));
    b.reset();
}

// The SDL device consumes audio in real time on the dummy driver, and is absent without a driver.
TEST(SdlDevice, CursorAdvancesAsTheDriverConsumes) {
    // The device owns SDL's audio subsystem, which must be down before creation and after the
    // buffer and then the device are released.
    ASSERT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    // The variable must be set before CreateDevice so that SDL picks the dummy driver, which
    // drains audio in real time.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::unique_ptr<audio::Device> device;
    ASSERT_EQ(audio::CreateDevice(&device), audio::kOk);
    EXPECT_FALSE(device->IsManual());
    const audio::WaveFormat f = audio::MakePcmFormat(2, 22050, 16);
    audio::BufferDescription d;
    d.bufferBytes = 22050 * 4;
    d.format = &f;
    std::unique_ptr<audio::Buffer> b;
    ASSERT_EQ(device->CreateBuffer(d, &b), audio::kOk);
    ASSERT_EQ(b->Play(audio::kPlayLooping), audio::kOk);
    uint32_t play = 0;
    // Waits up to 200 × 10 ms, two seconds, for the driver to move the play cursor.
    for (int i = 0; i < 200 && play == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        b->GetCurrentPosition(&play, nullptr);
    }
    EXPECT_GT(play, 0u);
    std::vector<uint8_t> bytes;
    // Render works only on a manual device; a driver-fed device returns kInvalidCall.
    EXPECT_EQ(device->Render(10, &bytes), audio::kInvalidCall);
    b.reset();
    device.reset();
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

// An unknown driver name makes creation fail with kNoDriver and leaves the device null. Afterwards
// the variable goes back to its saved value, or to dummy when none was saved.
TEST(SdlDevice, NoDriverMeansNoDevice) {
    ASSERT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    const char* old = std::getenv("SDL_AUDIODRIVER");
    const std::string saved = old ? old : "";
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    std::unique_ptr<audio::Device> device;
    EXPECT_EQ(audio::CreateDevice(&device), audio::kNoDriver);
    EXPECT_EQ(device, nullptr);
    setenv("SDL_AUDIODRIVER", saved.empty() ? "dummy" : saved.c_str(), 1);
}

}  // namespace
