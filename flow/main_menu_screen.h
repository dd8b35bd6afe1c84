#pragma once
// The title menu: a candle-lit backdrop cross-fading between four pictures, the greeting, and
// the items change player, play, mini-games, options and exit. Play decides from the current
// profile where the game continues.

#include <array>
#include <cstdint>
#include <vector>

#include "core/vector3.h"
#include "flow/screen.h"

enum MainMenuItem : int32_t {
    kMenuItemPlayer = 0,
    kMenuItemPlay = 1,
    kMenuItemMinigames = 2,
    kMenuItemOptions = 3,
    kMenuItemExit = 4,
};

class MainMenuScreen : public Screen {
  public:
    MainMenuScreen();
    ~MainMenuScreen() override;

    int32_t Layout() override;
    int32_t Update(float step, gfx::Device* device) override;
    int32_t RenderSecondPass(gfx::Device* device) override;
    int32_t RenderFirstPass(gfx::Device* device) override;
    int32_t OnKeyDown(uint16_t key) override;
    int32_t OnMouseDown(int32_t x, int32_t y, int32_t button) override;
    int32_t OnMouseMove(int32_t x, int32_t y, int32_t dx, int32_t dy) override;
    // Opens the restart question, the ending comics, the loading screen, the book's comics or
    // the chapter cards; always 0.
    int32_t OnPlay();

    // The backdrop pictures drawn: pictureIds[pictureSlotA] under pictureIds[pictureSlotB].
    int32_t PictureA() const { return pictureIds[static_cast<size_t>(pictureSlotA)]; }
    int32_t PictureB() const { return pictureIds[static_cast<size_t>(pictureSlotB)]; }
    float Glow() const;

    int32_t playStarted = 0;
    float flareAngle1 = 0.0f;
    float flareAngle2 = 0.0f;
    int32_t returnFlash = 0;
    std::vector<Vector3> itemAnchors;
    int32_t askCreatePlayer = 0;
    int32_t pictureSlotA = 0;
    int32_t pictureSlotB = 1;
    std::array<int32_t, 4> pictureIds{-1, -1, -1, -1};
    float crossFade = 0.0f;
    float candlePhase = 0.0f;
    float glowPhase = 0.0f;
    float glowSpeed = 0.8f;
    float sparkTimer = 0.0f;
    int32_t hoverItem = -1;

  protected:
    // What the menu reads of the application; tests replace them.
    virtual const char* MenuText(int32_t number) const;
    // The size of the text in font 0; 0 x 0 without fonts.
    virtual void MeasureText(const char* text, float* width, float* height) const;
    // The pixel size of the item's highlight picture; false when it is missing.
    virtual bool PictureSize(int32_t item, int32_t* width, int32_t* height) const;
    virtual bool IsPictureOpaque(int32_t item, int32_t x, int32_t y) const;
    virtual void PlayItemSound(int32_t wellKnownSound, const Vector3& at);

  private:
    struct LabelBox {
        float left = 0.0f;
        float top = 0.0f;
        float width = 0.0f;
        float height = 0.0f;
        float scale = 1.0f;
    };
    // The player label's drawn box; false when text 48 is missing.
    bool PlayerLabelBox(LabelBox* box) const;
    static int32_t TextureId(const char* name);
    void SelectPictures();
    void PickPictureB();
    // Hover tracking: on while play was not chosen and the menu is shown or half faded in.
    bool Tracking() const;
    bool AloneOnStack() const;
    void ClearHover();
    Vector3 PictureCentre(int32_t item) const;
    void SpawnLabelSparks(bool press);
    void SpawnPictureSparks(int32_t item, bool press);
    Screen* Push(int32_t id);
    // Pushes the mini-game list, which closes the menu once it is shown.
    void OpenMinigameList();
};
