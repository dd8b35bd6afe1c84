#pragma once
// What the find-list cells, the inventory slots and the held item draw alike: a ".3D" scene
// shown as a small model at a screen point, turned towards the camera and kept a given number
// of pixels in radius, with its black shadow; and the three-piece hover balloon with its text.

#include <cstdint>
#include <string>

#include "core/matrix.h"
#include "core/vector3.h"

namespace gfx {
class Device;
}
class SceneFrame;
class SpriteRenderer;
class Texture;

Matrix4 IdentityMatrix();
// The SceneLoader's scene of the handle; null for -1, an unknown handle or no application.
SceneFrame* SceneByHandle(int32_t handle);
// The TextureManager's texture of the handle with its picture loaded (so that its size is
// known); null for -1, an unknown handle or no application.
Texture* TextureById(int32_t handle);
// Draws the texture at its natural size from its top-left corner, at once; nothing for a null
// renderer or texture.
void DrawNatural(SpriteRenderer* sprites, gfx::Device* device, int32_t blendMode, float x, float y,
                 Texture* texture, float alpha);

// The world matrix that shows the scene at the screen point (taken in whole pixels): 9 units
// from the camera along the pick ray through the point, facing the camera, scaled so that its
// bounding radius at the time is at most 0.9 and then covers screenRadius pixels on the screen,
// turned by the base angles (y, z, x) before the scale and by the spin angles after it; growth
// enlarges it beyond that radius. Identity for a null scene or when the camera gives no ray.
Matrix4 PlaceModelAtScreenPoint(const SceneFrame* scene, float time, float x, float y, float screenRadius,
                                const Vector3& baseAngles, const Vector3& spinAngles, float growth = 1.0f);

// Draws a placed model at the time: its black silhouette through the shadow matrix with the
// depth test and writes off; then through the model matrix with colour factor `factor` and
// multisampling off, where the scene's depth hides it and where it does not (the depth function
// is left at less-or-equal); then, for a glow level above 0, once more alpha-blended with the
// colour factor factor x glowLevel. Nothing for a null scene or device.
void DrawPlacedModel(gfx::Device* device, SceneFrame* scene, float time, const Matrix4& model,
                     const Matrix4& shadow, float factor, float glowLevel);

// Queues the hover balloon of a cell or slot in the 2D overlay (state preset 1): the left end,
// the middle stretched to the text width and the right end at alpha, and the text of font 1
// (scaled down to 26 pixels high when taller) centred on the anchor in white at alpha x alpha.
// The whole label moves right to start at x = 0 and left to end before the screen's right edge;
// a label wider than the screen starts at x = 0. Nothing without an application.
void DrawHoverLabel(SpriteRenderer* target, const std::string& text, float anchorX, float anchorY,
                    float alpha);
