#pragma once
// The drawn mouse pointer: one textured quad at the pointer position, offset by the current
// shape's hotspot, animated frame by frame and queued into the 2D batch after everything else.
// Shapes are animations of the AnimationManager; -1 always selects the default shape.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx_types.h"

namespace gfx {
class Device;
class Texture;
class VertexBuffer;
}  // namespace gfx
class Texture;

class CursorShape {
public:
    CursorShape() = default;
    virtual ~CursorShape() = default;

    gfx::Rect frameRect;  // of the frame last fetched, in the animation's surface pixels
    int32_t frameCount = 0;
    int32_t animation = -1;
    int32_t hotspotX = 0;
    int32_t hotspotY = 0;
    std::string name;
};

class CursorShapeList {
public:
    CursorShapeList();
    virtual ~CursorShapeList();
    CursorShapeList(const CursorShapeList&) = delete;
    CursorShapeList& operator=(const CursorShapeList&) = delete;

    // With an animation handle of 0 or more the shape shows that animation (its frame count and
    // upper-cased name); otherwise it registers a sprite-sheet animation from the name.
    int32_t AddShape(const char* name, int32_t frameCount, int32_t hotspotX, int32_t hotspotY, int32_t animation);
    CursorShape* GetShape(int32_t index) const;
    int32_t GetCount() const { return static_cast<int32_t>(shapes.size()); }
    // The first shape named exactly so, else the first whose name contains the text.
    CursorShape* FindShape(const char* name) const;
    int32_t FindShapeIndex(const char* name) const;

    Texture* GetFrameTexture(int32_t index, int32_t frame);
    gfx::Texture* GetDeviceTexture(int32_t index, int32_t frame);
    Texture* GetFrameTextureAt(int32_t index, float t);
    gfx::Texture* GetDeviceTextureAt(int32_t index, float t);

    void Clear();

private:
    std::vector<std::unique_ptr<CursorShape>> shapes;
};

class MouseCursor {
public:
    MouseCursor();
    virtual ~MouseCursor();
    MouseCursor(const MouseCursor&) = delete;
    MouseCursor& operator=(const MouseCursor&) = delete;

    // ---- Virtual operations ------------------------------------------------------------------
    // Takes frame 0 of the current shape: its size, texture rectangle and the shape's hotspot.
    virtual int32_t SelectFrame();
    virtual int32_t BuildQuad();
    virtual int32_t CreateDeviceObjects();
    virtual int32_t InvalidateDeviceObjects();
    virtual int32_t RestoreDeviceObjects();
    // Advances the animation and queues the cursor quad (once per frame, after the controls).
    virtual int32_t Update(uint32_t time, gfx::Device* device);
    virtual int32_t ReleaseDeviceObjects();

    void SetShape(int32_t index);
    int32_t GetShape() const { return currentShape; }
    int32_t GetDefaultShape() const { return defaultShape; }
    void SetDefaultShape(int32_t index);
    void SetPosition(int32_t x, int32_t y);
    void SetX(int32_t x);
    void SetY(int32_t y);
    int32_t GetX() const { return positionX; }
    int32_t GetY() const { return positionY; }
    void SetAlpha(float alpha);
    float GetAlpha() const { return alpha; }
    void SetFrameInterval(int32_t milliseconds);
    int32_t GetFrameInterval() const { return frameInterval; }
    // A second interval in milliseconds, stored for the game; nothing reads it.
    void SetSecondInterval(int32_t milliseconds) { secondInterval = milliseconds; }
    int32_t GetSecondInterval() const { return secondInterval; }
    void SetFrame(int32_t frame);
    int32_t GetFrame() const { return frame; }

    int32_t GetWidth() const { return width; }
    int32_t GetHeight() const { return height; }
    int32_t GetHotspotX() const { return hotspotX; }
    int32_t GetHotspotY() const { return hotspotY; }
    int32_t IsQuadDirty() const { return quadDirty; }
    gfx::VertexBuffer* GetVertexBuffer() const { return vertexBuffer.get(); }
    CursorShapeList& GetShapes() { return shapes; }

    // Registers the game's four shapes (all with the hotspot (3, 2)) and makes shape 0 current
    // and default with a 30 ms frame interval.
    void RegisterStandardShapes();

private:
    // Size and texture rectangle from a fetched frame texture and rectangle.
    int32_t TakeFrame(Texture* texture, const gfx::Rect& rect);

    float uLeft = 0.0f;
    float vTop = 0.0f;
    float uRight = 1.0f;
    float vBottom = 1.0f;
    int32_t width = 0;
    int32_t height = 0;
    int32_t hotspotX = 0;
    int32_t hotspotY = 0;
    float alpha = 1.0f;
    int32_t positionX = -1;
    int32_t positionY = -1;
    int32_t frameInterval = 30;
    int32_t secondInterval = 0;
    int32_t currentShape = -1;
    int32_t defaultShape = -1;
    int32_t frame = 0;
    uint32_t lastFrameTime = 0;
    int32_t quadDirty = 0;
    std::unique_ptr<gfx::VertexBuffer> vertexBuffer;
    CursorShapeList shapes;
};
