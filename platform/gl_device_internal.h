#pragma once
// What the parts of GlDevice share: the OpenGL objects it attaches to resources, the cached
// OpenGL values, and the device class itself.

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gfx_shadow_device.h"
#include "platform/gl_device.h"
#include "platform/present_area.h"
#include "platform/present_pacer.h"
#include "platform/sdl_init.h"
#include "platform/window_gamma.h"

namespace gfx::gl_detail {

inline void ArgbToFloats(uint32_t argb, float out[4]) {
    out[0] = static_cast<float>((argb >> 16) & 0xFF) / 255.0f;
    out[1] = static_cast<float>((argb >> 8) & 0xFF) / 255.0f;
    out[2] = static_cast<float>(argb & 0xFF) / 255.0f;
    out[3] = static_cast<float>(argb >> 24) / 255.0f;
}

// Layout of one vertex of a flexible vertex format.
struct VertexLayout {
    uint32_t size = 0;
    bool pretransformed = false;
    int32_t normal = -1;
    int32_t diffuse = -1;
    uint32_t texCount = 0;
    int32_t tex = -1;
};

inline VertexLayout LayoutOf(uint32_t fvf) {
    VertexLayout layout;
    layout.pretransformed = (fvf & kFvfPositionMask) == kFvfXyzRhw;
    uint32_t offset = layout.pretransformed ? 16 : 12;
    if (fvf & kFvfNormal) {
        layout.normal = static_cast<int32_t>(offset);
        offset += 12;
    }
    if (fvf & kFvfDiffuse) {
        layout.diffuse = static_cast<int32_t>(offset);
        offset += 4;
    }
    if (fvf & kFvfSpecular) offset += 4;
    layout.texCount = (fvf & kFvfTexCountMask) >> kFvfTexCountShift;
    if (layout.texCount) layout.tex = static_cast<int32_t>(offset);
    offset += layout.texCount * 8;
    layout.size = offset;
    return layout;
}

// ---- Backend objects --------------------------------------------------------------------------

struct GlTextureObject : BackendObject {
    GLuint name = 0;
    // Sampling parameters last given to the texture object.
    GLint minFilter = -1;
    GLint magFilter = -1;
    GLint wrapS = -1;
    GLint wrapT = -1;
    uint32_t border = 0;
    bool borderKnown = false;
    float lodBias = 0.0f;
    bool lodBiasKnown = false;
    float minLod = 0.0f;
    bool minLodKnown = false;
};

// A colour target (or a surface read from): a framebuffer with either a renderbuffer of its own
// or a texture level, a depth buffer of its own size, and for multisampled targets a resolved
// copy.
struct GlTargetObject : BackendObject {
    GLuint fbo = 0;
    GLuint colorRb = 0;
    GLuint depthRb = 0;
    GLsizei samples = 0;
    GLuint resolveFbo = 0;
    GLuint resolveRb = 0;
};

struct GlBufferObject : BackendObject {
    GLuint name = 0;
};

struct StageEnv {
    GLint combineRgb = -1;
    GLint combineAlpha = -1;
    GLint rgbScale = -1;
    GLint sourceRgb[3] = {-1, -1, -1};
    GLint operandRgb[3] = {-1, -1, -1};
    GLint sourceAlpha[3] = {-1, -1, -1};
    GLint operandAlpha[3] = {-1, -1, -1};
    bool operator==(const StageEnv& o) const { return std::memcmp(this, &o, sizeof(StageEnv)) == 0; }
};

constexpr uint32_t kDirtyRaster = 1u << 0;    // depth, blend, alpha test, cull, fill, masks
constexpr uint32_t kDirtyLighting = 1u << 1;  // lighting model and material
constexpr uint32_t kDirtyLights = 1u << 2;
constexpr uint32_t kDirtyTransforms = 1u << 3;
constexpr uint32_t kDirtyStages = 1u << 4;  // stage states, textures, texture factor
constexpr uint32_t kDirtyTarget = 1u << 5;
constexpr uint32_t kDirtyAll = 0xFFu;
// Changes that matter to pre-transformed drawing (a pending batch must be drawn first).
constexpr uint32_t kDirtyScreenRelevant = kDirtyRaster | kDirtyStages | kDirtyTarget;

enum class MatrixKind : uint8_t { Unknown, Scene, Screen };

// ---- The device ---------------------------------------------------------------------------------

class GlDevice final : public ShadowDevice, public GlDeviceHooks {
public:
    GlDevice(const DeviceCreateInfo& info, SDL_Window* sdlWindow, SDL_GLContext glContext);

    ~GlDevice() override;
    int32_t Init();

    // ---- GlDeviceHooks ------------------------------------------------------------------------
    void SyncGlState() override;
    GlStateSnapshot ReadGlState() override;
    bool CanReadRenderState(RenderState s) const override;
    bool CanReadStageState(StageState s) const override { return s != StageState::TexCoordIndex; }
    bool ReadWindowPixels(std::vector<uint32_t>* argb, uint32_t* width, uint32_t* height) override;
    const platform::PresentPacer& Pacer() const override { return pacer; }
    void UseGammaOutput(platform::WindowGamma::Read read, platform::WindowGamma::Write write) override;

protected:
    // ---- Backend hooks ------------------------------------------------------------------------
    void OnStateChanged(StateGroup group, uint32_t index) override;
    int32_t BackendDraw(const DrawRequest& request) override;
    int32_t BackendClear(const std::vector<Rect>& rects, uint32_t flags, uint32_t color, float z,
                         uint32_t) override;

    int32_t BackendPresent() override;
    int32_t BackendCreate(ResourceCore* resource) override;
    void BackendDestroy(ResourceCore* resource) override;
    int32_t BackendCopyRects(SurfaceImpl* src, SurfaceImpl* dst, const std::vector<Rect>& srcRects,
                             const std::vector<Point>& dstPoints) override;

    int32_t BackendReadSurface(SurfaceImpl* surface) override;
    int32_t BackendWriteSurface(SurfaceImpl* surface) override;
    int32_t BackendReset() override;
    void BackendGammaChanged() override;
    void BackendSceneEnded() override;
    void WindowClientSize(uint32_t* width, uint32_t* height) override;

private:
    // ---- Context and errors -------------------------------------------------------------------
    void MakeCurrent();
    bool HasExtension(const char* name) const;
    void NoteGlError();
    void ApplySwapInterval();
    // The window learns the picture's size and the pacer the display's refresh rate.
    void DescribePresentation();

    // ---- Targets -------------------------------------------------------------------------------
    GLsizei SamplesFor(uint32_t multiSampleType) const;
    static GlTargetObject* Target(SurfaceImpl* surface);
    void DeleteTarget(GlTargetObject& target);
    static bool Complete(GLenum binding);
    GLuint MakeRenderbuffer(GLsizei samples, GLenum internal, uint32_t w, uint32_t h);

    // A colour target on renderbuffers (back buffer, CreateRenderTarget).
    int32_t BuildRenderbufferTarget(SurfaceImpl* surface, bool withDepth, GLenum depthInternal);
    GLenum DepthInternal() const;
    int32_t CreateBackBuffer();
    int32_t CreateRenderbufferTarget(SurfaceImpl* surface);

    // The framebuffer of a texture level (made on first use), with an optional depth buffer.
    int32_t TextureLevelTarget(SurfaceImpl* surface, GlTargetObject** out);

    // The framebuffer of a surface; for reading, multisampled targets are resolved first.
    int32_t FboOf(SurfaceImpl* surface, bool forReading, GLuint* fbo);
    int32_t ReadFboOf(SurfaceImpl* surface, GLuint* fbo) { return FboOf(surface, true, fbo); }
    int32_t DrawFboOf(SurfaceImpl* surface, GLuint* fbo) { return FboOf(surface, false, fbo); }

    GLuint ResolvedFbo(SurfaceImpl* surface, GlTargetObject* target);

    // Binds the current render target for drawing, with its depth buffer when one is wanted.
    int32_t BindTarget();

    // ---- Textures ------------------------------------------------------------------------------
    int32_t CreateTextureObject(TextureImpl* texture);
    void UploadTexture(TextureImpl* texture, GlTextureObject* tex);
    void ForgetUnitBinding(uint32_t unit);
    void ForgetUnitBindings();
    void SetActiveUnit(uint32_t unit);
    void ApplySampling(GlTextureObject* tex, uint32_t stage);
    void ApplyStages();

    // Textures bound on active stages whose CPU copy changed since the last upload.
    bool BoundTexturesDirty() const;

    // ---- Fixed state ---------------------------------------------------------------------------
    void Toggle(GLenum cap, bool on, int8_t& cached);
    uint32_t RS(RenderState s) const { return state.render[static_cast<uint32_t>(s)]; }

    void ApplyRaster();
    void ApplyLighting(const VertexLayout& layout);

    // Loads the view, places the enabled lights in it (lights live in world space), then the
    // world transform.
    void ApplyLightsAndModelView(bool lightsChanged);
    void ApplySceneProjection();
    void ApplyScreenMatrices();
    void ApplyState(const VertexLayout& layout);

    // Makes every cached value unknown, so the next draw sets all of them.
    void ForgetGlState();

    // ---- Vertex arrays -------------------------------------------------------------------------
    // Points the arrays at the bound buffer, from byte offset `base`.
    void SetArrays(const VertexLayout& layout, size_t base, GLsizei stride);
    // The buffer object of a vertex or index buffer, bound and brought up to date.
    GLuint BufferName(BufferCore* resource, GLenum binding, GLenum usage);

    int32_t DrawScene(const DrawRequest& request, const VertexLayout& layout);

    // ---- The screen batch ----------------------------------------------------------------------
    // Pre-transformed draws are copied into one vertex array and drawn together until a state
    // that matters to them changes.
    int32_t DrawScreen(const DrawRequest& request, const VertexLayout& layout);
    void FlushBatch();

    // Cached OpenGL values; -1 (or ~0) means unknown.
    struct Mirror {
        GLuint boundFbo = ~0u;
        uint32_t viewportW = 0;
        uint32_t viewportH = 0;
        int8_t depthTest = -1;
        int8_t depthMask = -1;
        GLenum depthFunc = 0;
        int8_t alphaTest = -1;
        GLenum alphaFunc = 0;
        uint32_t alphaRef = ~0u;
        int8_t blend = -1;
        GLenum blendSrc = 0;
        GLenum blendDst = 0;
        GLenum blendEquation = 0;
        int8_t cullFace = -1;
        GLenum cullMode = 0;
        GLenum polygonMode = 0;
        GLenum shadeModel = 0;
        int8_t dither = -1;
        int8_t multisample = -1;
        int8_t colorMask = -1;
        int8_t lighting = -1;
        float ambient[4] = {-1, -1, -1, -1};
        int8_t localViewer = -1;
        int8_t separateSpecular = -1;
        int8_t normalize = -1;
        GLenum colorMaterial = ~0u;
        Material material;
        bool materialKnown = false;
        int8_t light[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
        uint32_t activeUnit = ~0u;
        GLuint unitTexture[kMaxTextureStages] = {~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u};
        int8_t unitEnabled[kMaxTextureStages] = {-1, -1, -1, -1, -1, -1, -1, -1};
        StageEnv unitEnv[kMaxTextureStages];
        GLint unitAlphaScale[kMaxTextureStages] = {-1, -1, -1, -1, -1, -1, -1, -1};
        float unitFactor[kMaxTextureStages][4] = {};
        int8_t vertexArray = -1;
        int8_t normalArray = -1;
        int8_t colorArray = -1;
        int8_t texArray[kMaxTextureStages] = {-1, -1, -1, -1, -1, -1, -1, -1};
    };

    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    uint32_t maxTextureSize = 4096;
    GLint maxSamples = 0;
    uint32_t textureUnits = 1;
    uint32_t lightSlots = 8;
    bool provokingFirst = false;
    GLuint whiteTexture = 0;
    GLuint streamBuffer = 0;
    GLuint scratchFbo = 0;
    uint32_t firstGlError = 0;
    platform::PresentPacer pacer;
    std::unique_ptr<platform::WindowGamma> windowGamma;

    Mirror mirror;
    uint32_t dirty = kDirtyAll;
    MatrixKind matrixKind = MatrixKind::Unknown;
    uint32_t activeStages = 0;
    bool targetHasDepth = false;

    std::vector<uint8_t> batchBytes;
    uint32_t batchVertices = 0;
    uint32_t batchFvf = 0;
    GLenum batchMode = GL_TRIANGLES;
    VertexLayout batchLayout;
};

}  // namespace gfx::gl_detail
