// ShadowDevice: render target, states, lights, streams and state blocks.
#include "platform/gfx_shadow_device_internal.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace gfx {

using namespace shadow_detail;

namespace {

// The highest light index accepted by SetLight and LightEnable.
constexpr uint32_t kMaxLightIndex = 0xFFFF;

bool IsColorRenderState(RenderState state) {
    // These two render states are logged in hex instead of decimal.
    return state == RenderState::Ambient || state == RenderState::TextureFactor;
}

}  // namespace

// ==== Render targets ===========================================================================

int32_t ShadowDevice::SetRenderTarget(Surface* target, Surface* depthStencil) {
    if (logging) Log("SetRenderTarget", Args(target, depthStencil));
    int32_t fail;
    if (ShouldFail("SetRenderTarget", &fail)) return fail;
    // A null target keeps the current colour target. The depth surface is only validated:
    // depthSurface itself never changes, and depthEnabled records whether one was passed.
    SurfaceImpl* next = renderTarget;
    if (target) {
        if (!OwnsResource(target)) return kErrInvalidCall;
        next = static_cast<SurfaceImpl*>(target);
        if (!next->IsColorTarget()) return kErrInvalidCall;
    }
    if (depthStencil) {
        if (!OwnsResource(depthStencil)) return kErrInvalidCall;
        if (static_cast<SurfaceImpl*>(depthStencil)->surfaceKind != SurfaceKind::DepthStencil) {
            return kErrInvalidCall;
        }
    }
    const bool nextDepth = depthStencil != nullptr;
    // Nothing is notified when both the target and the depth setting are unchanged.
    if (next == renderTarget && nextDepth == depthEnabled) return kOk;
    renderTarget = next;
    depthEnabled = nextDepth;
    OnStateChanged(StateGroup::RenderTarget, 0);
    return kOk;
}

int32_t ShadowDevice::GetRenderTarget(Surface** surface) {
    if (logging) Log("GetRenderTarget", "");
    if (!surface) return kErrInvalidCall;
    *surface = nullptr;
    int32_t fail;
    if (ShouldFail("GetRenderTarget", &fail)) return fail;
    *surface = renderTarget;
    return kOk;
}

int32_t ShadowDevice::GetDepthStencilSurface(Surface** surface) {
    if (logging) Log("GetDepthStencilSurface", "");
    if (!surface) return kErrInvalidCall;
    *surface = nullptr;
    int32_t fail;
    if (ShouldFail("GetDepthStencilSurface", &fail)) return fail;
    // Reports not found while depth is disabled, even if a depth surface exists.
    if (!depthSurface || !depthEnabled) return kErrNotFound;
    *surface = depthSurface.get();
    return kOk;
}

// ==== States ===================================================================================

void ShadowDevice::SetRenderStateInternal(RenderState which, uint32_t value) {
    const auto i = static_cast<uint32_t>(which);
    // This pattern is shared by every internal setter. While recording, the value and its mask bit
    // go into the recording and the live state is untouched. Otherwise the value is written only
    // if it differs, followed by one OnStateChanged for its group and slot. Public callers
    // validate indices beforehand.
    if (recording) {
        recording->renderMask.set(i);
        recording->values.render[i] = value;
        return;
    }
    if (state.render[i] == value) return;
    state.render[i] = value;
    OnStateChanged(StateGroup::Render, i);
}

void ShadowDevice::SetStageStateInternal(uint32_t stage, StageState which, uint32_t value) {
    const auto i = static_cast<uint32_t>(which);
    if (recording) {
        recording->stageMask[stage].set(i);
        recording->values.stage[stage][i] = value;
        return;
    }
    if (state.stage[stage][i] == value) return;
    state.stage[stage][i] = value;
    // The stage and state are flattened into one slot number, stage * kStageStateCount + i.
    OnStateChanged(StateGroup::Stage, stage * kStageStateCount + i);
}

void ShadowDevice::SetTextureInternal(uint32_t stage, TextureImpl* texture) {
    if (recording) {
        recording->textureMask.set(stage);
        recording->values.textures[stage] = texture;
        return;
    }
    if (state.textures[stage] == texture) return;
    state.textures[stage] = texture;
    OnStateChanged(StateGroup::Texture, stage);
}

void ShadowDevice::SetTransformInternal(TransformType type, const Matrix& matrix) {
    const auto i = static_cast<uint32_t>(type);
    if (recording) {
        recording->transformMask.set(i);
        recording->values.transforms[i] = matrix;
        return;
    }
    // The comparison is bitwise, so -0.0f and 0.0f count as different.
    if (std::memcmp(&state.transforms[i], &matrix, sizeof(Matrix)) == 0) return;
    state.transforms[i] = matrix;
    OnStateChanged(StateGroup::Transform, i);
}

void ShadowDevice::SetMaterialInternal(const Material& material) {
    if (recording) {
        recording->hasMaterial = true;
        recording->values.material = material;
        return;
    }
    if (std::memcmp(&state.material, &material, sizeof(Material)) == 0) return;
    state.material = material;
    OnStateChanged(StateGroup::Material, 0);
}

void ShadowDevice::SetLightInternal(uint32_t index, const Light& light) {
    if (recording) {
        // Recorded lights are keyed by index. The light and its enable flag are marked
        // independently.
        auto& entry = recording->lights[index];
        entry.light = light;
        entry.hasLight = true;
        return;
    }
    // A new index always counts as a change, even before its contents are compared.
    auto [it, inserted] = state.lights.try_emplace(index);
    if (!inserted && std::memcmp(&it->second.light, &light, sizeof(Light)) == 0) return;
    it->second.light = light;
    OnStateChanged(StateGroup::Light, index);
}

void ShadowDevice::LightEnableInternal(uint32_t index, bool enable) {
    if (recording) {
        auto& entry = recording->lights[index];
        entry.enabled = enable;
        entry.hasEnable = true;
        return;
    }
    auto [it, inserted] = state.lights.try_emplace(index);
    // A first enable on an unknown index creates the slot with the default light and always
    // notifies, even when disabling.
    if (inserted) {
        Light light;  // the default light: white, directional along +z
        light.type = LightType::Directional;
        light.diffuse = ColorValue{1.0f, 1.0f, 1.0f, 0.0f};
        light.direction = Vec3{0.0f, 0.0f, 1.0f};
        it->second.light = light;
    } else if (it->second.enabled == enable) {
        return;
    }
    it->second.enabled = enable;
    OnStateChanged(StateGroup::Light, index);
}

void ShadowDevice::SetFvfInternal(uint32_t fvf) {
    if (recording) {
        recording->hasFvf = true;
        recording->values.fvf = fvf;
        return;
    }
    if (state.fvf == fvf) return;
    state.fvf = fvf;
    OnStateChanged(StateGroup::Fvf, 0);
}

void ShadowDevice::SetStreamInternal(VertexBufferImpl* buffer, uint32_t stride) {
    if (recording) {
        recording->hasStream = true;
        recording->values.stream = buffer;
        recording->values.stride = stride;
        return;
    }
    if (state.stream == buffer && state.stride == stride) return;
    state.stream = buffer;
    state.stride = stride;
    OnStateChanged(StateGroup::Stream, 0);
}

void ShadowDevice::SetIndicesInternal(IndexBufferImpl* buffer, uint32_t baseVertex) {
    if (recording) {
        recording->hasIndices = true;
        recording->values.indices = buffer;
        recording->values.baseVertex = baseVertex;
        return;
    }
    if (state.indices == buffer && state.baseVertex == baseVertex) return;
    state.indices = buffer;
    state.baseVertex = baseVertex;
    OnStateChanged(StateGroup::Indices, 0);
}

int32_t ShadowDevice::SetRenderState(RenderState which, uint32_t value) {
    if (logging) {
        if (IsColorRenderState(which)) {
            Log("SetRenderState", Args(which, Hex{value}));
        } else {
            Log("SetRenderState", Args(which, value));
        }
    }
    int32_t fail;
    if (ShouldFail("SetRenderState", &fail)) return fail;
    // The range is checked only after logging and injected failures.
    if (static_cast<uint32_t>(which) >= kRenderStateCount) return kErrInvalidCall;
    SetRenderStateInternal(which, value);
    return kOk;
}

int32_t ShadowDevice::GetRenderState(RenderState which, uint32_t* value) {
    if (logging) Log("GetRenderState", Args(which));
    if (!value || static_cast<uint32_t>(which) >= kRenderStateCount) return kErrInvalidCall;
    *value = state.render[static_cast<uint32_t>(which)];
    return kOk;
}

int32_t ShadowDevice::SetTextureStageState(uint32_t stage, StageState which, uint32_t value) {
    if (logging) {
        if (which == StageState::BorderColor) {
            Log("SetTextureStageState", Args(stage, which, Hex{value}));
        } else {
            Log("SetTextureStageState", Args(stage, which, value));
        }
    }
    int32_t fail;
    if (ShouldFail("SetTextureStageState", &fail)) return fail;
    if (stage >= kMaxTextureStages || static_cast<uint32_t>(which) >= kStageStateCount) return kErrInvalidCall;
    SetStageStateInternal(stage, which, value);
    return kOk;
}

int32_t ShadowDevice::GetTextureStageState(uint32_t stage, StageState which, uint32_t* value) {
    if (logging) Log("GetTextureStageState", Args(stage, which));
    if (!value || stage >= kMaxTextureStages || static_cast<uint32_t>(which) >= kStageStateCount) {
        return kErrInvalidCall;
    }
    *value = state.stage[stage][static_cast<uint32_t>(which)];
    return kOk;
}

int32_t ShadowDevice::SetTexture(uint32_t stage, Texture* texture) {
    if (logging) Log("SetTexture", Args(stage, texture));
    int32_t fail;
    if (ShouldFail("SetTexture", &fail)) return fail;
    if (stage >= kMaxTextureStages) return kErrInvalidCall;
    // A null texture unbinds the stage.
    if (texture && !OwnsResource(texture)) return kErrInvalidCall;
    SetTextureInternal(stage, static_cast<TextureImpl*>(texture));
    return kOk;
}

int32_t ShadowDevice::GetTexture(uint32_t stage, Texture** texture) {
    if (logging) Log("GetTexture", Args(stage));
    if (!texture || stage >= kMaxTextureStages) return kErrInvalidCall;
    *texture = state.textures[stage];
    return kOk;
}

int32_t ShadowDevice::SetTransform(TransformType type, const Matrix& matrix) {
    if (logging) Log("SetTransform", Args(type, matrix));
    int32_t fail;
    if (ShouldFail("SetTransform", &fail)) return fail;
    if (static_cast<uint32_t>(type) >= static_cast<uint32_t>(TransformType::Count)) return kErrInvalidCall;
    SetTransformInternal(type, matrix);
    return kOk;
}

int32_t ShadowDevice::GetTransform(TransformType type, Matrix* matrix) {
    if (logging) Log("GetTransform", Args(type));
    // Unlike the setters, this getter validates its arguments before the injected-failure check.
    if (!matrix || static_cast<uint32_t>(type) >= static_cast<uint32_t>(TransformType::Count)) {
        return kErrInvalidCall;
    }
    int32_t fail;
    if (ShouldFail("GetTransform", &fail)) return fail;
    *matrix = state.transforms[static_cast<uint32_t>(type)];
    return kOk;
}

int32_t ShadowDevice::SetMaterial(const Material& material) {
    if (logging) Log("SetMaterial", Args(material));
    int32_t fail;
    if (ShouldFail("SetMaterial", &fail)) return fail;
    SetMaterialInternal(material);
    return kOk;
}

int32_t ShadowDevice::GetMaterial(Material* material) {
    if (logging) Log("GetMaterial", "");
    if (!material) return kErrInvalidCall;
    *material = state.material;
    return kOk;
}

int32_t ShadowDevice::SetLight(uint32_t index, const Light& light) {
    if (logging) Log("SetLight", Args(index, light));
    int32_t fail;
    if (ShouldFail("SetLight", &fail)) return fail;
    if (index > kMaxLightIndex) return kErrInvalidCall;
    // Only the three known light types are accepted.
    if (light.type != LightType::Point && light.type != LightType::Spot && light.type != LightType::Directional) {
        return kErrInvalidCall;
    }
    SetLightInternal(index, light);
    return kOk;
}

int32_t ShadowDevice::GetLight(uint32_t index, Light* light) {
    if (logging) Log("GetLight", Args(index));
    if (!light) return kErrInvalidCall;
    auto it = state.lights.find(index);
    // Fails for an index that was never set or enabled.
    if (it == state.lights.end()) return kErrInvalidCall;
    *light = it->second.light;
    return kOk;
}

int32_t ShadowDevice::LightEnable(uint32_t index, bool enable) {
    if (logging) Log("LightEnable", Args(index, enable));
    int32_t fail;
    if (ShouldFail("LightEnable", &fail)) return fail;
    if (index > kMaxLightIndex) return kErrInvalidCall;
    LightEnableInternal(index, enable);
    return kOk;
}

int32_t ShadowDevice::GetLightEnable(uint32_t index, int32_t* enabled) {
    if (logging) Log("GetLightEnable", Args(index));
    if (!enabled) return kErrInvalidCall;
    auto it = state.lights.find(index);
    if (it == state.lights.end()) return kErrInvalidCall;
    *enabled = it->second.enabled ? 1 : 0;
    return kOk;
}

int32_t ShadowDevice::SetVertexShader(uint32_t fvf) {
    if (logging) Log("SetVertexShader", Args(Hex{fvf}));
    int32_t fail;
    if (ShouldFail("SetVertexShader", &fail)) return fail;
    // Any FVF value is accepted without validation.
    SetFvfInternal(fvf);
    return kOk;
}

int32_t ShadowDevice::GetVertexShader(uint32_t* fvf) {
    if (logging) Log("GetVertexShader", "");
    if (!fvf) return kErrInvalidCall;
    *fvf = state.fvf;
    return kOk;
}

int32_t ShadowDevice::SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t stride) {
    if (logging) Log("SetStreamSource", Args(stream, buffer, stride));
    int32_t fail;
    if (ShouldFail("SetStreamSource", &fail)) return fail;
    if (stream != 0) return kErrInvalidCall;
    // Only stream 0 exists. Binding a buffer requires a nonzero stride, and unbinding stores a
    // stride of 0.
    if (buffer && (!OwnsResource(buffer) || stride == 0)) return kErrInvalidCall;
    SetStreamInternal(static_cast<VertexBufferImpl*>(buffer), buffer ? stride : 0);
    return kOk;
}

int32_t ShadowDevice::GetStreamSource(uint32_t stream, VertexBuffer** buffer, uint32_t* stride) {
    if (logging) Log("GetStreamSource", Args(stream));
    if (!buffer || !stride || stream != 0) return kErrInvalidCall;
    *buffer = state.stream;
    *stride = state.stride;
    return kOk;
}

int32_t ShadowDevice::SetIndices(IndexBuffer* buffer, uint32_t baseVertexIndex) {
    if (logging) Log("SetIndices", Args(buffer, baseVertexIndex));
    int32_t fail;
    if (ShouldFail("SetIndices", &fail)) return fail;
    if (buffer && !OwnsResource(buffer)) return kErrInvalidCall;
    SetIndicesInternal(static_cast<IndexBufferImpl*>(buffer), baseVertexIndex);
    return kOk;
}

int32_t ShadowDevice::GetIndices(IndexBuffer** buffer, uint32_t* baseVertexIndex) {
    if (logging) Log("GetIndices", "");
    if (!buffer || !baseVertexIndex) return kErrInvalidCall;
    *buffer = state.indices;
    *baseVertexIndex = state.baseVertex;
    return kOk;
}

// ==== State blocks =============================================================================

void ShadowDevice::FillBlockMasks(StateBlockData& block, StateBlockType type) {
    // All sets every render and stage bit. PixelState takes pixel render states and non-vertex
    // stage states, and VertexState takes the complements. Textures, transforms, material, stream
    // and indices are covered only by All. FVF and lights are covered by All and VertexState, but
    // only lights that exist in the live state when the block is created.
    const bool all = type == StateBlockType::All;
    const bool pixel = type == StateBlockType::PixelState;
    const bool vertex = type == StateBlockType::VertexState;
    for (uint32_t i = 0; i < kRenderStateCount; ++i) {
        const bool isPixel = IsPixelRenderState(static_cast<RenderState>(i));
        if (all || (pixel && isPixel) || (vertex && !isPixel)) block.renderMask.set(i);
    }
    for (uint32_t s = 0; s < kMaxTextureStages; ++s) {
        for (uint32_t i = 0; i < kStageStateCount; ++i) {
            const bool isVertex = IsVertexStageState(static_cast<StageState>(i));
            if (all || (pixel && !isVertex) || (vertex && isVertex)) block.stageMask[s].set(i);
        }
    }
    if (all) {
        block.textureMask.set();
        block.transformMask.set();
        block.hasMaterial = true;
        block.hasStream = true;
        block.hasIndices = true;
    }
    if (all || vertex) {
        block.hasFvf = true;
        for (const auto& [index, slot] : state.lights) {
            auto& entry = block.lights[index];
            entry.hasLight = true;
            entry.hasEnable = true;
        }
    }
}

void ShadowDevice::CaptureInto(StateBlockData& block) {
    // Live values are copied only into slots the masks cover, so uncovered slots keep their old
    // values.
    for (uint32_t i = 0; i < kRenderStateCount; ++i) {
        if (block.renderMask.test(i)) block.values.render[i] = state.render[i];
    }
    for (uint32_t s = 0; s < kMaxTextureStages; ++s) {
        for (uint32_t i = 0; i < kStageStateCount; ++i) {
            if (block.stageMask[s].test(i)) block.values.stage[s][i] = state.stage[s][i];
        }
        if (block.textureMask.test(s)) block.values.textures[s] = state.textures[s];
    }
    for (uint32_t i = 0; i < block.transformMask.size(); ++i) {
        if (block.transformMask.test(i)) block.values.transforms[i] = state.transforms[i];
    }
    if (block.hasMaterial) block.values.material = state.material;
    if (block.hasFvf) block.values.fvf = state.fvf;
    if (block.hasStream) {
        block.values.stream = state.stream;
        block.values.stride = state.stride;
    }
    if (block.hasIndices) {
        block.values.indices = state.indices;
        block.values.baseVertex = state.baseVertex;
    }
    for (auto& [index, entry] : block.lights) {
        auto it = state.lights.find(index);
        // A block light whose index no longer exists in the live state keeps its previously
        // captured values.
        if (it == state.lights.end()) continue;
        if (entry.hasLight) entry.light = it->second.light;
        if (entry.hasEnable) entry.enabled = it->second.enabled;
    }
}

void ShadowDevice::ApplyBlock(const StateBlockData& block) {
    // Applying goes through the internal setters, so unchanged values produce no notifications. If
    // a recording is active, the values land in the recording instead.
    for (uint32_t i = 0; i < kRenderStateCount; ++i) {
        if (block.renderMask.test(i)) SetRenderStateInternal(static_cast<RenderState>(i), block.values.render[i]);
    }
    for (uint32_t s = 0; s < kMaxTextureStages; ++s) {
        for (uint32_t i = 0; i < kStageStateCount; ++i) {
            if (block.stageMask[s].test(i)) {
                SetStageStateInternal(s, static_cast<StageState>(i), block.values.stage[s][i]);
            }
        }
        if (block.textureMask.test(s)) SetTextureInternal(s, block.values.textures[s]);
    }
    for (uint32_t i = 0; i < block.transformMask.size(); ++i) {
        if (block.transformMask.test(i)) SetTransformInternal(static_cast<TransformType>(i), block.values.transforms[i]);
    }
    if (block.hasMaterial) SetMaterialInternal(block.values.material);
    for (const auto& [index, entry] : block.lights) {
        if (entry.hasLight) SetLightInternal(index, entry.light);
        if (entry.hasEnable) LightEnableInternal(index, entry.enabled);
    }
    if (block.hasFvf) SetFvfInternal(block.values.fvf);
    if (block.hasStream) SetStreamInternal(block.values.stream, block.values.stride);
    if (block.hasIndices) SetIndicesInternal(block.values.indices, block.values.baseVertex);
}

int32_t ShadowDevice::CreateStateBlock(StateBlockType type, uint32_t* token) {
    if (logging) Log("CreateStateBlock", Args(type));
    if (!token) return kErrInvalidCall;
    *token = 0;
    int32_t fail;
    if (ShouldFail("CreateStateBlock", &fail)) return fail;
    if (type != StateBlockType::All && type != StateBlockType::PixelState && type != StateBlockType::VertexState) {
        return kErrInvalidCall;
    }
    // Creating a block is refused while a recording is active.
    if (recording) return kErrInvalidCall;
    auto block = std::make_unique<StateBlockData>();
    FillBlockMasks(*block, type);
    CaptureInto(*block);
    *token = nextToken++;
    stateBlocks[*token] = std::move(block);
    return kOk;
}

int32_t ShadowDevice::BeginStateBlock() {
    if (logging) Log("BeginStateBlock", "");
    int32_t fail;
    if (ShouldFail("BeginStateBlock", &fail)) return fail;
    if (recording) return kErrInvalidCall;
    // The masks start empty, so only setters called before EndStateBlock end up in the block.
    recording = std::make_unique<StateBlockData>();
    return kOk;
}

int32_t ShadowDevice::EndStateBlock(uint32_t* token) {
    if (logging) Log("EndStateBlock", "");
    if (!token) return kErrInvalidCall;
    *token = 0;
    int32_t fail;
    if (ShouldFail("EndStateBlock", &fail)) {
        // An injected failure discards the recording and ends recording mode.
        recording.reset();
        return fail;
    }
    if (!recording) return kErrInvalidCall;
    *token = nextToken++;
    // Moving the recording empties it, which also ends recording mode.
    stateBlocks[*token] = std::move(recording);
    return kOk;
}

int32_t ShadowDevice::ApplyStateBlock(uint32_t token) {
    if (logging) Log("ApplyStateBlock", Args(token));
    int32_t fail;
    if (ShouldFail("ApplyStateBlock", &fail)) return fail;
    auto it = stateBlocks.find(token);
    if (it == stateBlocks.end()) return kErrInvalidCall;
    ApplyBlock(*it->second);
    return kOk;
}

int32_t ShadowDevice::CaptureStateBlock(uint32_t token) {
    if (logging) Log("CaptureStateBlock", Args(token));
    int32_t fail;
    if (ShouldFail("CaptureStateBlock", &fail)) return fail;
    if (recording) return kErrInvalidCall;
    auto it = stateBlocks.find(token);
    if (it == stateBlocks.end()) return kErrInvalidCall;
    // Refreshes only the slots the block already covers. This is refused while recording.
    CaptureInto(*it->second);
    return kOk;
}

int32_t ShadowDevice::DeleteStateBlock(uint32_t token) {
    if (logging) Log("DeleteStateBlock", Args(token));
    int32_t fail;
    if (ShouldFail("DeleteStateBlock", &fail)) return fail;
    // erase returns how many blocks were removed, so an unknown token fails.
    return stateBlocks.erase(token) ? kOk : kErrInvalidCall;
}

}  // namespace gfx
