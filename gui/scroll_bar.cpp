/*
 * ScrollBar builds five children from its own params: a track panel, a highlight panel, previous
 * and next image buttons, and a StatePanel slider. It finds each of them again by its stored id.
 * SetValue clamps the value, enables or disables the buttons, places the slider through
 * PlaceSlider and, on a real change, plays a throttled sound and runs ChangeCallback. Input goes
 * to the children first, and the bar then claims events from its parts: it steps on button
 * releases, jumps on track clicks and follows the pointer while the slider is pressed. Create
 * sizes the bar from its created parts.
 */
#include "gui/scroll_bar.h"

#include "core/status.h"
#include "gui/gui_manager.h"
#include "gui/gui_support.h"
#include "gui/image_button.h"
#include "gui/panel.h"
#include "platform/clock.h"

ScrollBar::ScrollBar(const ControlParams* params) : Control(params) {
    focusable = 0;
    focused = 0;
    type = kControlScrollBar;
    if (params != nullptr) {
        slideSound = params->SlideSound;
        vertical = params->Vertical;
        ChangeCallback = params->ChangeCallback;
    }
    const int32_t w = width;
    const int32_t h = height;
    // Each part copies the bar's texture, cursor and font settings and the params' sounds, and is
    // never focusable itself.
    auto fill = [&](ControlParams* record, int32_t cx, int32_t cy, int32_t cw, int32_t ch, const char* image) {
        record->X = cx;
        record->Y = cy;
        record->Width = cw;
        record->Height = ch;
        record->ImageName = image;
        record->TexturePreload = texturePreload;
        record->TextureReleaseLevel = textureReleaseLevel;
        record->CursorShape = cursorShape;
        record->Font = font;
        record->Focusable = 0;
        if (params != nullptr) {
            record->ClickSound = params->ClickSound;
            record->TypeSound = params->TypeSound;
            record->SlideSound = params->SlideSound;
        }
    };
    // Reads one image-name field through a pointer to member; gives nullptr without params.
    auto image = [&](const char* ControlParams::*field) { return params != nullptr ? params->*field : nullptr; };

    ControlParams back("BackPanel");
    // In the vertical layout, 26-pixel buttons sit at both ends with the track between them, h -
    // 52 tall. In the horizontal layout, prev, track and next take a quarter, a half and a quarter
    // of the width: 50, 100 and 50 for w 200.
    if (vertical) {
        fill(&back, 0, 26, w, h - 52, image(&ControlParams::BarImage));
    } else {
        fill(&back, w / 4, 0, w / 2, h, image(&ControlParams::BarImage));
    }
    back.Movable = 0;
    ControlParams highlight("HLBackPanel");
    // The highlight starts with no size; PlaceSlider stretches it to the slider's middle.
    fill(&highlight, 0, 0, 0, 0, image(&ControlParams::HighlightImage));
    highlight.Movable = 0;
    ControlParams prev("ButtonPrev");
    ControlParams next("ButtonNext");
    ControlParams slider("SliderPanel");
    if (vertical) {
        fill(&prev, 0, 0, w, 26, image(&ControlParams::PrevButtonImage));
        fill(&next, 0, h - 26, w, 26, image(&ControlParams::NextButtonImage));
        fill(&slider, 0, 26, 26, 26, image(&ControlParams::SliderImage));
    } else {
        fill(&prev, 0, 0, w / 4, h, image(&ControlParams::PrevButtonImage));
        fill(&next, w / 4 + w / 2, 0, w / 4, h, image(&ControlParams::NextButtonImage));
        fill(&slider, w / 4, 0, 26, 26, image(&ControlParams::SliderImage));
    }

    auto backPanel = std::make_unique<Panel>(&back);
    auto highlightPanel = std::make_unique<Panel>(&highlight);
    auto prevButton = std::make_unique<ImageButton>(&prev);
    auto nextButton = std::make_unique<ImageButton>(&next);
    auto sliderPanel = std::make_unique<StatePanel>(&slider);
    // The ids are read before the unique_ptrs are moved into the child list, because afterwards
    // the parts are reached only through FindChildById.
    backPanelId = backPanel->GetId();
    highlightPanelId = highlightPanel->GetId();
    prevButtonId = prevButton->GetId();
    nextButtonId = nextButton->GetId();
    sliderId = sliderPanel->GetId();
    AddChild(std::move(backPanel));
    AddChild(std::move(highlightPanel));
    AddChild(std::move(prevButton));
    AddChild(std::move(nextButton));
    AddChild(std::move(sliderPanel));

    // After these two calls the value is 0 within a range of 100, and no callback has run. The
    // params then set the real range; an initial value between 1 and that maximum runs
    // ChangeCallback from inside the constructor.
    SetMaximum(100);
    SetValue(0);
    if (params != nullptr) {
        SetMaximum(params->MaxValue);
        SetValue(params->Value);
    }
}

// The cast relies on sliderId naming the StatePanel built in the constructor.
StatePanel* ScrollBar::GetSlider() const { return static_cast<StatePanel*>(FindChildById(sliderId)); }
Panel* ScrollBar::GetBackPanel() const { return static_cast<Panel*>(FindChildById(backPanelId)); }
Panel* ScrollBar::GetHighlightPanel() const { return static_cast<Panel*>(FindChildById(highlightPanelId)); }

bool ScrollBar::IsPart(const Control* control) const {
    if (control == nullptr) return false;
    const int32_t cid = control->GetId();
    return cid == prevButtonId || cid == nextButtonId || cid == sliderId || cid == backPanelId ||
           cid == highlightPanelId;
}

void ScrollBar::SetMaximum(int32_t maximum) {
    if (maximum < 0) return;
    maxValue = maximum;
    // The old value is clamped again as a request. Shrinking the maximum from 100 to 50 with a
    // value of 80 moves the value to 50 without a sound or a callback.
    SetValue(value);
}

void ScrollBar::SetValue(int32_t v) {
    // A change counts only for a new request that is already in range. A clamped request, such as
    // -5 with value 3, still moves the value to 0, places the slider and updates the buttons, but
    // plays no sound and runs no callback.
    const bool change = v != value && v >= 0 && v <= maxValue;
    value = v < 0 ? 0 : (v > maxValue ? maxValue : v);
    if (Control* prev = GetPrevButton()) prev->SetEnabled(value > 0 ? 1 : 0);
    if (Control* next = GetNextButton()) next->SetEnabled(value < maxValue ? 1 : 0);
    PlaceSlider();
    if (!change) return;
    const uint32_t tick = platform::TickCount();
    // The signed difference copes with wrap-around of the tick counter. The sound plays at most
    // once per 500 ms, at the bar's centre, while the callback runs on every change.
    if (static_cast<int32_t>(tick - lastSoundTick) > 500) {
        lastSoundTick = tick;
        PlayControlSound(slideSound, static_cast<float>(absX) + static_cast<float>(width) / 2.0f,
                         static_cast<float>(absY) + static_cast<float>(height) / 2.0f);
    }
    if (ChangeCallback) ChangeCallback(this);
}

void ScrollBar::PlaceSlider() {
    StatePanel* slider = GetSlider();
    Panel* back = GetBackPanel();
    Panel* highlight = GetHighlightPanel();
    if (slider == nullptr || back == nullptr || highlight == nullptr) return;
    if (vertical) {
        slider->SetX((width - slider->GetWidth()) / 2);
        const int32_t range = back->GetHeight() - slider->GetHeight();
        int32_t sy = back->GetY();
        // With a track 100 tall and a slider 26 tall, the range is 74, and a value of 30 out of
        // 100 gives 30 x 74 / 100 = 22. The slider then sits 22 below the track top and the
        // highlight is 22 + 13 = 35 tall. The maximum value is pinned exactly to the end, and a
        // zero maximum or range leaves the slider at the track start.
        if (maxValue > 0 && range > 0) {
            sy = value == maxValue ? back->GetY() + range : back->GetY() + value * range / maxValue;
        }
        slider->SetY(sy);
        highlight->SetHeight((sy - back->GetY()) + slider->GetHeight() / 2);
    } else {
        slider->SetY((height - slider->GetHeight()) / 2);
        const int32_t range = back->GetWidth() - slider->GetWidth();
        int32_t sx = back->GetX();
        if (maxValue > 0 && range > 0) {
            sx = value == maxValue ? back->GetX() + range : back->GetX() + value * range / maxValue;
        }
        slider->SetX(sx);
        highlight->SetWidth((sx - back->GetX()) + slider->GetWidth() / 2);
    }
}

int32_t ScrollBar::ValueAtPointer(int32_t px, int32_t py) const {
    StatePanel* slider = GetSlider();
    Panel* back = GetBackPanel();
    if (slider == nullptr || back == nullptr) return value;
    const int32_t range = vertical ? back->GetHeight() - slider->GetHeight() : back->GetWidth() - slider->GetWidth();
    if (range <= 0) return 0;
    // This inverts PlaceSlider in absolute coordinates, treating the pointer as the slider's
    // centre. With the pointer 50 below the track top, a 26 slider, range 74 and maximum 100, p is
    // 37 and the value is 50.
    int32_t p = vertical ? (py - back->GetAbsY()) - slider->GetHeight() / 2
                         : (px - back->GetAbsX()) - slider->GetWidth() / 2;
    if (p < 0) p = 0;
    if (p > range) p = range;
    return static_cast<int32_t>(static_cast<float>(maxValue) * static_cast<float>(p) / static_cast<float>(range));
}

int32_t ScrollBar::Create() {
    // Children are created first so their final sizes are known. A missing part other than the
    // highlight hides the bar and fails creation.
    children.CreateAll();
    Control* prev = GetPrevButton();
    Control* next = GetNextButton();
    Control* slider = GetSlider();
    Control* back = GetBackPanel();
    if (prev == nullptr || next == nullptr || slider == nullptr || back == nullptr) {
        SetVisible(0);
        return kStatusFail;
    }
    auto larger = [](int32_t a, int32_t b) { return a > b ? a : b; };
    // The bar takes the largest part size across the axis and the sum of both buttons and the
    // track along it, and restacks the track and next button after prev. SetValue then places the
    // slider in this new layout.
    if (vertical) {
        width = larger(larger(prev->GetWidth(), next->GetWidth()), larger(slider->GetWidth(), back->GetWidth()));
        height = prev->GetHeight() + next->GetHeight() + back->GetHeight();
        back->SetY(prev->GetHeight());
        next->SetY(back->GetHeight() + prev->GetHeight());
    } else {
        width = prev->GetWidth() + next->GetWidth() + back->GetWidth();
        height = larger(larger(prev->GetHeight(), next->GetHeight()), larger(slider->GetHeight(), back->GetHeight()));
        back->SetX(prev->GetWidth());
        next->SetX(back->GetWidth() + prev->GetWidth());
    }
    SetValue(value);
    geometryDirty = 1;
    return kStatusOk;
}

int32_t ScrollBar::Render(uint32_t time, gfx::Device* device) {
    if (!visible) return kStatusOk;
    if (geometryDirty) UpdateGeometry();
    return children.RenderAll(time, device);
}

bool ScrollBar::HitTest(int32_t px, int32_t py) {
    if (px < absX || px >= absX + width || py < absY || py >= absY + height) return false;
    // Inside the rectangle, a point hits only if one of the parts reports a hit itself.
    for (int32_t partId : {prevButtonId, nextButtonId, sliderId, backPanelId, highlightPanelId}) {
        Control* part = FindChildById(partId);
        if (part != nullptr && part->HitTest(px, py)) return true;
    }
    return false;
}

// Focus always goes to the slider.
void ScrollBar::SetFocus(int32_t flag) {
    if (Control* slider = GetSlider()) slider->SetFocus(flag);
}

bool ScrollBar::IsSliderFocused() const {
    Control* slider = GetSlider();
    return slider != nullptr && slider->IsFocused();
}

Control* ScrollBar::OnMouseDown(int32_t px, int32_t py, int32_t button) {
    GuiManager* manager = TheGuiManager();
    if (manager == nullptr || !IsLive()) return nullptr;
    const bool pressed = manager->GetPressedId() >= 0;
    Control* taker = children.DispatchMouseDown(px, py, button);
    if (taker == nullptr) return nullptr;
    const int32_t takerId = taker->GetId();
    // During a press, a child outside the bar's parts keeps the event.
    if (pressed) {
        if (!IsPart(taker)) return taker;
        if (button == 0) {
            SetFocus(1);
            FireMouseDown(0, px, py);
        }
        return this;
    }
    // A button press only focuses the slider and fires the bar's mouse-down; the value steps
    // later, on release in OnMouseUp.
    if (takerId == prevButtonId || takerId == nextButtonId || takerId == sliderId) {
        if (button == 0) {
            SetFocus(1);
            FireMouseDown(0, px, py);
        }
        return this;
    }
    if (takerId == backPanelId || takerId == highlightPanelId) {
        if (button != 0) return this;
        // A left click on the track hands that panel a mouse-up at once, sets the value under the
        // pointer and presses the slider through Press, so later moves can drag it. Other buttons
        // are swallowed.
        taker->OnMouseUp(px, py, 0);
        FireMouseDown(0, px, py);
        SetFocus(1);
        if (StatePanel* slider = GetSlider()) {
            SetValue(ValueAtPointer(px, py));
            slider->Press(px, py);
        }
        FireMouseDown(0, px, py);
        return this;
    }
    return taker;
}

Control* ScrollBar::OnMouseUp(int32_t px, int32_t py, int32_t button) {
    GuiManager* manager = TheGuiManager();
    if (manager == nullptr) return nullptr;
    const bool pressed = manager->GetPressedId() >= 0;
    Control* taker = children.DispatchMouseUp(px, py, button);
    // A null taker is not a part, so an event nothing took passes on as nullptr. A release with no
    // press in progress is claimed without any effect.
    if (!IsPart(taker)) return taker;
    if (!pressed) return this;
    if (button != 0) return taker;
    // A step needs the release to land on the same button, so sliding off it cancels the step. Any
    // left release on a part then fires the click and the mouse-up.
    if (taker->GetId() == prevButtonId && taker->HitTest(px, py)) SetValue(value - 1);
    if (taker->GetId() == nextButtonId && taker->HitTest(px, py)) SetValue(value + 1);
    FireClick();
    FireMouseUp(0, px, py);
    return this;
}

Control* ScrollBar::OnMouseMove(int32_t px, int32_t py) {
    GuiManager* manager = TheGuiManager();
    if (manager == nullptr) return nullptr;
    const bool pressed = manager->GetPressedId() >= 0;
    Control* taker = children.DispatchMouseMove(px, py);
    if (!IsPart(taker)) return taker;
    // While a press is in progress and the slider takes the move, the value follows the pointer
    // through ValueAtPointer.
    if (pressed && taker->GetId() == sliderId && GetBackPanel() != nullptr) SetValue(ValueAtPointer(px, py));
    FireMouseMove(px, py);
    return this;
}

Control* ScrollBar::OnKeyDown(uint16_t key) {
    GuiManager* manager = TheGuiManager();
    const bool pressed = manager != nullptr && manager->GetPressedId() >= 0;
    Control* taker = children.DispatchKeyDown(key);
    if (taker == nullptr || taker->GetId() == highlightPanelId || !IsPart(taker)) return taker;
    // When the slider takes the key and no press is in progress, 38 and 40 step a vertical bar by
    // -1 and +1, and 37 and 39 step a horizontal bar. Any other key gives a step of 0, which
    // changes nothing.
    if (taker->GetId() == sliderId && !pressed) {
        int32_t step = 0;
        if (vertical) {
            step = key == 38 ? -1 : (key == 40 ? 1 : 0);
        } else {
            step = key == 37 ? -1 : (key == 39 ? 1 : 0);
        }
        SetValue(GetValue() + step);
    }
    if (KeyDownCallback) KeyDownCallback(this, key);
    return this;
}

Control* ScrollBar::OnKeyUp(uint16_t key) {
    Control* taker = children.DispatchKeyUp(key);
    // Highlight events and non-part takers pass on; no value changes here.
    if (taker == nullptr || taker->GetId() == highlightPanelId || !IsPart(taker)) return taker;
    if (KeyUpCallback) KeyUpCallback(this, key);
    return this;
}

Control* ScrollBar::OnChar(uint8_t character) {
    Control* taker = children.DispatchChar(character);
    if (taker == nullptr || taker->GetId() == highlightPanelId || !IsPart(taker)) return taker;
    if (CharCallback) CharCallback(this, character);
    return this;
}
