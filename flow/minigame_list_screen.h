#pragma once
// The list of the replayable mini-games, six to a page, each with its thumbnail and numbered
// title; a solved one can be replayed. It opens and closes through the world's page burn.

#include <cstdint>
#include <vector>

#include "core/vector3.h"
#include "flow/screen.h"

enum MinigameListButton : int32_t {
    kListButtonBack = 0,
    kListButtonNext = 1,
    kListButtonPrevious = 2,
};

class MiniGameListScreen : public Screen {
  public:
    static constexpr int32_t kEntriesPerPage = 6;

    MiniGameListScreen();
    ~MiniGameListScreen() override;

    int32_t Layout() override;
    int32_t Update(float step, gfx::Device* device) override;
    int32_t RenderSecondPass(gfx::Device* device) override;
    int32_t RenderFirstPass(gfx::Device* device) override;
    int32_t OnKeyDown(uint16_t key) override;
    int32_t OnMouseDown(int32_t x, int32_t y, int32_t button) override;
    int32_t OnMouseMove(int32_t x, int32_t y, int32_t dx, int32_t dy) override;
    // An entry is locked while the current profile has not solved its mini-game.
    void RefreshLockedFlags();

    // The last page: count div 6.
    static int32_t LastPage();
    // The entry's box in back-buffer pixels.
    static void EntryBox(int32_t entry, float* left, float* top, float* width, float* height);
    float Glow() const;
    float EntryAlpha() const;

    int32_t closeMainMenuWhenShown = 0;
    float glowTurn = 0.0f;
    float sparkTimer = 0.0f;
    int32_t lockedTextId = 212;
    std::vector<int32_t> entryTextIds;
    std::vector<int32_t> lockedFlags;
    std::vector<const char*> entryTitles;
    int32_t chosenEntry = -1;
    int32_t hoverItem = -1;
    int32_t backHover = 0;
    int32_t nextHover = 0;
    int32_t previousHover = 0;
    int32_t page = 0;

  protected:
    virtual const char* ListText(int32_t number) const;
    virtual void MeasureText(const char* text, float* width, float* height) const;
    virtual bool ButtonSize(int32_t button, int32_t* width, int32_t* height) const;
    virtual bool IsButtonOpaque(int32_t button, int32_t x, int32_t y) const;
    virtual void PlayListSound(int32_t wellKnownSound, const Vector3& at);

  private:
    bool Tracking() const;
    bool AloneOnStack() const;
    int32_t& ButtonFlag(int32_t button);
    // The button's picture rectangle in pixels; false when the picture is missing.
    bool ButtonRect(int32_t button, float* left, float* top, float* width, float* height) const;
    Vector3 ButtonCentre(int32_t button) const;
    // The locked flags read again, then the opening completed.
    void CompleteOpening();
    void LeaveWhenShown();
    void Leave();
    void ChooseEntry(int32_t entry);
    void SpawnAmbientSparks();
};
