/*
 * Mixes PCM sound buffers and pulled sources into one output stream, either from the SDL audio
 * callback or when Device::Render is called by hand. Device creates a Mixer shared with every
 * Buffer it makes, and each Buffer registers its BufferState in the mixer's list by raw pointer
 * until its destructor removes it. Every change to buffer or mixer state takes the mixer's mutex,
 * the same lock Mix holds for a whole block. Lock copies bytes out of a buffer, and Unlock copies
 * them back under that lock. A format change closes and reopens the SDL output around the switch.
 */
#include "platform/audio.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

namespace audio {

namespace {

// Frames per SDL callback request, and the unit for how far the write cursor runs ahead of the
// play cursor.
constexpr uint32_t kMixBlockFrames = 512;

// Read only when a device is created, so changing it later leaves existing devices as they are.
std::atomic<bool> g_manualDevices{false};

// Accepts only the combinations MixOne's switch handles, and requires an exact blockAlign so bytes
// divide into whole frames; stereo 16-bit, for example, needs blockAlign 4.
bool IsPlayablePcm(const WaveFormat& f) {
    return f.formatTag == kFormatPcm && (f.channels == 1 || f.channels == 2) &&
           (f.bitsPerSample == 8 || f.bitsPerSample == 16) &&
           f.blockAlign == f.channels * (f.bitsPerSample / 8) && f.samplesPerSecond >= kFrequencyMin &&
           f.samplesPerSecond <= kFrequencyMax;
}

// 8-bit PCM is unsigned and centred on 0x80, while 16-bit is signed and centred on zero.
uint8_t SilenceByte(const WaveFormat& f) {
    return f.bitsPerSample == 8 ? 0x80 : 0x00;
}

}  // namespace

// Example: 2 channels at 22050 Hz and 16 bits give blockAlign 4 and 88200 bytes per second.
WaveFormat MakePcmFormat(uint16_t channels, uint32_t samplesPerSecond, uint16_t bitsPerSample) {
    WaveFormat f;
    f.formatTag = kFormatPcm;
    f.channels = channels;
    f.samplesPerSecond = samplesPerSecond;
    f.bitsPerSample = bitsPerSample;
    f.blockAlign = static_cast<uint16_t>(channels * (bitsPerSample / 8));
    f.averageBytesPerSecond = samplesPerSecond * f.blockAlign;
    f.extraSize = 0;
    return f;
}

// Twenty decibels per factor of ten in amplitude, in hundredths, hence the division by 2000; -600
// gives 10^-0.3, about 0.50.
float VolumeToGain(int32_t hundredthsDb) {
    if (hundredthsDb <= kVolumeMin) return 0.0f;
    if (hundredthsDb >= 0) return 1.0f;
    return static_cast<float>(std::pow(10.0, hundredthsDb / 2000.0));
}

// Only the side away from the pan is attenuated: pan 2000 gives left VolumeToGain(-2000) = 0.1 and
// right 1.
void PanToGains(int32_t pan, float* left, float* right) {
    *left = pan > 0 ? VolumeToGain(-pan) : 1.0f;
    *right = pan < 0 ? VolumeToGain(pan) : 1.0f;
}

// ---- Mixer ------------------------------------------------------------------------------

struct BufferState {
    WaveFormat format;
    bool primary = false;
    uint32_t flags = 0;
    std::vector<uint8_t> data;
    uint32_t frames = 0;
    bool playing = false;
    bool looping = false;
    // The upper 32 bits are the frame index and the lower 32 bits the fraction used for
    // interpolation.
    uint64_t position = 0;  // 32.32 fixed-point frames
    int32_t volume = 0;
    int32_t pan = 0;
    uint32_t frequency = kFrequencyOriginal;
    // Cached product of volume and pan gain; MixTyped reads only these, so every volume or pan
    // change must call UpdateGains.
    float gainLeft = 1.0f;
    float gainRight = 1.0f;

    void UpdateGains() {
        float l = 1.0f, r = 1.0f;
        PanToGains(pan, &l, &r);
        const float g = VolumeToGain(volume);
        gainLeft = g * l;
        gainRight = g * r;
    }
    // A frequency of kFrequencyOriginal (0) means the format's own rate.
    uint32_t Rate() const { return frequency != kFrequencyOriginal ? frequency : format.samplesPerSecond; }
};

class Mixer {
  public:
    // Guards every mixer field and every BufferState field reached through buffers.
    std::mutex mutex;
    WaveFormat output = MakePcmFormat(2, 22050, 16);
    // Not owned; each Buffer removes its own entry when destroyed.
    std::vector<BufferState*> buffers;
    std::vector<std::shared_ptr<MixSource>> sources;
    // Always interleaved stereo floats at 16-bit scale, whatever the output channel count; Convert
    // downmixes.
    std::vector<float> accumulator;
    Device* device = nullptr;  // the owner, null once it is gone

    // Mixes `frames` frames in the output format into `out`.
    void Mix(uint8_t* out, uint32_t frames) {
        // Held for the whole block, including each source's MixInto.
        std::lock_guard<std::mutex> lock(mutex);
        accumulator.assign(static_cast<size_t>(frames) * 2, 0.0f);
        const uint32_t rate = output.samplesPerSecond;
        for (BufferState* b : buffers) {
            // Primary buffers have no data and only carry the format.
            if (!b->playing || b->primary) continue;
            MixOne(*b, accumulator.data(), frames, rate);
        }
        for (const auto& s : sources) s->MixInto(accumulator.data(), frames, rate);
        Convert(out, frames);
    }

  private:
    template <int Bits, int Channels>
    static inline void Fetch(const uint8_t* data, uint32_t frame, float* l, float* r) {
        // Unsigned 8-bit is recentred by 128 and scaled by 256 into the 16-bit range; for stereo
        // p[Channels - 1] is the right sample.
        if constexpr (Bits == 8) {
            const uint8_t* p = data + static_cast<size_t>(frame) * Channels;
            *l = (static_cast<int>(p[0]) - 128) * 256.0f;
            *r = Channels == 2 ? (static_cast<int>(p[Channels - 1]) - 128) * 256.0f : *l;
        } else {
            const uint8_t* p = data + static_cast<size_t>(frame) * Channels * 2;
            int16_t a = 0, b = 0;
            // memcpy reads samples that may be unaligned; mono copies the left value to the right.
            std::memcpy(&a, p, 2);
            if constexpr (Channels == 2)
                std::memcpy(&b, p + 2, 2);
            else
                b = a;
            *l = a;
            *r = b;
        }
    }

    template <int Bits, int Channels>
    static void MixTyped(BufferState& b, float* acc, uint32_t frames, uint64_t step) {
        const uint64_t total = static_cast<uint64_t>(b.frames) << 32;
        const uint8_t* data = b.data.data();
        const float gl = b.gainLeft, gr = b.gainRight;
        uint64_t pos = b.position;
        for (uint32_t i = 0; i < frames; ++i) {
            const uint32_t idx = static_cast<uint32_t>(pos >> 32);
            uint32_t next = idx + 1;
            // At the last frame, the interpolation partner wraps to frame 0 when looping and
            // otherwise repeats the last frame, so no read goes past the data.
            if (next >= b.frames) next = b.looping ? 0 : idx;
            float l0, r0;
            Fetch<Bits, Channels>(data, idx, &l0, &r0);
            // Linear interpolation runs only for a fractional position; a fraction of 0x80000000
            // gives 0.5, halfway between the two frames.
            const uint32_t fracBits = static_cast<uint32_t>(pos);
            if (fracBits != 0) {
                float l1, r1;
                Fetch<Bits, Channels>(data, next, &l1, &r1);
                const float frac = fracBits * (1.0f / 4294967296.0f);
                l0 += (l1 - l0) * frac;
                r0 += (r1 - r0) * frac;
            }
            acc[2 * i] += l0 * gl;
            acc[2 * i + 1] += r0 * gr;
            pos += step;
            // A one-shot buffer stops and rewinds to 0, and the rest of this block gets nothing
            // from it.
            if (pos >= total) {
                if (!b.looping) {
                    b.playing = false;
                    pos = 0;
                    break;
                }
                // Wrapping with the modulo keeps the overshoot, so a looping buffer keeps its
                // phase.
                pos %= total;
            }
        }
        b.position = pos;
    }

    static void MixOne(BufferState& b, float* acc, uint32_t frames, uint32_t deviceRate) {
        // An empty buffer has no frame to fetch, so it just stops.
        if (b.frames == 0) {
            b.playing = false;
            b.position = 0;
            return;
        }
        // Source frames per output frame in 32.32: a 44100 Hz buffer on a 22050 Hz device steps 2
        // frames per output frame, and an 11025 Hz buffer steps 0.5.
        const uint64_t step = (static_cast<uint64_t>(b.Rate()) << 32) / deviceRate;
        const uint64_t total = static_cast<uint64_t>(b.frames) << 32;
        if (b.position >= total) b.position %= total;
        // With both gains zero nothing is added, but the cursor still advances by a whole block,
        // with the same wrap or stop as mixing would give.
        if (b.gainLeft == 0.0f && b.gainRight == 0.0f) {
            // Silent: only the cursor moves.
            uint64_t pos = b.position + step * frames;
            if (pos >= total) {
                if (b.looping) {
                    pos %= total;
                } else {
                    b.playing = false;
                    pos = 0;
                }
            }
            b.position = pos;
            return;
        }
        // 8-bit mono gives 81, 8-bit stereo 82 and 16-bit mono 161; IsPlayablePcm leaves only
        // 16-bit stereo for the default case.
        const int key = b.format.bitsPerSample * 10 + b.format.channels;
        switch (key) {
            case 81:
                MixTyped<8, 1>(b, acc, frames, step);
                break;
            case 82:
                MixTyped<8, 2>(b, acc, frames, step);
                break;
            case 161:
                MixTyped<16, 1>(b, acc, frames, step);
                break;
            default:
                MixTyped<16, 2>(b, acc, frames, step);
                break;
        }
    }

    // Mono output averages left and right, and samples are clamped to the int16 range, then
    // rounded. 8-bit output takes the high byte plus 128, so 32767 becomes 255.
    void Convert(uint8_t* out, uint32_t frames) const {
        const float* acc = accumulator.data();
        for (uint32_t i = 0; i < frames; ++i) {
            float l = acc[2 * i], r = acc[2 * i + 1];
            if (output.channels == 1) l = r = (l + r) * 0.5f;
            for (int c = 0; c < output.channels; ++c) {
                const float v = std::clamp(c == 0 ? l : r, -32768.0f, 32767.0f);
                const int16_t s = static_cast<int16_t>(std::lrint(v));
                if (output.bitsPerSample == 8) {
                    *out++ = static_cast<uint8_t>((s >> 8) + 128);
                } else {
                    std::memcpy(out, &s, 2);
                    out += 2;
                }
            }
        }
    }
};

// ---- Buffer -----------------------------------------------------------------------------

Buffer::~Buffer() {
    // Unregisters the state so the mixer stops reading it; the shared mixer keeps the mutex alive
    // even after the Device is gone.
    if (!mixer || !state) return;
    std::lock_guard<std::mutex> lock(mixer->mutex);
    auto& list = mixer->buffers;
    list.erase(std::remove(list.begin(), list.end(), state.get()), list.end());
}

int32_t Buffer::Lock(uint32_t offset, uint32_t bytes, void** first, uint32_t* firstBytes, void** second,
                     uint32_t* secondBytes, uint32_t flags) {
    // Outputs are cleared first, so on any failure the caller sees null regions and zero sizes.
    if (first) *first = nullptr;
    if (firstBytes) *firstBytes = 0;
    if (second) *second = nullptr;
    if (secondBytes) *secondBytes = 0;
    if (state->primary) return kInvalidCall;
    if (!first || !firstBytes) return kInvalidParam;
    if (locked) return kInvalidCall;
    const uint32_t size = static_cast<uint32_t>(state->data.size());
    if (flags & kLockEntireBuffer) {
        offset = 0;
        bytes = size;
    }
    // Example: size 1000, offset 800 and 400 bytes give n1 200 and n2 200, with the second region
    // taken from the start of the data.
    if (bytes == 0 || bytes > size || offset >= size) return kInvalidParam;
    const uint32_t n1 = std::min(bytes, size - offset);
    const uint32_t n2 = bytes - n1;
    if (n2 > 0 && (!second || !secondBytes)) return kInvalidParam;
    {
        std::lock_guard<std::mutex> lock(mixer->mutex);
        // The caller edits this copy, and the mixer keeps playing the old bytes until Unlock
        // writes the copy back.
        lockCopy.assign(state->data.begin() + offset, state->data.begin() + offset + n1);
        lockCopy.insert(lockCopy.end(), state->data.begin(), state->data.begin() + n2);
    }
    lockOffset = offset;
    locked = true;
    *first = lockCopy.data();
    *firstBytes = n1;
    if (n2 > 0) {
        *second = lockCopy.data() + n1;
        *secondBytes = n2;
    }
    return kOk;
}

int32_t Buffer::Unlock(void* first, uint32_t firstBytes, void* second, uint32_t secondBytes) {
    if (!locked) return kInvalidCall;
    uint8_t* base = lockCopy.data();
    const uint32_t size = static_cast<uint32_t>(state->data.size());
    // Recomputes the same split Lock made, from the copy's size and the stored offset.
    const uint32_t n1 = std::min<uint32_t>(static_cast<uint32_t>(lockCopy.size()), size - lockOffset);
    const uint32_t n2 = static_cast<uint32_t>(lockCopy.size()) - n1;
    // The pointers must be exactly the ones Lock handed out. Smaller byte counts write back only
    // that prefix of each region.
    if (first != base || firstBytes > n1 || (second && (second != base + n1 || secondBytes > n2))) {
        return kInvalidParam;
    }
    {
        std::lock_guard<std::mutex> lock(mixer->mutex);
        std::memcpy(state->data.data() + lockOffset, base, firstBytes);
        if (second && secondBytes > 0) std::memcpy(state->data.data(), base + n1, secondBytes);
    }
    locked = false;
    lockCopy.clear();
    return kOk;
}

int32_t Buffer::Play(uint32_t flags) {
    if (state->primary) return kInvalidCall;
    std::lock_guard<std::mutex> lock(mixer->mutex);
    // The cursor is left where it is, so Play after Stop resumes; the looping flag is replaced on
    // every call.
    state->playing = true;
    state->looping = (flags & kPlayLooping) != 0;
    return kOk;
}

int32_t Buffer::Stop() {
    std::lock_guard<std::mutex> lock(mixer->mutex);
    state->playing = false;
    return kOk;
}

int32_t Buffer::GetCurrentPosition(uint32_t* play, uint32_t* write) const {
    if (state->primary) return kInvalidCall;
    std::lock_guard<std::mutex> lock(mixer->mutex);
    const uint32_t align = std::max<uint32_t>(state->format.blockAlign, 1);
    const uint32_t size = static_cast<uint32_t>(state->data.size());
    const uint32_t p = static_cast<uint32_t>(state->position >> 32) * align;
    if (play) *play = p;
    if (write) {
        // Source bytes consumed in one mixing block: a 44100 Hz buffer on a 22050 Hz device with
        // 4-byte frames gives 44100*512/22050 = 1024 frames, or 4096 bytes, added only while
        // playing and wrapped by the size.
        const uint64_t ahead = static_cast<uint64_t>(state->Rate()) * kMixBlockFrames /
                               std::max<uint32_t>(mixer->output.samplesPerSecond, 1) * align;
        *write = size > 0 ? static_cast<uint32_t>((p + (state->playing ? ahead : 0)) % size) : 0;
    }
    return kOk;
}

int32_t Buffer::SetCurrentPosition(uint32_t play) {
    if (state->primary) return kInvalidCall;
    std::lock_guard<std::mutex> lock(mixer->mutex);
    // Only 0 is accepted on an empty buffer. The byte offset rounds down to a whole frame, so 1003
    // with 4-byte frames gives frame 250.
    if (play >= state->data.size() && !(play == 0 && state->data.empty())) return kInvalidParam;
    const uint32_t align = std::max<uint32_t>(state->format.blockAlign, 1);
    state->position = static_cast<uint64_t>(play / align) << 32;
    return kOk;
}

int32_t Buffer::GetStatus(uint32_t* status) const {
    if (!status) return kInvalidParam;
    std::lock_guard<std::mutex> lock(mixer->mutex);
    *status = 0;
    if (state->playing) *status |= kStatusPlaying | (state->looping ? kStatusLooping : 0);
    return kOk;
}

int32_t Buffer::Restore() {
    // Buffer data is never lost here, so there is nothing to restore.
    return kOk;
}

int32_t Buffer::SetVolume(int32_t hundredthsDb) {
    if (hundredthsDb < kVolumeMin || hundredthsDb > kVolumeMax) return kInvalidParam;
    std::lock_guard<std::mutex> lock(mixer->mutex);
    state->volume = hundredthsDb;
    state->UpdateGains();
    return kOk;
}

int32_t Buffer::GetVolume(int32_t* hundredthsDb) const {
    if (!hundredthsDb) return kInvalidParam;
    std::lock_guard<std::mutex> lock(mixer->mutex);
    *hundredthsDb = state->volume;
    return kOk;
}

int32_t Buffer::SetPan(int32_t pan) {
    if (pan < kPanLeft || pan > kPanRight) return kInvalidParam;
    std::lock_guard<std::mutex> lock(mixer->mutex);
    state->pan = pan;
    state->UpdateGains();
    return kOk;
}

int32_t Buffer::GetPan(int32_t* pan) const {
    if (!pan) return kInvalidParam;
    std::lock_guard<std::mutex> lock(mixer->mutex);
    *pan = state->pan;
    return kOk;
}

int32_t Buffer::SetFrequency(uint32_t hz) {
    if (state->primary) return kInvalidCall;
    // kFrequencyOriginal is allowed and brings back the format's own rate.
    if (hz != kFrequencyOriginal && (hz < kFrequencyMin || hz > kFrequencyMax)) return kInvalidParam;
    std::lock_guard<std::mutex> lock(mixer->mutex);
    state->frequency = hz;
    return kOk;
}

int32_t Buffer::GetFrequency(uint32_t* hz) const {
    if (!hz) return kInvalidParam;
    std::lock_guard<std::mutex> lock(mixer->mutex);
    *hz = state->Rate();
    return kOk;
}

int32_t Buffer::GetFormat(WaveFormat* format) const {
    if (!format) return kInvalidParam;
    // The output format can change under the mixer lock, but a secondary buffer's format is fixed
    // at creation.
    if (state->primary) {
        std::lock_guard<std::mutex> lock(mixer->mutex);
        *format = mixer->output;
    } else {
        *format = state->format;
    }
    return kOk;
}

int32_t Buffer::SetFormat(const WaveFormat* format) {
    if (!state->primary) return kInvalidCall;
    if (!format || !IsPlayablePcm(*format)) return kBadFormat;
    Device* device = mixer->device;
    if (!device) return kFail;
    // A rejected format leaves the device unchanged; a buffer outliving its device gets kFail.
    return device->ChangeFormat(*format);
}

uint32_t Buffer::GetSize() const {
    return static_cast<uint32_t>(state->data.size());
}
bool Buffer::IsPrimary() const {
    return state->primary;
}

// ---- Device -----------------------------------------------------------------------------

namespace {
void SdlCallback(void* user, Uint8* stream, int len) {
    auto* mixer = static_cast<Mixer*>(user);
    const uint32_t align = std::max<uint32_t>(mixer->output.blockAlign, 1);
    // Converts SDL's byte count to frames of the current output format; this runs on SDL's audio
    // thread.
    mixer->Mix(stream, static_cast<uint32_t>(len) / align);
}
}  // namespace

Device::~Device() {
    // Closing the output first stops the callbacks before the mixer is detached. Clearing the
    // device pointer afterwards makes SetFormat on a surviving primary buffer fail instead of
    // calling into a destroyed device.
    CloseOutput();
    if (sdlInitialised) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (mixer) {
        std::lock_guard<std::mutex> lock(mixer->mutex);
        mixer->device = nullptr;
        mixer->sources.clear();
    }
}

int32_t Device::OpenOutput() {
    // Manual devices never open SDL output; Render drives their mixer.
    if (manual) return kOk;
    SDL_AudioSpec want{};
    SDL_AudioSpec have{};
    want.freq = static_cast<int>(mixer->output.samplesPerSecond);
    // The sample encodings Convert writes: unsigned 8-bit or native-endian signed 16-bit.
    want.format = mixer->output.bitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16SYS;
    want.channels = static_cast<Uint8>(mixer->output.channels);
    want.samples = kMixBlockFrames;
    want.callback = SdlCallback;
    want.userdata = mixer.get();
    // With no allowed changes, SDL keeps the requested spec and converts to the hardware format
    // itself, so `have` is not needed.
    sdlDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (sdlDevice == 0) return kNoDriver;
    // Output starts paused in SDL; this unpauses it so callbacks begin.
    SDL_PauseAudioDevice(sdlDevice, 0);
    return kOk;
}

void Device::CloseOutput() {
    if (sdlDevice != 0) {
        SDL_CloseAudioDevice(sdlDevice);
        sdlDevice = 0;
    }
}

int32_t Device::ChangeFormat(const WaveFormat& format) {
    WaveFormat current = GetOutputFormat();
    // The whole 18-byte record is compared, so an identical format does nothing.
    if (std::memcmp(&current, &format, sizeof(WaveFormat)) == 0) return kOk;
    // Closing before the format changes keeps the callback from mixing into a stream opened for
    // the old format.
    CloseOutput();
    {
        std::lock_guard<std::mutex> lock(mixer->mutex);
        mixer->output = format;
        mixer->output.extraSize = 0;
    }
    const int32_t status = OpenOutput();
    // On failure the previous format is restored and reopened, and the error from the first
    // attempt is returned.
    if (status < 0) {
        {
            std::lock_guard<std::mutex> lock(mixer->mutex);
            mixer->output = current;
        }
        OpenOutput();
        return status;
    }
    return kOk;
}

int32_t Device::SetCooperativeLevel(void* windowHandle, int32_t level) {
    // Only stored; mixing does not depend on it.
    window = windowHandle;
    cooperativeLevel = level;
    return kOk;
}

int32_t Device::CreateBuffer(const BufferDescription& description, std::unique_ptr<Buffer>* out) {
    if (!out) return kInvalidParam;
    out->reset();
    auto state = std::make_unique<BufferState>();
    state->flags = description.flags;
    if (description.flags & kCapsPrimary) {
        // A primary buffer must come with no size and no format.
        if (description.bufferBytes != 0 || description.format != nullptr) return kInvalidParam;
        state->primary = true;
    } else {
        if (!description.format) return kInvalidParam;
        if (!IsPlayablePcm(*description.format)) return kBadFormat;
        if (description.bufferBytes < kBufferBytesMin || description.bufferBytes > kBufferBytesMax) {
            return kInvalidParam;
        }
        state->format = *description.format;
        state->format.extraSize = 0;
        // The buffer starts as silence in its own encoding. Trailing bytes short of a whole frame
        // are never played: 1001 bytes of 4-byte frames give 250 frames.
        state->data.assign(description.bufferBytes, SilenceByte(state->format));
        state->frames = description.bufferBytes / state->format.blockAlign;
    }
    state->UpdateGains();
    std::unique_ptr<Buffer> buffer(new Buffer());
    buffer->mixer = mixer;
    {
        std::lock_guard<std::mutex> lock(mixer->mutex);
        // Registered before the move; the raw pointer stays valid because moving the unique_ptr
        // does not move the BufferState.
        mixer->buffers.push_back(state.get());
    }
    buffer->state = std::move(state);
    *out = std::move(buffer);
    return kOk;
}

void Device::AddSource(const std::shared_ptr<MixSource>& source) {
    // Null is ignored; the same source added twice is mixed twice.
    if (!source) return;
    std::lock_guard<std::mutex> lock(mixer->mutex);
    mixer->sources.push_back(source);
}

void Device::RemoveSource(const MixSource* source) {
    std::lock_guard<std::mutex> lock(mixer->mutex);
    auto& list = mixer->sources;
    // Removes every entry holding that pointer.
    list.erase(std::remove_if(list.begin(), list.end(),
                              [source](const std::shared_ptr<MixSource>& s) { return s.get() == source; }),
               list.end());
}

WaveFormat Device::GetOutputFormat() const {
    std::lock_guard<std::mutex> lock(mixer->mutex);
    return mixer->output;
}

int32_t Device::Render(uint32_t frames, std::vector<uint8_t>* out) {
    if (!manual || !out) return kInvalidCall;
    // Output is appended after what the vector already holds, with the block size taken from the
    // current output format.
    const uint32_t align = GetOutputFormat().blockAlign;
    const size_t start = out->size();
    out->resize(start + static_cast<size_t>(frames) * align);
    mixer->Mix(out->data() + start, frames);
    return kOk;
}

int32_t Device::Render16(uint32_t frames, std::vector<int16_t>* out) {
    if (!out || GetOutputFormat().bitsPerSample != 16) return kInvalidCall;
    std::vector<uint8_t> bytes;
    const int32_t status = Render(frames, &bytes);
    if (status < 0) return status;
    const size_t start = out->size();
    out->resize(start + bytes.size() / 2);
    // The byte count is even because a 16-bit blockAlign is a multiple of two.
    std::memcpy(out->data() + start, bytes.data(), bytes.size() / 2 * 2);
    return kOk;
}

int32_t CreateDevice(std::unique_ptr<Device>* out) {
    if (!out) return kInvalidParam;
    out->reset();
    std::unique_ptr<Device> device(new Device());
    device->mixer = std::make_shared<Mixer>();
    // Links the mixer back to its device so SetFormat on a primary buffer can reach ChangeFormat.
    device->mixer->device = device.get();
    device->manual = g_manualDevices.load();
    if (!device->manual) {
        // On failure sdlInitialised stays false, so the destructor does not quit a subsystem that
        // never started.
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return kNoDriver;
        device->sdlInitialised = true;
        const int32_t status = device->OpenOutput();
        if (status < 0) return status;  // the destructor quits the subsystem
    }
    *out = std::move(device);
    return kOk;
}

void SetManualDevices(bool manual) {
    g_manualDevices.store(manual);
}
bool ManualDevices() {
    return g_manualDevices.load();
}

}  // namespace audio
