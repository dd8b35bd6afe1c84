#pragma once
// Once a frame of the game state, decides which music and which looped background sounds
// should be heard (from the open screens, the book, the scene and a few of its objects, the
// active mini-game and the cursor shape) and makes it so: starts what is missing, fades in what
// was started, fades out and stops what is no longer wanted.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/vector3.h"

class SoundSystem;

// One music stream or looped voice the manager started.
class AmbientSound {
  public:
    // Panned to the screen centre.
    AmbientSound();
    // The voice or stream belongs to the sound system: nothing to release.
    virtual ~AmbientSound() = default;

    Vector3 Position;
    // Voice id (sounds) or stream id (music) from the catalogue.
    int32_t Handle = -1;
    // Catalogue index of the sound.
    int32_t SoundId = -1;
    // Volume fraction 0..1: the playing volume is the sound (music) volume x Fade, truncated.
    float Fade = 1.0f;
    int32_t FadingOut = 0;
    // Faded out, or its voice or stream is gone: deleted in the same update.
    int32_t Finished = 0;
};

class AmbientSoundManager {
  public:
    AmbientSoundManager();
    // Stops everything it started.
    virtual ~AmbientSoundManager();
    AmbientSoundManager(const AmbientSoundManager&) = delete;
    AmbientSoundManager& operator=(const AmbientSoundManager&) = delete;

    // Clears the music pause, stops every music stream and voice it started and forgets them.
    int32_t StopAll();
    int32_t Pause() {
        paused = 1;
        return 0;
    }
    int32_t Resume() {
        paused = 0;
        return 0;
    }
    // The per-frame decision with the screen manager's time step; nothing while paused.
    int32_t Update(float dt);
    int32_t IsPaused() const { return paused; }

    const std::vector<std::unique_ptr<AmbientSound>>& MusicEntries() const { return music; }
    const std::vector<std::unique_ptr<AmbientSound>>& SoundEntries() const { return sounds; }
    float GetMusicPause() const { return musicPause; }

    // Takes "Music delay min" and "Music delay max" of "options.ini" (section "Options"), each
    // only when present; the start-up calls it.
    int32_t LoadMusicDelays();

    // Bounds in seconds of the random pause between gameplay music tracks ("options.ini"
    // "Music delay min" / "Music delay max", written by the start-up).
    float musicDelayMin = 10.0f;
    float musicDelayMax = 20.0f;

  private:
    struct Wish {
        int32_t soundId = -1;
        Vector3 position;
    };

    void FadeMusic(SoundSystem* system, float dt);
    void FadeSounds(SoundSystem* system, float dt);
    void StartMusic(SoundSystem* system, int32_t soundId);
    void StartSounds(SoundSystem* system, std::vector<Wish>& wanted);
    void PlayCase(SoundSystem* system, float dt, std::vector<Wish>& wanted);
    int32_t HasMusic(int32_t soundId) const;
    // Every music entry other than `keep` fades out (all with keep -1).
    void FadeOutMusicExcept(int32_t keep);

    int32_t paused = 0;
    std::vector<std::unique_ptr<AmbientSound>> music;
    std::vector<std::unique_ptr<AmbientSound>> sounds;
    // Countdown to the next gameplay music track.
    float musicPause = 0.0f;
};

extern AmbientSoundManager* g_AmbientSoundManager;
