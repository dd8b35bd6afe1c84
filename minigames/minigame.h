#pragma once
// The base of every mini-game: a puzzle window over a scene with its decorated frame, a HUD of
// its own (close, rules and hint buttons, the hint's recharge display and the skip bar), the
// open and close fades, the own hint cooldown mirrored into the world's hint button, the solved
// flag recorded in the player profile, the state record of the level file, and the shell that
// the board mini-games run around their boards: the button passes, the fade and cooldown step,
// the win sequence, the hint sparkles and the image list.
//
// The fields the level, the world, the scripts and the frame read live in the interfaces this
// class implements (ScriptMinigame, LevelMinigame): state, alpha, fadeProgress, title, visible,
// solved, hintCooldown, hintPeriod, skipBarShown, closeShown, rulesShown, inputEnabled.
//
// Layout: HUD positions are given in an 800 x 600 layout centred on the back buffer at
// ((W - 800) / 2, (H - 600) / 2), halves truncated; the board is the 800 x 440 area at
// (0, 77) of that layout.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "scene/level_minigame.h"

namespace gfx {
class Device;
}
class Texture;

// A HUD element tested by the shared button passes.
enum class HudElement : int32_t {
    Hint,
    Close,
    Rules,
    SkipBar,
};

// A screen rectangle: left and top included, right and bottom excluded.
struct HudRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// The skip bar as drawn (or hit-tested): three pieces in a row from (x, y), the middle one
// stretched to the label's width at the label scale.
struct SkipBarLayout {
    Texture* pieces[3] = {nullptr, nullptr, nullptr};
    const char* label = nullptr;
    float scale = 1.0f;
    int32_t x = 0;
    int32_t y = 0;
    // Left piece width, middle width, right piece width.
    int32_t leftWidth = 0;
    int32_t middleWidth = 0;
    int32_t rightWidth = 0;
};

class Minigame : public LevelMinigame {
  public:
    // Fade rates per second; board offset and size inside the 800 x 600 layout.
    static constexpr float kOpeningRate = 2.0f;
    static constexpr float kClosingRate = 2.0f;
    static constexpr float kBoardX = 0.0f;
    static constexpr float kBoardY = 77.0f;
    static constexpr int32_t kBoardWidth = 800;
    static constexpr int32_t kBoardHeight = 440;
    // The skip bar label text when constructed.
    static constexpr int32_t kSkipBarText = 37;

    // A non-empty title is copied; null or empty leaves none.
    explicit Minigame(const char* title);
    ~Minigame() override;

    // ---- Virtual operations ---------------------------------------------------------------------
    int32_t Restart() override { return 0; }
    // Records the title in the current profile's solved flags when the solved flag is set; 0.
    virtual int32_t RecordSolved();
    // The skip bar's action: "menu_click_misc" at the cursor, solved, RecordSolved, Close; 0.
    virtual int32_t Skip();
    // Puts the board into its solved arrangement at once, neither solving nor closing; 0.
    virtual int32_t ArrangeSolution() { return 0; }
    // A base-class copy with the same title and the base fields.
    std::unique_ptr<LevelMinigame> Clone() const override;
    int32_t UseHint() override { return 0; }
    int32_t HasOwnHint() override { return 1; }
    int32_t Reset() override;
    // From opening or running also clears the world's current-hint pointers.
    int32_t Close() override;
    int32_t LoadResources() override { return 0; }
    int32_t ReleaseResources() override { return 0; }
    int32_t OnMouseMove(int32_t /*x*/, int32_t /*y*/) override { return 0; }
    int32_t OnMouseDown(int32_t /*x*/, int32_t /*y*/, int32_t /*button*/, SceneObject** /*hover*/,
                        SceneObject** /*highlight*/) override {
        return 0;
    }
    int32_t OnMouseUp(int32_t /*x*/, int32_t /*y*/, int32_t /*button*/) override { return 0; }
    int32_t Update(float /*dt*/, SceneObject** /*hover*/, SceneObject** /*highlight*/) override { return 0; }
    int32_t Draw(float /*alpha*/, gfx::Device* device) override;
    // The solved-effect animation over the board area, additive, for 0 <= fraction < 1 and
    // alpha > 0. kStatusFail without a device.
    virtual int32_t DrawSolvedEffect(float fraction, float alpha, gfx::Device* device);
    // The eight frame pieces (and on screens wider than 800 the four wide pieces) at alpha.
    virtual int32_t DrawFrame(float alpha, gfx::Device* device);
    // Close, hint and rules buttons and the skip bar at alpha squared.
    virtual int32_t DrawHud(float alpha, gfx::Device* device);
    // The black full-screen fade, only for 0 < alpha < 1.
    virtual int32_t DrawFadeOverlay(float alpha, gfx::Device* device);

    // Neither the course nor the gears.
    int32_t GetCoursePhase() const override { return -1; }
    const std::vector<GearPeg>* GetGearPegs() const override { return nullptr; }
    const std::vector<Gear>* GetGears() const override { return nullptr; }

    // ---- Non-virtual operations -----------------------------------------------------------------
    // 1 when (x, y) is on an opaque pixel of the skip bar as hit-tested (label at most 18
    // pixels high); with `silent` 0 a hit plays "menu_toggle_misc" at the bar's centre. Looks at
    // neither the shown flag nor the replay mode.
    int32_t HitTestSkipBar(int32_t x, int32_t y, int32_t silent);

    // ---- Layout ---------------------------------------------------------------------------------
    // The back buffer's size (0 without an application).
    static int32_t ScreenWidth();
    static int32_t ScreenHeight();
    // The offset of the 800 x 600 layout on the screen.
    static int32_t LayoutX() { return (ScreenWidth() - 800) / 2; }
    static int32_t LayoutY() { return (ScreenHeight() - 600) / 2; }
    // The board origin on the screen.
    static int32_t BoardOriginX();
    static int32_t BoardOriginY();
    // A HUD image (MinigameHudImage), made resident; null when it is not registered.
    static Texture* HudImage(int32_t image);
    // The screen rectangle of a HUD button's image at its layout position; false when the
    // image is missing.
    static bool HudButtonRect(HudElement button, HudRect* rect);
    // The skip bar's pieces, label and geometry with the label at most `labelLimit` pixels
    // high; false when a piece or the label is missing.
    bool LayoutSkipBar(float labelLimit, SkipBarLayout* layout) const;

    // ---- Fields ---------------------------------------------------------------------------------
    // Hovered (or pressed) flags of the HUD elements.
    int32_t skipBarActive = 0;
    // The skip bar label: a number of the main text table.
    int32_t skipBarTextId = kSkipBarText;
    int32_t rulesActive = 0;
    int32_t closeActive = 0;
    int32_t hintShown = 1;
    int32_t hintActive = 0;

    // ---- Shell state (board mini-games) ---------------------------------------------------------
    // Win-sequence timer: -1 while the board is played, 0 and up once it is solved. While it is
    // 0 or more the HUD takes no input and the hint is refused.
    float effectTimer = -1.0f;
    // Main-table numbers of the rules text (rules button, end of the opening fade) and of the
    // text shown when the win sequence ends; -1 for none.
    int32_t rulesTextId = -1;
    int32_t winTextId = -1;

  protected:
    // ---- Shared button passes -------------------------------------------------------------------
    // Hover pass: clears the four hover flags, then the first element of `order` that is offered
    // and hit takes the pointer: its flag 1, "menu_toggle_misc" at its centre when it was not
    // hovered before (the skip bar through HitTestSkipBar, silent while it was hovered); 1 then,
    // else 0. The hint button is offered only on screens wider than 800, the skip bar only
    // outside replay mode.
    int32_t HoverHud(int32_t x, int32_t y, std::initializer_list<HudElement> order);
    // Press pass: clears the four flags, then in `order`: hint ("menu_click_misc", the world's
    // hint, flag 1), close ("menu_click_misc", flag 1, Close), rules ("menu_click_misc", the
    // rules text as hero text) each return 1 on a hit; the skip bar runs Skip on a hit and the
    // press goes on (0).
    int32_t PressHud(int32_t x, int32_t y, std::initializer_list<HudElement> order);

    // ---- Shell ----------------------------------------------------------------------------------
    // The HUD part of a board mini-game's mouse move and press: the flags are cleared, and the
    // passes run in the order hint, close, rules, skip bar only while effectTimer < 0.
    int32_t ShellMouseMove(int32_t x, int32_t y);
    int32_t ShellMouseDown(int32_t x, int32_t y);
    // The fade step of the closed, opening and closing states (opening ends in running, with
    // the rules text shown when `showRules`). True in the running state: the caller then runs
    // its own timers, StepHintCooldown, SetRunningFlags, its board and StepWinSequence.
    bool StepFade(float dt, bool showRules);
    // The own hint cooldown step, mirrored into the world's hint button every frame; the world's
    // hint flashes ready in the frame the cooldown crosses to 0.
    void StepHintCooldown(float dt);
    // Progress 0, alpha 1, visible, input on.
    void SetRunningFlags();
    // StepFade, then in the running state StepHintCooldown and SetRunningFlags; true when
    // running (the board's own logic follows).
    bool ShellUpdate(float dt);
    // One frame of the win sequence while the board is solved: the start (timer 0, the start
    // sound at (400, 300)), else the timer grows by rate x dt up to `end`; on reaching it the
    // win text, solved, RecordSolved and Close.
    void StepWinSequence(float dt, float rate, float end, int32_t startSound = -1);
    // Opening of a board mini-game: when closed, opening from 0, visible, effectTimer -1; true
    // then (the caller builds its board with Restart).
    bool BeginOpen();
    // The shell's hint gate: when effectTimer < 0, running and the cooldown spent, the cooldown
    // restarts and "mg_hint_activate" plays at (400, 300); true then (the class's hint step
    // follows).
    bool BeginHint();
    // Reset of a board mini-game after Minigame::Reset: rules button offered, effectTimer -1.
    void ResetShell();
    // DrawFrame, DrawHud, then DrawSolvedEffect at `fraction` (the end of a board's Draw).
    void DrawShellTop(float alpha, float fraction, gfx::Device* device);

    // ---- Hint sparkles --------------------------------------------------------------------------
    // A shrinking additive sparkle of "flare06.jpg" at the screen point, handed to the world;
    // `life` is where its life starts.
    static void AddHintSparkle(float x, float y, float size = 15.0f, float life = 0.0f);
    // RoundToNearest (30 x area / 8100), at least 6.
    static int32_t HintSparkleCount(float area);

    // ---- Image list -----------------------------------------------------------------------------
    // The texture of the name, registered as an alpha texture when absent, appended to the
    // list; its id (-1 without an application).
    int32_t AddImage(const std::string& name);
    // The id of the list entry; -1 outside the list.
    int32_t GetImageId(int32_t index) const;
    // The texture of the list entry; null when out of range or missing.
    Texture* GetImage(int32_t index) const;
    // EnsureLoaded or Release on every listed texture that exists.
    void LoadImages();
    void ReleaseImages();

    // ---- Shared services ------------------------------------------------------------------------
    // Copies the base fields a Clone carries: state, alpha, progress, solved, hint cooldown and
    // period, input, visible and the shown and hovered flags of the four HUD elements.
    void CopyBaseFields(const Minigame& from);
    // Plays a well-known sound at the screen point (z 0) through the application.
    virtual void PlayAt(int32_t wellKnownSound, float x, float y);
    // Shows the main-table text of the number as hero text when it exists.
    static void ShowText(int32_t textId);
    // The world's replay mode.
    static bool InReplay();

    std::vector<int32_t> imageIds;

  private:
    // 1 when the HUD element is offered (shown, and the screen and replay conditions).
    bool Offered(HudElement element) const;
    int32_t* ActiveFlag(HudElement element);
    void ClearHudFlags();
};
