/*
 * Implements ObjectState's record I/O, graphics loading and channel animation. Save and Load both
 * go through RecordFields, so the two directions share one field order, and Load clears the state
 * before reading. LoadGraphics turns the stored names into manager handles, and ReleaseGraphics
 * gives them back and resets them to -1. At run time Start restarts the seven channels and passes
 * the texts to the world services, Update advances the channels by the frame time, and IsFinished
 * reports when all of them have run their durations. Every helper in the anonymous namespace does
 * nothing, or returns -1, when the name is empty or there is no application.
 */
#include "leveldata/object_state.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/application.h"
#include "core/file_reader.h"
#include "core/status.h"
#include "image/animation_manager.h"
#include "image/texture_manager.h"
#include "leveldata/record_io.h"
#include "leveldata/world_services.h"
#include "render/scene_frame.h"
#include "render/scene_loader.h"

// The state record in the level file, in order:
//   u32 event-name count n, n strings (slot 0 first); NpcPortraitName, NpcText, HeroText;
//   int32 PopUpKind, AlphaBlended, Pickable, Busy, HoverTarget, Visible, HighlightTarget;
//   HoverCursor, FlyPictureName, FlyModelName; int32 Centered; ImageName, ModelName, Name,
//   AltName; the time channel's start, end, duration; the position channel's start (x, y, z),
//   end (x, y, z) and duration; start, end, duration of the x, z and y rotations, the scale and
//   the opacity; NextState, ClickState, EffectName, SoundName.
// Current values, elapsed times, handles and ScreenIndex are not part of it.

namespace {

// Linear interpolation by elapsed / duration; a duration at or below 0.00001 returns start, which
// avoids dividing by zero. Example: start 2, end 6, elapsed 1, duration 4 gives 2 + 4 * 1 / 4 = 3.
float Lerp(float start, float end, float elapsed, float duration) {
    if (duration > 0.00001f) return start + (end - start) * elapsed / duration;
    return start;
}

// Registers a sprite-sheet animation with separate alpha images, or finds it, and loads it.
int32_t LoadAlphaSpriteSheet(const std::string& name) {
    // An empty name means "none" and gives the -1 handle without touching the manager.
    if (name.empty() || g_Application == nullptr) return -1;
    AnimationManager& animations = g_Application->GetAnimationManager();
    int32_t handle = animations.FindByName(name.c_str());
    if (handle < 0) handle = animations.AddSpriteSheetAnimation(name.c_str(), 1, 0, -1, 2, 1, 0, 0);
    // The found or added animation is loaded; a handle for which GetAnimation returns null is
    // handed back without loading.
    if (SpriteSheetAnimation* animation = animations.GetAnimation(handle)) animation->Load();
    return handle;
}

// Finds or loads a ".3D" scene and creates its device objects.
int32_t LoadScene(const std::string& name) {
    if (name.empty() || g_Application == nullptr) return -1;
    SceneLoader& loader = g_Application->GetSceneLoader();
    int32_t handle = loader.FindSceneByName(name.c_str());
    if (handle < 0) handle = loader.Load(name.c_str());
    // The root frame's device objects are created whether the scene was found or loaded just now.
    if (SceneFrame* root = loader.GetScene(handle)) root->InitDeviceObjects();
    return handle;
}

// Counterpart of LoadAlphaSpriteSheet: negative handles are ignored and the handle itself stays
// registered.
void ReleaseAnimation(int32_t handle) {
    if (handle < 0 || g_Application == nullptr) return;
    if (SpriteSheetAnimation* animation = g_Application->GetAnimationManager().GetAnimation(handle)) {
        animation->Release();
    }
}

void ReleaseScene(int32_t handle) {
    if (handle < 0 || g_Application == nullptr) return;
    // Only the device objects are invalidated; the scene keeps its entry in the loader.
    if (SceneFrame* root = g_Application->GetSceneLoader().GetScene(handle)) root->InvalidateDeviceObjects();
}

std::string UpperAscii(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

bool Exists(const std::string& name) {
    return g_Application != nullptr && g_Application->FileExists(name.c_str());
}

// A channel's start, end and duration.
template <typename Channel, typename Io>
bool ChannelFields(Channel& c, Io& io) {
    // io is a callable that takes several fields by reference and returns false on failure, so the
    // same list serves RecordWriter and RecordReader.
    return io(c.Start, c.End, c.Duration);
}

// The state record, in file order (see the layout above).
template <typename State, typename Io>
bool RecordFields(State& s, Io& io) {
    // The && chain stops at the first group that fails, so on a short read the later fields keep
    // the values Clear gave them. Current values and elapsed times are not passed, so they are not
    // saved or read.
    return io(s.EventNames, s.NpcPortraitName, s.NpcText, s.HeroText, s.PopUpKind, s.AlphaBlended, s.Pickable,
              s.Busy, s.HoverTarget, s.Visible, s.HighlightTarget, s.HoverCursor, s.FlyPictureName,
              s.FlyModelName, s.Centered, s.ImageName, s.ModelName, s.Name, s.AltName) &&
           ChannelFields(s.TimeChannel, io) &&
           io(s.PositionChannel.Start, s.PositionChannel.End, s.PositionChannel.Duration) &&
           ChannelFields(s.RotationXChannel, io) && ChannelFields(s.RotationZChannel, io) &&
           ChannelFields(s.RotationYChannel, io) && ChannelFields(s.ScaleChannel, io) &&
           ChannelFields(s.OpacityChannel, io) && io(s.NextState, s.ClickState, s.EffectName, s.SoundName);
}

}  // namespace

void AnimationChannel::Restart() {
    Current = Start;
    Elapsed = 0.0f;
}

void AnimationChannel::Advance(float dt) {
    Elapsed += dt;
    if (!(Elapsed < Duration)) Elapsed = Duration;
    Current = Lerp(Start, End, Elapsed, Duration);
}

void VectorChannel::Restart() {
    Current = Start;
    Elapsed = 0.0f;
}

// Each component is interpolated with the same elapsed time and duration as the scalar channel.
void VectorChannel::Advance(float dt) {
    Elapsed += dt;
    if (!(Elapsed < Duration)) Elapsed = Duration;
    Current = Vector3(Lerp(Start.x, End.x, Elapsed, Duration), Lerp(Start.y, End.y, Elapsed, Duration),
                      Lerp(Start.z, End.z, Elapsed, Duration));
}

ObjectState::ObjectState() = default;

ObjectState::~ObjectState() {
    Clear();
}

// Handles are copied rather than reloaded, so the original and the clone refer to the same manager
// entries, and ReleaseGraphics on either one releases what the other still shows.
std::unique_ptr<ObjectState> ObjectState::Clone() const {
    auto copy = std::make_unique<ObjectState>();
    copy->EventNames = EventNames;
    // Clear leaves EventNames empty, so the copy is padded back to four slots; a longer list is
    // copied whole.
    if (copy->EventNames.size() < static_cast<size_t>(kObjectStateEventCount)) {
        copy->EventNames.resize(kObjectStateEventCount);
    }
    copy->PopUpKind = PopUpKind;
    copy->ScreenIndex = ScreenIndex;
    copy->NpcPortraitName = NpcPortraitName;
    copy->NpcPortrait = NpcPortrait;
    copy->NpcText = NpcText;
    copy->HeroText = HeroText;
    copy->AlphaBlended = AlphaBlended;
    copy->Pickable = Pickable;
    copy->Busy = Busy;
    copy->HoverTarget = HoverTarget;
    copy->Visible = Visible;
    copy->HighlightTarget = HighlightTarget;
    copy->HoverCursor = HoverCursor;
    copy->FlyPictureName = FlyPictureName;
    copy->FlyPicture = FlyPicture;
    copy->FlyModelName = FlyModelName;
    copy->FlyModel = FlyModel;
    copy->ModelName = ModelName;
    copy->Model = Model;
    copy->ImageName = ImageName;
    copy->ImageIsAnimation = ImageIsAnimation;
    copy->Image = Image;
    copy->Centered = Centered;
    copy->Name = Name;
    copy->AltName = AltName;
    copy->TimeChannel = TimeChannel;
    copy->PositionChannel = PositionChannel;
    copy->RotationXChannel = RotationXChannel;
    copy->RotationZChannel = RotationZChannel;
    copy->RotationYChannel = RotationYChannel;
    copy->ScaleChannel = ScaleChannel;
    copy->OpacityChannel = OpacityChannel;
    copy->NextState = NextState;
    copy->ClickState = ClickState;
    copy->EffectName = EffectName;
    copy->SoundName = SoundName;
    copy->SoundId = SoundId;
    return copy;
}

// Unlike the constructor, which creates four empty event slots, Clear leaves the list empty;
// handles drop to -1 without releasing anything.
void ObjectState::Clear() {
    EventNames.clear();
    NpcPortraitName.clear();
    NpcText.clear();
    HeroText.clear();
    HoverCursor.clear();
    FlyPictureName.clear();
    FlyModelName.clear();
    ModelName.clear();
    ImageName.clear();
    Name.clear();
    AltName.clear();
    NextState.clear();
    ClickState.clear();
    EffectName.clear();
    SoundName.clear();
    PopUpKind = 0;
    ScreenIndex = 0;
    AlphaBlended = 1;
    Pickable = 1;
    Busy = 0;
    HoverTarget = 0;
    Visible = 1;
    HighlightTarget = 0;
    Centered = 0;
    ImageIsAnimation = 0;
    NpcPortrait = -1;
    FlyPicture = -1;
    FlyModel = -1;
    Model = -1;
    Image = -1;
    SoundId = -1;
    ResetChannels();
}

// Scale and opacity start, end and stand at 1 so an unanimated state is drawn at full size and
// opacity; every duration is 0, so each channel counts as finished at once.
void ObjectState::ResetChannels() {
    TimeChannel = AnimationChannel{};
    PositionChannel = VectorChannel{};
    RotationXChannel = AnimationChannel{};
    RotationZChannel = AnimationChannel{};
    RotationYChannel = AnimationChannel{};
    ScaleChannel = AnimationChannel{1.0f, 1.0f, 1.0f, 0.0f, 0.0f};
    OpacityChannel = AnimationChannel{1.0f, 1.0f, 1.0f, 0.0f, 0.0f};
}

int32_t ObjectState::HasTexts() const {
    return !NpcText.empty() || !HeroText.empty() ? 1 : 0;
}

// The event count comes from the file and can be anything, so the slot is checked against both
// four and the actual list size; an empty name also gives null.
const char* ObjectState::GetEventName(int32_t slot) const {
    if (slot < 0 || slot >= kObjectStateEventCount || static_cast<size_t>(slot) >= EventNames.size()) {
        return nullptr;
    }
    return NameOrNull(EventNames[static_cast<size_t>(slot)]);
}

// ---- Graphics -------------------------------------------------------------------------------

int32_t ObjectState::LoadGraphics() {
    // Each handle is overwritten from its name, so calling this twice without ReleaseGraphics in
    // between keeps only the second set of handles.
    NpcPortrait = LoadAlphaSpriteSheet(NpcPortraitName);
    LoadPicture();
    FlyPicture = LoadAlphaSpriteSheet(FlyPictureName);
    FlyModel = LoadScene(FlyModelName);
    Model = LoadScene(ModelName);
    // Reset first, so an empty sound name or a missing application leaves -1.
    SoundId = -1;
    if (!SoundName.empty() && g_Application != nullptr) SoundId = g_Application->FindSound(SoundName.c_str());
    return kStatusOk;
}

// The picture's kind follows from the files that exist beside the name: a texture with mip and
// alpha files, a plain texture, a sprite sheet (alpha or plain), or numbered frame files.
void ObjectState::LoadPicture() {
    // Reset first, so each early return leaves no picture.
    ImageIsAnimation = 0;
    Image = -1;
    if (ImageName.empty() || g_Application == nullptr) return;

    const std::string upper = UpperAscii(ImageName);
    // The first listed extension found anywhere in the upper-cased name wins, and base and
    // extension come from that upper-cased copy, so the existence probes below use upper-case
    // names. Example: "door.jpeg" matches neither ".PNG" nor ".JPG" and splits into "DOOR" and
    // ".JPEG".
    static const char* const kExtensions[] = {".PNG", ".JPG", ".JPEG", ".TGA", ".BMP", ".PCX"};
    std::string base;
    std::string extension;
    for (const char* candidate : kExtensions) {
        const size_t at = upper.find(candidate);
        if (at != std::string::npos) {
            base = upper.substr(0, at);
            extension = upper.substr(at);
            break;
        }
    }
    // A name without a known extension gets no picture.
    if (extension.empty()) return;

    const char* name = ImageName.c_str();
    TextureManager& textures = g_Application->GetTextureManager();
    AnimationManager& animations = g_Application->GetAnimationManager();
    // Lookup and registration use ImageName as written, not the upper-cased copy; a name already
    // registered is reused.
    auto textureHandle = [&](bool alpha) {
        int32_t handle = textures.FindByName(name);
        if (handle >= 0) return handle;
        if (alpha) return textures.AddAlphaTexture(name, 1, 0, -1, nullptr, 0, 0, nullptr, 0);
        return textures.AddTexture(name, 0, -1, nullptr, 1, 0, 0, nullptr, 0, 0, 0, 0);
    };
    // Counts the "_00" file already found as frame 1 and probes "_01" to "_99" until the first
    // missing file, so at most 100 frames. Example: _00, _01 and _02 present gives 3 frames.
    auto frameFiles = [&](const char* suffix, int32_t kind) {
        int32_t frames = 1;
        char buffer[32];
        for (int32_t i = 1; i <= 99; ++i) {
            std::snprintf(buffer, sizeof buffer, "_%02i%s", i, suffix);
            if (!Exists(base + buffer + extension)) break;
            ++frames;
        }
        int32_t handle = animations.FindByName(name);
        if (handle < 0) handle = animations.AddFrameFileAnimation(name, frames, 0, -1, kind, 1, 0, 0);
        return handle;
    };
    auto sheet = [&](int32_t kind) {
        int32_t handle = animations.FindByName(name);
        if (handle < 0) handle = animations.AddSpriteSheetAnimation(name, 1, 0, -1, kind, 1, 0, 0);
        return handle;
    };

    // The first match in this order decides the kind: a texture with "_mm00" files, a plain
    // texture, sprite sheets with "_part00" (with or without "_mm00"), then numbered frames.
    // Example: "DOOR_PART00.PNG" present, but neither "DOOR_MM00.PNG" nor "DOOR.PNG", gives a
    // plain sprite sheet.
    if (Exists(base + "_mm00" + extension)) {
        Image = textureHandle(true);
    } else if (Exists(base + extension)) {
        Image = textureHandle(false);
    } else if (Exists(base + "_part00_mm00" + extension)) {
        Image = sheet(2);
        ImageIsAnimation = 1;
    } else if (Exists(base + "_part00" + extension)) {
        Image = sheet(0);
        ImageIsAnimation = 1;
    } else if (Exists(base + "_00_mm00" + extension)) {
        Image = frameFiles("_mm00", 2);
        ImageIsAnimation = 1;
    } else if (Exists(base + "_00" + extension)) {
        Image = frameFiles("", 0);
        ImageIsAnimation = 1;
    }

    // An animation is loaded as a whole, and a texture only when it is not loaded already.
    if (ImageIsAnimation != 0) {
        if (SpriteSheetAnimation* animation = animations.GetAnimation(Image)) animation->Load();
    } else if (Texture* texture = textures.GetTexture(Image)) {
        texture->EnsureLoaded();
    }
}

// What was registered stays registered; only the loaded data is released, and every handle goes
// back to -1.
int32_t ObjectState::ReleaseGraphics() {
    ReleaseAnimation(NpcPortrait);
    NpcPortrait = -1;
    if (ImageIsAnimation != 0) {
        ReleaseAnimation(Image);
    } else if (Image >= 0 && g_Application != nullptr) {
        if (Texture* texture = g_Application->GetTextureManager().GetTexture(Image)) texture->Release();
    }
    Image = -1;
    ImageIsAnimation = 0;
    ReleaseAnimation(FlyPicture);
    FlyPicture = -1;
    ReleaseScene(Model);
    ReleaseScene(FlyModel);
    Model = -1;
    FlyModel = -1;
    SoundId = -1;
    return kStatusOk;
}

void ObjectState::ReloadGraphics() {
    ReleaseGraphics();
    LoadGraphics();
}

// ---- Records --------------------------------------------------------------------------------

int32_t ObjectState::Save(FILE* file) const {
    // Writes the same fields that Load reads, in the same order.
    if (file == nullptr) return kStatusFail;
    RecordWriter writer(file);
    return RecordFields(*this, writer) ? kStatusOk : kStatusFail;
}

int32_t ObjectState::Load(FILE* file) {
    if (file == nullptr) return kStatusFail;
    FileReader reader(file);
    return Load(reader);
}

// Clearing first means a record that stops early leaves the remaining fields at their defaults.
int32_t ObjectState::Load(FileReader& reader) {
    Clear();
    RecordReader fields(reader);
    return RecordFields(*this, fields) ? kStatusOk : kStatusFail;
}

// ScreenIndex is written on its own, outside the state record.
int32_t ObjectState::SaveScreenIndex(FILE* file) const {
    if (file == nullptr) return kStatusFail;
    return WriteRecordI32(file, ScreenIndex) ? kStatusOk : kStatusFail;
}

int32_t ObjectState::LoadScreenIndex(FILE* file) {
    if (file == nullptr) return kStatusFail;
    FileReader reader(file);
    return LoadScreenIndex(reader);
}

// On a failed read ScreenIndex keeps its previous value.
int32_t ObjectState::LoadScreenIndex(FileReader& reader) {
    int32_t value = 0;
    if (!reader.ReadI32(value)) return kStatusFail;
    ScreenIndex = value;
    return kStatusOk;
}

// ---- Timers ---------------------------------------------------------------------------------

void ObjectState::WrapTime() {
    // Keeps the time channel's value in [0, 1] by taking its fractional part: 1.25 becomes 0.25
    // and -0.25 becomes 0.75; exactly 1 is kept.
    float& t = TimeChannel.Current;
    if (t < 0.0f || t > 1.0f) t -= std::floor(t);
}

// The NPC text is passed with NpcPortrait, which is -1 unless LoadGraphics ran before.
int32_t ObjectState::Start() {
    TimeChannel.Restart();
    PositionChannel.Restart();
    RotationXChannel.Restart();
    RotationZChannel.Restart();
    RotationYChannel.Restart();
    ScaleChannel.Restart();
    OpacityChannel.Restart();
    WrapTime();
    if (g_WorldServices != nullptr) {
        if (!NpcText.empty()) g_WorldServices->SetNpcText(NpcPortrait, NpcText.c_str());
        if (!HeroText.empty()) g_WorldServices->SetHeroText(HeroText.c_str());
    }
    return kStatusOk;
}

// Every channel gets the same dt, and the time value is wrapped after each step.
int32_t ObjectState::Update(float dt) {
    TimeChannel.Advance(dt);
    PositionChannel.Advance(dt);
    RotationXChannel.Advance(dt);
    RotationZChannel.Advance(dt);
    RotationYChannel.Advance(dt);
    ScaleChannel.Advance(dt);
    OpacityChannel.Advance(dt);
    WrapTime();
    return kStatusOk;
}

// Channels whose duration is 0 are finished at once, so a state with no durations is finished
// right after Start.
int32_t ObjectState::IsFinished() const {
    const bool finished = TimeChannel.IsFinished() && PositionChannel.IsFinished() &&
                          RotationXChannel.IsFinished() && RotationZChannel.IsFinished() &&
                          RotationYChannel.IsFinished() && ScaleChannel.IsFinished() &&
                          OpacityChannel.IsFinished();
    return finished ? 1 : 0;
}
