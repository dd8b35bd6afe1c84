#pragma once
// Streamed music. An Ogg Vorbis file plays through a looping 512 KB device buffer that each
// frame's update refills behind the play cursor; an MP3 file plays through the MP3 player and
// its position is polled each frame.

#include <cstdint>
#include <memory>

#include "platform/mp3.h"
#include "sound/ogg_decoder.h"
#include "sound/sound_voice.h"

constexpr uint32_t kMusicBufferBytes = 524288;

class OggMusicStream : public SoundVoice {
  public:
    OggMusicStream(const char* path, int32_t loop, int32_t volume, SoundFinishCallback callback);
    ~OggMusicStream() override;

    bool IsDone() override;
    int32_t Play() override;
    int32_t Rewind() override;
    int32_t Resume() override;
    int32_t Pause() override;
    int32_t Update() override;
    virtual float GetLength();
    virtual float GetPosition();

    int32_t Refill(uint32_t offset, uint32_t length);

    uint32_t GetWritten() const { return written; }
    uint32_t GetPlayed() const { return played; }
    OggDecoder* GetDecoder() const { return decoder.get(); }

  protected:
    // The decoder-less base of the MP3 stream.
    OggMusicStream(int32_t loop, int32_t volume, SoundFinishCallback callback);

    uint32_t written = 0;
    uint32_t played = 0;
    uint32_t lastCursor = 0;
    std::unique_ptr<OggDecoder> decoder;
};

class Mp3MusicStream : public OggMusicStream {
  public:
    Mp3MusicStream(const char* path, int32_t loop, int32_t volume, SoundFinishCallback callback);
    ~Mp3MusicStream() override;

    bool IsDone() override;
    int32_t Play() override;
    int32_t Stop() override;
    int32_t Rewind() override;
    int32_t Resume() override;
    int32_t Pause() override;
    int32_t Update() override;
    void SetVolume(int32_t volume) override;
    float GetLength() override;
    float GetPosition() override;

    mp3::Player* GetPlayer() const { return player.get(); }

  private:
    std::unique_ptr<mp3::Player> player;
    float duration = 0.0f;
    float position = 0.0f;
};
