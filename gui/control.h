#pragma once
// The base of every on-screen control: a rectangle with an optional image and line of text, a
// tree of child controls, a hover and press state, keyboard focus and callbacks.
//
// Positions are client pixels relative to the parent's top-left corner (the client area at the
// top level). The GuiManager of the application tracks the focused, hovered, pressed and modal
// control by id; every event operation consults and updates those ids. Event operations return
// the control that handled the event, or null.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "gui/control_list.h"
#include "gui/control_params.h"

namespace gfx {
class Device;
class VertexBuffer;
}  // namespace gfx

// Type codes.
enum ControlType : int32_t {
    kControlBase = 0,
    kControlImageButton = 1,
    kControlCheckBox = 2,
    kControlRadioButton = 3,
    kControlAnimatedButton = 4,
    kControlProgressBar = 5,
    kControlAnimatedProgress = 6,
    kControlTextLabel = 7,
    kControlClickableLabel = 8,
    kControlEditBox = 9,
    kControlKeyBindBox = 10,
    kControlPanel = 11,
    kControlStatePanel = 12,
    kControlPlainPanel = 13,
    kControlSelector = 14,
    kControlScrollBar = 15,
    kControlListBox = 16,
    kControlImageListBox = 17,
};

// Hover and press state.
enum ControlState : int32_t {
    kStateNormal = 0,
    kStateHovered = 1,
    kStatePressed = 2,
};

class Control {
  public:
    // Null builds a hidden, disabled control with a generated name.
    explicit Control(const ControlParams* params);
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    // ---- Virtual operations ------------------------------------------------------------------
    // Absolute position and screen quad, then the children's.
    virtual int32_t UpdateGeometry();
    // Sets the cursor shape when newState differs from the current state (-1: default shape).
    virtual void ChangeCursor(int32_t shape, int32_t newState);
    // Registers the image, takes its size, makes the vertex buffer, then creates the children.
    virtual int32_t Create();
    virtual int32_t InvalidateDeviceObjects();
    virtual int32_t RestoreDeviceObjects();
    virtual void MarkDirty();
    virtual int32_t Render(uint32_t time, gfx::Device* device);
    virtual int32_t UpdateContent();
    virtual void Destroy();
    virtual bool HitTest(int32_t x, int32_t y);
    virtual Control* OnMouseDown(int32_t x, int32_t y, int32_t button);
    virtual Control* OnMouseUp(int32_t x, int32_t y, int32_t button);
    virtual Control* OnMouseMove(int32_t x, int32_t y);
    virtual Control* OnKeyDown(uint16_t key);
    virtual Control* OnKeyUp(uint16_t key);
    virtual Control* OnChar(uint8_t character);
    virtual void SetFocus(int32_t flag);
    virtual void SetWidth(int32_t width);
    virtual void SetHeight(int32_t height);

    // ---- Properties ----------------------------------------------------------------------------
    void SetName(const char* name);
    void SetFocusable(int32_t flag);
    void SetEnabled(int32_t flag);
    void SetVisible(int32_t flag);
    void SetX(int32_t x);
    void SetY(int32_t y);
    void SetText(const char* text);
    void SetChecked(int32_t value);
    void SetCursorShape(int32_t shape);
    void SetFont(int32_t font);
    void SetColor(uint32_t colour);
    void SetAlignH(int32_t align);
    void SetAlignV(int32_t align);
    void SetTextOffset(const int32_t* offset);
    void SetModalResult(int32_t code) { modalResult = code; }
    void SetAlpha(float alpha);
    float GetAlpha() const { return alpha; }
    // Own alpha times the parents' effective alpha.
    float GetEffectiveAlpha() const;
    void SetScale(float scale);
    void SetOpaque(int32_t flag);

    // ---- Tree ----------------------------------------------------------------------------------
    // Attaches a child, which this control owns from then on, and returns its index. Refused
    // with -1 (the caller keeps the pointer) for null, a registered control, one that has a
    // parent already, or a modal control.
    template <typename T>
    int32_t AddChild(std::unique_ptr<T>&& child) {
        if (!CanAdopt(child.get())) return -1;
        return Adopt(std::unique_ptr<Control>(std::move(child)));
    }
    Control* GetChild(int32_t index) const { return children.GetAt(index); }
    Control* FindChild(const char* name) const;
    Control* FindChildById(int32_t id) const;
    void CollectAll(std::vector<Control*>* flat);
    bool IsChildReachable(int32_t id) const;
    ControlList& GetChildren() { return children; }
    const ControlList& GetChildren() const { return children; }
    Control* GetParent() const { return parent; }

    // Calls the mouse-down callback with button 0 at the control's centre.
    void SimulatePress();
    // Sends the modal result to the shown modal control, which hides.
    void SendModalResult();

    // ---- Getters -------------------------------------------------------------------------------
    const std::string& GetName() const { return name; }
    int32_t GetId() const { return id; }
    int32_t GetType() const { return type; }
    // Null when the control has no text.
    const char* GetText() const { return text ? text->c_str() : nullptr; }
    int32_t GetFont() const { return font; }
    int32_t GetFontIndex() const { return font; }
    int32_t GetX() const { return x; }
    int32_t GetY() const { return y; }
    int32_t GetAbsX() const { return absX; }
    int32_t GetAbsY() const { return absY; }
    int32_t GetWidth() const { return width; }
    int32_t GetHeight() const { return height; }
    int32_t IsVisible() const { return visible; }
    int32_t IsEnabled() const { return enabled; }
    int32_t IsFocused() const { return focused; }
    int32_t IsFocusable() const { return focusable; }
    int32_t IsModal() const { return modal; }
    int32_t GetCursorShape() const { return cursorShape; }
    int32_t GetState() const { return state; }
    int32_t GetChecked() const { return checked; }
    int32_t GetGroup() const { return group; }
    int32_t GetModalResult() const { return modalResult; }
    int32_t GetReceivedResult() const { return receivedResult; }
    int32_t GetImageIndex() const { return imageIndex; }
    const std::string& GetImageName() const { return imageName; }
    int32_t IsGeometryDirty() const { return geometryDirty; }
    int32_t IsContentDirty() const { return contentDirty; }
    int32_t IsOpaque() const { return opaque; }
    float GetScale() const { return scale; }
    float GetTargetScale() const { return targetScale; }
    uint32_t GetColor() const { return color; }
    uint32_t GetPressedColor() const { return pressedColor; }
    uint32_t GetDisabledColor() const { return disabledColor; }
    int32_t GetAlignH() const { return alignH; }
    int32_t GetAlignV() const { return alignV; }
    int32_t GetClickSound() const { return clickSound; }
    gfx::VertexBuffer* GetVertexBuffer() const { return vertexBuffer.get(); }

    // Callbacks may be replaced after construction.
    MouseButtonCallback MouseDownCallback;
    MouseButtonCallback MouseUpCallback;
    MoveCallback MouseMoveCallback;
    KeyCallback KeyDownCallback;
    KeyCallback KeyUpCallback;
    CharacterCallback CharCallback;
    ControlCallback HideCallback;
    ControlCallback ShowCallback;
    ControlCallback ClickCallback;

    // Test hooks: the process-wide counters of ids and generated names.
    static void ResetUnnamedCounter(int32_t value = 0);
    static int32_t PeekNextId();

  protected:
    // The refusals of AddChild, and the attaching itself.
    bool CanAdopt(const Control* child) const;
    int32_t Adopt(std::unique_ptr<Control> child);
    bool IsLive() const { return enabled != 0 && visible != 0; }
    // The text colour by the base rule: disabled, pressed, else normal.
    uint32_t TextColour() const;
    // Draws the control's text at the anchor with the colour.
    void DrawCaption(uint32_t colour, bool smooth = false);
    // Absolute position from the parent, as every geometry update starts.
    void ComputeAbsolutePosition();
    // Makes the vertex buffer when missing and a device exists; kStatusFail when both pools fail.
    int32_t EnsureVertexBuffer();
    // The end of a Create: the vertex buffer, geometry and content marked for an update, then the
    // children created. kStatusFail when the vertex buffer cannot be made.
    int32_t FinishCreate();
    // Takes the size of the picture `image` once it has a device texture.
    void TakeImageSize(int32_t image);
    // The steps of OnMouseUp that differ by control, both for the left button. ReleasePress: the
    // release that ends this control's press (Control: click sound, click, mouse-up callback and
    // modal result when released over it; then EndPress and unchecked). ReleaseOver: a release
    // over this control while nothing is pressed (Control: nothing).
    virtual void ReleasePress(int32_t x, int32_t y);
    virtual void ReleaseOver(int32_t /*x*/, int32_t /*y*/) {}
    // Whether hover and press show: a child taking a release from a hovered or pressed control
    // then repaints it (a plain label looks the same in every state).
    virtual bool ShowsState() const { return true; }
    // Back to normal after a press: cursor, state, the pressed and hovered ids, and the hover
    // replayed at the pointer.
    void EndPress(int32_t x, int32_t y);
    // Hover from a left press or release over the control: cursor, state and the hovered id.
    void HoverFromPress();
    // Clears this control's hover or press and that of the descendant holding the focused,
    // hovered or pressed id (disabling and hiding).
    void ReleaseInteraction();
    // Call helpers for callbacks that may be empty.
    void FireMouseDown(int32_t button, int32_t px, int32_t py) {
        if (MouseDownCallback) MouseDownCallback(this, button, px, py);
    }
    void FireMouseUp(int32_t button, int32_t px, int32_t py) {
        if (MouseUpCallback) MouseUpCallback(this, button, px, py);
    }
    void FireMouseMove(int32_t px, int32_t py) {
        if (MouseMoveCallback) MouseMoveCallback(this, px, py);
    }
    void FireClick() {
        if (ClickCallback) ClickCallback(this);
    }
    // The key and char operations share one routine.
    template <typename Key, typename Callback, typename Dispatch>
    Control* RouteKey(Key key, const Callback& callback, Dispatch dispatch);

    int32_t imageIndex = -1;
    std::string imageName;
    std::string name;
    int32_t type = kControlBase;
    Control* parent = nullptr;
    ControlList children;
    int32_t clickSound = -1;
    int32_t opaque = 0;
    // Stage 0 addressing of the control's own quad (0: the preset's clamping).
    uint32_t quadAddressU = 0;
    int32_t focused = 0;
    int32_t focusable = 0;
    int32_t enabled = 0;
    int32_t visible = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t absX = 0;
    int32_t absY = 0;
    std::optional<std::string> text;
    float scale = 1.0f;
    float targetScale = 1.0f;
    int32_t group = 0;
    int32_t checked = 0;
    int32_t state = kStateNormal;
    int32_t cursorShape = -1;
    int32_t font = -1;
    int32_t modalResult = 0;
    int32_t id = -1;
    int32_t modal = 0;
    int32_t textureReleaseLevel = -1;
    int32_t texturePreload = 1;
    int32_t geometryDirty = 0;
    int32_t contentDirty = 0;
    int32_t receivedResult = 0;
    uint32_t color = 0;
    uint32_t pressedColor = 0;
    uint32_t disabledColor = 0;
    std::unique_ptr<gfx::VertexBuffer> vertexBuffer;
    std::optional<std::array<int32_t, 2>> textOffset;
    int32_t alignH = 1;
    int32_t alignV = 1;
    float alpha = 1.0f;

    friend class GuiManager;
};
