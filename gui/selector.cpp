/*
 * Holds an integer between 0 and a maximum, stepped by two image-button children: a left release
 * over the lower button lowers it by one, a release over the upper button raises it. The buttons
 * are found by the ids saved at construction. Create stacks them and sizes the spinner to fit
 * them. SetValue clamps the value, enables each button only while it can still move the value, and
 * calls ChangeCallback. Mouse and key events go to the children first, and any event a button
 * takes is reported as taken by the spinner, with the spinner's own callbacks.
 */
#include "gui/selector.h"

#include "core/status.h"
#include "gui/gui_manager.h"
#include "gui/gui_support.h"
#include "gui/image_button.h"

Selector::Selector(const ControlParams* params) : Control(params) {
    focused = 0;
    focusable = 0;
    type = kControlSelector;
    // Each button copies the spinner's sounds, font, cursor and texture settings, takes the full
    // width and half the height, and cannot take focus. These positions hold only until Create
    // stacks the buttons by their real heights.
    auto makeButton = [&](const char* buttonName, int32_t buttonY, const char* image) {
        ControlParams record(buttonName);
        record.X = 0;
        record.Y = buttonY;
        record.Width = width;
        record.Height = height / 2;
        record.ImageName = image;
        if (params != nullptr) {
            record.ClickSound = params->ClickSound;
            record.TypeSound = params->TypeSound;
            record.SlideSound = params->SlideSound;
        }
        record.TextureReleaseLevel = textureReleaseLevel;
        record.TexturePreload = texturePreload;
        record.CursorShape = cursorShape;
        record.Font = font;
        record.Focusable = 0;
        return std::make_unique<ImageButton>(&record);
    };
    auto prev = makeButton("ButtonPrev", height / 2, params != nullptr ? params->PrevButtonImage : nullptr);
    auto next = makeButton("ButtonNext", 0, params != nullptr ? params->NextButtonImage : nullptr);
    prevButtonId = prev->GetId();
    nextButtonId = next->GetId();
    AddChild(std::move(prev));
    AddChild(std::move(next));
    // The callback is set before the initial value below, so a params Value that is in range and
    // nonzero reaches ChangeCallback during construction.
    if (params != nullptr) ChangeCallback = params->ChangeCallback;
    maxValue = 100;
    value = 0;
    // Run once at 0 so both buttons get their enabled state even when params is null.
    SetValue(0);
    if (params != nullptr) {
        SetMaxValue(params->MaxValue);
        SetValue(params->Value);
    }
}

void Selector::SetValue(int32_t v) {
    // The change test uses the raw argument, so a clamped request never calls back: with value 5
    // and maximum 10, SetValue(12) stores 10 silently, while SetValue(7) stores 7 and calls back.
    // previousValue is overwritten on every call, even when nothing changes.
    const bool change = v != value && v >= 0 && v <= maxValue;
    previousValue = value;
    value = v < 0 ? 0 : (v > maxValue ? maxValue : v);
    if (Control* prev = GetPrevButton()) prev->SetEnabled(value >= 1 ? 1 : 0);
    if (Control* next = GetNextButton()) next->SetEnabled(value < maxValue ? 1 : 0);
    if (change && ChangeCallback) ChangeCallback(this);
}

void Selector::SetMaxValue(int32_t maximum) {
    // A negative maximum is ignored. Otherwise the current value is clamped to the new range
    // without a callback: value 80 with SetMaxValue(50) leaves value 50 and previousValue 80.
    if (maximum < 0) return;
    maxValue = maximum;
    SetValue(value);
}

int32_t Selector::Create() {
    children.CreateAll();
    Control* prev = GetPrevButton();
    Control* next = GetNextButton();
    // Without both buttons the spinner is hidden and reports failure.
    if (prev == nullptr || next == nullptr) {
        SetVisible(0);
        return kStatusFail;
    }
    // Sized to the wider button and both heights together: buttons of 20x10 and 24x12 give 24x22,
    // with the lower button moved to y 12.
    width = prev->GetWidth() > next->GetWidth() ? prev->GetWidth() : next->GetWidth();
    height = prev->GetHeight() + next->GetHeight();
    prev->SetY(next->GetHeight());
    geometryDirty = 1;
    return kStatusOk;
}

int32_t Selector::Render(uint32_t time, gfx::Device* device) {
    if (!visible) return kStatusOk;
    if (geometryDirty) UpdateGeometry();
    return children.RenderAll(time, device);
}

bool Selector::HitTest(int32_t px, int32_t py) {
    // Only the buttons count, so a point inside the bounds but beside or between them misses.
    if (px < absX || px >= absX + width || py < absY || py >= absY + height) return false;
    Control* prev = GetPrevButton();
    Control* next = GetNextButton();
    return (prev != nullptr && prev->HitTest(px, py)) || (next != nullptr && next->HitTest(px, py));
}

bool Selector::IsButton(const Control* control) const {
    return control != nullptr && (control->GetId() == prevButtonId || control->GetId() == nextButtonId);
}

Control* Selector::OnMouseDown(int32_t px, int32_t py, int32_t button) {
    if (!IsLive()) return nullptr;
    Control* taker = children.DispatchMouseDown(px, py, button);
    // Anything other than a button, including no taker at all, is passed up unchanged. A button's
    // press is reported as the spinner's own, with its mouse-down callback for the left button
    // only.
    if (!IsButton(taker)) return taker;
    if (button == 0) FireMouseDown(button, px, py);
    return this;
}

Control* Selector::OnMouseUp(int32_t px, int32_t py, int32_t button) {
    GuiManager* manager = TheGuiManager();
    if (manager == nullptr) return nullptr;
    // Read before the children handle the release. The value steps only when the release is still
    // over the button. At 0 the lower button asks for -1, which clamps back to 0 with no callback.
    const bool pressed = manager->GetPressedId() >= 0;
    Control* taker = children.DispatchMouseUp(px, py, button);
    if (!IsButton(taker)) return taker;
    if (pressed && button == 0) {
        if (taker->HitTest(px, py)) SetValue(taker->GetId() == prevButtonId ? value - 1 : value + 1);
        FireClick();
        FireMouseUp(button, px, py);
    }
    return this;
}

Control* Selector::OnMouseMove(int32_t px, int32_t py) {
    Control* taker = children.DispatchMouseMove(px, py);
    if (!IsButton(taker)) return taker;
    FireMouseMove(px, py);
    return this;
}

Control* Selector::OnKeyDown(uint16_t key) {
    Control* taker = children.DispatchKeyDown(key);
    if (!IsButton(taker)) return taker;
    if (KeyDownCallback) KeyDownCallback(this, key);
    return this;
}

Control* Selector::OnKeyUp(uint16_t key) {
    Control* taker = children.DispatchKeyUp(key);
    if (!IsButton(taker)) return taker;
    if (KeyUpCallback) KeyUpCallback(this, key);
    return this;
}

Control* Selector::OnChar(uint8_t character) {
    Control* taker = children.DispatchChar(character);
    if (!IsButton(taker)) return taker;
    if (CharCallback) CharCallback(this, character);
    return this;
}
