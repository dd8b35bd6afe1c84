/*
 * Tests of ObjectState: its record format, its animation channels, its texts and the graphics
 * handles it resolves, all over the level environment. Record tests turn a description into bytes
 * with levelfix::StateRecord and load them through a temporary FILE or the bounded memory
 * FileReader. They check the fields, then compare what Save writes with the same bytes. Channel
 * tests set channels directly, call Start and then Update with elapsed seconds, and read Current
 * and Elapsed; Start must come first, or Current keeps its load-time defaults. Graphics tests
 * write files below the DATA folder and check which manager LoadGraphics registers a picture in,
 * and under which handle.
 */
#include "leveldata/object_state.h"

#include <cmath>

#include "fixtures/sprite_sheet_builder.h"
#include "image/animation.h"
#include "image/texture.h"
#include "level_env.h"

namespace {

using levelfix::StateDesc;

// A state record with a distinct value in every field.
StateDesc FullState() {
    // Each flag differs from the defaults that ClearRestoresTheDefaults checks (alpha blended,
    // pickable and visible are 1 there, busy is 0), so a field that is skipped or read from the
    // wrong offset shows up. The four event names fill the four slots in order, slot 0 being
    // kEventLeave.
    StateDesc s;
    s.eventNames = {"OnLeave", "OnEnter", "OnDone", "OnClick"};
    s.npcPortraitName = "portrait.png";
    s.npcText = "npc says";
    s.heroText = "hero says";
    s.popUpKind = 3;
    s.alphaBlended = 0;
    s.pickable = 0;
    s.busy = 1;
    s.hoverTarget = 1;
    s.visible = 0;
    s.highlightTarget = 1;
    s.hoverCursor = "MOUSE_GEAR";
    s.flyPictureName = "fly.png";
    s.flyModelName = "fly.3D";
    s.centered = 1;
    s.imageName = "image.png";
    s.modelName = "model.3D";
    s.name = "Open";
    s.altName = "Alt";
    // Each channel triple is start, end, duration, as the checks below read them back:
    // TimeChannel.End is 0.9 and TimeChannel.Duration is 2.0.
    s.time = {0.1f, 0.9f, 2.0f};
    s.positionStart = {1, 2, 3};
    s.positionEnd = {4, 5, 6};
    s.positionDuration = 1.5f;
    s.rotationX = {0.1f, 0.2f, 0.3f};
    s.rotationZ = {0.4f, 0.5f, 0.6f};
    s.rotationY = {0.7f, 0.8f, 0.9f};
    s.scale = {2.0f, 3.0f, 4.0f};
    s.opacity = {0.5f, 0.25f, 5.0f};
    s.nextState = "Next";
    s.clickState = "Clicked";
    s.effectName = "HIGLIGHT_EFFECT";
    s.soundName = "door_open";
    return s;
}

// Reads from memory through a FileReader bounded by the string's size, so a cut or bent record can
// only end short, never run past the buffer.
int32_t LoadState(ObjectState& state, const std::string& bytes) {
    FileReader reader(bytes.data(), bytes.size());
    return state.Load(reader);
}

class ObjectStateTest : public LevelTest {};

TEST_F(ObjectStateTest, RecordReadsEveryFieldAndWritesTheSameBytes) {
    // The same bytes feed Load and serve as the reference for Save, so the round trip must give
    // identical bytes, field order and string counts included.
    const std::string bytes = levelfix::StateRecord(FullState());
    FILE* file = StreamOf(bytes);
    ASSERT_NE(file, nullptr);
    ObjectState state;
    EXPECT_EQ(state.Load(file), kStatusOk);
    // The stream is closed right after Load, so every value checked below must already sit in the
    // state.
    std::fclose(file);

    EXPECT_STREQ(state.GetEventName(kEventLeave), "OnLeave");
    EXPECT_STREQ(state.GetEventName(kEventClick), "OnClick");
    EXPECT_EQ(state.NpcPortraitName, "portrait.png");
    EXPECT_EQ(state.NpcText, "npc says");
    EXPECT_EQ(state.HeroText, "hero says");
    EXPECT_EQ(state.PopUpKind, 3);
    EXPECT_EQ(state.AlphaBlended, 0);
    EXPECT_EQ(state.Pickable, 0);
    EXPECT_EQ(state.Busy, 1);
    EXPECT_EQ(state.HoverTarget, 1);
    EXPECT_EQ(state.Visible, 0);
    EXPECT_EQ(state.HighlightTarget, 1);
    EXPECT_EQ(state.HoverCursor, "MOUSE_GEAR");
    EXPECT_EQ(state.FlyPictureName, "fly.png");
    EXPECT_EQ(state.FlyModelName, "fly.3D");
    EXPECT_EQ(state.Centered, 1);
    EXPECT_EQ(state.ImageName, "image.png");
    EXPECT_EQ(state.ModelName, "model.3D");
    EXPECT_EQ(state.Name, "Open");
    EXPECT_EQ(state.AltName, "Alt");
    EXPECT_FLOAT_EQ(state.TimeChannel.End, 0.9f);
    EXPECT_FLOAT_EQ(state.TimeChannel.Duration, 2.0f);
    EXPECT_FLOAT_EQ(state.PositionChannel.Start.z, 3.0f);
    EXPECT_FLOAT_EQ(state.PositionChannel.End.x, 4.0f);
    EXPECT_FLOAT_EQ(state.PositionChannel.Duration, 1.5f);
    EXPECT_FLOAT_EQ(state.RotationXChannel.Start, 0.1f);
    EXPECT_FLOAT_EQ(state.RotationZChannel.End, 0.5f);
    EXPECT_FLOAT_EQ(state.RotationYChannel.Duration, 0.9f);
    EXPECT_FLOAT_EQ(state.ScaleChannel.End, 3.0f);
    EXPECT_FLOAT_EQ(state.OpacityChannel.Duration, 5.0f);
    EXPECT_EQ(state.NextState, "Next");
    EXPECT_EQ(state.ClickState, "Clicked");
    EXPECT_EQ(state.EffectName, "HIGLIGHT_EFFECT");
    EXPECT_EQ(state.SoundName, "door_open");

    // Saved stores Save's result through this pointer; the -1 start means the check below fails if
    // nothing was stored.
    int32_t status = -1;
    EXPECT_EQ(Saved([&](FILE* f) { return state.Save(f); }, &status), bytes);
    EXPECT_EQ(status, kStatusOk);
}

// Load fills only each channel's start, end and duration. Current keeps the constructed values
// (scale 1, position 0) until Start copies each start into it: scale 2.0, position y 2.0, opacity
// 0.5.
TEST_F(ObjectStateTest, CurrentValuesComeBackOnlyAfterStart) {
    ObjectState state;
    ASSERT_EQ(LoadState(state, levelfix::StateRecord(FullState())), kStatusOk);
    EXPECT_FLOAT_EQ(state.ScaleChannel.Current, 1.0f);
    EXPECT_FLOAT_EQ(state.PositionChannel.Current.x, 0.0f);
    state.Start();
    EXPECT_FLOAT_EQ(state.ScaleChannel.Current, 2.0f);
    EXPECT_FLOAT_EQ(state.PositionChannel.Current.y, 2.0f);
    EXPECT_FLOAT_EQ(state.OpacityChannel.Current, 0.5f);
}

// The static_cast picks the FILE* overloads of Load and LoadScreenIndex rather than the FileReader
// ones.
TEST_F(ObjectStateTest, NullFileFailsEveryRecordOperation) {
    ObjectState state;
    EXPECT_EQ(state.Save(nullptr), kStatusFail);
    EXPECT_EQ(state.Load(static_cast<FILE*>(nullptr)), kStatusFail);
    EXPECT_EQ(state.SaveScreenIndex(nullptr), kStatusFail);
    EXPECT_EQ(state.LoadScreenIndex(static_cast<FILE*>(nullptr)), kStatusFail);
}

// Cuts run 0, 7, 14 and on, always short of the whole size, so the empty record and many partial
// fields are tried.
TEST_F(ObjectStateTest, DamagedRecordsFailWithoutReadingPastTheData) {
    const std::string whole = levelfix::StateRecord(FullState());
    // Every cut of the record fails.
    for (size_t cut = 0; cut < whole.size(); cut += 7) {
        ObjectState state;
        EXPECT_EQ(LoadState(state, whole.substr(0, cut)), kStatusFail) << "cut at " << cut;
    }
    StateDesc manyEvents = FullState();
    // A count this large cannot fit in the record's remaining bytes, so Load is expected to fail
    // on it.
    manyEvents.eventCount = 0x40000000u;
    StateDesc longName = FullState();
    const std::string bentName = levelfix::StateRecord(longName);
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::string hugeString = bentName;
    // The count of the first event name claims more bytes than the record holds.
    hugeString.replace(4, 4, levelfix::U32(0xFFFFFFF0u));
    // Both bent records must fail the same way the cut ones do.
    const Case cases[] = {
        {"event count past the data", levelfix::StateRecord(manyEvents)},
        {"string count past the data", hugeString},
    };
    for (const Case& c : cases) {
        ObjectState state;
        EXPECT_EQ(LoadState(state, c.bytes), kStatusFail) << c.what;
    }
}

// The reader takes all four counted bytes, then keeps only the part before the first zero. Name,
// read next, still comes out as "Open", which shows no stray byte was left behind.
TEST_F(ObjectStateTest, NamesWithoutTerminatorEndAtTheirFirstZeroByte) {
    StateDesc desc = NamedState("Open");
    desc.altName = std::string("Al\0t", 4);
    ObjectState state;
    ASSERT_EQ(LoadState(state, levelfix::StateRecord(desc)), kStatusOk);
    EXPECT_EQ(state.AltName, "Al");
    EXPECT_EQ(state.Name, "Open");
}

// GetEventName gives nullptr both for an index outside 0 to size-1 and for an empty name, so a
// caller needs one test. Here -1 and 4 fall outside the four slots, and a cleared list has no
// valid slot at all.
TEST_F(ObjectStateTest, EventSlotsOutsideTheListAndEmptyNamesGiveNone) {
    ObjectState state;
    state.EventNames = {"", "Enter", "", ""};
    EXPECT_EQ(state.GetEventName(kEventLeave), nullptr);
    EXPECT_STREQ(state.GetEventName(kEventEnter), "Enter");
    EXPECT_EQ(state.GetEventName(-1), nullptr);
    EXPECT_EQ(state.GetEventName(4), nullptr);
    state.EventNames.clear();
    EXPECT_EQ(state.GetEventName(kEventEnter), nullptr);
}

// start, end and duration set the time channel, after is the seconds passed to one Update, and
// expected is the Current that should follow.
struct ChannelCase {
    const char* what;
    float start;
    float end;
    float duration;
    float after;
    float expected;
};

TEST_F(ObjectStateTest, TimeChannelRunsAndWrapsIntoTheUnitRange) {
    // Traced with start 0.5, end 1.5, duration 2: after 0.5 s, 0.5 + 1.0 * 0.25 = 0.75. After 1.0
    // s the value is exactly 1.0, which is kept as is. After 1.5 s it is 1.25, which wraps to
    // 0.25. After 9 s it holds the end 1.5, which wraps to 0.5. Zero or tiny durations hold the
    // start, and starts of 1.25 and -0.25 wrap already at Start.
    const ChannelCase cases[] = {
        {"half way", 0.5f, 1.5f, 2.0f, 0.5f, 0.75f},
        {"exactly one stays", 0.5f, 1.5f, 2.0f, 1.0f, 1.0f},
        {"above one wraps", 0.5f, 1.5f, 2.0f, 1.5f, 0.25f},
        {"held at the end", 0.5f, 1.5f, 2.0f, 9.0f, 0.5f},
        {"tiny duration holds the start", 0.25f, 0.75f, 0.00001f, 1.0f, 0.25f},
        {"zero duration holds the start", 0.25f, 0.75f, 0.0f, 1.0f, 0.25f},
        {"start above one wraps at once", 1.25f, 1.25f, 0.0f, 0.0f, 0.25f},
        {"negative start wraps", -0.25f, -0.25f, 0.0f, 0.0f, 0.75f},
    };
    for (const ChannelCase& c : cases) {
        ObjectState state;
        state.TimeChannel = AnimationChannel{c.start, c.end, 0.0f, c.duration, 0.0f};
        state.Start();
        state.Update(c.after);
        EXPECT_NEAR(state.TimeChannel.Current, c.expected, 1e-5f) << c.what;
    }
}

// A fresh state has zero durations everywhere, so it is finished as soon as it starts.
TEST_F(ObjectStateTest, FinishedOnlyWhenEveryChannelHasRun) {
    ObjectState idle;
    idle.Start();
    EXPECT_EQ(idle.IsFinished(), 1);

    ObjectState moving;
    moving.PositionChannel.Duration = 1.0f;
    moving.OpacityChannel.Duration = 0.5f;
    moving.Start();
    EXPECT_EQ(moving.IsFinished(), 0);
    moving.Update(0.6f);
    EXPECT_EQ(moving.IsFinished(), 0);
    // Elapsed is clamped to the duration: 0.6 s passed but 0.5 is stored. Only after 0.6 + 0.4 =
    // 1.0 s does the position channel also finish.
    EXPECT_FLOAT_EQ(moving.OpacityChannel.Elapsed, 0.5f);
    moving.Update(0.4f);
    EXPECT_EQ(moving.IsFinished(), 1);

    // Starting again restarts every timer.
    moving.Start();
    EXPECT_EQ(moving.IsFinished(), 0);
    EXPECT_FLOAT_EQ(moving.PositionChannel.Elapsed, 0.0f);
}

// A fraction of 0.5 / 2 = 0.25 is applied to each axis alone: x 0→4 gives 1, y 10→20 gives 12.5, z
// -2→2 gives -1.
TEST_F(ObjectStateTest, PositionChannelMovesComponentWise) {
    ObjectState state;
    state.PositionChannel.Start = Vector3(0.0f, 10.0f, -2.0f);
    state.PositionChannel.End = Vector3(4.0f, 20.0f, 2.0f);
    state.PositionChannel.Duration = 2.0f;
    state.Start();
    state.Update(0.5f);
    EXPECT_FLOAT_EQ(state.PositionChannel.Current.x, 1.0f);
    EXPECT_FLOAT_EQ(state.PositionChannel.Current.y, 12.5f);
    EXPECT_FLOAT_EQ(state.PositionChannel.Current.z, -1.0f);
}

// Start asks the world for one balloon per non-empty text. The NPC text uses the NpcPortrait
// handle as its speaker and the hero text uses -1. HasTexts is 1 when either text is set.
TEST_F(ObjectStateTest, StartShowsTheNpcAndHeroTexts) {
    ObjectState state;
    state.NpcText = "Who goes there?";
    state.HeroText = "A friend.";
    state.NpcPortrait = 7;
    state.Start();
    ASSERT_EQ(world.balloons.size(), 2u);
    EXPECT_EQ(world.balloons[0].speaker, 7);
    EXPECT_EQ(world.balloons[0].text, "Who goes there?");
    EXPECT_EQ(world.balloons[1].speaker, -1);
    EXPECT_EQ(world.balloons[1].text, "A friend.");
    EXPECT_EQ(state.HasTexts(), 1);
    EXPECT_EQ(ObjectState().HasTexts(), 0);
    // Starting again asks again; the world refuses a text it already shows.
    state.Start();
    EXPECT_EQ(world.balloons.size(), 4u);
}

// After 0.7 s the position channel (duration 1.5) is still running, so an unclamped Elapsed and a
// mid-way Current are what get copied. The later edits to Name and EventNames[0] must not reach
// the copy.
TEST_F(ObjectStateTest, CloneIsADeepCopyWithChannelValuesAndHandles) {
    ObjectState state;
    ASSERT_EQ(LoadState(state, levelfix::StateRecord(FullState())), kStatusOk);
    state.Start();
    state.Update(0.7f);
    state.Image = 4;
    state.ImageIsAnimation = 1;
    state.Model = 2;
    state.SoundId = 9;
    state.ScreenIndex = 5;

    const std::unique_ptr<ObjectState> copy = state.Clone();
    EXPECT_EQ(Saved([&](FILE* f) { return copy->Save(f); }), Saved([&](FILE* f) { return state.Save(f); }));
    EXPECT_FLOAT_EQ(copy->TimeChannel.Current, state.TimeChannel.Current);
    EXPECT_FLOAT_EQ(copy->PositionChannel.Elapsed, 0.7f);
    EXPECT_EQ(copy->Image, 4);
    EXPECT_EQ(copy->ImageIsAnimation, 1);
    EXPECT_EQ(copy->Model, 2);
    EXPECT_EQ(copy->SoundId, 9);
    EXPECT_EQ(copy->ScreenIndex, 5);
    state.Name = "Changed";
    state.EventNames[0] = "Changed";
    EXPECT_EQ(copy->Name, "Open");
    EXPECT_STREQ(copy->GetEventName(kEventLeave), "OnLeave");

    // A cleared state still gives a copy with four event slots.
    state.Clear();
    EXPECT_EQ(state.Clone()->EventNames.size(), 4u);
}

// Clear empties the event list, while a constructed state has its own list. The list is therefore
// copied from a fresh state before the byte comparison, so every other saved field must already
// match the constructed defaults.
TEST_F(ObjectStateTest, ClearRestoresTheDefaults) {
    ObjectState state;
    ASSERT_EQ(LoadState(state, levelfix::StateRecord(FullState())), kStatusOk);
    state.Start();
    state.ScreenIndex = 3;
    state.Image = 1;
    state.Model = 1;
    state.Clear();
    const ObjectState fresh;
    EXPECT_TRUE(state.EventNames.empty());
    EXPECT_EQ(state.ScreenIndex, 0);
    EXPECT_EQ(state.AlphaBlended, 1);
    EXPECT_EQ(state.Pickable, 1);
    EXPECT_EQ(state.Visible, 1);
    EXPECT_EQ(state.Busy, 0);
    EXPECT_EQ(state.Image, -1);
    EXPECT_EQ(state.Model, -1);
    EXPECT_TRUE(state.Name.empty());
    EXPECT_FLOAT_EQ(state.ScaleChannel.Current, 1.0f);
    EXPECT_FLOAT_EQ(state.OpacityChannel.Start, 1.0f);
    EXPECT_FLOAT_EQ(state.TimeChannel.Duration, 0.0f);
    state.EventNames = fresh.EventNames;
    EXPECT_EQ(Saved([&](FILE* f) { return state.Save(f); }), Saved([&](FILE* f) { return fresh.Save(f); }));
}

// The screen index is saved as four bytes on its own. A reader holding only two bytes fails, and
// the value loaded before (6) stays in place.
TEST_F(ObjectStateTest, ScreenIndexIsOneInt32) {
    ObjectState state;
    state.ScreenIndex = -3;
    EXPECT_EQ(Saved([&](FILE* f) { return state.SaveScreenIndex(f); }), levelfix::I32(-3));
    ObjectState loaded;
    const std::string bytes = levelfix::I32(6);
    FileReader reader(bytes.data(), bytes.size());
    EXPECT_EQ(loaded.LoadScreenIndex(reader), kStatusOk);
    EXPECT_EQ(loaded.ScreenIndex, 6);
    FileReader empty(bytes.data(), 2);
    EXPECT_EQ(loaded.LoadScreenIndex(empty), kStatusFail);
    EXPECT_EQ(loaded.ScreenIndex, 6);
}

// ---- Graphics -------------------------------------------------------------------------------

class ObjectStateGraphicsTest : public LevelTest {
  protected:
    // A sprite-sheet layout of one 8 x 8 frame on one part.
    void WriteLayout(const std::string& base) {
        // The layout goes to base + ".DAT": one part holding one 8 x 8 frame entry at 0, 0, 0.
        SpriteSheetBuilder layout;
        layout.frameWidth = 8;
        layout.frameHeight = 8;
        layout.parts.push_back(SpriteSheetPart{{SpriteSheetFrameEntry{0, 0, 0}}, std::nullopt});
        WriteData(base + ".DAT", layout.Build());
    }
    // Always writes 8 x 8 24-bit BMP bytes, whatever the extension. LoadGraphics decides by which
    // file names exist, so the contents only need to load.
    void Touch(const std::string& name) { WriteData(name, texfix::Bmp24(texfix::Picture(8, 8))); }
};

// Naming rules shown by the cases: a "_mm00" file gives an alpha texture, and a "_part00" file
// with a layout gives a sprite sheet. Numbered "_00", "_01" files give one frame each, counted up
// to the first missing number (GAP_00 then GAP_02 gives 1). File names are matched in any letter
// case, and an unknown extension registers nothing.
TEST_F(ObjectStateGraphicsTest, PictureKindFollowsTheFilesThatExist) {
    struct Case {
        const char* what;
        const char* imageName;
        std::vector<std::string> files;
        int32_t isAnimation;
        int32_t frames;       // animations: the frame count; -1 for a texture
        int32_t textureKind;  // textures: the kind
        bool registered;
    };
    const Case cases[] = {
        {"mip and alpha files", "Pics/Cup.png", {"pics/CUP_mm00.PNG"}, 0, -1, kTextureKindAlpha, true},
        {"plain picture", "pics/plate.bmp", {"pics/plate.bmp"}, 0, -1, kTextureKindPlain, true},
        {"alpha sprite sheet", "pics/bird.png", {"pics/BIRD_part00_mm00.PNG"}, 1, 1, -1, true},
        {"plain sprite sheet", "pics/fish.tga", {"pics/FISH_part00.TGA"}, 1, 1, -1, true},
        {"alpha frame files",
         "pics/flag.png",
         {"pics/FLAG_00_mm00.PNG", "pics/FLAG_01_mm00.PNG"},
         1,
         2,
         -1,
         true},
        {"plain frame files", "pics/wave.jpeg", {"pics/WAVE_00.JPEG", "pics/WAVE_01.JPEG"}, 1, 2, -1, true},
        {"frame files stop at the first gap",
         "pics/gap.bmp",
         {"pics/GAP_00.BMP", "pics/GAP_02.BMP"},
         1,
         1,
         -1,
         true},
        {"no known extension", "pics/leaf.gif", {"pics/leaf.gif"}, 0, -1, -1, false},
        {"no file at all", "pics/none.png", {}, 0, -1, -1, false},
    };
    for (const Case& c : cases) {
        // Each case starts from empty managers, so the counts below begin at 0 and no name
        // registered in an earlier case can be found.
        ResetRenderManagers();
        for (const std::string& file : c.files) Touch(file);
        // Sprite-sheet cases get a layout named after the image without its extension, so
        // "pics/bird.png" gets "pics/bird.DAT".
        if (std::string(c.what).find("sprite sheet") != std::string::npos) {
            std::string base = c.imageName;
            WriteLayout(base.substr(0, base.rfind('.')));
        }
        ObjectState state;
        state.ImageName = c.imageName;
        // LoadGraphics reports success even when no file is found; the handle staying -1 is the
        // only sign.
        EXPECT_EQ(state.LoadGraphics(), kStatusOk);
        EXPECT_EQ(state.ImageIsAnimation, c.isAnimation) << c.what;
        if (!c.registered) {
            EXPECT_EQ(state.Image, -1) << c.what;
            EXPECT_EQ(g_Application->GetTextureManager().GetCount(), 0) << c.what;
            EXPECT_EQ(g_Application->GetAnimationManager().GetCount(), 0) << c.what;
            continue;
        }
        ASSERT_GE(state.Image, 0) << c.what;
        if (c.isAnimation != 0) {
            const SpriteSheetAnimation* animation =
                g_Application->GetAnimationManager().GetAnimation(state.Image);
            ASSERT_NE(animation, nullptr) << c.what;
            EXPECT_EQ(animation->GetFrameCount(), c.frames) << c.what;
            // The animation is registered under the image name as given, not under the name of the
            // file that was found.
            EXPECT_EQ(g_Application->GetAnimationManager().FindByName(c.imageName), state.Image) << c.what;
        } else {
            const Texture* texture = g_Application->GetTextureManager().GetTexture(state.Image);
            ASSERT_NE(texture, nullptr) << c.what;
            EXPECT_EQ(texture->GetKind(), c.textureKind) << c.what;
            EXPECT_EQ(g_Application->GetTextureManager().FindByName(c.imageName), state.Image) << c.what;
        }
    }
}

// The two names differ only in letter case, so the second lookup finds the first entry. The
// manager keeps one texture, and it is loaded on the device.
TEST_F(ObjectStateGraphicsTest, ARegisteredNameIsFoundNotRegisteredAgain) {
    Touch("pics/plate.bmp");
    ObjectState first;
    first.ImageName = "pics/plate.bmp";
    ObjectState second;
    second.ImageName = "PICS/PLATE.BMP";
    first.LoadGraphics();
    second.LoadGraphics();
    EXPECT_EQ(first.Image, second.Image);
    EXPECT_EQ(g_Application->GetTextureManager().GetCount(), 1);
    EXPECT_TRUE(g_Application->GetTextureManager().GetTexture(first.Image)->IsLoaded());
}

// The portrait and the flight picture share one name, so they resolve to one animation and one
// handle. Missing models leave Model and FlyModel at -1. The sound id is whatever FindSound
// returns for the name, here negative.
TEST_F(ObjectStateGraphicsTest, PortraitFlightPictureModelsAndSoundResolve) {
    WriteLayout("faces/nemo");
    Touch("faces/NEMO_part00.png");
    ObjectState state;
    state.NpcPortraitName = "faces/nemo.png";
    state.FlyPictureName = "faces/nemo.png";
    state.ModelName = "missing.3D";
    state.SoundName = "no such sound";
    state.LoadGraphics();
    EXPECT_GE(state.NpcPortrait, 0);
    EXPECT_EQ(state.FlyPicture, state.NpcPortrait);
    EXPECT_EQ(g_Application->GetAnimationManager().GetCount(), 1);
    EXPECT_EQ(state.Model, -1);
    EXPECT_EQ(state.FlyModel, -1);
    EXPECT_EQ(state.SoundId, g_Application->FindSound("no such sound"));
    EXPECT_LT(state.SoundId, 0);

    // With every name empty, each handle stays at -1.
    ObjectState silent;
    silent.LoadGraphics();
    EXPECT_EQ(silent.SoundId, -1);
    EXPECT_EQ(silent.NpcPortrait, -1);
}

// ReleaseGraphics unloads the device texture and sets the handles to -1, but the manager keeps its
// entry. ReloadGraphics therefore finds the same handle by name and loads the same texture object
// again.
TEST_F(ObjectStateGraphicsTest, ReleaseDropsTheDeviceTextureAndTheHandles) {
    Touch("pics/plate.bmp");
    ObjectState state;
    state.ImageName = "pics/plate.bmp";
    state.LoadGraphics();
    const int32_t handle = state.Image;
    ASSERT_GE(handle, 0);
    Texture* texture = g_Application->GetTextureManager().GetTexture(handle);
    ASSERT_TRUE(texture->IsLoaded());
    EXPECT_EQ(state.ReleaseGraphics(), kStatusOk);
    EXPECT_FALSE(texture->IsLoaded());
    EXPECT_EQ(state.Image, -1);
    EXPECT_EQ(state.NpcPortrait, -1);
    EXPECT_EQ(state.Model, -1);
    EXPECT_EQ(state.SoundId, -1);
    state.ReloadGraphics();
    EXPECT_EQ(state.Image, handle);
    EXPECT_TRUE(texture->IsLoaded());
}

}  // namespace
