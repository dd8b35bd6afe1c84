#pragma once
// The comics screen: the comic cut scenes of the current book, or the ending after the last
// book, played one after another over flickering old-film scratches. It opens and closes
// through the world's page burn, lowers the music while it plays, can be skipped after five
// seconds, and leads on to the chapter cards, the main menu or the first scene.

#include <cstdint>
#include <memory>
#include <vector>

#include "flow/comic.h"
#include "flow/screen.h"

// One old-film scratch: a full-height strip that fades in and out over its short life.
class ComicScratch {
  public:
    explicit ComicScratch(int32_t screenWidth);
    virtual ~ComicScratch() = default;

    int32_t frame = 0;
    float x = 0.0f;
    float alpha = 0.0f;
    float progress = 0.0f;
    float speed = 0.0f;
};

class ComicsScreen : public Screen {
  public:
    ComicsScreen();
    ~ComicsScreen() override;

    int32_t Layout() override;
    int32_t Update(float step, gfx::Device* device) override;
    int32_t RenderSecondPass(gfx::Device* device) override;
    int32_t RenderFirstPass(gfx::Device* device) override;
    int32_t OnKeyDown(uint16_t key) override;
    int32_t OnMouseDown(int32_t x, int32_t y, int32_t flags) override;
    int32_t OnMouseMove(int32_t x, int32_t y, int32_t dx, int32_t dy) override;

    // Replaces the book's comics by the ending sequence.
    void BuildEndingComics();
    // After five seconds of play: jumps to the end of the last comic.
    void SkipToEnd();

    const std::vector<std::unique_ptr<Comic>>& Comics() const { return comics; }
    const std::vector<std::unique_ptr<ComicScratch>>& Scratches() const { return scratches; }

    float scratchAccumulator = 0.0f;
    float activeTime = 0.0f;
    int32_t hintTextId = 155;
    // Set by the creator: enter the first scene of the first book at the end.
    int32_t tutorialPending = 0;
    int32_t endingSequence = 0;
    // The sequence is over and the screen fades to black before the chapter cards; the frame
    // shows the cursor meanwhile, with the leave progress as its alpha.
    int32_t cursorShown = 0;
    float cursorAlpha = 0.0f;
    float comicTime = 0.0f;
    // Set by the creator: close these screens beneath once this one is shown.
    int32_t closeChapter = 0;
    int32_t closeMainMenu = 0;
    int32_t closeLoading = 0;
    int32_t currentComic = 0;

  protected:
    virtual void SetMusicVolume(int32_t volume);
    virtual void SetSoundVolume(int32_t volume);
    virtual void StopAllSounds();

  private:
    void BuildComics(const char* const* names, size_t count);
    void ServeRequests();
    void MusicWhilePlaying();
    void MusicWhileFading(float alpha);
    void EndSequence();
    void EnterFirstScene();
    void UpdateLeaving(float step);
    void UpdateScratches(float step);
    void DrawSkipHint(gfx::Device* device);

    std::vector<std::unique_ptr<ComicScratch>> scratches;
    std::vector<std::unique_ptr<Comic>> comics;
    std::unique_ptr<Comic> cover;
};
