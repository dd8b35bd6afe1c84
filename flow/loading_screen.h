#pragma once
// The loading screen (id 3): fades in over the world with the page-burn transition, runs the
// book-loading steps one per frame under a gate picture, a progress bar, a percentage and a
// random tip, then opens the chapter card or the comics on top of itself and fades out.

#include <cstdint>
#include <string>

#include "flow/screen.h"

class LoadingScreen : public Screen {
  public:
    LoadingScreen();

    int32_t Layout() override;
    int32_t Update(float step, gfx::Device* device) override;
    int32_t RenderSecondPass(gfx::Device* device) override;
    int32_t RenderFirstPass(gfx::Device* device) override;
    int32_t OnKeyDown(uint16_t key) override;
    int32_t OnMouseDown(int32_t x, int32_t y, int32_t flags) override;
    int32_t OnMouseMove(int32_t x, int32_t y, int32_t dx, int32_t dy) override;

    // 1 while active, within its steps and not done.
    int32_t IsLoading() const;

    // Text number of the tip (-1: none).
    int32_t tipNumber = -1;
    // Set once every step has run and the next screen is open.
    int32_t done = 0;
    // After loading: rises by 3 per second to 1; the frame's cursor alpha.
    float cursorAlpha = 0.0f;
    // The next step 0..20 and the last one.
    int32_t step = 0;
    int32_t lastStep = 20;
    // Set by the main menu that opens this screen: close it when loading starts or ends.
    int32_t closeMainMenu = 0;

    // The tip shown last by any loading screen (-1 none).
    static int32_t lastTip;

  private:
    void ChooseBackground();
    // Ends the fade-in at once.
    void SkipFadeIn();
    void RunStep();
    // Pushes the chapter card, or the comics when the profile has a comic pending; `shown`
    // pushes it already faded in.
    void OpenNextScreen(bool shown);
    void CloseMainMenuWhenAsked();
    void MoveToCursor();
    // The picture: background, bar, label and tip. Queued with alpha `pictureAlpha`, or drawn at
    // once with alpha 1.
    void DrawPicture(gfx::Device* device, float pictureAlpha, bool immediate);
};

// A tip's text number: 95..115 or 132..141 with an existing text, drawn at random; with
// `excludeLast` not the last tip shown. -1, drawing no number, when there is no candidate.
int32_t ChooseTip(bool excludeLast);
// Text 28 with "%%" made "%" and its first "%s" replaced by the percentage ("37%"); any other
// "%" stays. A missing text is an empty format.
std::string FormatPercent(const char* format, int32_t percent);
