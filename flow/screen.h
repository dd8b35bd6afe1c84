#pragma once
// The base of every numbered screen on the screen manager's stack: a fade in, an active phase
// and a fade out driven by one alpha, the GUI panels it shows, the backdrop (a background for a
// full screen, a veil and an unrolling scroll for a modal panel), the Escape key and its sparks.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/vector3.h"

namespace gfx {
class Device;
}

// A short-lived flare sprite carried by a screen.
class SparkParticle {
  public:
    // With random motion the spark grows, spins and drifts 40 pixels per second.
    SparkParticle(const Vector3& position, float size, int32_t randomMotion);
    virtual ~SparkParticle() = default;
    SparkParticle(const SparkParticle&) = delete;
    SparkParticle& operator=(const SparkParticle&) = delete;

    virtual int32_t Update(float step, gfx::Device* device);
    // kStatusFail, drawing nothing, when finished or without a device.
    virtual int32_t Draw(gfx::Device* device);

    int32_t moving = 0;
    int32_t flicker = 0;
    int32_t ownerIndex = -1;
    float red = 1.0f;
    float green = 1.0f;
    float blue = 1.0f;
    float size = 0.0f;
    float scale = 1.0f;
    float scaleRate = 0.0f;
    Vector3 position;
    Vector3 velocity;
    float angle = 0.0f;
    float angularSpeed = 0.0f;
    int32_t finished = 0;
    int32_t animation = -1;
    // 1 draws with blend mode 0, 0 with blend mode 3.
    int32_t blendFlag = 1;
    float life = 0.0f;
    float lifeRate = 0.5f;
    float alphaFactor = 1.0f;
    float alpha = 1.0f;
    float alphaRate = 0.0f;
};

// Fade states.
enum ScreenPhase : int32_t {
    kPhaseFadingIn = 0,
    kPhaseActive = 1,
    kPhaseFadingOut = 2,
};

class Screen {
  public:
    Screen();
    explicit Screen(int32_t screenId);
    // Hides the panels and deletes the sparks.
    virtual ~Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    virtual int32_t Layout();
    virtual int32_t CreatePanels();
    virtual int32_t Activate();
    virtual int32_t SetBackground(int32_t texture);
    virtual int32_t Update(float step, gfx::Device* device);
    virtual int32_t DrawBackdrop(gfx::Device* device);
    virtual int32_t RenderSecondPass(gfx::Device* device);
    virtual int32_t RenderFirstPass(gfx::Device* device);
    // Input reaches the panels only while active; otherwise kStatusFail.
    virtual int32_t OnKeyDown(uint16_t key);
    virtual int32_t OnKeyUp(uint16_t key);
    virtual int32_t OnChar(uint8_t character);
    virtual int32_t OnMouseDown(int32_t x, int32_t y, int32_t flags);
    virtual int32_t OnMouseUp(int32_t x, int32_t y, int32_t flags);
    virtual int32_t OnMouseMove(int32_t x, int32_t y, int32_t dx, int32_t dy);

    // Takes the spark over; its index, -1 for null.
    int32_t AddSpark(std::unique_ptr<SparkParticle> spark);
    int32_t InsertSpark(std::unique_ptr<SparkParticle> spark, int32_t index);

    int32_t GetId() const { return id; }
    float GetPanelAlpha() const { return panelAlpha; }
    const std::vector<std::unique_ptr<SparkParticle>>& Sparks() const { return sparks; }

    float scrollWidth = 0.0f;
    // 0 small, 1 medium, 2 big scroll.
    int32_t scrollStyle = 0;
    int32_t veil = 1;
    int32_t veilTexture = -1;
    // Top-level GUI indices (-1 for a panel that was not found).
    std::vector<int32_t> panels;
    Vector3 centre;
    Vector3 offset;
    float backgroundWidth = 0.0f;
    float backgroundHeight = 0.0f;
    float backdropAlpha = 0.0f;
    int32_t closed = 0;
    // Fade state (ScreenPhase) and the one at the end of the previous update.
    int32_t phase = kPhaseFadingIn;
    int32_t previousPhase = kPhaseFadingIn;
    // The fade position 0..1.
    float opacity = 0.0f;
    int32_t backgroundTexture = -1;
    int32_t opaque = 0;
    int32_t gameEvent = 0;
    // The control that Escape presses; -1: Escape starts the fade out.
    int32_t escapeControl = -1;

  protected:
    // Sets the backdrop alpha; when it rises past one half the screen takes the pointer.
    void SetBackdropAlpha(float alpha);
    // The screen takes the pointer where it is, as if it had just moved there.
    void TakePointer();
    // The opening is over: fully shown and active, the pointer taken and the device buffers of
    // the opening released.
    void CompleteOpening();

    int32_t id = 27;
    float panelAlpha = 0.0f;
    std::vector<std::unique_ptr<SparkParticle>> sparks;

    // Updates the sparks with the panel alpha and drops the finished ones.
    void UpdateSparks(float step, gfx::Device* device);
    void DrawSparks(gfx::Device* device);
    // The panel alpha from the fade: 0 up to 0.7, then rising to 1.
    static float PanelAlphaFor(float alpha);
};
