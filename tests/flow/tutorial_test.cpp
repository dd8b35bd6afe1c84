// Tutorial steps: names and numbers, the step rectangles, target tracking, waits, clicks and
// keys, the saved progress, the big-bubble option and the drawing at several fade values.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "flow/player_profile.h"
#include "platform/gfx_display.h"
#include "flow/tutorial_step.h"
#include "leveldata/object_to_find.h"
#include "leveldata/target_object.h"
#include "scene/game_world.h"
#include "scene/level.h"
#include "core/text_list.h"
#include "platform/recording_device.h"
#include "platform/cp1251.h"
#include "screen_probes.h"
#include "sound/sound_ids.h"

namespace {

// Step names and object names are compared in cp1251, so UTF-8 literals are converted before they
// serve as map keys or expected values.
std::string Cp(const char* utf8) { return cp1251::FromUtf8(utf8); }

// Tests fill the maps and counters to set what the world reports. Each action a step takes is
// appended to calls as text, so the order and arguments of those actions can be checked.
class FakeTutorialWorld : public TutorialWorld {
  public:
    // out is written only when the name is known; an unknown name leaves it untouched and returns
    // false.
    bool FindTarget(const char* name, TutorialTarget* out) override {
        auto it = targets.find(name);
        if (it == targets.end()) return false;
        *out = it->second;
        return true;
    }
    const char* GetObjectStateName(const char* name) override {
        auto it = states.find(name);
        // The pointer refers to the map's own string, so it stays valid only until that entry is
        // replaced.
        return it != states.end() ? it->second.c_str() : nullptr;
    }
    void SetObjectState(const char* name, const char* state) override {
        calls.push_back(std::string("state ") + name + " " + state);
        // Storing the new state lets a later GetObjectStateName return what the step set.
        states[name] = state;
    }
    int32_t GetViewCount() override { return views; }
    bool GetViewPictureSize(int32_t, int32_t*, int32_t*) override { return false; }
    void TurnCameraToView(int32_t view) override { calls.push_back("turn " + std::to_string(view)); }
    int32_t IsCameraTurning() override { return turning; }
    int32_t IsFindListPending(const char*) override { return 0; }
    int32_t IsItemFlying(const char*) override { return 0; }
    void HoldItem(const char* item) override { calls.push_back(std::string("hold ") + item); }
    int32_t GetBalloonCount() override { return balloons; }
    void CloseFirstBalloon() override {
        calls.push_back("close balloon");
        // Each close lowers the count. After one click closes the only balloon, the next click
        // reaches the step itself.
        --balloons;
    }
    // The position is ignored, so the same target number comes back for every point; it is -1 by
    // default.
    int32_t GetTargetAt(int32_t, int32_t, int32_t) override { return target; }
    void ArmTrigger(const char* name) override { calls.push_back(std::string("arm ") + name); }

    std::map<std::string, TutorialTarget> targets;
    std::map<std::string, std::string> states;
    std::vector<std::string> calls;
    int32_t views = 0;
    int32_t turning = 0;
    int32_t balloons = 0;
    int32_t target = -1;
};

// Records what a step draws; every picture exists, 100 x 80, every animation frame 50 x 40.
class DrawnStep : public TutorialStep {
  public:
    using TutorialStep::TutorialStep;
    // One record per queued draw call; fields that a call does not pass stay zero.
    struct Item {
        std::string what;
        float x, y, w, h, alpha, fraction;
    };
    std::vector<Item> items;
    std::vector<int32_t> sounds;

  protected:
    int32_t TextureId(const char* picture) const override {
        // With missingShadow set, any picture whose name contains "shadow" gets -1; every other
        // picture gets id 1.
        return std::string(picture).find("shadow") != std::string::npos && missingShadow ? -1 : 1;
    }
    int32_t AnimationId(const char* animation) const override {
        // Animations named with "avatar01" get id 2, which QueuePortrait records as "appear"; all
        // others are recorded as "portrait".
        return std::string(animation).find("avatar01") != std::string::npos ? 2 : 3;
    }
    bool TextureSize(int32_t, float* width, float* height) const override {
        *width = 100.0f;
        *height = 80.0f;
        return true;
    }
    bool FrameSize(int32_t, float* width, float* height) const override {
        *width = 50.0f;
        *height = 40.0f;
        return true;
    }
    void QueueImage(gfx::Device*, int32_t, float x, float y, float w, float h, float alpha) override {
        items.push_back({"image", x, y, w, h, alpha, 0});
    }
    void QueueArrow(gfx::Device*, int32_t, float x, float y, float, float fraction, float alpha) override {
        items.push_back({"arrow", x, y, 0, 0, alpha, fraction});
    }
    void QueuePortrait(gfx::Device*, int32_t animation, float x, float y, float w, float h, float fraction,
                       float alpha) override {
        items.push_back({animation == 2 ? "appear" : "portrait", x, y, w, h, alpha, fraction});
    }
    void DrawLine(int32_t, float x, float y, const char* text, uint32_t, float alpha, int32_t, int32_t,
                  float) override {
        items.push_back({std::string("text ") + text, x, y, 0, 0, alpha, 0});
    }
    float LineHeight(int32_t) const override { return 20.0f; }
    void PlayStepSound(int32_t sound) override { sounds.push_back(sound); }

  public:
    bool missingShadow = false;
};

class TutorialTest : public ScreenTest {
  protected:
    // Adds a profile, makes it current and seeds its tutorial progress, so that steps read and
    // write this profile.
    PlayerProfile* Profile(int32_t next, int32_t last) {
        app->AddProfile("Tester");
        app->SelectProfile(app->GetProfileCount() - 1);
        PlayerProfile* profile = app->GetProfile(app->GetCurrentProfileIndex());
        profile->TutorialNextStep = next;
        profile->TutorialLastStep = last;
        return profile;
    }
    static std::string Name(int32_t number) {
        char buffer[64];
        // For example, number 5 gives the cp1251 word followed by "05".
        std::snprintf(buffer, sizeof buffer, "%s%02i", Cp("Туториал").c_str(), number);
        return buffer;
    }
    std::unique_ptr<DrawnStep> Step(int32_t number) { return std::make_unique<DrawnStep>(number, &fake); }
    // Runs the step into its shown state.
    static void Show(TutorialStep& step) {
        // Runs at most 30 ticks of 0.05 s, 1.5 s in all, and stops as soon as the step leaves the
        // appearing state.
        for (int32_t i = 0; i < 30 && step.state == kTutorialAppearing; ++i) step.Update(0.05f, nullptr);
    }

    FakeTutorialWorld fake;
};

TEST_F(TutorialTest, StepRectanglesAndBubblesAt1024x768) {
    ASSERT_EQ(app->GetWidth(), 1024);
    ASSERT_EQ(app->GetHeight(), 768);
    struct Case {
        int32_t step, x, y, w, h, bubbleX, bubbleY;
    };
    // A negative y, as for steps 1 and 13, places the rectangle partly above the screen's top
    // edge.
    const Case cases[] = {
        {1, 392, -35, 240, 150, 196, 250},  {2, 94, 667, 130, 120, 94, 279},   {4, 713, 667, 130, 120, 211, 279},
        {5, 558, 658, 90, 90, 196, 100},    {6, 854, 205, 190, 358, 122, 240}, {8, 376, 658, 90, 90, 196, 100},
        {9, 947, 616, 86, 86, 196, 100},    {10, 509, 208, 504, 191, 196, 460}, {13, 325, -35, 150, 150, 196, 250},
        {14, 376, 658, 90, 90, 196, 100},   {3, 100, 100, 150, 150, 350, 100},
    };
    for (const Case& c : cases) {
        auto step = Step(c.step);
        EXPECT_EQ(step->step, c.step);
        EXPECT_EQ(step->rectX, c.x) << c.step;
        EXPECT_EQ(step->rectY, c.y) << c.step;
        EXPECT_EQ(step->rectW, c.w) << c.step;
        EXPECT_EQ(step->rectH, c.h) << c.step;
        EXPECT_EQ(step->bubbleX, c.bubbleX) << c.step;
        EXPECT_EQ(step->bubbleY, c.bubbleY) << c.step;
    }
    auto first = Step(1);
    // Step 1's arrows: the first sits at y 38, the third at y 136 pointing up, and the fourth is
    // disabled.
    EXPECT_FLOAT_EQ(first->arrows[0].position.y, 38.0f);
    EXPECT_FLOAT_EQ(first->arrows[2].position.y, 136.0f);
    EXPECT_FLOAT_EQ(first->arrows[2].direction.y, -1.0f);
    EXPECT_EQ(first->arrows[3].enabled, 0);
    EXPECT_EQ(first->clickToContinue, 1);
    EXPECT_EQ(Step(2)->fastClose, 1);
}

TEST_F(TutorialTest, TrackedTargetKeepsTheBubbleOnScreen) {
    TutorialTarget wheel;
    wheel.position = Vector3(1000.0f, 300.0f, 0.0f);
    wheel.screenRadius = 30.0f;
    fake.targets[Cp("Штурвал01")] = wheel;
    auto step = Step(3);
    step->Update(0.01f, nullptr);
    // The wheel lies at x 1000, near the right edge. The 632-px bubble is shifted to stay inside
    // the 1024-px screen, and its y is clamped at 0.
    EXPECT_EQ(step->rectX, 950);
    EXPECT_EQ(step->rectW, 100);
    EXPECT_GE(step->bubbleX, 0);
    EXPECT_LE(step->bubbleX + 632, 1024);
    EXPECT_EQ(step->bubbleY, 0) << "int(250 - 288) clamped to 0";

    // Hint node with an object radius of 0: the screen radius stays, the node's point is used.
    TutorialTarget chest;
    chest.position = Vector3(500.0f, 400.0f, 0.0f);
    chest.screenRadius = 40.0f;
    chest.radius = 0.0f;
    chest.hasState = 1;
    chest.viewIndex = 2;
    chest.hintNode = "HintPoint200";
    chest.hintPosition = Vector3(600.0f, 450.0f, 0.0f);
    fake.targets[Cp("Сундук01")] = chest;
    auto eleven = Step(11);
    eleven->Update(0.01f, nullptr);
    // Worked: hint point x 600, minus screen radius 40, minus a 30-px margin gives 530; the width
    // is 2 × 40 + 60 = 140.
    EXPECT_EQ(eleven->rectX, 600 - 40 - 30);
    EXPECT_EQ(eleven->rectW, 140);
    // With a radius the node's number scales it: 200 % of scale 1.5 over radius 2.
    fake.targets[Cp("Сундук01")].radius = 2.0f;
    fake.targets[Cp("Сундук01")].scale = 1.5f;
    eleven->Update(0.01f, nullptr);
    // Worked: 40 × 200 % × 1.5 / 2 = 60, so the width becomes 2 × 60 + 60 = 180.
    EXPECT_EQ(eleven->rectW, 2 * 60 + 60);
}

TEST_F(TutorialTest, ProgressIsStoredInTheProfile) {
    // Creating step 5 moves the next step from 0 to 5, and closing it sets next to -1 and last to
    // 5. Closing step 4 then restores next to 5 and sets last to 4. Step 14 changes neither value,
    // on creation or on close.
    PlayerProfile* profile = Profile(0, -1);
    auto five = Step(5);
    EXPECT_EQ(profile->TutorialNextStep, 5);
    five->Close();
    EXPECT_EQ(profile->TutorialNextStep, -1);
    EXPECT_EQ(profile->TutorialLastStep, 5);

    auto four = Step(4);
    four->Close();
    EXPECT_EQ(profile->TutorialNextStep, 5);
    EXPECT_EQ(profile->TutorialLastStep, 4);

    profile->TutorialNextStep = 7;
    profile->TutorialLastStep = 6;
    auto fourteen = Step(14);
    EXPECT_EQ(profile->TutorialNextStep, 7);
    fourteen->Close();
    EXPECT_EQ(profile->TutorialNextStep, 7);
    EXPECT_EQ(profile->TutorialLastStep, 6);
}

TEST_F(TutorialTest, StepNumbersOutsideTheTutorialOpenNothingAndWriteNothing) {
    PlayerProfile* profile = Profile(15, 9);
    // The factory is cleared and then replaced with a real one, so that opening by number builds
    // real steps.
    screens->SetTutorialFactory(nullptr);
    TutorialStepFactory real;
    screens->SetTutorialFactory(&real);
    // The numbers 15, 0, -3 and 99 lie outside the tutorial, and a name without the tutorial word
    // fails too. None of these starts a process or changes the profile.
    for (int32_t number : {15, 0, -3, 99}) {
        EXPECT_EQ(screens->OpenTutorialByNumber(number), kStatusFail) << number;
    }
    EXPECT_EQ(screens->OpenTutorial(Name(15).c_str()), kStatusFail);
    EXPECT_EQ(screens->OpenTutorial("Step 3"), kStatusFail);
    EXPECT_EQ(screens->GetProcessCount(), 0);
    EXPECT_EQ(profile->TutorialNextStep, 15);
    EXPECT_EQ(profile->TutorialLastStep, 9);

    // A valid number opens the step under its cp1251 name and, like creating step 5 above, stores
    // it as the next step.
    EXPECT_EQ(screens->OpenTutorialByNumber(3), kStatusOk);
    EXPECT_EQ(screens->HasTutorial(Name(3).c_str()), 1);
    EXPECT_EQ(profile->TutorialNextStep, 3);
}

TEST_F(TutorialTest, WaitsHoldTheAppearing) {
    // A turning camera, and then a shown balloon, each keep fade at 0 through a 0.5-s tick.
    fake.turning = 1;
    auto step = Step(5);
    step->Update(0.5f, nullptr);
    EXPECT_EQ(step->fade, 0.0f) << "camera turning";
    fake.turning = 0;
    fake.balloons = 1;
    step->Update(0.5f, nullptr);
    EXPECT_EQ(step->fade, 0.0f) << "a balloon is shown";
    auto ten = Step(10);
    // Fade rises at 1 per second, so 0.6 s gives 0.6. Appearing plays the two NPC bubble sounds in
    // this order.
    ten->Update(0.6f, nullptr);
    EXPECT_FLOAT_EQ(ten->fade, 0.6f) << "step 10 ignores balloons";
    EXPECT_EQ(ten->sounds, (std::vector<int32_t>{kSoundBubbleNpc1, kSoundBubbleNpc2}));

    fake.balloons = 0;
    fake.targets[Cp("Капитан01")] = TutorialTarget();
    // Step 8 waits on the captain's state: Idle03 holds it at 0, while Idle09 lets one 0.5-s tick
    // raise fade to 0.5.
    fake.states[Cp("Капитан01")] = "Idle03";
    auto eight = Step(8);
    eight->Update(0.5f, nullptr);
    EXPECT_EQ(eight->fade, 0.0f);
    fake.states[Cp("Капитан01")] = "Idle09";
    eight->Update(0.5f, nullptr);
    EXPECT_FLOAT_EQ(eight->fade, 0.5f);
}

TEST_F(TutorialTest, ClicksAndKeys) {
    // Target 5 makes every click land on step 5's own target.
    fake.target = 5;
    auto step = Step(5);
    // A click while the step is appearing is consumed and changes nothing.
    EXPECT_EQ(step->OnMouseDown(10, 10, 0), kStatusFail) << "still appearing: consumed";
    EXPECT_EQ(step->state, kTutorialAppearing);
    Show(*step);
    ASSERT_EQ(step->state, kTutorialShown);
    fake.balloons = 1;
    // With a balloon up, the click closes that balloon through the world and is consumed. The
    // count falls to 0, so the next click reaches the target.
    EXPECT_EQ(step->OnMouseDown(10, 10, 0), kStatusFail);
    EXPECT_EQ(step->state, kTutorialShown) << "the balloon closes first";
    EXPECT_EQ(step->OnMouseDown(10, 10, 0), kStatusOk) << "the target's click travels on";
    EXPECT_EQ(step->state, kTutorialClosing);
    EXPECT_EQ(step->done, 1);
    EXPECT_EQ(step->OnMouseUp(0, 0, 0), kStatusFail);
    EXPECT_EQ(step->OnMouseMove(0, 0), kStatusFail);

    // Closing at 2 per second, 4 for the fast steps.
    step->Update(0.25f, nullptr);
    // Worked: 1 − 2 × 0.25 = 0.5. The second 0.25 s reaches 0 and marks the step finished, and
    // updates after that fail.
    EXPECT_FLOAT_EQ(step->fade, 0.5f);
    EXPECT_EQ(step->sounds.back(), kSoundBubbleNpc3);
    step->Update(0.25f, nullptr);
    EXPECT_EQ(step->finished, 1);
    EXPECT_EQ(step->Update(0.1f, nullptr), kStatusFail);
    // Finish arms a trigger named by a fixed cp1251 prefix followed by the step's name.
    step->Finish();
    EXPECT_EQ(fake.calls.back(), "arm " + Cp("Закончен") + Name(5));

    auto first = Step(1);
    Show(*first);
    // Key 65 on step 1, which has the continue line, starts closing; on step 2 it leaves the step
    // shown. Both calls are consumed.
    EXPECT_EQ(first->OnKeyDown(65), kStatusFail);
    EXPECT_EQ(first->state, kTutorialClosing) << "a key closes a step with the continue line";
    auto second = Step(2);
    Show(*second);
    EXPECT_EQ(second->OnKeyDown(65), kStatusFail);
    EXPECT_EQ(second->state, kTutorialShown);

    fake.target = 9;
    auto nine = Step(9);
    Show(*nine);
    // Step 9's click sets the hint counter object to Idle05 and moves the captain to Idle10
    // through SetObjectState.
    nine->OnMouseDown(0, 0, 0);
    EXPECT_EQ(fake.states[Cp("СчетчикДляХинтов")], "Idle05");
    EXPECT_EQ(fake.states[Cp("Капитан01")], "Idle10");
}

TEST_F(TutorialTest, BigBubbleComesFromTheOptionsFile) {
    EXPECT_EQ(Step(3)->bigBubble, 0);
    // MakeApp builds the app again so that the new options file is read. Only step 3 reads 1; step
    // 14 reads 0 even though the file sets its flag.
    folders.WriteExe("DATA/options.ini", "[Options]\r\nTutorial_3_BigTextBubble=1\r\nTutorial_14_BigTextBubble=1\r\n");
    MakeApp();
    EXPECT_EQ(Step(3)->bigBubble, 1);
    EXPECT_EQ(Step(4)->bigBubble, 0);
    EXPECT_EQ(Step(14)->bigBubble, 0);
}

TEST_F(TutorialTest, DrawListAtSeveralFades) {
    auto entry = std::make_unique<TextListEntry>();
    // Text entry 116 supplies step 1's line, so lines holds "Hello" and a text item is drawn.
    entry->number = 116;
    entry->hasText = true;
    entry->text = "Hello";
    app->TextTable().push_back(std::move(entry));
    auto step = Step(1);
    ASSERT_FALSE(step->lines.empty());
    struct Case {
        float fade;
        std::vector<std::string> kinds;
    };
    // Step 1: rect (392, -35, 240, 150): strips left, right and bottom, no top strip; three arrows.
    const std::vector<std::string> overlay = {"image", "image", "image", "image", "arrow", "arrow", "arrow"};
    const auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> all = overlay;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    // At 0.25 only the appearing portrait is added. At 0.75 come both portraits, the two bubble
    // images and the text. At 1.0 the appearing portrait is gone.
    const Case cases[] = {
        {0.0f, overlay},
        {0.25f, with({"appear"})},
        {0.75f, with({"appear", "portrait", "image", "image", "text Hello"})},
        {1.0f, with({"portrait", "image", "image", "text Hello"})},
    };
    gfx::PresentParameters params;
    params.backBufferWidth = 1024;
    params.backBufferHeight = 768;
    std::unique_ptr<gfx::Device> recording =
        gfx::CreateRecordingDevice(params, gfx::DisplaySystem::StandardCaps(gfx::DeviceType::Hal));
    gfx::Device* device = recording.get();
    for (const Case& c : cases) {
        step->fade = c.fade;
        step->items.clear();
        ASSERT_EQ(step->RenderSecondPass(device), kStatusOk);
        std::vector<std::string> kinds;
        for (const auto& item : step->items) kinds.push_back(item.what);
        EXPECT_EQ(kinds, c.kinds) << c.fade;
        // The first seven items are the overlay: the four strips at 60 % of fade and the three
        // arrows at fade itself.
        for (size_t i = 0; i < 7; ++i) EXPECT_FLOAT_EQ(step->items[i].alpha, i < 4 ? c.fade * 0.6f : c.fade);
    }
    step->fade = 0.25f;
    step->items.clear();
    step->RenderSecondPass(device);
    // Worked: the 50 × 40 frame drawn at twice its size gives width 100, and the appear fraction
    // is 0.5 at fade 0.25.
    EXPECT_FLOAT_EQ(step->items[7].fraction, 0.5f);
    EXPECT_FLOAT_EQ(step->items[7].w, 100.0f) << "the appearing portrait at twice its frame";
    step->fade = 0.75f;
    step->items.clear();
    step->RenderSecondPass(device);
    // Items 9 and 11 are the bubble and the text. At fade 0.75 they get 0.5 and 0.25, so both
    // trail the overlay's alpha.
    EXPECT_FLOAT_EQ(step->items[9].alpha, 0.5f) << "bubble";
    EXPECT_FLOAT_EQ(step->items[11].alpha, 0.25f) << "text";

    // Arrows back away by up to 60 pixels.
    step->fade = 1.0f;
    step->arrowPulse = 0.5f;
    step->items.clear();
    step->RenderSecondPass(device);
    // arrowPulse 0.5 moves arrow 0 a full 60 px left of its place, and pulse 0 leaves it in place.
    EXPECT_FLOAT_EQ(step->items[4].x, step->arrows[0].position.x - 60.0f);
    step->arrowPulse = 0.0f;
    step->items.clear();
    step->RenderSecondPass(device);
    EXPECT_FLOAT_EQ(step->items[4].x, step->arrows[0].position.x);

    // A rectangle at the top-left corner has no left or top strip; a missing shadow darkens all.
    step->rectX = 0;
    step->rectY = 0;
    step->items.clear();
    step->RenderSecondPass(device);
    EXPECT_EQ(step->items[1].what, "image");
    // With rectX 0 the right strip starts at 0 + 240, the rectangle's width.
    EXPECT_FLOAT_EQ(step->items[1].x, 240.0f) << "right strip first";
    step->missingShadow = true;
    step->items.clear();
    step->RenderSecondPass(device);
    // Without the shadow texture only one image precedes the arrows, so item 1 is already an
    // arrow.
    EXPECT_EQ(step->items[1].what, "arrow");
    // A null device makes the draw fail.
    EXPECT_EQ(step->RenderSecondPass(nullptr), kStatusFail);
}

// The default world answers the camera and find-list waits from the game world itself.
TEST(TutorialWorldTest, CameraAndFindListWaitsReadTheGameWorld) {
    static constexpr const auto& kWheel = "НайтиШтурвал"_cp1251;
    GameWorld gameWorld;
    GameWorld* saved = g_GameWorld;
    // The global game world is swapped for a local one and restored at the end, because the
    // default TutorialWorld reads it.
    g_GameWorld = &gameWorld;
    auto level = std::make_unique<Level>("deck");
    auto list = std::make_unique<TargetObject>();
    list->Name = kWheel.c_str();
    list->Entries.push_back(std::make_unique<ObjectToFind>());
    ObjectToFind* entry = list->Entries[0].get();
    level->TargetObjects.push_back(std::move(list));
    gameWorld.levels.push_back(std::move(level));
    // The current level holds one find list named kWheel, with a single entry that is not yet
    // complete.
    gameWorld.currentLevel = 0;
    TutorialWorld world;
    EXPECT_EQ(world.IsCameraTurning(), 0);
    gameWorld.turning = 1;
    EXPECT_EQ(world.IsCameraTurning(), 1);
    EXPECT_EQ(world.IsFindListPending(kWheel.c_str()), 1);
    // A completion fade of 1 counts the entry as done, so the list is no longer pending; an
    // unknown list name also reads 0.
    entry->CompletionFade = 1.0f;
    EXPECT_EQ(world.IsFindListPending(kWheel.c_str()), 0);
    EXPECT_EQ(world.IsFindListPending("missing"), 0);
    g_GameWorld = saved;
}

}  // namespace
