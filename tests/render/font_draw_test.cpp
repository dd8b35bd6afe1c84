// The hand-over of glyph quads to the 2D batch and the immediate glyph drawing through the
// screen renderer, on the recording device.

#include <cmath>
#include <memory>
#include <vector>

#include "render/sprite_quad.h"
#include "render/sprite_renderer.h"
#include "render/vertex_buffer.h"
#include "tests/image/font_env.h"

namespace {

class FontDrawTest : public FontTest {
  protected:
    const std::vector<SpriteQuadPtr>& Queued() const { return g_Application->GetQueuedQuads(); }
    // Retires the batch twice; every test here calls this before drawing and then expects Queued()
    // to hold only the quads its own calls add.
    void ClearQueue() {
        g_Application->RetireQuadBatch();
        g_Application->RetireQuadBatch();
    }
    // The screen renderer through which the immediate glyph drawing goes.
    void UseScreenRenderer() {
        // The fixture owns the renderer and the application only gets its raw pointer, so the
        // layers are created before the pointer is handed over.
        renderer = std::make_unique<SpriteRenderer>();
        renderer->CreateLayers();
        g_Application->SetScreenRenderer(renderer.get());
    }
    void TearDown() override {
        g_Application->FreeQuadBatch();
        // The application's pointer is cleared before renderer.reset() destroys the object, so the
        // application never keeps a pointer to a destroyed renderer.
        g_Application->SetScreenRenderer(nullptr);
        renderer.reset();
        g_Application->GetVertexBufferManager().DeleteAll();
        FontTest::TearDown();
    }
    std::unique_ptr<SpriteRenderer> renderer;
};

TEST_F(FontDrawTest, DrawTextQueuesOneQuadPerGlyph) {
    WriteTestFont();
    AddFont();
    ClearQueue();
    // The colour 0x0000FF is read with its low byte as red: at alpha 0.5, 0.5 × 255 = 127.5
    // truncates to 0x7F, which gives the 0x7FFF0000 expected below.
    EXPECT_EQ(Fonts().DrawText(0, 1, 10.5f, 20.4f, "DA", 0x0000FF, 0.5f, 0, 0, 1.0f), kStatusOk);
    ASSERT_EQ(Queued().size(), 2u);
    const SpriteQuad& q = *Queued()[0];
    EXPECT_EQ(q.statePreset, 1);
    // The expected corner matches rounding the start to the nearest pixel and stepping back half a
    // pixel (10.5 → 11 → 10.5, 20.4 → 20 → 19.5), then moving kBorder further up and left for the
    // glyph's border.
    EXPECT_FLOAT_EQ(q.vertices[0].x, 10.5f - kBorder);
    EXPECT_FLOAT_EQ(q.vertices[0].y, 19.5f - kBorder);
    EXPECT_EQ(q.vertices[0].diffuse, 0x7FFF0000u);     // red at half alpha, as an ARGB word
    EXPECT_TRUE(Fonts().GetFont(0)->IsAtlasLoaded());  // made on first use
    EXPECT_EQ(q.texture, Fonts().GetFont(0)->GetAtlas()->GetDeviceTexture());
}

TEST_F(FontDrawTest, NothingToDrawFails) {
    WriteTestFont();
    AddFont();
    ClearQueue();
    // Each call fails: an empty string, a string of control characters only, a null string, index
    // 1 when only font 0 exists, and a negative index.
    EXPECT_EQ(Fonts().DrawText(0, 0, 0, 0, "", 0, 1.0f, 0, 0, 1.0f), kStatusFail);
    EXPECT_EQ(Fonts().DrawText(0, 0, 0, 0, "\x01\x1F", 0, 1.0f, 0, 0, 1.0f), kStatusFail);
    EXPECT_EQ(Fonts().DrawText(0, 0, 0, 0, nullptr, 0, 1.0f, 0, 0, 1.0f), kStatusFail);
    EXPECT_EQ(Fonts().DrawText(1, 0, 0, 0, "A", 0, 1.0f, 0, 0, 1.0f), kStatusFail);
    EXPECT_EQ(Fonts().DrawText(-1, 0, 0, 0, "A", 0, 1.0f, 0, 0, 1.0f), kStatusFail);
    EXPECT_TRUE(Queued().empty());
}

TEST_F(FontDrawTest, FontWithoutItsAtlasImageDrawsNothing) {
    WriteTestFont("olietta_01.dat", true, false);
    AddFont();
    ClearQueue();
    EXPECT_EQ(Fonts().DrawText(0, 0, 0, 0, "A", 0, 1.0f, 0, 0, 1.0f), kStatusFail);
    EXPECT_TRUE(Queued().empty());
}

TEST_F(FontDrawTest, ColourRulesOfFontFour) {
    WriteTestFont();
    // Five fonts from the same file, at indexes 0 to 4, so that index 4 exists for the first part
    // of the test.
    for (int i = 0; i < 5; ++i) Fonts().AddFontFile(nullptr, "olietta_01.dat");
    // The table shows the rules for index 4. With 0xFEFEFE it uses preset 3, white vertices and
    // its own atlas. With 0xFDFDFD it uses preset 1, white vertices and font 0's atlas. Font 3
    // keeps 0xFEFEFE as an ordinary colour, and 0x123456 keeps its usual byte swap to 0xFF563412.
    const struct {
        int32_t index;
        uint32_t colour;
        int32_t preset;
        uint32_t vertexColour;
        Texture* atlas;
    } cases[] = {
        {4, 0xFEFEFE, 3, 0xFFFFFFFFu, Fonts().GetFont(4)->GetAtlas()},
        {4, 0xFDFDFD, 1, 0xFFFFFFFFu, Fonts().GetFont(0)->GetAtlas()},
        {3, 0xFEFEFE, 1, 0xFFFEFEFEu, Fonts().GetFont(3)->GetAtlas()},
        {4, 0x123456, 1, 0xFF563412u, Fonts().GetFont(4)->GetAtlas()},
    };
    for (const auto& c : cases) {
        ClearQueue();
        EXPECT_EQ(Fonts().DrawTextSmooth(c.index, 1, 0, 0, "D", c.colour, 1.0f, 0, 0, 1.0f), kStatusOk);
        ASSERT_EQ(Queued().size(), 1u);
        EXPECT_EQ(Queued()[0]->statePreset, c.preset) << c.index << " " << c.colour;
        EXPECT_EQ(Queued()[0]->vertices[0].diffuse, c.vertexColour);
        EXPECT_EQ(Queued()[0]->texture, c.atlas->GetDeviceTexture());
    }
    // 0xFEFEFE succeeds on index 4 even when there is no font 4; other colours do not.
    ResetManagers();
    Fonts().AddFontFile(nullptr, "olietta_01.dat");
    ClearQueue();
    // This call reports success but queues nothing; the count of one checked below comes from the
    // 0xFDFDFD call alone.
    EXPECT_EQ(Fonts().DrawText(4, 1, 0, 0, "D", 0xFEFEFE, 1.0f, 0, 0, 1.0f), kStatusOk);
    EXPECT_EQ(Fonts().DrawText(4, 1, 0, 0, "D", 0xFDFDFD, 1.0f, 0, 0, 1.0f), kStatusOk);
    // Plain white takes no special rule, and with no font 4 the call fails.
    EXPECT_EQ(Fonts().DrawText(4, 1, 0, 0, "D", 0xFFFFFF, 1.0f, 0, 0, 1.0f), kStatusFail);
    EXPECT_EQ(Queued().size(), 1u);  // the 0xFDFDFD one, drawn with font 0
}

TEST_F(FontDrawTest, EveryEntryReachesItsGlyphDrawing) {
    WriteTestFont();
    AddFont();
    UseScreenRenderer();
    FontManager& m = Fonts();
    ClearQueue();
    device->ClearCallLog();
    // The four batched entries only add quads to the 2D batch; the device draws nothing until the
    // batch itself is drawn.
    EXPECT_EQ(m.DrawText(0, 0, 5, 5, "D", 0, 1.0f, 0, 0, 1.0f), kStatusOk);
    EXPECT_EQ(m.DrawTextSmooth(0, 0, 5, 5, "D", 0, 1.0f, 0, 0, 1.0f), kStatusOk);
    EXPECT_EQ(m.DrawTextRotated(0, 0, 5, 5, "D", 0, 1.0f, 0, 0, 1.0f, 0.3f), kStatusOk);
    EXPECT_EQ(m.DrawTextGlyphsRotated(0, 0, 5, 5, "D", 0, 1.0f, 0, 0, 1.0f, 0.3f), kStatusOk);
    EXPECT_EQ(Queued().size(), 4u);
    EXPECT_TRUE(Calls("DrawPrimitive").empty());
    // The immediate entries draw through the screen renderer and leave the queued quads alone, so
    // the queue still holds four below.
    EXPECT_EQ(m.DrawTextImmediate(0, 0, 5, 5, "D", 0, 1.0f, 0, 0, 1.0f), kStatusOk);
    EXPECT_EQ(m.DrawTextSmoothImmediate(0, 0, 5, 5, "D", 0, 1.0f, 0, 0, 1.0f), kStatusOk);
    EXPECT_EQ(m.DrawTextRotatedImmediate(0, 0, 5, 5, "D", 0, 1.0f, 0, 0, 1.0f, 0.3f), kStatusOk);
    EXPECT_EQ(m.DrawTextGlyphsRotatedImmediate(0, 0, 5, 5, "DD", 0, 1.0f, 0, 0, 1.0f, 0.3f), kStatusOk);
    // Five draws match one per glyph: one each for the three single-glyph calls and two for "DD".
    EXPECT_EQ(Calls("DrawPrimitive").size(), 5u);
    EXPECT_EQ(Queued().size(), 4u);
    // A turned glyph quad is no longer axis-aligned.
    const SpriteQuad& turned = *Queued()[2];
    EXPECT_GT(std::fabs(turned.vertices[0].y - turned.vertices[2].y), 0.5f);
}

}  // namespace
