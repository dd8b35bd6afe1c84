#pragma once
// The game's sound system: the audio device, the playing voices and music streams, the sample
// catalogue, and the sound and music volumes with their enable flags. A member of the
// Application, and the listener its camera moves; runs on the game thread inside the frame.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/vector3.h"
#include "platform/audio.h"
#include "render/camera.h"
#include "sound/sound_sample.h"
#include "sound/sound_voice.h"

class SoundSystem : public SoundListener {
  public:
    SoundSystem();
    ~SoundSystem() override;
    SoundSystem(const SoundSystem&) = delete;
    SoundSystem& operator=(const SoundSystem&) = delete;

    int32_t Initialize(void* window, int32_t cooperativeLevel, int32_t channels, int32_t samplesPerSecond,
                       int32_t bitsPerSample);
    void Shutdown();

    int32_t AddSample(const char* file, float volumeFactor, float panWeight, int32_t panByPosition);
    int32_t PlaySample(int32_t sampleId, int32_t loop, int32_t volume, SoundFinishCallback callback);
    int32_t PlaySample3D(int32_t sampleId, int32_t loop, int32_t volume, const Vector3& position,
                         const Vector3& velocity, float minDistance, float maxDistance,
                         SoundFinishCallback callback);
    int32_t PlayMusicFile(const char* path, int32_t loop, int32_t volume, SoundFinishCallback callback);

    SoundVoice* FindVoice(int32_t id) const;
    SoundVoice* FindMusic(int32_t id) const;
    void DeleteVoice(int32_t id);
    void DeleteMusic(int32_t id);

    void StopAllSounds();
    void StopAllMusic();
    void StopLoopingSounds();
    void PauseAllSounds();
    void ResumeAllSounds();
    void RewindAllSounds();
    void PauseAllMusic();
    void ResumeAllMusic();
    void RewindAllMusic();

    void Update();

    void SetSoundVolume(int32_t volume);
    void SetMusicVolume(int32_t volume);
    int32_t GetSoundVolume() const { return soundVolume; }
    int32_t GetMusicVolume() const { return musicVolume; }
    void EnableSound(int32_t flag);
    void EnableMusic(int32_t flag);
    int32_t IsSoundEnabled() const { return soundEnabled; }
    int32_t IsMusicEnabled() const { return musicEnabled; }
    int32_t IsInitialized() const { return initialized; }

    audio::Device* GetDirectSound() const { return device.get(); }
    SampleCatalog& GetSampleCatalog() { return catalog; }
    const std::vector<std::unique_ptr<SoundVoice>>& GetVoices() const { return voices; }
    const std::vector<std::unique_ptr<SoundVoice>>& GetMusicStreams() const { return music; }

    // There is no 3D listener: the setters do nothing and the getters give zeros.
    void SetListenerPosition(float x, float y, float z) override;
    void SetListenerVelocity(float x, float y, float z);
    int32_t SetListenerOrientation(float frontX, float frontY, float frontZ, float topX, float topY,
                                   float topZ) override;
    void SetDistanceFactor(float factor);
    void SetDopplerFactor(float factor);
    void SetRolloffFactor(float factor);
    Vector3 GetListenerPosition() const { return Vector3(); }
    Vector3 GetListenerVelocity() const { return Vector3(); }
    float GetDistanceFactor() const { return 0.0f; }
    float GetDopplerFactor() const { return 0.0f; }
    float GetRolloffFactor() const { return 0.0f; }
    int32_t GetListenerOrientation(Vector3* front, Vector3* top) const;

    // The ambient sounds of the world, which play through the system on their own: the top
    // folder sets how to stop them, and the catalogue's reload stops them first.
    void SetAmbientSoundStop(std::function<void()> stop) { ambientSoundStop = std::move(stop); }
    void StopAmbientSounds() const {
        if (ambientSoundStop) ambientSoundStop();
    }

  private:
    void DeleteAll();

    int32_t soundVolume = 1000;
    int32_t musicVolume = 1000;
    std::vector<std::unique_ptr<SoundVoice>> voices;
    std::vector<std::unique_ptr<SoundVoice>> music;
    std::unique_ptr<audio::Device> device;
    int32_t initialized = 0;
    int32_t soundEnabled = 1;
    int32_t musicEnabled = 1;
    SampleCatalog catalog;
    std::function<void()> ambientSoundStop;
};

// The application's sound system (null until Application::CreateSoundSystem has made it).
SoundSystem* GetSoundSystem();
