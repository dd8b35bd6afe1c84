// The picture's place in a window of another size, and the mapping of the window's mouse positions
// to picture pixels and back.

#include "platform/present_area.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using platform::FitPicture;
using platform::PictureMapping;
using platform::PresentRect;
using platform::WindowPoint;
using platform::WindowSize;

struct FitCase {
    const char* name;
    WindowSize picture;
    WindowSize drawable;
    PresentRect expected;
};

const FitCase kFitCases[] = {
    {"same size", {1024, 768}, {1024, 768}, {0, 0, 1024, 768}},
    {"same shape, larger", {800, 600}, {1024, 768}, {0, 0, 1024, 768}},
    {"same shape, smaller", {1024, 768}, {640, 480}, {0, 0, 640, 480}},
    {"wide picture on a 16:10 desktop", {1280, 720}, {1280, 800}, {0, 40, 1280, 720}},
    {"4:3 picture on a 16:10 desktop", {800, 600}, {1280, 800}, {106, 0, 1067, 800}},
    {"wider window", {1024, 768}, {1100, 700}, {83, 0, 933, 700}},
    {"taller window", {800, 600}, {600, 800}, {0, 175, 600, 450}},
    {"smaller and wider", {1280, 720}, {640, 480}, {0, 60, 640, 360}},
    {"odd sizes", {1024, 768}, {1101, 701}, {83, 0, 935, 701}},
    {"odd leftover goes below", {3, 1}, {7, 7}, {0, 2, 7, 2}},
    {"a sliver keeps one pixel", {1000, 1}, {10, 10}, {0, 4, 10, 1}},
    {"no picture", {0, 0}, {640, 480}, {}},
    {"no drawable", {640, 480}, {0, 480}, {}},
};

TEST(PresentArea, FitPictureKeepsTheShapeAndCentres) {
    for (const FitCase& c : kFitCases) {
        const PresentRect got = FitPicture(c.picture, c.drawable);
        EXPECT_EQ(got, c.expected) << c.name << ": " << got.x << "," << got.y << " " << got.width << "x" << got.height;
    }
}

struct MappingCase {
    const char* name;
    WindowSize picture;
    WindowSize drawable;
    WindowSize window;  // units of the mouse events
};

const MappingCase kMappingCases[] = {
    {"same size", {1024, 768}, {1024, 768}, {1024, 768}},
    {"wide picture on a 16:10 desktop", {1280, 720}, {1280, 800}, {1280, 800}},
    {"low detail on a 16:10 desktop", {800, 600}, {1280, 800}, {1280, 800}},
    {"wider window", {1024, 768}, {1100, 700}, {1100, 700}},
    {"taller window", {800, 600}, {600, 800}, {600, 800}},
    {"odd sizes", {1024, 768}, {1101, 701}, {1101, 701}},
    {"scaled desktop: two pixels a unit", {1280, 720}, {2560, 1600}, {1280, 800}},
    {"smaller window", {1280, 720}, {640, 480}, {640, 480}},
};

// How far a picture pixel reached through the window may lie from the one aimed at: none when the
// picture is shown at its size or larger, else less than the picture pixels one window unit spans.
int32_t Tolerance(const MappingCase& c, const PictureMapping& mapping) {
    const double unitsPerPixel =
        static_cast<double>(mapping.Area().width) / c.picture.width * c.window.width / c.drawable.width;
    return unitsPerPixel >= 1.0 ? 0 : static_cast<int32_t>(std::ceil(1.0 / unitsPerPixel)) - 1;
}

// The picture's area in window units: left and top inside it, right and bottom just past it.
struct WindowArea {
    int32_t left, top, right, bottom;
};
WindowArea AreaInWindow(const MappingCase& c, const PictureMapping& mapping) {
    const PresentRect area = mapping.Area();
    return {area.x * c.window.width / c.drawable.width, area.y * c.window.height / c.drawable.height,
            (area.x + area.width) * c.window.width / c.drawable.width,
            (area.y + area.height) * c.window.height / c.drawable.height};
}

bool Near(WindowPoint got, WindowPoint expected, int32_t tolerance) {
    return std::abs(got.x - expected.x) <= tolerance && std::abs(got.y - expected.y) <= tolerance;
}

// Window points that land on no picture pixel: the bars and what lies past the window's edges.
TEST(PresentArea, PointsOnTheBarsAndOutsideMapToNoPicturePixel) {
    for (const MappingCase& c : kMappingCases) {
        const PictureMapping mapping(c.picture, c.drawable, c.window);
        const auto [left, top, right, bottom] = AreaInWindow(c, mapping);
        WindowPoint out;
        for (const WindowPoint p : {WindowPoint{-1, 0}, WindowPoint{0, -1}, WindowPoint{c.window.width, 0},
                                    WindowPoint{0, c.window.height}}) {
            EXPECT_FALSE(mapping.WindowToPicture(p, &out)) << c.name << " " << p.x << "," << p.y;
        }
        if (left > 0) {
            EXPECT_FALSE(mapping.WindowToPicture({left - 1, c.window.height / 2}, &out)) << c.name << " left bar";
            EXPECT_FALSE(mapping.WindowToPicture({right, c.window.height / 2}, &out)) << c.name << " right bar";
        }
        if (top > 0) {
            EXPECT_FALSE(mapping.WindowToPicture({c.window.width / 2, top - 1}, &out)) << c.name << " top bar";
            EXPECT_FALSE(mapping.WindowToPicture({c.window.width / 2, bottom}, &out)) << c.name << " bottom bar";
        }
        // The picture's first and last pixels lie just inside the bars.
        const int32_t tolerance = Tolerance(c, mapping);
        ASSERT_TRUE(mapping.WindowToPicture({left, top}, &out)) << c.name;
        EXPECT_TRUE(Near(out, {0, 0}, tolerance)) << c.name << " " << out.x << "," << out.y;
        ASSERT_TRUE(mapping.WindowToPicture({right - 1, bottom - 1}, &out)) << c.name;
        EXPECT_EQ(out, (WindowPoint{c.picture.width - 1, c.picture.height - 1})) << c.name;
        ASSERT_TRUE(mapping.WindowToPicture({c.window.width / 2, c.window.height / 2}, &out)) << c.name;
        EXPECT_LE(std::abs(out.x - c.picture.width / 2), 1) << c.name;
        EXPECT_LE(std::abs(out.y - c.picture.height / 2), 1) << c.name;
    }
}

// A click sent at the window point PictureToWindow gives reaches that very picture pixel whenever
// the picture is shown at its size or larger; shown smaller, the nearest one.
TEST(PresentArea, PictureToWindowLeadsBackToThePixel) {
    for (const MappingCase& c : kMappingCases) {
        const PictureMapping mapping(c.picture, c.drawable, c.window);
        const int32_t tolerance = Tolerance(c, mapping);
        int32_t failures = 0;
        for (int32_t y = 0; y < c.picture.height && failures < 5; y += 7) {
            for (int32_t x = 0; x < c.picture.width && failures < 5; x += 3) {
                const WindowPoint at = mapping.PictureToWindow({x, y});
                WindowPoint back;
                const bool inside = mapping.WindowToPicture(at, &back);
                if (!inside || !Near(back, {x, y}, tolerance)) {
                    ++failures;
                    ADD_FAILURE() << c.name << ": picture " << x << "," << y << " -> window " << at.x << "," << at.y
                                  << " -> " << (inside ? "" : "(bar) ") << back.x << "," << back.y;
                }
            }
        }
        // The last row and column too.
        for (const WindowPoint p : {WindowPoint{c.picture.width - 1, c.picture.height - 1},
                                    WindowPoint{c.picture.width - 1, 0}, WindowPoint{0, c.picture.height - 1}}) {
            WindowPoint back;
            ASSERT_TRUE(mapping.WindowToPicture(mapping.PictureToWindow(p), &back)) << c.name;
            EXPECT_TRUE(Near(back, p, tolerance)) << c.name << " " << back.x << "," << back.y;
        }
    }
}

// In full screen the pointer cannot leave the picture: a point on a bar or past the window's edge
// is at the picture's nearest edge, in line with where it points; a point on the picture is the
// pixel there.
TEST(PresentArea, NearestPicturePixelKeepsPointsOffThePictureAtItsEdge) {
    for (const MappingCase& c : kMappingCases) {
        const PictureMapping mapping(c.picture, c.drawable, c.window);
        const auto [left, top, right, bottom] = AreaInWindow(c, mapping);
        const WindowPoint middle{c.window.width / 2, c.window.height / 2};
        WindowPoint mid;
        ASSERT_TRUE(mapping.WindowToPicture(middle, &mid)) << c.name;
        const int32_t lastX = c.picture.width - 1;
        const int32_t lastY = c.picture.height - 1;
        struct Row {
            const char* where;
            WindowPoint point;
            WindowPoint expected;
        };
        std::vector<Row> rows = {
            {"on the picture", middle, mid},
            {"past the left edge", {-50, middle.y}, {0, mid.y}},
            {"past the right edge", {c.window.width + 50, middle.y}, {lastX, mid.y}},
            {"past the top edge", {middle.x, -50}, {mid.x, 0}},
            {"past the bottom edge", {middle.x, c.window.height + 50}, {mid.x, lastY}},
            {"past the top left corner", {-5, -5}, {0, 0}},
            {"past the bottom right corner", {c.window.width + 5, c.window.height + 5}, {lastX, lastY}},
        };
        if (left > 0) {
            rows.push_back({"on the left bar", {left - 1, middle.y}, {0, mid.y}});
            rows.push_back({"on the right bar", {right, middle.y}, {lastX, mid.y}});
        }
        if (top > 0) {
            rows.push_back({"on the top bar", {middle.x, top - 1}, {mid.x, 0}});
            rows.push_back({"on the bottom bar", {middle.x, bottom}, {mid.x, lastY}});
        }
        for (const Row& row : rows) {
            WindowPoint got;
            ASSERT_TRUE(mapping.NearestPicturePixel(row.point, &got)) << c.name << ", " << row.where;
            EXPECT_EQ(got, row.expected) << c.name << ", " << row.where << ": " << got.x << "," << got.y;
        }
    }
    WindowPoint got;
    EXPECT_FALSE(PictureMapping({640, 480}, {0, 0}, {0, 0}).NearestPicturePixel({1, 1}, &got)) << "nothing shown";
}

TEST(PresentArea, WithoutAPictureSizeTheDrawableIsThePicture) {
    const PictureMapping mapping({0, 0}, {640, 400}, {320, 200});
    EXPECT_EQ(mapping.Picture(), (WindowSize{640, 400}));
    EXPECT_EQ(mapping.Area(), (PresentRect{0, 0, 640, 400}));
    WindowPoint out;
    ASSERT_TRUE(mapping.WindowToPicture({10, 20}, &out));
    EXPECT_EQ(out, (WindowPoint{21, 41})) << "window units to drawable pixels";
    EXPECT_EQ(mapping.PictureToWindow({21, 41}), (WindowPoint{10, 20}));
}

}  // namespace
