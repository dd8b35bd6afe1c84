#pragma once
// One playing sound effect: a device buffer of its own holding a copy of a catalogued sample,
// with the sample's volume factor applied and a pan that is fixed per sample or follows the
// sound's horizontal screen position. Also the base of the music streams.

#include <cstdint>
#include <memory>

#include "core/vector3.h"
#include "platform/audio.h"

class SoundVoice;

// Called when a voice or stream has stopped; a negative status makes the system remove it.
using SoundFinishCallback = int32_t (*)(SoundVoice* voice);

// The options.ini "Sound pan factor(0-100)" divided by 100; 0 keeps every positioned sound centred.
extern float g_SoundPanFactor;

// The volume curve shared by voices and streams: volume 0-1000 and the sample's volume factor
// to hundredths of a decibel, -10000..0.
int32_t VolumeToAttenuation(int32_t volume, float factor);

class SoundVoice {
  public:
    SoundVoice(int32_t sampleId, int32_t loop, int32_t volume, SoundFinishCallback callback, int32_t mode3D,
               const Vector3& position, const Vector3& velocity, float minDistance, float maxDistance);
    virtual ~SoundVoice();
    SoundVoice(const SoundVoice&) = delete;
    SoundVoice& operator=(const SoundVoice&) = delete;

    virtual bool IsDone();
    virtual int32_t Play();
    virtual int32_t Stop();
    virtual int32_t Rewind();
    virtual int32_t Resume();
    virtual int32_t Pause();
    virtual int32_t Update();
    virtual void SetVolume(int32_t volume);

    void SetPosition(const Vector3& position);
    void UpdatePan(float pan);

    int32_t GetId() const { return id; }
    int32_t GetSampleId() const { return sampleId; }
    int32_t IsLooping() const { return loop; }
    int32_t IsPaused() const { return paused; }
    int32_t GetVolume() const;
    float GetPan() const;
    int32_t IsPlaying() const;
    bool HasBuffer() const { return buffer != nullptr; }
    audio::Buffer* GetBuffer() const { return buffer.get(); }

    // No 3D control: the setters do nothing, the getters give zeros.
    void SetVelocity(const Vector3& velocity);
    void SetMinDistance(float distance);
    void SetMaxDistance(float distance);
    void SetMode3D(int32_t mode);
    Vector3 GetVelocity() const { return Vector3(); }
    float GetMinDistance() const { return 0.0f; }
    float GetMaxDistance() const { return 0.0f; }
    int32_t IsHeadRelative() const { return 0; }
    Vector3 GetSourcePosition() const { return position; }

  protected:
    // The finish callback's status, or a failure without one.
    int32_t Finished();

    std::unique_ptr<audio::Buffer> buffer;
    int32_t bufferSize = 0;
    int32_t paused = 0;
    int32_t loop = 0;
    int32_t id = 0;
    int32_t sampleId = -1;
    Vector3 position;
    SoundFinishCallback finishCallback = nullptr;
};
