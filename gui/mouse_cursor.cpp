/*
 * Keeps a list of cursor shapes, each tied to an animation of the AnimationManager, and draws the
 * current one as a single textured quad. Fetching a frame texture through the list also writes
 * that frame's rectangle into the shape, and TakeFrame then turns it into the cursor's size and
 * texture coordinates. Setters only mark quadDirty; the quad is rewritten in Update, which also
 * steps the animation by elapsed time and queues the quad on every call. The vertex buffer exists
 * only after CreateDeviceObjects has found a device, and without it Update queues nothing.
 */
#include "gui/mouse_cursor.h"

#include <cstring>

#include "core/application.h"
#include "core/status.h"
#include "gui/gui_support.h"
#include "image/animation_manager.h"
#include "image/texture.h"
#include "platform/files.h"
#include "platform/gfx_device.h"

// ---- CursorShapeList ---------------------------------------------------------------------------

CursorShapeList::CursorShapeList() { shapes.reserve(1000); }

CursorShapeList::~CursorShapeList() = default;

// Returns the new shape's index. With a handle of 0 or more that the manager does not know, the
// shape keeps frameCount 0 and an empty name; with no manager at all, a name-built shape keeps
// animation -1.
int32_t CursorShapeList::AddShape(const char* name, int32_t frameCount, int32_t hotspotX, int32_t hotspotY,
                                  int32_t animation) {
    auto shape = std::make_unique<CursorShape>();
    shape->hotspotX = hotspotX;
    shape->hotspotY = hotspotY;
    AnimationManager* animations = TheAnimationManager();
    if (animation >= 0) {
        shape->animation = animation;
        if (SpriteSheetAnimation* found = animations != nullptr ? animations->GetAnimation(animation) : nullptr) {
            shape->frameCount = found->GetFrameCount();
            shape->name = found->GetName();
            // Names taken from an existing animation are stored upper-cased, so an exact FindShape
            // match needs upper-case text.
            for (char& c : shape->name) c = platform::AsciiUpper(c);
        }
    } else {
        shape->frameCount = frameCount;
        if (name != nullptr) shape->name = name;
        if (animations != nullptr) {
            shape->animation = animations->AddSpriteSheetAnimation(name, frameCount, 1, -1, 0, 1, 0, 0);
        }
    }
    shapes.push_back(std::move(shape));
    // Shapes are only ever appended or cleared together, so an index stays valid until Clear.
    return GetCount() - 1;
}

CursorShape* CursorShapeList::GetShape(int32_t index) const {
    if (index < 0 || index >= GetCount()) return nullptr;
    return shapes[static_cast<size_t>(index)].get();
}

// The exact pass runs first. With the standard shapes, "mouse01" has no exact match, and the
// second pass returns 0 ("mouse01.png") before reaching "mouse01_gear.png". Null or empty text
// gives -1, which FindShape turns into null through GetShape's range check.
int32_t CursorShapeList::FindShapeIndex(const char* name) const {
    if (name == nullptr || name[0] == '\0') return -1;
    for (int32_t i = 0; i < GetCount(); ++i) {
        if (shapes[static_cast<size_t>(i)]->name == name) return i;
    }
    for (int32_t i = 0; i < GetCount(); ++i) {
        if (shapes[static_cast<size_t>(i)]->name.find(name) != std::string::npos) return i;
    }
    return -1;
}

CursorShape* CursorShapeList::FindShape(const char* name) const { return GetShape(FindShapeIndex(name)); }

// Writes the frame's rectangle into the shape, and TakeFrame reads it from there afterwards.
Texture* CursorShapeList::GetFrameTexture(int32_t index, int32_t frame) {
    CursorShape* shape = GetShape(index);
    AnimationManager* animations = TheAnimationManager();
    if (shape == nullptr || animations == nullptr) return nullptr;
    return animations->GetFrameTexture(shape->animation, frame, &shape->frameRect);
}

gfx::Texture* CursorShapeList::GetDeviceTexture(int32_t index, int32_t frame) {
    CursorShape* shape = GetShape(index);
    AnimationManager* animations = TheAnimationManager();
    if (shape == nullptr || animations == nullptr) return nullptr;
    return animations->GetDeviceTexture(shape->animation, frame);
}

Texture* CursorShapeList::GetFrameTextureAt(int32_t index, float t) {
    CursorShape* shape = GetShape(index);
    AnimationManager* animations = TheAnimationManager();
    if (shape == nullptr || animations == nullptr) return nullptr;
    return animations->GetFrameTextureAt(shape->animation, t, &shape->frameRect);
}

gfx::Texture* CursorShapeList::GetDeviceTextureAt(int32_t index, float t) {
    CursorShape* shape = GetShape(index);
    AnimationManager* animations = TheAnimationManager();
    if (shape == nullptr || animations == nullptr) return nullptr;
    return animations->GetDeviceTextureAt(shape->animation, t);
}

void CursorShapeList::Clear() { shapes.clear(); }

// ---- MouseCursor -------------------------------------------------------------------------------

MouseCursor::MouseCursor() = default;

MouseCursor::~MouseCursor() { vertexBuffer.reset(); }

// Example: rect (32,0)-(64,32) on a 128×32 surface gives a 32×32 size, u 0.25 to 0.5 and v 0 to 1.
// A zero surface size keeps the full 0 to 1 range on that axis. On failure the size is left as it
// was.
int32_t MouseCursor::TakeFrame(Texture* texture, const gfx::Rect& rect) {
    if (texture == nullptr) return kStatusFail;
    texture->EnsureLoaded();
    if (!texture->IsLoaded()) return kStatusFail;
    width = rect.right - rect.left;
    height = rect.bottom - rect.top;
    const float surfaceWidth = static_cast<float>(texture->GetSurfaceWidth());
    const float surfaceHeight = static_cast<float>(texture->GetSurfaceHeight());
    uLeft = 0.0f;
    uRight = 1.0f;
    vTop = 0.0f;
    vBottom = 1.0f;
    if (surfaceWidth != 0.0f) {
        uLeft = static_cast<float>(rect.left) / surfaceWidth;
        uRight = static_cast<float>(rect.right) / surfaceWidth;
    }
    if (surfaceHeight != 0.0f) {
        vTop = static_cast<float>(rect.top) / surfaceHeight;
        vBottom = static_cast<float>(rect.bottom) / surfaceHeight;
    }
    return kStatusOk;
}

// The texture is fetched first so frameRect is current when TakeFrame reads it. Size and hotspot
// are zeroed first, so a missing shape or texture leaves width 0 and BuildQuad draws nothing.
int32_t MouseCursor::SelectFrame() {
    Texture* texture = shapes.GetFrameTexture(currentShape, 0);
    width = 0;
    height = 0;
    hotspotX = 0;
    hotspotY = 0;
    if (CursorShape* shape = shapes.GetShape(currentShape)) {
        hotspotX = shape->hotspotX;
        hotspotY = shape->hotspotY;
        return TakeFrame(texture, shape->frameRect);
    }
    return kStatusFail;
}

// Clears quadDirty even when nothing is written, so a zero-sized frame is not retried until
// something marks it dirty again.
int32_t MouseCursor::BuildQuad() {
    quadDirty = 0;
    if (vertexBuffer == nullptr || width <= 0 || height <= 0) return kStatusOk;
    // The quad's top-left is the pointer position minus the hotspot, shifted up and left by half a
    // pixel.
    const float left = static_cast<float>(positionX - hotspotX) - 0.5f;
    const float top = static_cast<float>(positionY - hotspotY) - 0.5f;
    // Alpha goes into the top byte over white. For example, 0.5 gives 127, which is 0x7FFFFFFF.
    const uint32_t colour = (static_cast<uint32_t>(static_cast<int32_t>(255.0f * alpha)) << 24) | 0xFFFFFFu;
    return WriteQuad(vertexBuffer.get(), left, top, left + static_cast<float>(width), top + static_cast<float>(height),
                     uLeft, vTop, uRight, vBottom, colour);
}

// Creates the buffer only once a device exists. Either way it marks the quad dirty and reselects
// frame 0.
int32_t MouseCursor::CreateDeviceObjects() {
    if (vertexBuffer == nullptr && g_Application != nullptr && g_Application->GetDevice() != nullptr) {
        vertexBuffer = CreateQuadBuffer();
        if (vertexBuffer == nullptr) return kStatusFail;
    }
    quadDirty = 1;
    return SelectFrame();
}

int32_t MouseCursor::InvalidateDeviceObjects() {
    vertexBuffer.reset();
    return kStatusOk;
}

int32_t MouseCursor::ReleaseDeviceObjects() {
    vertexBuffer.reset();
    return kStatusOk;
}

int32_t MouseCursor::RestoreDeviceObjects() {
    if (vertexBuffer == nullptr) return kStatusOk;
    vertexBuffer.reset();
    vertexBuffer = CreateQuadBuffer();
    if (vertexBuffer == nullptr) return kStatusFail;
    quadDirty = 1;
    return SelectFrame();
}

int32_t MouseCursor::Update(uint32_t time, gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    // Seeding on the first call keeps a large first time value from counting as elapsed time.
    if (lastFrameTime == 0) lastFrameTime = time;
    CursorShape* shape = shapes.GetShape(currentShape);
    if (shape == nullptr || vertexBuffer == nullptr) return kStatusOk;
    bool frameChanged = false;
    // Unsigned subtraction stays correct across timer wrap. The test is strict: with interval 30
    // and last 1000, time 1030 keeps the frame and 1031 advances it. A 5-frame shape cycles 0 to
    // 4, then back to 0.
    if (time - lastFrameTime > static_cast<uint32_t>(frameInterval)) {
        lastFrameTime = time;
        ++frame;
        if (frame >= shape->frameCount) frame = 0;
        frameChanged = true;
    }
    if (frameChanged) {
        quadDirty = 1;
        Texture* texture = shapes.GetFrameTexture(currentShape, frame);
        TakeFrame(texture, shape->frameRect);
    }
    if (quadDirty) BuildQuad();
    QueueBufferQuad(shapes.GetDeviceTexture(currentShape, frame), vertexBuffer.get(), 0);
    return kStatusOk;
}

// A negative index selects the default shape. A positive index is not range-checked: an unknown
// one makes SelectFrame fail and leaves width 0. The frame counter is not reset here.
void MouseCursor::SetShape(int32_t index) {
    if (index == currentShape) return;
    if (index >= 0) {
        currentShape = index;
    } else {
        if (defaultShape == currentShape) return;
        currentShape = defaultShape;
    }
    SelectFrame();
    quadDirty = 1;
}

void MouseCursor::SetDefaultShape(int32_t index) {
    if (index < 0 || index == defaultShape) return;
    // The cursor follows the new default only when it was showing the old one.
    const bool showingDefault = currentShape == defaultShape;
    defaultShape = index;
    if (showingDefault) SetShape(index);
}

void MouseCursor::SetPosition(int32_t x, int32_t y) {
    SetX(x);
    SetY(y);
}

void MouseCursor::SetX(int32_t x) {
    if (positionX == x) return;
    positionX = x;
    quadDirty = 1;
}

void MouseCursor::SetY(int32_t y) {
    if (positionY == y) return;
    positionY = y;
    quadDirty = 1;
}

void MouseCursor::SetAlpha(float value) {
    // Written as a negated range test so NaN is rejected too.
    if (!(value >= 0.0f && value <= 1.0f)) return;
    alpha = value;
    quadDirty = 1;
}

void MouseCursor::SetFrameInterval(int32_t milliseconds) {
    // Zero is accepted and advances the frame on any later time.
    if (milliseconds < 0) return;
    frameInterval = milliseconds;
}

void MouseCursor::SetFrame(int32_t value) {
    if (value < 0) value = 0;
    CursorShape* shape = shapes.GetShape(currentShape);
    // An out-of-range frame falls back to 0, not to the last frame.
    if (shape == nullptr || value >= shape->frameCount) value = 0;
    frame = value;
}

void MouseCursor::RegisterStandardShapes() {
    // Shapes are appended in this order, so they are indices 0 to 3. Only the gear shape has
    // several frames.
    shapes.AddShape("mouse01.png", 1, 3, 2, -1);
    shapes.AddShape("mouse01_gear.png", 5, 3, 2, -1);
    shapes.AddShape("mouse01_quest.png", 1, 3, 2, -1);
    shapes.AddShape("mouse02.png", 1, 3, 2, -1);
    SetShape(0);
    SetDefaultShape(0);
    SetFrameInterval(30);
}
