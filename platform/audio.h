#pragma once
// The sound device: a mixer of our own. Secondary buffers keep their PCM bytes and wave format;
// the mixer converts 8- and 16-bit, mono and stereo data at any rate to the device format and
// adds them up, with volume in hundredths of a decibel and pan. It runs in the SDL audio
// callback, or, for tests and tools, when the caller advances it by hand. Every call is safe from
// the game thread; the mixer's lock is internal.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace audio {

// Results.
constexpr int32_t kOk = 0;
constexpr int32_t kFail = static_cast<int32_t>(0x80004005u);
constexpr int32_t kInvalidParam = static_cast<int32_t>(0x80070057u);
constexpr int32_t kBadFormat = static_cast<int32_t>(0x88780064u);
constexpr int32_t kNoDriver = static_cast<int32_t>(0x88780078u);
constexpr int32_t kInvalidCall = static_cast<int32_t>(0x88780032u);
constexpr int32_t kUnsupported = static_cast<int32_t>(0x80004001u);

// Buffer capabilities (the values stored in the description's flags).
constexpr uint32_t kCapsPrimary = 0x1;
constexpr uint32_t kCapsStatic = 0x2;
constexpr uint32_t kCapsCtrlFrequency = 0x20;
constexpr uint32_t kCapsCtrlPan = 0x40;
constexpr uint32_t kCapsCtrlVolume = 0x80;
constexpr uint32_t kCapsGetCurrentPosition2 = 0x10000;

// Play flags and status bits.
constexpr uint32_t kPlayLooping = 0x1;
constexpr uint32_t kStatusPlaying = 0x1;
constexpr uint32_t kStatusBufferLost = 0x2;
constexpr uint32_t kStatusLooping = 0x4;

// Lock flags.
constexpr uint32_t kLockEntireBuffer = 0x2;

// Volume and pan limits, in hundredths of a decibel.
constexpr int32_t kVolumeMin = -10000;
constexpr int32_t kVolumeMax = 0;
constexpr int32_t kPanLeft = -10000;
constexpr int32_t kPanRight = 10000;
constexpr uint32_t kFrequencyOriginal = 0;
constexpr uint32_t kFrequencyMin = 100;
constexpr uint32_t kFrequencyMax = 200000;
constexpr uint32_t kBufferBytesMin = 4;
constexpr uint32_t kBufferBytesMax = 0x0FFFFFFF;

constexpr uint16_t kFormatPcm = 1;

#pragma pack(push, 1)
// The 18-byte wave format record as RIFF files and the sound code store it.
struct WaveFormat {
    uint16_t formatTag = 0;
    uint16_t channels = 0;
    uint32_t samplesPerSecond = 0;
    uint32_t averageBytesPerSecond = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
    uint16_t extraSize = 0;
};
#pragma pack(pop)
static_assert(sizeof(WaveFormat) == 18);

// A PCM format with block align and byte rate derived.
WaveFormat MakePcmFormat(uint16_t channels, uint32_t samplesPerSecond, uint16_t bitsPerSample);

struct BufferDescription {
    uint32_t size = 36;
    uint32_t flags = 0;
    uint32_t bufferBytes = 0;
    const WaveFormat* format = nullptr;
};

// Linear gain of a volume in hundredths of a decibel: 0 at -10000 and below, 1 at 0 and above.
float VolumeToGain(int32_t hundredthsDb);
// Left and right gains of a pan: the far side is attenuated by |pan| hundredths of a decibel.
void PanToGains(int32_t pan, float* left, float* right);

class Mixer;
struct BufferState;

// A secondary buffer (or, made with kCapsPrimary, the primary buffer that only sets the format).
class Buffer {
  public:
    ~Buffer();
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    // Gives one or two regions covering `bytes` bytes from `offset`, two when the range wraps
    // past the end. The regions hold the current contents; they are written back on Unlock.
    int32_t Lock(uint32_t offset, uint32_t bytes, void** first, uint32_t* firstBytes, void** second,
                 uint32_t* secondBytes, uint32_t flags);
    int32_t Unlock(void* first, uint32_t firstBytes, void* second, uint32_t secondBytes);

    int32_t Play(uint32_t flags);
    int32_t Stop();
    // The play cursor in bytes; the write cursor is one mixing block ahead of it.
    int32_t GetCurrentPosition(uint32_t* play, uint32_t* write) const;
    int32_t SetCurrentPosition(uint32_t play);
    int32_t GetStatus(uint32_t* status) const;
    int32_t Restore();

    int32_t SetVolume(int32_t hundredthsDb);
    int32_t GetVolume(int32_t* hundredthsDb) const;
    int32_t SetPan(int32_t pan);
    int32_t GetPan(int32_t* pan) const;
    int32_t SetFrequency(uint32_t hz);
    int32_t GetFrequency(uint32_t* hz) const;
    int32_t GetFormat(WaveFormat* format) const;

    // Primary buffer only: sets the device's output format.
    int32_t SetFormat(const WaveFormat* format);

    uint32_t GetSize() const;
    bool IsPrimary() const;

  private:
    friend class Device;
    Buffer() = default;
    std::shared_ptr<Mixer> mixer;
    std::unique_ptr<BufferState> state;
    std::vector<uint8_t> lockCopy;
    uint32_t lockOffset = 0;
    bool locked = false;
};

// Something the mixer pulls samples from on every mixing block (music decoders). MixInto is
// called with the mixer's lock held, on the thread that mixes; it adds `frames` frames of
// stereo float samples (full scale 32768) at the device rate into `accumulator`.
class MixSource {
  public:
    virtual ~MixSource() = default;
    virtual void MixInto(float* accumulator, uint32_t frames, uint32_t deviceRate) = 0;
};

class Device {
  public:
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    int32_t SetCooperativeLevel(void* window, int32_t level);
    int32_t CreateBuffer(const BufferDescription& description, std::unique_ptr<Buffer>* out);

    void AddSource(const std::shared_ptr<MixSource>& source);
    void RemoveSource(const MixSource* source);

    WaveFormat GetOutputFormat() const;
    bool IsManual() const { return manual; }

    // Hand-advanced devices only: mixes `frames` frames in the output format into `out`
    // (bytes appended), advancing every cursor exactly by what was mixed.
    int32_t Render(uint32_t frames, std::vector<uint8_t>* out);
    // The same, for a 16-bit output format, as interleaved samples.
    int32_t Render16(uint32_t frames, std::vector<int16_t>* out);

  private:
    friend int32_t CreateDevice(std::unique_ptr<Device>* out);
    friend class Buffer;
    Device() = default;
    int32_t OpenOutput();
    void CloseOutput();
    int32_t ChangeFormat(const WaveFormat& format);

    std::shared_ptr<Mixer> mixer;
    bool manual = false;
    bool sdlInitialised = false;
    uint32_t sdlDevice = 0;
    void* window = nullptr;
    int32_t cooperativeLevel = 0;
};

// Creates the default output device. Fails with kNoDriver when no audio output exists.
int32_t CreateDevice(std::unique_ptr<Device>* out);

// Devices created from now on are advanced by hand (Device::Render) instead of by SDL.
void SetManualDevices(bool manual);
bool ManualDevices();

}  // namespace audio
