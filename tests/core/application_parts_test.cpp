// What core holds of the folders above it: objects freed through the deleter of the folder that
// made them, and, in a binary that links none of those folders, an Application without their
// managers whose glyph operations fail.

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "core/application.h"
#include "core/opaque_ptr.h"
#include "core/status.h"

namespace {

struct Counted {
    explicit Counted(int* destroyed) : count(destroyed) {}
    ~Counted() { ++*count; }
    int* count;
};

TEST(OpaquePtr, FreesOnceThroughTheDeleterItWasMadeWith) {
    int destroyed = 0;
    {
        std::vector<OpaquePtr<Counted>> list;
        list.push_back(std::make_unique<Counted>(&destroyed));
        list.push_back(OpaquePtr<Counted>(new Counted(&destroyed)));
        OpaquePtr<Counted> moved = std::move(list.front());
        list.erase(list.begin());
        EXPECT_EQ(destroyed, 0);
        list.clear();
        EXPECT_EQ(destroyed, 1);
        OpaquePtr<Counted> empty = EmptyOpaquePtr<Counted>();
        empty.reset();
        empty = std::move(moved);
        EXPECT_EQ(destroyed, 1);
    }
    EXPECT_EQ(destroyed, 2);
}

TEST(ApplicationParts, WithoutTheRenderManagersAGlyphDrawsNothingAndFails) {
    Application app;
    EXPECT_EQ(app.GetSoundSystem(), nullptr);
    const gfx::Rect rect{0, 0, 8, 8};
    EXPECT_EQ(app.DrawGlyph(0, 0, 0, 8, 8, nullptr, &rect, 0, 1.0f), kStatusFail);
    EXPECT_EQ(app.DrawGlyphScaled(0, 0, 0, 8, 8, nullptr, &rect, 0, 1.0f, 0.5f), kStatusFail);
    EXPECT_EQ(app.QueueGlyphScaled(0, 0, 0, 8, 8, nullptr, &rect, 0, 1.0f, 0.5f), kStatusFail);
    EXPECT_EQ(app.QueueGlyph(1, 0, 0, 8, 8, nullptr, &rect, 0, 1.0f), kStatusFail);
    EXPECT_TRUE(app.GetQueuedQuads().empty());
}

}  // namespace
