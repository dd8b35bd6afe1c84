#pragma once
// The steps of the tutorial of the first scene: each darkens the screen except for one
// rectangle around its target, points at it with pulsing arrows, shows the guide with a speech
// bubble, waits for the click on the target (or anywhere, for some steps), fades out and arms
// the level trigger that the script continues from.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/vector3.h"
#include "flow/tutorial.h"

// A scene object a step highlights, as the world sees it.
struct TutorialTarget {
    Vector3 position;
    float screenRadius = 0.0f;
    float scale = 1.0f;
    float radius = 0.0f;
    int32_t hasState = 0;
    int32_t viewIndex = -1;
    // The state model's node whose name contains "HintPoint" (empty when none) and its position
    // on the screen.
    std::string hintNode;
    Vector3 hintPosition;
};

// What the tutorial asks of the game world; by default it forwards to g_GameWorld as far as the
// world offers the operation, and tests put a fake in its place.
class TutorialWorld {
  public:
    TutorialWorld() = default;
    virtual ~TutorialWorld() = default;
    TutorialWorld(const TutorialWorld&) = delete;
    TutorialWorld& operator=(const TutorialWorld&) = delete;

    // False when the current level has no such object.
    virtual bool FindTarget(const char* name, TutorialTarget* out);
    virtual const char* GetObjectStateName(const char* name);
    // Switches the object to the state, with the state's sound.
    virtual void SetObjectState(const char* name, const char* state);
    virtual int32_t GetViewCount();
    // The size of the picture of the current level's view; false when it has none.
    virtual bool GetViewPictureSize(int32_t view, int32_t* width, int32_t* height);
    // Turns the camera to the view when the current level has it.
    virtual void TurnCameraToView(int32_t view);
    virtual int32_t IsCameraTurning();
    // The find list's first entry is still being completed.
    virtual int32_t IsFindListPending(const char* list);
    // The carried item is still flying into the inventory.
    virtual int32_t IsItemFlying(const char* item);
    virtual void HoldItem(const char* item);
    virtual int32_t GetBalloonCount();
    // Starts closing the first text balloon.
    virtual void CloseFirstBalloon();
    // The tutorial code of what lies under the point: the HUD buttons, the inventory cell and the
    // level's own targets (GameWorld::GetHudElementUnderCursor); -1 for none.
    virtual int32_t GetTargetAt(int32_t x, int32_t y, int32_t button);
    // Sets the pending-enable flag of the current level's trigger of that name.
    virtual void ArmTrigger(const char* name);
};

struct TutorialArrow {
    Vector3 position;
    Vector3 direction{1.0f, 0.0f, 0.0f};
    int32_t enabled = 0;
    float angle = 0.0f;
};

enum TutorialState : int32_t {
    kTutorialHidden = 0,
    kTutorialAppearing = 1,
    kTutorialShown = 2,
    kTutorialClosing = 3,
};

class TutorialStep : public Tutorial {
  public:
    // Null world: the default one.
    explicit TutorialStep(const char* stepName, TutorialWorld* tutorialWorld = nullptr);
    explicit TutorialStep(int32_t number, TutorialWorld* tutorialWorld = nullptr);
    ~TutorialStep() override;

    // Resets every field and takes the name: "Туториал" and the step number 1..14.
    void Init(const char* stepName);
    int32_t SaveProgress() override;
    int32_t Layout() override;
    int32_t Finish() override;
    int32_t Update(float step, gfx::Device* device) override;
    int32_t RenderSecondPass(gfx::Device* device) override;
    int32_t RenderFirstPass(gfx::Device* device) override;
    int32_t OnMouseDown(int32_t x, int32_t y, int32_t button) override;
    int32_t OnMouseUp(int32_t x, int32_t y, int32_t button) override;
    int32_t OnMouseMove(int32_t x, int32_t y) override;
    int32_t OnKeyDown(uint16_t key) override;
    int32_t OnKeyUp(uint16_t key) override;
    int32_t OnChar(uint8_t character) override;

    // The step begins to close.
    void Close();

    int32_t step = -1;
    int32_t state = kTutorialHidden;
    float fade = 0.0f;
    int32_t fastClose = 0;
    TutorialArrow arrows[4];
    // The highlight picture; when it is not registered the whole screen is darkened.
    const char* shadowImage = nullptr;
    int32_t rectX = 100;
    int32_t rectY = 100;
    int32_t rectW = 100;
    int32_t rectH = 100;
    float shadowAlpha = 0.6f;
    float arrowPulse = 0.0f;
    float arrowFrame = 0.0f;
    int32_t bubbleX = 0;
    int32_t bubbleY = 0;
    int32_t bigBubble = 1;
    int32_t textNumber = -1;
    std::vector<std::string> lines;
    int32_t textFont = 1;
    float textScale = 1.0f;
    uint32_t textColour = 0xFFFFFF;
    int32_t clickToContinue = 0;
    int32_t clickTextNumber = -1;
    int32_t clickFont = 1;
    float clickScale = 1.0f;
    uint32_t clickColour = 0;

  protected:
    // The pictures and texts the step draws; the application's managers and the screen manager's
    // sprite queue by default.
    virtual int32_t TextureId(const char* name) const;
    virtual int32_t AnimationId(const char* name) const;
    virtual bool TextureSize(int32_t texture, float* width, float* height) const;
    virtual bool FrameSize(int32_t animation, float* width, float* height) const;
    virtual void QueueImage(gfx::Device* device, int32_t texture, float x, float y, float width, float height,
                            float alpha);
    virtual void QueueArrow(gfx::Device* device, int32_t animation, float x, float y, float angle, float fraction,
                            float alpha);
    virtual void QueuePortrait(gfx::Device* device, int32_t animation, float x, float y, float width, float height,
                               float fraction, float alpha);
    virtual void DrawLine(int32_t font, float x, float y, const char* text, uint32_t colour, float alpha,
                          int32_t hAlign, int32_t vAlign, float scale);
    virtual float LineHeight(int32_t font) const;
    virtual void PlayStepSound(int32_t wellKnownSound);

  private:
    TutorialWorld& World() const;
    void ApplyStepRow(int32_t width, int32_t height);
    void StandardArrows();
    void ClampBubble(int32_t width, int32_t height);
    void TrackTarget(int32_t width, int32_t height);
    bool Waiting();

    TutorialWorld* world = nullptr;
};

class TutorialStepFactory : public TutorialFactory {
  public:
    std::unique_ptr<Tutorial> Create(const char* name) override;
    std::unique_ptr<Tutorial> CreateByNumber(int32_t number) override;
};
