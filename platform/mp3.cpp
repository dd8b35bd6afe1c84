/*
 * Plays an MP3 file by decoding it with libmpg123 into 16-bit frames and resampling them by linear
 * interpolation to the device's rate as the mixer pulls. Mpg123Player owns the link to the device:
 * RenderFile opens the file in an Mp3Source and adds that source to the device once, after which
 * run, seek and volume calls reach the source under its mutex, the same lock MixInto holds. The
 * position counts source frames the mixer has stepped past, so it moves only as audio is consumed.
 * CreatePlayer returns a test factory's player when one is set, otherwise the real one.
 */
#include "platform/mp3.h"

#include <mpg123.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <vector>

#include "platform/audio.h"

namespace mp3 {

namespace {

// One source frame in 32.32 fixed point; fraction and step use this scale.
constexpr uint64_t kOne = uint64_t{1} << 32;

// CreatePlayer copies the factory under this lock and calls the copy after releasing it, so a
// factory that calls SetPlayerFactory does not deadlock.
std::mutex g_factoryMutex;
PlayerFactory g_factory;

// mpg123_init runs once per process, however many sources are opened.
void InitLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
}

// The decoder and the resampling state; pulled by the mixer with its lock held.
class Mp3Source : public audio::MixSource {
  public:
    ~Mp3Source() override { CloseHandle(); }

    int32_t Open(const std::string& path) {
        std::lock_guard<std::mutex> lock(mutex);
        // Reopening drops the previous handle first.
        CloseHandle();
        InitLibrary();
        int err = MPG123_OK;
        handle = mpg123_new(nullptr, &err);
        if (!handle) return kCannotRender;
        mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
        if (mpg123_open(handle, path.c_str()) != MPG123_OK) {
            CloseHandle();
            return kCannotRender;
        }
        long rateValue = 0;
        int channelCount = 0, encoding = 0;
        if (mpg123_getformat(handle, &rateValue, &channelCount, &encoding) != MPG123_OK || rateValue <= 0 ||
            (channelCount != 1 && channelCount != 2)) {
            CloseHandle();
            return kCannotRender;
        }
        // Clearing every accepted format and allowing only the file's own rate and channels as
        // signed 16-bit keeps block holding int16 samples with no rate conversion by the library.
        mpg123_format_none(handle);
        if (mpg123_format(handle, rateValue, channelCount, MPG123_ENC_SIGNED_16) != MPG123_OK) {
            CloseHandle();
            return kCannotRender;
        }
        rate = static_cast<uint32_t>(rateValue);
        channels = static_cast<uint32_t>(channelCount);
        // Scanning makes the length exact; an unknown length (0 or less) leaves totalFrames 0,
        // which turns off the clamp in Seek and the end check in ResetDecodeState.
        mpg123_scan(handle);
        const off_t length = mpg123_length(handle);
        totalFrames = length > 0 ? static_cast<uint64_t>(length) : 0;
        ResetDecodeState(0);
        return kOk;
    }

    void SetRunning(bool run) {
        std::lock_guard<std::mutex> lock(mutex);
        running = run && handle != nullptr;
    }

    double Duration() {
        std::lock_guard<std::mutex> lock(mutex);
        return rate > 0 ? static_cast<double>(totalFrames) / rate : 0.0;
    }

    double Position() {
        std::lock_guard<std::mutex> lock(mutex);
        if (rate == 0) return 0.0;
        // At the end the larger of the known length and the consumed count is reported, so the
        // position reaches the duration even if fewer frames were counted.
        if (atEnd) return static_cast<double>(std::max(totalFrames, consumed)) / rate;
        return static_cast<double>(consumed) / rate;
    }

    int32_t Seek(double seconds) {
        std::lock_guard<std::mutex> lock(mutex);
        if (!handle || rate == 0) return kNotReady;
        // Negative seconds and NaN both become 0; for example 1.5 s at 44100 Hz gives frame 66150.
        if (!(seconds > 0.0)) seconds = 0.0;
        uint64_t frame = static_cast<uint64_t>(seconds * rate);
        if (totalFrames > 0) frame = std::min(frame, totalFrames);
        if (mpg123_seek(handle, static_cast<off_t>(frame), SEEK_SET) < 0) return kFail;
        // Dropping the buffered block and the interpolation pair makes the next MixInto prime from
        // the new position.
        ResetDecodeState(frame);
        return kOk;
    }

    void SetGain(float g) {
        std::lock_guard<std::mutex> lock(mutex);
        gain = g;
    }

    // Adds into interleaved stereo, so several sources sum. Step is rate / deviceRate in 32.32:
    // 22050 into 44100 gives half a frame, so each source frame yields two outputs, the second
    // halfway toward the next frame.
    void MixInto(float* acc, uint32_t frames, uint32_t deviceRate) override {
        std::lock_guard<std::mutex> lock(mutex);
        if (!running || !handle || deviceRate == 0 || atEnd) return;
        const uint64_t step = (static_cast<uint64_t>(rate) << 32) / deviceRate;
        if (!primed) {
            currentReal = PullFrame(current);
            nextReal = PullFrame(next);
            primed = true;
        }
        for (uint32_t i = 0; i < frames; ++i) {
            // Once the current frame holds no data, atEnd stops every later MixInto until a Seek
            // resets it.
            if (!currentReal) {
                atEnd = true;
                break;
            }
            // The low 32 bits of fraction are the weight given to the next frame.
            const float frac = static_cast<uint32_t>(fraction) * (1.0f / 4294967296.0f);
            const float l = current[0] + (next[0] - current[0]) * frac;
            const float r = current[1] + (next[1] - current[1]) * frac;
            acc[2 * i] += l * gain;
            acc[2 * i + 1] += r * gain;
            fraction += step;
            // A loop, since a source rate above the device's (48000 into 44100) sometimes advances
            // two frames for one output frame.
            while (fraction >= kOne) {
                fraction -= kOne;
                if (currentReal) ++consumed;
                current = next;
                currentReal = nextReal;
                nextReal = PullFrame(next);
            }
        }
    }

  private:
    void CloseHandle() {
        if (handle) {
            mpg123_close(handle);
            mpg123_delete(handle);
        }
        handle = nullptr;
        running = false;
    }

    void ResetDecodeState(uint64_t frame) {
        consumed = frame;
        fraction = 0;
        primed = false;
        ended = false;
        // Seeking to or past a known end leaves the source finished.
        atEnd = totalFrames > 0 && frame >= totalFrames;
        blockFrames = 0;
        blockIndex = 0;
    }

    // The next decoded frame as stereo; false (and silence) after the end of the data.
    bool PullFrame(std::array<float, 2>& out) {
        if (blockIndex >= blockFrames && !Decode()) {
            out = {0.0f, 0.0f};
            return false;
        }
        const int16_t* p = block.data() + static_cast<size_t>(blockIndex) * channels;
        out[0] = p[0];
        out[1] = channels == 2 ? p[1] : p[0];
        ++blockIndex;
        return true;
    }

    bool Decode() {
        blockIndex = 0;
        blockFrames = 0;
        if (ended) return false;
        // 4096 samples: 2048 stereo or 4096 mono frames per read.
        block.resize(4096);
        // Up to eight reads that produce nothing are retried while the library reports OK or a new
        // format; any other result, or the eighth empty read, marks the data ended, and Decode
        // then reads nothing until a reset.
        for (int attempt = 0; attempt < 8; ++attempt) {
            size_t done = 0;
            const int ret = mpg123_read(handle, block.data(), block.size() * sizeof(int16_t), &done);
            // A trailing partial frame's bytes are dropped by the integer division.
            blockFrames = static_cast<uint32_t>(done / (sizeof(int16_t) * channels));
            if (blockFrames > 0) return true;
            if (ret != MPG123_NEW_FORMAT && ret != MPG123_OK) break;
        }
        ended = true;
        return false;
    }

    std::mutex mutex;
    mpg123_handle* handle = nullptr;
    uint32_t rate = 0;
    uint32_t channels = 0;
    uint64_t totalFrames = 0;
    uint64_t consumed = 0;
    uint64_t fraction = 0;
    bool running = false;
    bool primed = false;
    bool ended = false;
    bool atEnd = false;
    bool currentReal = false;
    bool nextReal = false;
    std::array<float, 2> current{};
    std::array<float, 2> next{};
    std::vector<int16_t> block;
    uint32_t blockFrames = 0;
    uint32_t blockIndex = 0;
    float gain = 1.0f;
};

class Mpg123Player : public Player {
  public:
    // The source is shared so it can be handed to the device's AddSource while the player keeps
    // its own reference.
    explicit Mpg123Player(audio::Device* d) : device(d), source(std::make_shared<Mp3Source>()) {}
    ~Mpg123Player() override {
        // Removing the source stops the mixer from pulling it after the player is gone.
        if (connected) device->RemoveSource(source.get());
    }

    int32_t RenderFile(const std::string& path) override {
        // A player renders one file; a second call fails.
        if (connected) return kFail;
        const int32_t status = source->Open(path);
        // A failed open leaves the player unconnected, so other calls keep returning kNotReady.
        if (status < 0) return status;
        device->AddSource(source);
        connected = true;
        return kOk;
    }
    int32_t Run() override { return Set(true); }
    int32_t Pause() override { return Set(false); }
    int32_t Stop() override { return Set(false); }
    int32_t GetDuration(double* seconds) override {
        if (!seconds) return kFail;
        if (!connected) return kNotReady;
        *seconds = source->Duration();
        return kOk;
    }
    int32_t GetCurrentPosition(double* seconds) override {
        if (!seconds) return kFail;
        if (!connected) return kNotReady;
        *seconds = source->Position();
        return kOk;
    }
    int32_t PutCurrentPosition(double seconds) override {
        if (!connected) return kNotReady;
        return source->Seek(seconds);
    }
    // Volume can be set before RenderFile, since the gain is stored in the source.
    int32_t PutVolume(int32_t hundredthsDb) override {
        if (hundredthsDb < audio::kVolumeMin || hundredthsDb > audio::kVolumeMax) return kFail;
        volume = hundredthsDb;
        source->SetGain(audio::VolumeToGain(hundredthsDb));
        return kOk;
    }
    int32_t GetVolume(int32_t* hundredthsDb) override {
        if (!hundredthsDb) return kFail;
        *hundredthsDb = volume;
        return kOk;
    }

  private:
    int32_t Set(bool run) {
        if (!connected) return kNotReady;
        source->SetRunning(run);
        return kOk;
    }

    audio::Device* device = nullptr;
    std::shared_ptr<Mp3Source> source;
    bool connected = false;
    // GetVolume reports 0 until PutVolume succeeds, matching the source's initial gain of 1.
    int32_t volume = 0;
};

}  // namespace

int32_t CreatePlayer(audio::Device* device, std::unique_ptr<Player>* out) {
    if (!out) return kFail;
    out->reset();
    PlayerFactory factory;
    {
        std::lock_guard<std::mutex> lock(g_factoryMutex);
        factory = g_factory;
    }
    if (factory) {
        *out = factory(device);
        return *out ? kOk : kFail;
    }
    // Only the real player needs a device; a test factory is called even with null.
    if (!device) return kFail;
    *out = std::make_unique<Mpg123Player>(device);
    return kOk;
}

void SetPlayerFactory(PlayerFactory factory) {
    std::lock_guard<std::mutex> lock(g_factoryMutex);
    g_factory = std::move(factory);
}

}  // namespace mp3
