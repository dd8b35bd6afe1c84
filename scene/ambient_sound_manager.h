#pragma once
// The looped ambient sounds and the ambient music of the current scene. This is the part the
// application frame calls; the sounds themselves come with the game world.

#include <cstdint>

class AmbientSoundManager {
  public:
    AmbientSoundManager();
    virtual ~AmbientSoundManager();
    AmbientSoundManager(const AmbientSoundManager&) = delete;
    AmbientSoundManager& operator=(const AmbientSoundManager&) = delete;

    // Stops every looped ambient stream and sound and forgets them.
    void StopAll();
    void Pause() { paused = 1; }
    void Resume() { paused = 0; }
    // Once a frame: starts and stops the scene's ambient sounds; nothing while paused.
    void Update(float timeFactor);
    int32_t IsPaused() const { return paused; }

    // Pause between ambient music pieces, in seconds ("options.ini" "Music delay min"/"max").
    float musicDelayMin = 10.0f;
    float musicDelayMax = 20.0f;

  private:
    int32_t paused = 0;
};

extern AmbientSoundManager* g_AmbientSoundManager;
