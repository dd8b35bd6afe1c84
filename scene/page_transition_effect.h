#pragma once
// The effects drawn at a level's book object while a 2D level opens and closes: glowing overlay
// models, pillars of light rising over the page and, on opening, glyphs floating up from it.
// The level holds one of each, writes Progress (0..1; during the closing it falls from 1 to 0)
// and drives only the one whose part of the transition runs.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/matrix.h"
#include "core/vector3.h"
#include "scene/scene_effect.h"

// One camera-facing quad of a transition: a pillar (an animation) or a glyph (a texture),
// anchored at the middle of its bottom edge, shown while Progress lies in its window.
class TransitionSprite {
  public:
    TransitionSprite();
    virtual ~TransitionSprite() = default;

    // Relative to the effect's position, in world axes.
    Vector3 Offset;
    float Width = 1.0f;
    float Height = 4.0f;
    // Animation handle of a pillar, texture handle of a glyph.
    int32_t Image = -1;
    // Position inside the window at the last draw, 0..1.
    float LocalTime = 0.0f;
    float Opacity = 1.0f;
    float WindowStart = 0.0f;
    float WindowEnd = 1.0f;
};

// What the four transition effects share: the host object (the book), the overlay phase and the
// progress written by the owner.
class TransitionEffect : public SceneEffect {
  public:
    // Alive when named and the object at the index exists.
    TransitionEffect(const char* kindName, int32_t objectIndex);

    // Runs the overlay phase and follows the host; dead for good once the host is gone.
    int32_t Update(float dt) override;

    // Fraction of the overlay animation, 0..1; the owner copies it between the effects of a pair.
    float Phase = 0.0f;
    std::string KindName;
    // Written by the owner before each update and draw.
    float Progress = 0.0f;
    int32_t ObjectIndex = -1;
    // The host object's world matrix.
    Matrix4 HostMatrix = MakeIdentityMatrix();

  protected:
    // Draws an overlay model (scene handle) at the host with strength f, its "Box08[C]" material
    // showing the overlay animation's frame at Phase.
    void DrawOverlayModel(int32_t scene, int32_t overlayAnimation, float modelTime, float strength,
                          float alpha, gfx::Device* device);
    // Draws the sprites inside their windows; glyphs rise and have an envelope, pillars do not.
    void DrawSprites(const std::vector<std::unique_ptr<TransitionSprite>>& sprites, bool glyphs, float alpha,
                     gfx::Device* device);
    // The overlay model A of a "Page" effect at the strength and reverse time given.
    int32_t DrawPage(float strength, float reverseTime, int32_t overlayAnimation, float alpha,
                     gfx::Device* device);
    // The two overlay models of an "Up" effect, model A fading from its strength at the hand-over.
    void DrawUpModels(float handOverStrength, int32_t overlayAnimation, float alpha, gfx::Device* device);
    // New pillars in random places of the page with random windows and opacities; the closing
    // ones show the closing pillar animation.
    void BuildPillars(std::vector<std::unique_ptr<TransitionSprite>>* pillars, bool closing);
};

class StartPageEffect : public TransitionEffect {
  public:
    StartPageEffect(const char* kindName, int32_t objectIndex);
    int32_t Start();
    int32_t Draw(float alpha, gfx::Device* device) override;
};

class StartUpEffect : public TransitionEffect {
  public:
    StartUpEffect(const char* kindName, int32_t objectIndex);
    // New random glyphs and pillars; may be called again.
    int32_t Start();
    int32_t Draw(float alpha, gfx::Device* device) override;

    std::vector<std::unique_ptr<TransitionSprite>> Pillars;
    std::vector<std::unique_ptr<TransitionSprite>> Glyphs;
};

class FinishUpEffect : public TransitionEffect {
  public:
    FinishUpEffect(const char* kindName, int32_t objectIndex);
    // New random pillars; may be called again.
    int32_t Start();
    int32_t Draw(float alpha, gfx::Device* device) override;

    std::vector<std::unique_ptr<TransitionSprite>> Pillars;
};

class FinishPageEffect : public TransitionEffect {
  public:
    FinishPageEffect(const char* kindName, int32_t objectIndex);
    int32_t Start();
    int32_t Draw(float alpha, gfx::Device* device) override;
};

// Strength of overlay model A and its reverse model time for the progress of a "Page" effect.
void StartPageStrength(float progress, float* strength, float* reverseTime);
void FinishPageStrength(float progress, float* strength, float* reverseTime);
// Strengths of overlay models A and B of an "Up" effect; model A fades from its strength at the
// hand-over (0.15 opening, 0.35 closing) to 0 by progress 0.15.
void UpOverlayStrengths(float progress, float handOverStrength, float* strengthA, float* strengthB);
