#pragma once
// Where a window shows the picture drawn for it (the graphics device's back buffer) when its
// drawable area has another size: the picture keeps its shape, as large as fits, centred, and
// the rest of the drawable are black bars. The same area places the picture when it is presented
// and turns the window's mouse positions into picture pixels, so a click lands where a button is
// drawn; a position on a bar is in no picture pixel.

#include <cstdint>

namespace platform {

struct WindowSize {
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const WindowSize&) const = default;
};

// A point of a window in the units its mouse events use (SDL's window coordinates), or of a
// picture in pixels.
struct WindowPoint {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const WindowPoint&) const = default;
};

// A rectangle of the drawable in pixels, rows counted from the top.
struct PresentRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const PresentRect&) const = default;
};

// The picture's place in the drawable: the whole drawable when the shapes agree; otherwise full
// width or full height with the other side scaled to the picture's shape (rounded to the nearest
// pixel) and centred (an odd leftover puts the extra bar pixel right or below). Empty when
// either size is empty.
PresentRect FitPicture(WindowSize picture, WindowSize drawable);

// How one window shows its picture: the picture's size, the drawable's size in pixels and the
// window's size in the units of its mouse events (they differ from pixels on a scaled desktop).
class PictureMapping {
public:
    PictureMapping() = default;
    PictureMapping(WindowSize picture, WindowSize drawable, WindowSize window);

    WindowSize Picture() const { return picture; }
    // Where the picture is drawn, in drawable pixels.
    const PresentRect& Area() const { return area; }

    // The picture pixel shown under the middle of a window point; false on a bar or outside the
    // window.
    bool WindowToPicture(WindowPoint point, WindowPoint* picturePoint) const;
    // The same for a point on the picture; for a point off it (on a bar or outside the window)
    // the nearest pixel at the picture's edge. False only when nothing is shown.
    bool NearestPicturePixel(WindowPoint point, WindowPoint* picturePoint) const;
    // The window point under the middle of where a picture pixel is shown. It maps back to that
    // pixel whenever the picture is shown at its size or larger; a picture shown smaller gives
    // the nearest window point.
    WindowPoint PictureToWindow(WindowPoint picturePoint) const;

private:
    // The middle of a window point in pixels of the picture's area, its corner at 0, 0.
    void ToArea(WindowPoint point, double* x, double* y) const;
    // A point of the picture's area to the picture pixel there, kept inside the picture.
    WindowPoint AreaToPicture(double x, double y) const;

    WindowSize picture;
    WindowSize drawable;
    WindowSize window;
    PresentRect area;
};

}  // namespace platform
