/*
 * Fits a picture into a drawable with its shape kept and maps points between window units,
 * drawable pixels and picture pixels through that fit. PictureMapping computes the fitted area
 * once at construction; a window point is taken at its centre, scaled to drawable pixels, moved to
 * the area's corner, then scaled into the picture.
 */
#include "platform/present_area.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

bool Empty(WindowSize size) { return size.width <= 0 || size.height <= 0; }

// a * b / c rounded to the nearest integer, for positive sizes.
int32_t ScaledRounded(int32_t a, int32_t b, int32_t c) {
    const int64_t product = static_cast<int64_t>(a) * b;
    // Computes floor(a*b/c + 1/2): a=1366, b=480, c=640 gives (1311360 + 640) / 1280 = 1025 for
    // the exact 1024.5.
    return static_cast<int32_t>((2 * product + c) / (2 * static_cast<int64_t>(c)));
}

}  // namespace

PresentRect FitPicture(WindowSize picture, WindowSize drawable) {
    if (Empty(picture) || Empty(drawable)) return {};
    // Cross-multiplying in 64 bits compares the shapes without division or overflow.
    const int64_t pictureByDrawable = static_cast<int64_t>(picture.width) * drawable.height;
    const int64_t drawableByPicture = static_cast<int64_t>(drawable.width) * picture.height;
    if (pictureByDrawable == drawableByPicture) return {0, 0, drawable.width, drawable.height};
    PresentRect rect;
    // Picture 640x480 in drawable 1920x1200: 768000 < 921600 fails, so height 1200, width
    // 1200*640/480 = 1600, x = 160.
    if (drawableByPicture < pictureByDrawable) {
        // The drawable is the taller shape: full width, bars above and below.
        rect.width = drawable.width;
        // The clamp keeps at least one pixel and never more than the drawable.
        rect.height = std::clamp(ScaledRounded(drawable.width, picture.height, picture.width), 1, drawable.height);
        rect.y = (drawable.height - rect.height) / 2;
    } else {
        rect.height = drawable.height;
        rect.width = std::clamp(ScaledRounded(drawable.height, picture.width, picture.height), 1, drawable.width);
        rect.x = (drawable.width - rect.width) / 2;
    }
    return rect;
}

// An empty picture size falls back to the drawable's, mapping it one to one.
PictureMapping::PictureMapping(WindowSize pictureSize, WindowSize drawableSize, WindowSize windowSize)
    : picture(Empty(pictureSize) ? drawableSize : pictureSize),
      drawable(drawableSize),
      window(windowSize),
      area(FitPicture(picture, drawable)) {}

// The 0.5 takes a point's centre: window 800 wide on a 1600-pixel drawable puts point 10 at pixel
// 21.
void PictureMapping::ToArea(WindowPoint point, double* x, double* y) const {
    *x = (point.x + 0.5) * drawable.width / window.width - area.x;
    *y = (point.y + 0.5) * drawable.height / window.height - area.y;
}

WindowPoint PictureMapping::AreaToPicture(double x, double y) const {
    const auto pixel = [](double at, int32_t areaSize, int32_t pictureSize) {
        // Flooring and clamping keep off-area points on the picture's edge, which
        // NearestPicturePixel relies on.
        const double scaled = std::floor(at * pictureSize / areaSize);
        return static_cast<int32_t>(std::clamp(scaled, 0.0, static_cast<double>(pictureSize - 1)));
    };
    return {pixel(x, area.width, picture.width), pixel(y, area.height, picture.height)};
}

bool PictureMapping::WindowToPicture(WindowPoint point, WindowPoint* picturePoint) const {
    if (Empty(window) || area.width <= 0 || area.height <= 0) return false;
    if (point.x < 0 || point.y < 0 || point.x >= window.width || point.y >= window.height) return false;
    double x = 0.0;
    double y = 0.0;
    ToArea(point, &x, &y);
    if (x < 0.0 || y < 0.0 || x >= area.width || y >= area.height) return false;
    *picturePoint = AreaToPicture(x, y);
    return true;
}

// No bounds check, so points outside the window clamp to the nearest edge pixel.
bool PictureMapping::NearestPicturePixel(WindowPoint point, WindowPoint* picturePoint) const {
    if (Empty(window) || area.width <= 0 || area.height <= 0) return false;
    double x = 0.0;
    double y = 0.0;
    ToArea(point, &x, &y);
    *picturePoint = AreaToPicture(x, y);
    return true;
}

WindowPoint PictureMapping::PictureToWindow(WindowPoint picturePoint) const {
    if (Empty(picture) || Empty(drawable)) return {};
    const double x = area.x + (picturePoint.x + 0.5) * area.width / picture.width;
    const double y = area.y + (picturePoint.y + 0.5) * area.height / picture.height;
    return {static_cast<int32_t>(std::floor(x * window.width / drawable.width)),
            static_cast<int32_t>(std::floor(y * window.height / drawable.height))};
}

}  // namespace platform
