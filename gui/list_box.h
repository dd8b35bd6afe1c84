#pragma once
// Lists of text rows over a background panel with a vertical scroll bar on the right.
// ListBox scrolls in half-row steps; ImageListBox adds a selected row drawn with a highlight
// picture, chosen with the mouse, announced by a sound and a callback, and kept in view.

#include <string>
#include <vector>

#include "gui/control.h"

class Panel;
class ScrollBar;

class ListBox : public Control {
public:
    explicit ListBox(const ControlParams* params);

    int32_t UpdateGeometry() override;
    int32_t Create() override;
    int32_t Render(uint32_t time, gfx::Device* device) override;
    void Destroy() override;
    bool HitTest(int32_t x, int32_t y) override;
    Control* OnMouseDown(int32_t x, int32_t y, int32_t button) override;
    Control* OnMouseUp(int32_t x, int32_t y, int32_t button) override;
    Control* OnMouseMove(int32_t x, int32_t y) override;
    Control* OnKeyDown(uint16_t key) override;
    Control* OnKeyUp(uint16_t key) override;
    Control* OnChar(uint8_t character) override;
    void SetFocus(int32_t flag) override;

    // Rows; every change sets ContentDirty. Null texts are refused.
    int32_t AddItem(const char* text);
    void InsertItem(int32_t index, const char* text);
    void SetItem(int32_t index, const char* text);
    void RemoveItem(int32_t index);
    void SwapItems(int32_t first, int32_t second);
    void ClearItems();
    const char* GetItem(int32_t index) const;
    int32_t GetItemCount() const { return static_cast<int32_t>(rows.size()); }
    // Sets the scroll maximum as drawing computes it and scrolls to it.
    void ScrollToEnd();
    bool IsSliderFocused() const;
    int32_t GetSelectedIndex() const { return selectedIndex; }

    ScrollBar* GetScrollBar() const;
    Panel* GetBackPanel() const;
    int32_t GetTextLeft() const { return textLeft; }
    int32_t GetTextTop() const { return textTop; }
    int32_t GetTextRight() const { return textRight; }
    int32_t GetTextBottom() const { return textBottom; }
    // Row height: the height of "W" in the font times the scale, 10 when that is 0 or less.
    int32_t RowHeight() const;
    // The plain list's half-row step, at least 1.
    int32_t HalfRow() const;

protected:
    // Sizes the list from its children and computes the text area; kStatusFail (list hidden)
    // when a child is missing.
    int32_t LayOut();
    void ComputeTextArea();
    // The scroll maximum of the plain list's half-row scrolling.
    int32_t HalfRowMaximum() const;
    void SetScrollMaximum(int32_t maximum);
    int32_t ScrollValue() const;
    void RenderChildren(uint32_t time, gfx::Device* device);
    bool IsPart(const Control* control) const;
    Control* ListMouseDown(int32_t x, int32_t y, int32_t button);

    std::vector<std::string> rows;
    int32_t scrollBarId = -1;
    int32_t backPanelId = -1;
    int32_t textLeft = 0;
    int32_t textTop = 0;
    int32_t textRight = 0;
    int32_t textBottom = 0;
    int32_t marginTop = 0;
    int32_t marginBottom = 0;
    int32_t marginLeft = 0;
    int32_t marginRight = 0;
    int32_t backPanelOverText = 0;
    int32_t selectedIndex = -1;
};

class ImageListBox : public ListBox {
public:
    explicit ImageListBox(const ControlParams* params);

    int32_t UpdateGeometry() override;
    int32_t Create() override;
    int32_t InvalidateDeviceObjects() override;
    int32_t RestoreDeviceObjects() override;
    int32_t Render(uint32_t time, gfx::Device* device) override;
    int32_t UpdateContent() override;
    void Destroy() override;
    Control* OnMouseDown(int32_t x, int32_t y, int32_t button) override;
    Control* OnKeyDown(uint16_t key) override;
    // Keeps the selection in view (whole-row scrolling); returns 0.
    virtual int32_t UpdateScrollBar();

    void SetSelectedIndex(int32_t index);
    void SetSelectSound(int32_t soundId) { selectSound = soundId; }
    // The visible row under a screen point, -1 when none.
    int32_t RowAtPoint(int32_t x, int32_t y) const;
    // Rows that fit the text area.
    int32_t VisibleRows() const;

    int32_t IsHighlightVisible() const { return highlightVisible; }
    int32_t GetHighlightLeft() const { return highlightLeft; }
    int32_t GetHighlightTop() const { return highlightTop; }
    int32_t GetHighlightRight() const { return highlightRight; }
    int32_t GetHighlightBottom() const { return highlightBottom; }
    int32_t GetSelectionImage() const { return selectionImage; }
    gfx::VertexBuffer* GetHighlightBuffer() const { return highlightBuffer.get(); }

    ControlCallback SelectCallback;

private:
    int32_t UpdateHighlightQuad();

    int32_t selectionImage = -1;
    int32_t selectionFocusImage = -1;
    int32_t highlightLeft = 0;
    int32_t highlightTop = 0;
    int32_t highlightRight = 0;
    int32_t highlightBottom = 0;
    int32_t highlightVisible = 0;
    int32_t highlightDirty = 0;
    std::unique_ptr<gfx::VertexBuffer> highlightBuffer;
    int32_t selectSound = -1;
};
