#pragma once
// MP3 playback: a file decoded by libmpg123 and played through the sound device as a stream
// the mixer pulls from. Run, pause, stop, duration, position (get and set, in seconds) and
// volume in hundredths of a decibel.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace audio {
class Device;
}

namespace mp3 {

constexpr int32_t kOk = 0;
constexpr int32_t kFail = static_cast<int32_t>(0x80004005u);
constexpr int32_t kNotReady = static_cast<int32_t>(0x80040209u);  // nothing rendered yet
constexpr int32_t kCannotRender = static_cast<int32_t>(0x80040218u);

class Player {
  public:
    virtual ~Player() = default;
    // Opens the file and connects it to the device; playback starts with Run.
    virtual int32_t RenderFile(const std::string& path) = 0;
    virtual int32_t Run() = 0;
    virtual int32_t Pause() = 0;
    // Stops playback; the position stays where it was.
    virtual int32_t Stop() = 0;
    virtual int32_t GetDuration(double* seconds) = 0;
    // The position of the audio the device has consumed; the duration once the end is reached.
    virtual int32_t GetCurrentPosition(double* seconds) = 0;
    virtual int32_t PutCurrentPosition(double seconds) = 0;
    virtual int32_t PutVolume(int32_t hundredthsDb) = 0;
    virtual int32_t GetVolume(int32_t* hundredthsDb) = 0;
};

// Makes a player on the device. Fails without a device.
int32_t CreatePlayer(audio::Device* device, std::unique_ptr<Player>* out);

// Tests replace the player with one of their own; an empty function restores the real one.
using PlayerFactory = std::function<std::unique_ptr<Player>(audio::Device*)>;
void SetPlayerFactory(PlayerFactory factory);

}  // namespace mp3
