// Draws one frame with 3D and 2D content through the graphics device and writes it to a PNG.
//
//   gfx_demo [out.png]      (default gfx_demo.png; runs headless with SDL_VIDEODRIVER=offscreen)
//
// The frame: a lit, textured, rotated cube under a right-handed look-at view; a half-transparent
// dark panel; a 4x4 colour sprite drawn 16x with point filtering; an additive orange glow.

#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/gfx_device.h"
#include "platform/gfx_display.h"
#include "platform/window.h"

using namespace gfx;

namespace {

constexpr uint32_t kWidth = 640;
constexpr uint32_t kHeight = 480;

// Layout of the pre-transformed vertices that Quad draws with kFvfScreen. x and y are in pixels, z
// and rhw are fixed at 10 and 1, color is packed ARGB, and u, v address the bound texture.
// sizeof(ScreenVertex) is passed as the stream stride, so field order and size matter.
struct ScreenVertex {
    float x, y, z, rhw;
    uint32_t color;
    float u, v;
};

// Object-space vertex for kFvfLitTextured. The normal feeds the fixed-function lighting and u, v
// sample the checker texture. The stride is sizeof(LitVertex), 32 bytes.
struct LitVertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};

Vec3 Sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Every caller passes a non-zero vector. For example, (-0.3, -0.5, -1) has length sqrt(1.34),
// about 1.158.
Vec3 Normalize(Vec3 a) {
    const float l = std::sqrt(Dot(a, a));
    return {a.x / l, a.y / l, a.z / l};
}

// Row-major product with r[i][j] = sum over k of a[i][k]*b[k][j]. With the row-vector convention
// that LookAtRH's translation row implies, a's transform is applied before b's.
Matrix Multiply(const Matrix& a, const Matrix& b) {
    Matrix r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            r.m[i][j] = 0;
            for (int k = 0; k < 4; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
        }
    }
    return r;
}

// Fills only the four entries an X rotation changes; the rest keep Matrix's defaults. For a row
// vector, y' = y cos a - z sin a and z' = y sin a + z cos a.
Matrix RotationX(float a) {
    Matrix m;
    m.m[1][1] = std::cos(a);
    m.m[1][2] = std::sin(a);
    m.m[2][1] = -std::sin(a);
    m.m[2][2] = std::cos(a);
    return m;
}

// For a row vector, x' = x cos a + z sin a and z' = z cos a - x sin a.
Matrix RotationY(float a) {
    Matrix m;
    m.m[0][0] = std::cos(a);
    m.m[0][2] = -std::sin(a);
    m.m[2][0] = std::sin(a);
    m.m[2][2] = std::cos(a);
    return m;
}

// z points from the target back to the eye, so the camera looks down -z. x = up × z and y = z × x
// complete the basis, and row 3 holds the negated eye projections. For eye (0,0,4), at origin and
// up (0,1,0), the axes come out as the identity with translation (0,0,-4), so the origin lands at
// view z = -4.
Matrix LookAtRH(Vec3 eye, Vec3 at, Vec3 up) {
    const Vec3 z = Normalize(Sub(eye, at));
    const Vec3 x = Normalize(Cross(up, z));
    const Vec3 y = Cross(z, x);
    Matrix m;
    m.m[0][0] = x.x; m.m[0][1] = y.x; m.m[0][2] = z.x;
    m.m[1][0] = x.y; m.m[1][1] = y.y; m.m[1][2] = z.y;
    m.m[2][0] = x.z; m.m[2][1] = y.z; m.m[2][2] = z.z;
    m.m[3][0] = -Dot(x, eye); m.m[3][1] = -Dot(y, eye); m.m[3][2] = -Dot(z, eye);
    return m;
}

// The -1 in m[2][3] makes w = -z_view. Depth from -zn to -zf maps to 0..1. With zn 1 and zf 20,
// both factors are 20/-19, about -1.053: z_view -1 gives 0/1 = 0, and z_view -20 gives 20/20 = 1.
// A 60° fov gives ys = 1/tan 30°, about 1.732, and x scale 1.732/1.333, about 1.299.
Matrix PerspectiveFovRH(float fovY, float aspect, float zn, float zf) {
    const float ys = 1.0f / std::tan(fovY / 2);
    Matrix m;
    m.m[0][0] = ys / aspect;
    m.m[1][1] = ys;
    m.m[2][2] = zf / (zn - zf);
    m.m[2][3] = -1;
    m.m[3][2] = zn * zf / (zn - zf);
    m.m[3][3] = 0;
    return m;
}

// Six faces, each two triangles counter-clockwise seen from outside.
std::vector<LitVertex> Cube() {
    // n is both the face normal and its centre on the unit cube. u and v span the face with u × v
    // = n, which makes the corner order below counter-clockwise from outside.
    struct Face {
        Vec3 n, u, v;
    };
    const Face faces[6] = {{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
                           {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                           {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}};
    std::vector<LitVertex> out;
    for (const Face& f : faces) {
        auto corner = [&](float a, float b) {
            const Vec3 p{f.n.x + a * f.u.x + b * f.v.x, f.n.y + a * f.u.y + b * f.v.y, f.n.z + a * f.u.z + b * f.v.z};
            // Scaling by 0.8 gives a cube of side 1.6 about the origin. For the +z face,
            // corner(-1,-1) is (-0.8,-0.8,0.8) with uv (0,1); b = -1 maps to the texture's bottom
            // row.
            return LitVertex{p.x * 0.8f, p.y * 0.8f, p.z * 0.8f, f.n.x, f.n.y, f.n.z, (a + 1) / 2, (1 - b) / 2};
        };
        const LitVertex a = corner(-1, -1), b = corner(1, -1), c = corner(1, 1), d = corner(-1, 1);
        // Two triangles per face, so 36 vertices in all, which is the 12 triangles drawn in Run.
        for (const LitVertex& v : {a, b, c, a, c, d}) out.push_back(v);
    }
    return out;
}

template <typename T>
std::unique_ptr<VertexBuffer> Buffer(Device& device, const std::vector<T>& vertices, uint32_t fvf) {
    std::unique_ptr<VertexBuffer> vb;
    const auto bytes = static_cast<uint32_t>(vertices.size() * sizeof(T));
    if (device.CreateVertexBuffer(bytes, kUsageWriteOnly, fvf, Pool::Managed, &vb) < 0) return nullptr;
    uint8_t* data = nullptr;
    if (vb->Lock(0, 0, &data, 0) < 0) return nullptr;
    std::memcpy(data, vertices.data(), bytes);
    vb->Unlock();
    return vb;
}

// One-level square A8R8G8B8 texture filled by texel(x, y). Each row starts at bits + y × pitch
// rather than y × size × 4, because the locked pitch can be wider than a row.
std::unique_ptr<Texture> FilledTexture(Device& device, uint32_t size, uint32_t (*texel)(uint32_t x, uint32_t y)) {
    std::unique_ptr<Texture> texture;
    if (device.CreateTexture(size, size, 1, 0, Format::A8R8G8B8, Pool::Managed, &texture) < 0) return nullptr;
    LockedRect locked;
    if (texture->LockRect(0, &locked, nullptr, 0) < 0) return nullptr;
    for (uint32_t y = 0; y < size; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) + static_cast<size_t>(y) * locked.pitch);
        for (uint32_t x = 0; x < size; ++x) row[x] = texel(x, y);
    }
    texture->UnlockRect(0);
    return texture;
}

// Replaces the 3D states. Depth test and write are off, so quads cover the cube whatever their z.
// Culling is off, so strip winding does not matter. Blending is src × alpha + dst × (1 - alpha),
// with alpha being the vertex alpha times the texture alpha. Clamped addressing stops u, v = 1
// from wrapping to the opposite edge.
void Set2D(Device& d) {
    d.SetRenderState(RenderState::Lighting, 0);
    d.SetRenderState(RenderState::ZEnable, kZFalse);
    d.SetRenderState(RenderState::ZWriteEnable, 0);
    d.SetRenderState(RenderState::CullMode, kCullNone);
    d.SetRenderState(RenderState::AlphaBlendEnable, 1);
    d.SetRenderState(RenderState::AlphaTestEnable, 1);
    d.SetRenderState(RenderState::SrcBlend, kBlendSrcAlpha);
    d.SetRenderState(RenderState::DestBlend, kBlendInvSrcAlpha);
    d.SetTextureStageState(0, StageState::ColorArg1, kTaCurrent);
    d.SetTextureStageState(0, StageState::ColorArg2, kTaTexture);
    d.SetTextureStageState(0, StageState::AlphaOp, kTopModulate);
    d.SetTextureStageState(0, StageState::AlphaArg1, kTaCurrent);
    d.SetTextureStageState(0, StageState::AlphaArg2, kTaTexture);
    d.SetTextureStageState(0, StageState::AddressU, kAddressClamp);
    d.SetTextureStageState(0, StageState::AddressV, kAddressClamp);
    d.SetVertexShader(kFvfScreen);
}

void Quad(Device& d, std::vector<std::unique_ptr<VertexBuffer>>& keep, float x, float y, float w, float h,
          uint32_t color) {
    // The half-pixel shift puts texel centres on pixel centres. Quad(400,40,64,64) spans
    // 399.5..463.5, so each of the sprite's 4 texels covers 16 pixels.
    x -= 0.5f;
    y -= 0.5f;
    // Strip order is top-left, bottom-left, top-right, bottom-right, which gives two triangles.
    const std::vector<ScreenVertex> v = {{x, y, 10, 1, color, 0, 0},
                                         {x, y + h, 10, 1, color, 0, 1},
                                         {x + w, y, 10, 1, color, 1, 0},
                                         {x + w, y + h, 10, 1, color, 1, 1}};
    // Each buffer is kept in keep, which lives until the frame is read back. SetStreamSource
    // receives only the raw pointer.
    keep.push_back(Buffer(d, v, kFvfScreen));
    d.SetStreamSource(0, keep.back().get(), sizeof(ScreenVertex));
    d.DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2);
}

bool WritePng(const char* path, const std::vector<uint32_t>& argb, uint32_t w, uint32_t h) {
    FILE* file = std::fopen(path, "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports errors by jumping back here with setjmp returning non-zero. This releases
    // both structs and the file and returns false.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> row(static_cast<size_t>(w) * 3);
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            // ARGB is narrowed to RGB and alpha is dropped. For example, 0xFF203040 becomes the
            // bytes 0x20, 0x30, 0x40.
            const uint32_t p = argb[static_cast<size_t>(y) * w + x];
            row[x * 3 + 0] = static_cast<uint8_t>(p >> 16);
            row[x * 3 + 1] = static_cast<uint8_t>(p >> 8);
            row[x * 3 + 2] = static_cast<uint8_t>(p);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

// Returns 0 only when the PNG was written and 1 on any failure.
int Run(const char* outPath) {
    platform::WindowOptions options;
    options.visible = false;
    platform::Window* frame = platform::CreateWindow("gfx demo", kWidth, kHeight, options);
    if (!frame) {
        std::fprintf(stderr, "gfx_demo: no window (set SDL_VIDEODRIVER=offscreen without a display)\n");
        return 1;
    }
    void* window = frame->NativeHandle();
    int status = 1;
    {
        DisplaySystem display;
        PresentParameters pp;
        pp.backBufferWidth = kWidth;
        pp.backBufferHeight = kHeight;
        pp.windowed = 1;
        pp.enableAutoDepthStencil = 1;
        pp.autoDepthStencilFormat = Format::D32;
        pp.deviceWindow = window;
        std::unique_ptr<Device> device;
        const int32_t created =
            display.CreateDevice(0, DeviceType::Hal, window, kCreateHardwareVertexProcessing, &pp, &device);
        if (created < 0) {
            std::fprintf(stderr, "gfx_demo: no device (0x%08X)\n", static_cast<unsigned>(created));
        } else {
            Device& d = *device;
            // Declared after device, so these buffers are destroyed before the device is.
            std::vector<std::unique_ptr<VertexBuffer>> keep;
            auto checker = FilledTexture(d, 8, [](uint32_t x, uint32_t y) {
                // 2×2 blocks alternate between orange and white. (0,0) gives 0+0 = 0, which is
                // orange, and (2,0) gives 1, which is white.
                return ((x / 2 + y / 2) & 1) ? 0xFFFFFFFFu : 0xFFFF8000u;
            });
            auto sprite = FilledTexture(d, 4, [](uint32_t x, uint32_t y) {
                // x and y run 0..3, so every channel stays within a byte. Red and green reach 240,
                // and blue falls from 255 to 75. (3,3) gives 0xFFF0F04B.
                return 0xFF000000u | ((x * 80) << 16) | ((y * 80) << 8) | (255 - (x + y) * 30);
            });

            // Depth clears to 1.0, the far end of the 0..1 range the projection produces.
            d.Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF203040, 1.0f, 0);
            d.BeginScene();

            // 3D: the game's scene states.
            d.SetRenderState(RenderState::Lighting, 1);
            d.SetRenderState(RenderState::ZEnable, kZTrue);
            d.SetRenderState(RenderState::ZWriteEnable, 1);
            d.SetRenderState(RenderState::ZFunc, kCmpLessEqual);
            d.SetRenderState(RenderState::AlphaBlendEnable, 0);
            d.SetRenderState(RenderState::CullMode, kCullCw);
            // With a white ambient material, this dim grey lights the faces that get no diffuse
            // light.
            d.SetRenderState(RenderState::Ambient, 0x22222222);
            d.SetTextureStageState(0, StageState::MagFilter, kFilterLinear);
            d.SetTextureStageState(0, StageState::MinFilter, kFilterLinear);
            // The cube is turned 0.6 rad about Y, then 0.4 rad about X.
            d.SetTransform(TransformType::World, Multiply(RotationY(0.6f), RotationX(0.4f)));
            d.SetTransform(TransformType::View, LookAtRH({0, 0, 4}, {0, 0, 0}, {0, 1, 0}));
            d.SetTransform(TransformType::Projection,
                           PerspectiveFovRH(60.0f * 3.14159265f / 180.0f, float(kWidth) / float(kHeight), 1.0f, 20.0f));
            Material material;
            material.diffuse = {1, 1, 1, 1};
            material.ambient = {1, 1, 1, 1};
            d.SetMaterial(material);
            Light light;
            light.type = LightType::Directional;
            light.diffuse = {1, 1, 1, 1};
            // Light travels toward -z, away from the camera. The +z face gets a diffuse factor of
            // n · -direction, about 0.86.
            light.direction = Normalize({-0.3f, -0.5f, -1.0f});
            d.SetLight(0, light);
            d.LightEnable(0, true);
            d.SetTexture(0, checker.get());
            auto cube = Buffer(d, Cube(), kFvfLitTextured);
            d.SetVertexShader(kFvfLitTextured);
            d.SetStreamSource(0, cube.get(), sizeof(LitVertex));
            d.DrawPrimitive(PrimitiveType::TriangleList, 0, 12);

            // 2D: panel, sprite, glow.
            Set2D(d);
            d.SetTexture(0, nullptr);
            // Half-transparent black panel. With no texture bound, only the vertex colour and
            // alpha 0x80 are used.
            Quad(d, keep, 20, 20, 200, 100, 0x80000000);
            d.SetTexture(0, sprite.get());
            // Point filtering keeps each sprite texel a sharp 16×16 block instead of blending
            // neighbouring texels.
            d.SetTextureStageState(0, StageState::MagFilter, kFilterPoint);
            d.SetTextureStageState(0, StageState::MinFilter, kFilterPoint);
            Quad(d, keep, 400, 40, 64, 64, 0xFFFFFFFF);
            d.SetTexture(0, nullptr);
            // DestBlend One makes the glow additive. At alpha 0x80 it adds about 128 red and 64
            // green to what is already drawn.
            d.SetRenderState(RenderState::DestBlend, kBlendOne);
            Quad(d, keep, 40, 340, 100, 100, 0x80FF8000);
            d.EndScene();
            d.Present();

            std::vector<uint32_t> pixels;
            uint32_t w = 0;
            uint32_t h = 0;
            // The size comes from the device, not from kWidth and kHeight. The output path is
            // printed to stdout only on success.
            if (d.ReadBackBuffer(&pixels, &w, &h) >= 0 && WritePng(outPath, pixels, w, h)) {
                std::printf("%s\n", outPath);
                status = 0;
            } else {
                std::fprintf(stderr, "gfx_demo: cannot write %s\n", outPath);
            }
        }
    }
    platform::DestroyWindow(frame);
    return status;
}

}  // namespace

// The first argument, if given, is the output path.
int main(int argc, char** argv) { return Run(argc > 1 ? argv[1] : "gfx_demo.png"); }
