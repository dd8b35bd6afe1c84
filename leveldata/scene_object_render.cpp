// Per-frame update of a scene object, its picking, drawing and the placement queries.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/application.h"
#include "core/status.h"
#include "image/animation_manager.h"
#include "image/texture_manager.h"
#include "leveldata/scene_object.h"
#include "leveldata/scene_state.h"
#include "leveldata/screen_queries.h"
#include "leveldata/well_known_assets.h"
#include "leveldata/world_services.h"
#include "platform/gfx_device.h"
#include "render/camera.h"
#include "render/scene_frame.h"
#include "render/scene_loader.h"
#include "render/sprite_renderer.h"

namespace {

gfx::Matrix ToDevice(const Matrix4& matrix) {
    gfx::Matrix out;
    // Copies sizeof out.m bytes, element for element, from the engine matrix into the device
    // matrix.
    std::memcpy(out.m, matrix.m, sizeof out.m);
    return out;
}

SceneFrame* SceneByHandle(int32_t handle) {
    // A negative handle means no model.
    if (handle < 0 || g_Application == nullptr) return nullptr;
    return g_Application->GetSceneLoader().GetScene(handle);
}

Vector3 TransformPoint(const Vector3& point, const Matrix4& matrix) {
    Vector4 out;
    Vec3Transform(&out, &point, &matrix);
    // Only x, y and z of the transformed result are kept.
    return Vector3(out.x, out.y, out.z);
}

int32_t ScreenWidth() {
    // Without an application the size is 800×600, the base layout that ComputeWorldMatrix centres
    // against.
    return g_Application != nullptr ? g_Application->GetWidth() : 800;
}

int32_t ScreenHeight() {
    return g_Application != nullptr ? g_Application->GetHeight() : 600;
}

// Saves render states on construction and puts them back on destruction.
class SavedRenderStates {
  public:
    SavedRenderStates(gfx::Device* device, std::initializer_list<gfx::RenderState> states) : device(device) {
        for (gfx::RenderState state : states) {
            uint32_t value = 0;
            // Records each state's current value in list order.
            device->GetRenderState(state, &value);
            saved.emplace_back(state, value);
        }
    }
    ~SavedRenderStates() {
        // Puts the values back in reverse order.
        for (auto it = saved.rbegin(); it != saved.rend(); ++it)
            device->SetRenderState(it->first, it->second);
    }
    SavedRenderStates(const SavedRenderStates&) = delete;
    SavedRenderStates& operator=(const SavedRenderStates&) = delete;

  private:
    gfx::Device* device = nullptr;
    std::vector<std::pair<gfx::RenderState, uint32_t>> saved;
};

class SavedStageAlphaOp {
  public:
    explicit SavedStageAlphaOp(gfx::Device* device) : device(device) {
        device->GetTextureStageState(0, gfx::StageState::AlphaOp, &value);
    }
    ~SavedStageAlphaOp() { device->SetTextureStageState(0, gfx::StageState::AlphaOp, value); }
    SavedStageAlphaOp(const SavedStageAlphaOp&) = delete;
    SavedStageAlphaOp& operator=(const SavedStageAlphaOp&) = delete;

  private:
    gfx::Device* device = nullptr;
    uint32_t value = 0;
};

void RenderModel(SceneFrame* root, float t, gfx::Device* device, const Matrix4& world, float fade) {
    // The world matrix and the fade are passed through to the scene frame.
    root->RenderAtTimeFaded(t, 0, device, &world, fade, 0, 0);
}

}  // namespace

// ---- Update -------------------------------------------------------------------------------------

int32_t SceneObject::Update(float dt, const Matrix4* parentMatrix) {
    // Replaced every frame; a null parent matrix resets it to identity, whereas UpdateTransform
    // keeps it.
    ParentMatrix = parentMatrix != nullptr ? *parentMatrix : IdentityMatrix();
    if (ObjectState* state = GetCurrentState()) {
        state->Update(dt);
        if (IsVisible() != 0) {
            // While requested, the level pulses between 0.25 and 1 at speed 2: from 0 it snaps to
            // 0.25 and rises, so at 0.9 with dt 0.1 it reaches 1.1, is clamped to 1 and turns down
            // at -2. A negative level is set to 0 and climbs at 8; a stalled speed restarts at 2.
            if (HighlightRequest != 0) {
                HighlightLevel += dt * HighlightSpeed;
                if (HighlightLevel > 1.0f && HighlightSpeed >= 0.0f) {
                    HighlightLevel = 1.0f;
                    HighlightSpeed = -2.0f;
                } else if (HighlightLevel < 0.25f && HighlightSpeed <= 0.0f) {
                    HighlightLevel = 0.25f;
                    HighlightSpeed = 2.0f;
                } else if (HighlightLevel <= 0.0f) {
                    HighlightLevel = 0.0f;
                    HighlightSpeed = 8.0f;
                } else if (std::fabs(HighlightSpeed) < 0.00001f) {
                    HighlightSpeed = 2.0f;
                }
            } else {
                // Without a request the level falls at 2 per unit of dt until 0: 0.5 with dt 0.1
                // becomes 0.3.
                HighlightSpeed = HighlightLevel > 0.0f ? -2.0f : 0.0f;
                HighlightLevel += dt * HighlightSpeed;
                if (HighlightLevel <= 0.0f) HighlightLevel = 0.0f;
            }
        }
        // Cleared every frame, also while hidden, so the pulse holds only while something sets the
        // request again before each Update.
        HighlightRequest = 0;
        if (state->IsFinished() != 0) {
            // Copied first: the event's handler may change the state list.
            const std::string next = state->NextState;
            if (const char* finished = state->GetEventName(kEventFinished);
                finished != nullptr && g_WorldServices) {
                g_WorldServices->FireEvent(finished, this);
            }
            // Switching here plays the new state's sound; with an empty NextState the state stays
            // current.
            if (!next.empty()) SetState(next.c_str(), 1);
        }
    }
    // Computed after any state switch, so this frame already uses the new state's channels.
    ComputeWorldMatrix();
    for (size_t i = 0; i < Children.size(); ++i) {
        // Children update after their parent, so each reads this frame's WorldMatrix.
        if (Children[i] != nullptr) Children[i]->Update(dt, &WorldMatrix);
    }
    return kStatusOk;
}

bool SceneObject::GetPictureSize(const ObjectState& state, float* width, float* height) const {
    // A negative Image means no picture.
    if (state.Image < 0 || g_Application == nullptr) return false;
    if (state.ImageIsAnimation != 0) {
        const SpriteSheetAnimation* animation =
            g_Application->GetAnimationManager().GetAnimation(state.Image);
        if (animation == nullptr) return false;
        *width = static_cast<float>(animation->GetFrameWidth());
        *height = static_cast<float>(animation->GetFrameHeight());
        return true;
    }
    const Texture* texture = g_Application->GetTextureManager().GetTexture(state.Image);
    if (texture == nullptr) return false;
    *width = static_cast<float>(texture->GetWidth());
    *height = static_cast<float>(texture->GetHeight());
    return true;
}

int32_t SceneObject::ComputeWorldMatrix() {
    const ObjectState* state = GetCurrentState();
    if (state != nullptr) {
        // Composed in the order scale, Y, Z and X rotation, translation and finally the parent
        // matrix.
        const float s = state->ScaleChannel.Current;
        const Vector3& p = state->PositionChannel.Current;
        Matrix4 scale, rotateX, rotateY, rotateZ, translate;
        MatrixScaling(&scale, s, s, s);
        MatrixRotationY(&rotateY, state->RotationYChannel.Current);
        MatrixRotationZ(&rotateZ, state->RotationZChannel.Current);
        MatrixRotationX(&rotateX, state->RotationXChannel.Current);
        MatrixTranslation(&translate, p.x, p.y, p.z);
        WorldMatrix =
            scale.Multiply(rotateY).Multiply(rotateZ).Multiply(rotateX).Multiply(translate).Multiply(
                ParentMatrix);
    } else {
        // With no current state the object sits at its parent's transform, and its children still
        // follow it.
        WorldMatrix = ParentMatrix;
    }
    if (Is2D == 0) return kStatusOk;

    // A 2D object derives its screen placement from the matrix: the image of the origin gives
    // Position, and the image of the unit X axis gives Scale and Angle; a matrix scaling by 2
    // gives d = (2, 0) and Scale 2.
    const Vector3 origin = TransformPoint(Vector3(0.0f, 0.0f, 0.0f), WorldMatrix);
    Position = Vector3(origin.x, origin.y, 0.0f);
    const Vector3 unit = TransformPoint(Vector3(1.0f, 0.0f, 0.0f), WorldMatrix);
    const Vector3 d = Vector3(unit.x, unit.y, 0.0f) - Position;
    Scale = VectorLength(d);
    Angle = DirectionAngle(d);
    float width = 0.0f;
    float height = 0.0f;
    // Draw and HitTestPoint treat Position as the picture's centre, so a non-centred picture is
    // moved by half its scaled size: 100×50 at Scale 2 moves by (100, 50).
    if (state != nullptr && state->Centered == 0 && GetPictureSize(*state, &width, &height)) {
        Position += Vector3(width / 2.0f, height / 2.0f, 0.0f) * Scale;
    }
    // Integer division: at 1024×768 the offset is (112, 161); an odd extra pixel is dropped.
    Position += Vector3(static_cast<float>((ScreenWidth() - 800) / 2),
                        static_cast<float>((ScreenHeight() - 600) / 2 + 77), 0.0f);
    return kStatusOk;
}

int32_t SceneObject::UpdateTransform(const Matrix4* parentMatrix, float unfold) {
    if (parentMatrix != nullptr) ParentMatrix = *parentMatrix;
    const ObjectState* state = GetCurrentState();
    // Only a 3D object with a current state deforms, and only while unfold is below 1.
    if (Is2D == 0 && unfold < 1.0f && state != nullptr) {
        const float u = unfold;
        // lift falls quadratically from 1 at u = 0 to 0 at u = 0.7 and stays 0 after.
        const float lift = u < 0.7f ? (1.0f - u / 0.7f) * (1.0f - u / 0.7f) : 0.0f;
        float t = 0.0f;
        float a = 1.0f;
        float b = 1.0f;
        // Below 0.4, a grows from 0.05 to 1 and b from 0.8 to 1 along (u/0.4)² while t stays 0;
        // from 0.4 a and b are 1 and t ramps to 1. For u = 0.2: a 0.2875, b 0.85, c 0.05 and lift
        // about 0.51.
        if (u < 0.4f) {
            a = (u / 0.4f) * (u / 0.4f);
            b = 0.2f * a + 0.8f;
            a = 0.95f * a + 0.05f;
        } else {
            t = (u - 0.4f) / (1.0f - 0.4f);
        }
        const float c = 0.95f * t + 0.05f;
        Matrix4 deform;
        bool deforms = true;
        // PopUpKind picks which axes take a and b; every other kind gets no deform, not even the Z
        // lift.
        switch (state->PopUpKind) {
            case 1:
                MatrixScaling(&deform, b, a, c);
                break;
            case 2:
            case 3:
                MatrixScaling(&deform, a, b, c);
                break;
            case 4:
                MatrixScaling(&deform, 1.0f, 1.0f, c);
                break;
            case 5:
                MatrixScaling(&deform, b, b, c);
                break;
            default:
                deforms = false;
                break;
        }
        if (deforms) {
            Matrix4 move;
            MatrixTranslation(&move, 0.0f, 0.0f, -0.4f * lift);
            // Folded into ParentMatrix after the real parent transform, so ComputeWorldMatrix
            // applies it to the whole object.
            ParentMatrix = ParentMatrix.Multiply(deform.Multiply(move));
        }
    }
    ComputeWorldMatrix();
    for (size_t i = 0; i < Children.size(); ++i) {
        // Children get unfold 1, so only this root deforms and the descendants follow through
        // WorldMatrix.
        if (Children[i] != nullptr) Children[i]->UpdateTransform(&WorldMatrix, 1.0f);
    }
    return kStatusOk;
}

// ---- Picking ------------------------------------------------------------------------------------

int32_t SceneObject::HitTestPoint(int32_t x, int32_t y, SceneObject** hover, SceneObject** highlight) {
    ObjectState* state = GetCurrentState();
    // Only a visible, pickable 2D object with a known picture size can be hit.
    if (state == nullptr || Is2D == 0 || IsVisible() == 0 || state->Pickable == 0) return 0;
    float width = 0.0f;
    float height = 0.0f;
    if (!GetPictureSize(*state, &width, &height)) return 0;
    const float hw = width / 2.0f;
    const float hh = height / 2.0f;
    const float dx = static_cast<float>(x) - Position.x;
    const float dy = static_cast<float>(y) - Position.y;
    // Quick rejection by the circle of the scaled half diagonal: 100×50 at Scale 1 gives about
    // 55.9.
    if (std::sqrt(dx * dx + dy * dy) > std::sqrt(hw * hw + hh * hh) * Scale) return 0;
    // The offset is turned into the picture's axes and unscaled, then shifted by half the size: at
    // Angle 0 and Scale 1, a click 10 right of a 100×50 picture's centre tests pixel (60, 25).
    float u = std::cos(Angle) * dx + std::sin(Angle) * dy;
    float v = -std::sin(Angle) * dx + std::cos(Angle) * dy;
    // At a scale near zero the offset is left unscaled.
    if (Scale > 0.00001f) {
        u /= Scale;
        v /= Scale;
    }
    const int32_t px = static_cast<int32_t>(hw + u);
    const int32_t py = static_cast<int32_t>(hh + v);
    bool opaque = false;
    if (state->ImageIsAnimation != 0) {
        SpriteSheetAnimation* animation = g_Application->GetAnimationManager().GetAnimation(state->Image);
        // An animation is tested at the frame for the current TimeChannel value.
        opaque = animation != nullptr && animation->IsPixelOpaqueAt(state->TimeChannel.Current, px, py);
    } else {
        Texture* texture = g_Application->GetTextureManager().GetTexture(state->Image);
        opaque = texture != nullptr && texture->IsPixelOpaque(px, py);
    }
    if (!opaque) return 0;
    // A hit returns 1 even when neither flag is set; the outputs are then null.
    if (hover != nullptr) *hover = state->HoverTarget != 0 ? this : nullptr;
    if (highlight != nullptr) *highlight = state->HighlightTarget != 0 ? this : nullptr;
    return 1;
}

int32_t SceneObject::HitTestRay(const Vector3& origin, const Vector3& direction, float* distance,
                                SceneObject** hover, SceneObject** highlight) {
    const ObjectState* state = GetCurrentState();
    if (state == nullptr || IsVisible() == 0 || state->Pickable == 0 || Is2D != 0) return 0;
    SceneFrame* root = SceneByHandle(state->Model);
    if (root == nullptr) return 0;
    float local = -1.0f;
    // Without a caller's distance, a local scratch value is passed instead.
    float* best = distance != nullptr ? distance : &local;
    if (root->IntersectRayBounds(&origin, &direction, &WorldMatrix, state->TimeChannel.Current, best) == 0)
        return 0;
    if (hover != nullptr) *hover = state->HoverTarget != 0 ? this : nullptr;
    if (highlight != nullptr) *highlight = state->HighlightTarget != 0 ? this : nullptr;
    return 1;
}

// ---- Drawing ------------------------------------------------------------------------------------

int32_t SceneObject::IsTransparent() const {
    const ObjectState* state = GetCurrentState();
    if (state == nullptr || Is2D != 0) return 0;
    SceneFrame* root = SceneByHandle(state->Model);
    // The same test chooses the see-through path in DrawModel.
    return root != nullptr && root->IsNmTagged() != 0 ? 1 : 0;
}

int32_t SceneObject::Draw(float alpha, gfx::Device* device) {
    const ObjectState* state = GetCurrentState();
    if (state == nullptr || IsVisible() == 0 || device == nullptr || g_Application == nullptr)
        return kStatusOk;
    // The chain's alpha times the caller's alpha.
    const float a = GetAlpha() * alpha;
    const int32_t blend = state->AlphaBlended != 0 ? 0 : 3;
    const float h = GetHighlightLevel();

    if (Is2D != 0) {
        SpriteRenderer* sprites = GetScreenRenderer();
        if (sprites == nullptr) return kStatusOk;
        float width = 0.0f;
        float height = 0.0f;
        if (!GetPictureSize(*state, &width, &height)) return kStatusOk;
        // The larger half side times Scale: 100×50 at Scale 2 gives 100.
        const float size = Scale * std::max(width / 2.0f, height / 2.0f);
        auto drawSprite = [&](int32_t mode, float spriteAlpha) {
            if (state->ImageIsAnimation != 0) {
                sprites->DrawAnimSprite(device, mode, Position.x, Position.y, size, Angle, state->Image,
                                        state->TimeChannel.Current, 255, 255, 255, 0, spriteAlpha);
            } else {
                Texture* texture = g_Application->GetTextureManager().GetTexture(state->Image);
                sprites->DrawTextureSprite(device, mode, Position.x, Position.y, size, Angle, texture, 255,
                                           255, 255, 0, spriteAlpha);
            }
        };
        drawSprite(blend, a);
        // The highlight is a second draw over the first, in mode 3 at alpha a × h.
        if (h > 0.0f) drawSprite(3, a * h);
        return kStatusOk;
    }

    // Without a model nothing is drawn, not even the book of a PopUpKind 6 state.
    if (SceneByHandle(state->Model) == nullptr) return kStatusOk;
    device->SetTransform(gfx::TransformType::World, ToDevice(WorldMatrix));
    // The model appears only once the book is fully open; kind 6 draws the book at any progress.
    if (g_BookOpenProgress >= 1.0f) DrawModel(*state, a, h, device);
    if (state->PopUpKind == 6) DrawBook(device);
    return kStatusOk;
}

void SceneObject::DrawModel(const ObjectState& state, float alpha, float highlight, gfx::Device* device) {
    // Draw calls this only after checking that the model handle gives a scene.
    SceneFrame* root = SceneByHandle(state.Model);
    const float t = state.TimeChannel.Current;
    const float radius = root->GetBoundingRadiusAtTime(t);
    // A false visibility result skips the model and its highlight pass.
    if (g_Application->GetCamera().IsSphereVisible(0.0f, 0.0f, 0.0f, radius, 1) == 0) return;

    if (root->IsNmTagged() == 0) {
        // A state without AlphaBlended is drawn with blending on for this call only and then set
        // to off; one with it uses the blend state already set.
        if (state.AlphaBlended == 0) {
            device->SetRenderState(gfx::RenderState::AlphaBlendEnable, 1);
            RenderModel(root, t, device, WorldMatrix, alpha);
            device->SetRenderState(gfx::RenderState::AlphaBlendEnable, 0);
        } else {
            RenderModel(root, t, device, WorldMatrix, alpha);
        }
        if (highlight > 0.0f) {
            // The highlight is the same model again with the highlight level as its fade.
            device->SetRenderState(gfx::RenderState::AlphaBlendEnable, 1);
            RenderModel(root, t, device, WorldMatrix, highlight);
            device->SetRenderState(gfx::RenderState::AlphaBlendEnable, 0);
        }
        return;
    }

    // A see-through model: lit, blended by its vertex alpha, over the scene's lights.
    SavedRenderStates saved(device, {gfx::RenderState::Lighting, gfx::RenderState::ZWriteEnable,
                                     gfx::RenderState::Ambient, gfx::RenderState::AlphaBlendEnable,
                                     gfx::RenderState::SrcBlend, gfx::RenderState::DestBlend});
    SavedStageAlphaOp savedAlphaOp(device);
    // Limited by both the device's and the scene's light count; the prior on/off values are kept
    // to restore at the end, as SavedRenderStates holds render states only.
    const int32_t lightCount = std::min(g_Application->GetMaxActiveLights(), g_SceneLightCount);
    std::vector<int32_t> lightsBefore(static_cast<size_t>(std::max(lightCount, 0)), 0);
    for (int32_t i = 0; i < lightCount; ++i)
        device->GetLightEnable(static_cast<uint32_t>(i), &lightsBefore[i]);

    // The alpha goes in through the vertex colour, modulated in by the stage alpha op, so the
    // render below passes a fade of 1.
    root->SetVertexColour(255, 255, 255, alpha);
    device->SetRenderState(gfx::RenderState::Lighting, 1);
    device->SetRenderState(gfx::RenderState::ZWriteEnable, 1);
    device->SetRenderState(gfx::RenderState::Ambient, g_SceneAmbient);
    for (int32_t i = 0; i < lightCount; ++i) device->LightEnable(static_cast<uint32_t>(i), true);
    device->SetRenderState(gfx::RenderState::AlphaBlendEnable, 1);
    device->SetRenderState(gfx::RenderState::SrcBlend, gfx::kBlendSrcAlpha);
    device->SetTextureStageState(0, gfx::StageState::AlphaOp, gfx::kTopModulate);
    // AlphaBlended states blend normally over the scene; the others add their colour.
    device->SetRenderState(gfx::RenderState::DestBlend,
                           state.AlphaBlended != 0 ? gfx::kBlendInvSrcAlpha : gfx::kBlendOne);
    RenderModel(root, t, device, WorldMatrix, 1.0f);
    if (highlight > 0.0f) {
        // The highlight pass adds the model again with the highlight as vertex alpha.
        root->SetVertexColour(255, 255, 255, highlight);
        device->SetRenderState(gfx::RenderState::DestBlend, gfx::kBlendOne);
        RenderModel(root, t, device, WorldMatrix, 1.0f);
    }
    for (int32_t i = 0; i < lightCount; ++i)
        device->LightEnable(static_cast<uint32_t>(i), lightsBefore[i] != 0);
}

void SceneObject::DrawBook(gfx::Device* device) {
    // Once the book is open, the pages fade out and the cover shows while the scene unfolds.
    if (g_BookOpenProgress >= 1.0f) {
        SavedRenderStates saved(device, {gfx::RenderState::AlphaBlendEnable, gfx::RenderState::SrcBlend,
                                         gfx::RenderState::DestBlend, gfx::RenderState::ZWriteEnable,
                                         gfx::RenderState::Ambient, gfx::RenderState::Lighting});
        SavedStageAlphaOp savedAlphaOp(device);
        device->SetRenderState(gfx::RenderState::AlphaBlendEnable, 1);
        device->SetRenderState(gfx::RenderState::SrcBlend, gfx::kBlendSrcAlpha);
        device->SetRenderState(gfx::RenderState::DestBlend, gfx::kBlendInvSrcAlpha);
        device->SetTextureStageState(0, gfx::StageState::AlphaOp, gfx::kTopModulate);
        if (g_BookPagesProgress < 1.0f) {
            if (SceneFrame* pages = SceneByHandle(g_BookPagesScene)) {
                // Alpha falls as the pages progress: 0.25 gives 0.75.
                pages->SetVertexColour(255, 255, 255, 1.0f - g_BookPagesProgress);
                RenderModel(pages, 0.0f, device, WorldMatrix, 1.0f);
            }
        }
        if (g_SceneUnfoldProgress < 1.0f) {
            if (SceneFrame* cover = SceneByHandle(g_BookCoverScene)) {
                // The cover is drawn unlit under full ambient.
                device->SetRenderState(gfx::RenderState::Ambient, 0xFFFFFFFFu);
                device->SetRenderState(gfx::RenderState::Lighting, 0);
                cover->SetVertexColour(255, 255, 255, 1.0f);
                RenderModel(cover, 0.0f, device, WorldMatrix, 1.0f);
            }
        }
        return;
    }

    SceneFrame* opening = SceneByHandle(g_BookOpeningScene);
    if (opening == nullptr) return;
    Camera& camera = g_Application->GetCamera();
    const float fieldOfView = g_Application->GetFieldOfView();
    const float aspect = static_cast<float>(ScreenWidth()) / static_cast<float>(std::max(ScreenHeight(), 1));
    // The opening uses near and far planes of 0.2 and 30; at the end they are set to 1 and 15, not
    // read back.
    camera.SetProjection(fieldOfView, aspect, 0.2f, 30.0f, device);
    // The animation time is 1 - progress, so it plays from 1 toward 0 as the book opens: progress
    // 0.3 gives 0.7.
    RenderModel(opening, 1.0f - g_BookOpenProgress, device, WorldMatrix, 1.0f);
    if (g_BookGlowLevel > 0.0f) {
        // A triangle wave over the phase: 0 to 0.5 rises to 1, 0.5 to 1 falls, and other phases
        // are clamped. Phase 0.75 gives p 0.5 and glow 0.9 × level.
        float p = g_BookGlowPhase / 0.5f;
        if (p > 1.0f) p = 2.0f - p;
        p = std::clamp(p, 0.0f, 1.0f);
        const float glow = (0.2f * p + 0.8f) * g_BookGlowLevel;
        SavedRenderStates saved(device, {gfx::RenderState::AlphaBlendEnable});
        device->SetRenderState(gfx::RenderState::AlphaBlendEnable, 1);
        // Two blended passes, at the glow and at half of it.
        RenderModel(opening, 1.0f - g_BookOpenProgress, device, WorldMatrix, glow);
        RenderModel(opening, 1.0f - g_BookOpenProgress, device, WorldMatrix, glow * 0.5f);
    }
    camera.SetProjection(fieldOfView, aspect, 1.0f, 15.0f, device);
}

// ---- Placement queries ----------------------------------------------------------------------------

Vector3 SceneObject::GetPosition() const {
    // A 2D Position is already on screen; a 3D position is the world matrix's origin.
    if (Is2D != 0) return Position;
    return TransformPoint(Vector3(0.0f, 0.0f, 0.0f), WorldMatrix);
}

Vector3 SceneObject::GetScreenPosition() const {
    // A 2D object, or one without an application, returns the stored Position unprojected.
    if (Is2D != 0 || g_Application == nullptr) return Position;
    const Vector3 p = GetPosition();
    Vector3 screen;
    g_Application->GetCamera().ProjectToScreen(&screen, p.x, p.y, p.z, ScreenWidth(), ScreenHeight(), 0);
    return screen;
}

float SceneObject::GetScale() const {
    if (Is2D != 0) return Scale;
    // The largest diagonal entry: a plain scaling of 1, 2 and 3 gives 3.
    return std::max({WorldMatrix.At(0, 0), WorldMatrix.At(1, 1), WorldMatrix.At(2, 2)});
}

float SceneObject::GetRadius() const {
    const ObjectState* state = GetCurrentState();
    if (state == nullptr) return 0.0f;
    if (Is2D != 0) {
        float width = 0.0f;
        float height = 0.0f;
        if (!GetPictureSize(*state, &width, &height)) return 0.0f;
        // The scaled half diagonal: 100×50 at Scale 1 gives about 55.9.
        return std::sqrt(width * width / 4.0f + height * height / 4.0f) * Scale;
    }
    SceneFrame* root = SceneByHandle(state->Model);
    if (root == nullptr) return 0.0f;
    const float r = root->GetBoundingRadiusAtTime(state->TimeChannel.Current);
    const Vector3 origin = TransformPoint(Vector3(), WorldMatrix);
    float largest = 0.0f;
    // Each axis end of length r is transformed and measured from the transformed origin, so uneven
    // scaling counts: scales (1, 2, 1) with r = 3 give 6.
    for (const Vector3& axis : {Vector3(r, 0.0f, 0.0f), Vector3(0.0f, r, 0.0f), Vector3(0.0f, 0.0f, r)}) {
        largest = std::max(largest, VectorLength(TransformPoint(axis, WorldMatrix) - origin));
    }
    return largest;
}

float SceneObject::GetScreenRadius() const {
    const ObjectState* state = GetCurrentState();
    if (state == nullptr) return 0.0f;
    if (Is2D != 0) return GetRadius();
    SceneFrame* root = SceneByHandle(state->Model);
    if (root == nullptr) return 0.0f;
    const float r = root->GetBoundingRadiusAtTime(state->TimeChannel.Current);
    // Measured on screen from the projected centre to each projected axis end.
    const Vector3 centre = GetScreenPosition();
    float largest = 0.0f;
    for (const Vector3& axis : {Vector3(r, 0.0f, 0.0f), Vector3(0.0f, r, 0.0f), Vector3(0.0f, 0.0f, r)}) {
        const Vector3 world = TransformPoint(axis, WorldMatrix);
        Vector3 screen;
        g_Application->GetCamera().ProjectToScreen(&screen, world.x, world.y, world.z, ScreenWidth(),
                                                   ScreenHeight(), 0);
        largest = std::max(largest, VectorLength(screen - centre));
    }
    return largest;
}

float SceneObject::GetHighlightLevel() const {
    float level = HighlightLevel;
    // The strongest of the object's own level and its ancestors', so a highlighted parent lights
    // its descendants too.
    for (const SceneObject* ancestor = Parent; ancestor != nullptr; ancestor = ancestor->Parent) {
        level = std::max(level, ancestor->HighlightLevel);
    }
    return level;
}
