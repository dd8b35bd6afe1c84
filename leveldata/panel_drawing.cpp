/*
 * Holds the drawing helpers shared by the find-list cells, inventory slots and held item. They
 * look up scenes and textures by handle, place a scene as a small camera-facing model at a pixel,
 * render it with shadow and glow, and queue the three-piece hover balloon. PlaceModelAtScreenPoint
 * produces the model matrix that DrawPlacedModel renders; the caller supplies the shadow matrix.
 * Every helper goes through g_Application and does nothing, or returns identity or null, without
 * it. Render states changed while drawing are read first and set back afterwards.
 */
#include "leveldata/panel_drawing.h"

#include <algorithm>
#include <cmath>

#include "core/application.h"
#include "image/font_manager.h"
#include "image/texture.h"
#include "image/texture_manager.h"
#include "leveldata/well_known_assets.h"
#include "platform/gfx_device.h"
#include "render/camera.h"
#include "render/scene_frame.h"
#include "render/scene_loader.h"
#include "render/sprite_renderer.h"

namespace {

// The label's font and the tallest text it shows unscaled.
constexpr int32_t kLabelFont = 1;
constexpr float kLabelMaxTextHeight = 26.0f;
// Distance of a placed model from the camera, and the largest bounding radius shown unscaled.
constexpr float kModelDistance = 9.0f;
constexpr float kModelMaxRadius = 0.9f;

// A screen coordinate in whole pixels; positions far off the screen (a slot number read from a
// file) stay far off instead of overflowing.
int32_t WholePixel(float value) {
    // Comparisons with NaN are all false, so clamp would pass NaN through to the cast; NaN is
    // mapped to 0 first.
    if (std::isnan(value)) return 0;
    // 2^24 (16777216) is exact as a float and well inside int32, so the cast is defined; for
    // example 3e9 becomes 16777216.
    constexpr float kLimit = 1 << 24;
    return static_cast<int32_t>(std::clamp(value, -kLimit, kLimit));
}

}  // namespace

Matrix4 IdentityMatrix() {
    Matrix4 identity;
    MatrixIdentity(&identity);
    return identity;
}

SceneFrame* SceneByHandle(int32_t handle) {
    if (handle < 0 || g_Application == nullptr) return nullptr;
    return g_Application->GetSceneLoader().GetScene(handle);
}

Texture* TextureById(int32_t handle) {
    if (handle < 0 || g_Application == nullptr) return nullptr;
    Texture* texture = g_Application->GetTextureManager().GetTexture(handle);
    if (texture != nullptr) texture->EnsureLoaded();
    return texture;
}

void DrawNatural(SpriteRenderer* sprites, gfx::Device* device, int32_t blendMode, float x, float y,
                 Texture* texture, float alpha) {
    if (sprites == nullptr || texture == nullptr) return;
    sprites->DrawImage(device, blendMode, x, y, static_cast<float>(texture->GetWidth()),
                       static_cast<float>(texture->GetHeight()), texture, 255, 255, 255, alpha, 0);
}

Matrix4 PlaceModelAtScreenPoint(const SceneFrame* scene, float time, float x, float y, float screenRadius,
                                const Vector3& baseAngles, const Vector3& spinAngles, float growth) {
    if (scene == nullptr || g_Application == nullptr) return IdentityMatrix();
    Camera& camera = g_Application->GetCamera();
    Vector3 direction;
    // A negative result from the camera means it could not build a ray through that pixel.
    if (camera.ComputePickRay(WholePixel(x), WholePixel(y), &direction, nullptr) < 0) return IdentityMatrix();
    const Vector3 origin = camera.GetEye();
    const Vector3 anchor = origin + NormalizeVector(direction) * kModelDistance;
    Vector3 cameraUp;
    Vector3 view;
    camera.GetUpVector(&cameraUp);
    camera.GetViewDirection(&view);
    const Vector3 side = CrossProduct(cameraUp, view);
    // The up vector is rebuilt to be perpendicular to the pick ray, so the look-at stays well
    // formed for points away from the screen centre.
    const Vector3 up = CrossProduct(side, direction);
    Matrix4 look;
    // The view matrix is built from the anchor towards the eye; its inverse is the transform that
    // places the model at the anchor facing the camera.
    MatrixLookAtLH(&look, &anchor, &origin, &up);
    Matrix4 orientation;
    if (MatrixInverse(&orientation, nullptr, &look) == nullptr) return IdentityMatrix();

    float k = 1.0f;
    const float r = scene->GetBoundingRadiusAtTime(time);
    // The first cap is in world units: a radius of 1.8 gives k = 0.5, so the model is 0.9 across
    // its radius.
    if (kModelMaxRadius < r) k = kModelMaxRadius / r;
    // An edge point one capped radius to the side of the anchor is projected with the centre, and
    // their distance gives the on-screen radius rho.
    const Vector3 edge = anchor + NormalizeVector(CrossProduct(direction, up)) * (r * k);
    const int32_t width = g_Application->GetWidth();
    const int32_t height = g_Application->GetHeight();
    Vector3 centreOnScreen;
    Vector3 edgeOnScreen;
    camera.ProjectToScreen(&centreOnScreen, anchor.x, anchor.y, anchor.z, width, height, 0);
    camera.ProjectToScreen(&edgeOnScreen, edge.x, edge.y, edge.z, width, height, 0);
    const float rho = VectorLength(edgeOnScreen - centreOnScreen);
    // With rho 20 pixels and screenRadius 30, k is multiplied by 1.5; when the projection
    // collapses, the world-space cap alone stays.
    if (rho > 0.00001f) k = k * screenRadius / rho;
    // Growth applies after the pixel fit, so 1.2 draws 20% beyond screenRadius.
    k *= growth;

    Matrix4 baseY, baseZ, baseX, scale, spinY, spinZ, spinX;
    MatrixRotationY(&baseY, baseAngles.y);
    MatrixRotationZ(&baseZ, baseAngles.z);
    MatrixRotationX(&baseX, baseAngles.x);
    MatrixScaling(&scale, k, k, k);
    MatrixRotationY(&spinY, spinAngles.y);
    MatrixRotationZ(&spinZ, spinAngles.z);
    MatrixRotationX(&spinX, spinAngles.x);
    // The orientation comes last, so every rotation and the scale act about the model's own origin
    // before it is moved to the anchor.
    return baseY.Multiply(baseZ)
        .Multiply(baseX)
        .Multiply(scale)
        .Multiply(spinY)
        .Multiply(spinZ)
        .Multiply(spinX)
        .Multiply(orientation);
}

void DrawPlacedModel(gfx::Device* device, SceneFrame* scene, float time, const Matrix4& model,
                     const Matrix4& shadow, float factor, float glowLevel) {
    if (device == nullptr || scene == nullptr) return;
    uint32_t depth = 0;
    uint32_t depthWrite = 0;
    device->GetRenderState(gfx::RenderState::ZEnable, &depth);
    device->GetRenderState(gfx::RenderState::ZWriteEnable, &depthWrite);
    // The shadow is drawn with depth testing off so nothing hides it, and with depth writes off so
    // the model passes that follow are not rejected by it.
    device->SetRenderState(gfx::RenderState::ZEnable, 0);
    device->SetRenderState(gfx::RenderState::ZWriteEnable, 0);
    scene->RenderAtTimeFaded(time, 0, device, &shadow, 0.0f, 0, 0);
    device->SetRenderState(gfx::RenderState::ZEnable, depth);
    device->SetRenderState(gfx::RenderState::ZWriteEnable, depthWrite);

    // The model shows where the scene's depth hides it as well as where it does not.
    uint32_t multisample = 0;
    device->GetRenderState(gfx::RenderState::MultisampleAntialias, &multisample);
    // Multisampling stays off for the model passes and the glow pass, and is set back at the end.
    device->SetRenderState(gfx::RenderState::MultisampleAntialias, 0);
    device->SetRenderState(gfx::RenderState::ZFunc, gfx::kCmpGreater);
    scene->RenderAtTimeFaded(time, 0, device, &model, factor, 0, 0);
    device->SetRenderState(gfx::RenderState::ZFunc, gfx::kCmpLessEqual);
    scene->RenderAtTimeFaded(time, 0, device, &model, factor, 0, 0);
    if (glowLevel > 0.0f) {
        uint32_t blending = 0;
        device->GetRenderState(gfx::RenderState::AlphaBlendEnable, &blending);
        device->SetRenderState(gfx::RenderState::AlphaBlendEnable, 1);
        // The glow pass adds a weaker copy: factor 1 and glow level 0.5 render at 0.5 over the
        // model.
        scene->RenderAtTimeFaded(time, 0, device, &model, factor * glowLevel, 0, 0);
        device->SetRenderState(gfx::RenderState::AlphaBlendEnable, blending);
    }
    device->SetRenderState(gfx::RenderState::MultisampleAntialias, multisample);
}

void DrawHoverLabel(SpriteRenderer* target, const std::string& text, float anchorX, float anchorY,
                    float alpha) {
    if (target == nullptr || g_Application == nullptr) return;
    gfx::Device* device = g_Application->GetDevice();
    FontManager& fonts = g_Application->GetFontManager();
    Texture* left = TextureById(g_FindLabelLeftTexture);
    Texture* middle = TextureById(g_FindLabelMiddleTexture);
    Texture* right = TextureById(g_FindLabelRightTexture);
    // A missing end texture counts as zero width, so the layout still works and the text is still
    // drawn.
    const int32_t leftWidth = left != nullptr ? left->GetWidth() : 0;
    const int32_t leftHeight = left != nullptr ? left->GetHeight() : 0;
    const int32_t rightWidth = right != nullptr ? right->GetWidth() : 0;

    float scale = 1.0f;
    const float textHeight = static_cast<float>(fonts.GetTextHeight(kLabelFont, text.c_str()));
    // Text 39 pixels high gets scale 26/39 ≈ 0.667, and its width is scaled to match below.
    if (textHeight > kLabelMaxTextHeight) scale = kLabelMaxTextHeight / textHeight;
    const float textWidth =
        RoundToNearest(static_cast<float>(fonts.GetTextWidth(kLabelFont, text.c_str())) * scale);
    // x is the balloon's left end, chosen so the middle piece is centred on the anchor. For
    // example, anchor 400, left width 10 and text width 100 give x = 340, and the middle spans
    // 350..450.
    float x = anchorX - RoundToNearest(static_cast<float>(leftWidth) + textWidth / 2.0f);
    const float y = anchorY - static_cast<float>(leftHeight / 2);
    if (x < 0.0f) {
        // The anchor moves with the balloon so the text stays over the middle piece.
        anchorX -= x;
        x = 0.0f;
    }
    const float end = x + static_cast<float>(leftWidth) + textWidth + static_cast<float>(rightWidth);
    const float screenWidth = static_cast<float>(g_Application->GetWidth());
    if (end >= screenWidth) {
        // A label wider than the screen keeps its left end at 0.
        const float excess = std::min(end - screenWidth, x);
        x -= excess;
        anchorX -= excess;
    }
    if (left != nullptr) {
        target->QueueImage(device, 1, x, y, static_cast<float>(leftWidth), static_cast<float>(leftHeight),
                           left, 255, 255, 255, alpha, 0);
    }
    if (middle != nullptr) {
        target->QueueImage(device, 1, x + static_cast<float>(leftWidth), y, textWidth,
                           static_cast<float>(middle->GetHeight()), middle, 255, 255, 255, alpha, 0);
    }
    if (right != nullptr) {
        target->QueueImage(device, 1, x + static_cast<float>(leftWidth) + textWidth, y,
                           static_cast<float>(rightWidth), static_cast<float>(right->GetHeight()), right, 255,
                           255, 255, alpha, 0);
    }
    // Squaring alpha fades the text faster than the balloon: alpha 0.5 draws the text at 0.25.
    fonts.DrawText(kLabelFont, 1, anchorX, anchorY, text.c_str(), 0xFFFFFF, alpha * alpha, 1, 1, scale);
}
