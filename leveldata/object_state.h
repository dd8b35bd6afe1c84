#pragma once
// One state of a scene object: its look (a 2D picture or a 3D model), the animated channels
// that run while the state is current, the mouse flags, texts, sound, effect and the states
// that follow it. A scene object keeps its states sorted by `Name` and shows one of them.
//
// Strings are owned copies; an empty string stands for "none". Handles index the
// application's managers (-1 none) and are valid between LoadGraphics and ReleaseGraphics.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/vector3.h"

class FileReader;

// A value animated from start to end over a duration, then held at the end.
struct AnimationChannel {
    float Start = 0.0f;
    float End = 0.0f;
    float Current = 0.0f;
    float Duration = 0.0f;
    float Elapsed = 0.0f;

    void Restart();
    // Elapsed grows by dt up to the duration; a duration not above 0.00001 holds the start.
    void Advance(float dt);
    bool IsFinished() const { return !(Elapsed < Duration); }
};

struct VectorChannel {
    Vector3 Start;
    Vector3 End;
    Vector3 Current;
    float Duration = 0.0f;
    float Elapsed = 0.0f;

    void Restart();
    void Advance(float dt);
    bool IsFinished() const { return !(Elapsed < Duration); }
};

// Event slots of a state.
enum ObjectStateEvent : int32_t {
    kEventLeave = 0,
    kEventEnter = 1,
    kEventFinished = 2,
    kEventClick = 3,
};
constexpr int32_t kObjectStateEventCount = 4;

class ObjectState {
  public:
    ObjectState();
    virtual ~ObjectState();
    ObjectState(const ObjectState&) = delete;
    ObjectState& operator=(const ObjectState&) = delete;

    // A deep copy of every field, handles and channel values included.
    std::unique_ptr<ObjectState> Clone() const;
    // Frees the strings and event names (the event list becomes empty) and resets every field.
    void Clear();
    // 1 when the state has an NPC or a hero text.
    int32_t HasTexts() const;
    // The event name of slot 0..3; null for none or a slot out of range.
    const char* GetEventName(int32_t slot) const;

    // Registers (or finds) the portrait, picture, flight picture, flight model and model, and
    // looks up the sound. Always 0.
    int32_t LoadGraphics();
    // Releases what LoadGraphics took and resets the handles. Always 0.
    int32_t ReleaseGraphics();
    void ReloadGraphics();

    // The state record of the level file. 0, or kStatusFail for a null file, a failed write or
    // a record that does not fit in the data left (the fields read so far are kept).
    int32_t Save(FILE* file) const;
    int32_t Load(FILE* file);
    int32_t Load(FileReader& reader);
    // `ScreenIndex` as one int32 (the level file's second object pass).
    int32_t SaveScreenIndex(FILE* file) const;
    int32_t LoadScreenIndex(FILE* file);
    int32_t LoadScreenIndex(FileReader& reader);

    // Restarts every channel and shows the state's texts. Always 0.
    int32_t Start();
    // Advances every channel by dt seconds. Always 0.
    int32_t Update(float dt);
    // 1 when every channel has run its duration.
    int32_t IsFinished() const;

    // Fields in record order of the object; see the level-file layout in object_state.cpp.
    std::vector<std::string> EventNames = std::vector<std::string>(kObjectStateEventCount);
    int32_t PopUpKind = 0;
    int32_t ScreenIndex = 0;
    std::string NpcPortraitName;
    int32_t NpcPortrait = -1;
    std::string NpcText;
    std::string HeroText;
    int32_t AlphaBlended = 1;
    int32_t Pickable = 1;
    int32_t Busy = 0;
    int32_t HoverTarget = 0;
    int32_t Visible = 1;
    int32_t HighlightTarget = 0;
    std::string HoverCursor;
    std::string FlyPictureName;
    int32_t FlyPicture = -1;
    std::string FlyModelName;
    int32_t FlyModel = -1;
    std::string ModelName;
    int32_t Model = -1;
    std::string ImageName;
    int32_t ImageIsAnimation = 0;
    int32_t Image = -1;
    int32_t Centered = 0;
    std::string Name;
    std::string AltName;
    AnimationChannel TimeChannel;
    VectorChannel PositionChannel;
    AnimationChannel RotationXChannel;
    AnimationChannel RotationZChannel;
    AnimationChannel RotationYChannel;
    AnimationChannel ScaleChannel{1.0f, 1.0f, 1.0f, 0.0f, 0.0f};
    AnimationChannel OpacityChannel{1.0f, 1.0f, 1.0f, 0.0f, 0.0f};
    std::string NextState;
    std::string ClickState;
    std::string EffectName;
    std::string SoundName;
    int32_t SoundId = -1;

  private:
    // Every channel, for the loops of Start, Update and IsFinished.
    void ResetChannels();
    void WrapTime();
    void LoadPicture();
};

// Null for an empty string: the game's "none".
inline const char* NameOrNull(const std::string& text) {
    return text.empty() ? nullptr : text.c_str();
}
