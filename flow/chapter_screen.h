#pragma once
// The chapter page of the book being played: its scenes drawn as cards one under another, with
// a progress icon beside every card, a stamp on every finished scene, a light, glows and sparks
// over the card under the mouse, and two buttons: the pencil (back to the main menu) and the
// replay of the book's comics. A click on a card enters that scene and the page burns away.

#include <cstdint>
#include <vector>

#include "core/vector3.h"
#include "flow/screen.h"

enum ChapterCardState : int32_t {
    kCardMissing = -1,
    kCardNew = 0,
    kCardInProgress = 1,
    kCardDone = 2,
    kCardWaiting = 3,
};

enum ChapterButton : int32_t {
    kChapterButtonReplay = 0,
    kChapterButtonBack = 1,
};

class ChapterScreen : public Screen {
  public:
    ChapterScreen();
    ~ChapterScreen() override;

    int32_t Layout() override;
    int32_t Update(float step, gfx::Device* device) override;
    int32_t RenderSecondPass(gfx::Device* device) override;
    int32_t RenderFirstPass(gfx::Device* device) override;
    int32_t OnKeyDown(uint16_t key) override;
    int32_t OnMouseDown(int32_t x, int32_t y, int32_t flags) override;
    int32_t OnMouseMove(int32_t x, int32_t y, int32_t dx, int32_t dy) override;

    int32_t RefreshCardStates();
    // The card's box in layout units (left and top inclusive).
    static void CardBox(int32_t card, float* left, float* top, float* right, float* bottom);
    // The screen point of a point in card units.
    static Vector3 CardPoint(float u, float v);

    int32_t replayRunning = 0;
    // Set by the pusher: mouse buttons and keys are ignored, and the first active frame picks
    // the card the tutorial leads to.
    int32_t tutorialPending = 0;
    // Set by the pusher: close these screens once this one is active.
    int32_t closeMainMenu = 0;
    int32_t closeComics = 0;
    int32_t closeLoading = 0;
    float glowPhase = 0.0f;
    float sparkTimer = 0.0f;
    std::vector<int32_t> cardStates;
    std::vector<int32_t> doneFlags;
    std::vector<Vector3> stampPlacements;
    std::vector<const char*> sceneTitles;
    int32_t chosenCard = -1;
    int32_t hoveredCard = -1;
    int32_t backHovered = 0;
    int32_t replayHovered = 0;

  protected:
    // The pictures the screen draws and tests its buttons against, and its sounds.
    virtual bool PictureSize(const char* name, int32_t* width, int32_t* height) const;
    virtual bool IsPictureOpaque(const char* name, int32_t x, int32_t y) const;
    virtual void PlayChapterSound(int32_t wellKnownSound, const Vector3& at);

  private:
    bool Tracking() const;
    bool AloneOnStack() const;
    float IconAlpha() const;
    // Where a card's hover sound plays; false without the light picture.
    bool LightCentre(int32_t card, Vector3* at) const;
    bool ButtonHit(int32_t button, int32_t u, int32_t v) const;
    Vector3 ButtonCentre(int32_t button) const;
    void CloseRequestedScreens();
    void SkipClosing();
    void Leave();
    void ChooseCard(int32_t card, bool click);
    void AutoPickForTutorial();
    void SpawnHoverSparks();
};
