/*
 * Provides a single-line text entry built on TextLabel, plus a key-binding box derived from it.
 * Each input handler steps aside while any control is held pressed, and passes the event to its
 * children when the box lacks the focus. A focused box types printable bytes, deletes with
 * Backspace and marks its content dirty. Render advances the caret blink from the frame time and
 * then draws the text and the caret. A focused KeyBindBox takes the next key or mouse button as
 * its code, named through KeyName.
 */
#include "gui/edit_box.h"

#include <cstdio>

#include "core/status.h"
#include "gui/gui_manager.h"
#include "gui/gui_support.h"
#include "image/font_manager.h"

EditBox::EditBox(const ControlParams* params) : TextLabel(params) {
    type = kControlEditBox;
    SetFocusable(params != nullptr ? params->Focusable : 0);
    caretBlinkTime = CaretBlinkTime();
    if (params != nullptr) {
        TextChangedCallback = params->TextChangedCallback;
        typeSound = params->TypeSound;
    }
    state = kStateNormal;
}

int32_t EditBox::CaretWidth() const {
    FontManager* fonts = TheFontManager();
    // Width of "|" times scale, truncated: 6 at scale 1.5 gives 9. It is 0 when there is no font
    // manager.
    return fonts != nullptr ? static_cast<int32_t>(static_cast<float>(fonts->GetTextWidth(font, "|")) * scale) : 0;
}

int32_t EditBox::Create() {
    // Auto sizing leaves room for the caret after the text.
    if (autoSize) MeasureAutoSize(CaretWidth());
    return FinishCreate();
}

int32_t EditBox::UpdateContent() {
    // Render draws straight from the string, so clearing the flag is the whole update.
    contentDirty = 0;
    return kStatusOk;
}

void EditBox::PlayTypeSound(float px, float py) const { PlayControlSound(typeSound, px, py); }

Control* EditBox::OnChar(uint8_t character) {
    GuiManager* manager = TheGuiManager();
    if (manager == nullptr) return nullptr;
    // While any control is held pressed the box never types; a live box only forwards the byte to
    // its children.
    if (manager->GetPressedId() >= 0) return IsLive() ? children.DispatchChar(character) : nullptr;
    if (!IsLive()) return nullptr;
    if (!focused) return children.DispatchChar(character);
    FontManager* fonts = TheFontManager();
    const bool printable =
        fonts != nullptr ? fonts->HasGlyph(font, character) : (character >= 32);
    if (!printable) return nullptr;
    PlayTypeSound(CentreX(), CentreY());
    // The sound and CharCallback come before the fit test, so both happen even for a byte that is
    // then dropped.
    if (CharCallback) CharCallback(this, character);
    if (!text) text = std::string();
    std::string candidate = *text;
    candidate.push_back(static_cast<char>(character));
    const int32_t measured =
        fonts != nullptr ? fonts->GetTextWidth(font, candidate.c_str()) + fonts->GetTextWidth(font, "|") : 0;
    // The text with the byte added plus the caret, scaled, must be at most the box width: 90 + 4
    // at scale 1 fits a width of 100. Without a font manager every byte fits.
    if (static_cast<int32_t>(static_cast<float>(measured) * scale) <= width) {
        text = std::move(candidate);
        if (TextChangedCallback) TextChangedCallback(this);
        contentDirty = 1;
    }
    // A rejected byte is still consumed, so it reaches no other control.
    return this;
}

Control* EditBox::OnKeyDown(uint16_t key) {
    GuiManager* manager = TheGuiManager();
    if (manager == nullptr) return nullptr;
    if (manager->GetPressedId() >= 0) return IsLive() ? children.DispatchKeyDown(key) : nullptr;
    if (!IsLive()) return nullptr;
    if (!focused) return children.DispatchKeyDown(key);
    // Key 8 plays the sound and runs KeyDownCallback even when there is nothing to delete.
    if (key == 8) {
        PlayTypeSound(CentreX(), CentreY());
        if (KeyDownCallback) KeyDownCallback(this, key);
        if (text && !text->empty()) {
            text->pop_back();
            if (TextChangedCallback) TextChangedCallback(this);
            contentDirty = 1;
        }
        return this;
    }
    // Any other key counts as handled only when KeyDownCallback returns 0 or more.
    if (KeyDownCallback && KeyDownCallback(this, key) >= 0) return this;
    return nullptr;
}

Control* EditBox::PressBox(int32_t px, int32_t py, int32_t button) {
    // Only the left button hovers, fires the callback and focuses; other buttons are consumed with
    // no effect.
    if (button == 0) {
        HoverFromPress();
        FireMouseDown(button, px, py);
        SetFocus(1);
    }
    return this;
}

Control* EditBox::OnMouseDown(int32_t px, int32_t py, int32_t button) {
    GuiManager* manager = TheGuiManager();
    if (manager == nullptr) return nullptr;
    if (manager->GetPressedId() >= 0) return IsLive() ? children.DispatchMouseDown(px, py, button) : nullptr;
    if (!IsLive()) return nullptr;
    if (Control* taker = children.DispatchMouseDown(px, py, button)) {
        // A left press taken by a child puts the box itself back in its normal state.
        if (button == 0 && state != kStateNormal) state = kStateNormal;
        return taker;
    }
    // A miss returns null so the dispatch goes on to earlier siblings.
    if (!HitTest(px, py)) return nullptr;
    return PressBox(px, py, button);
}

void EditBox::Blink(uint32_t time) {
    // The unsigned difference stays right across timer wrap: a last time of 0xFFFFFFF0 and a
    // current time of 0x10 give 0x20. The caret toggles only while focused.
    if (focused && time - lastBlinkTime > caretBlinkTime) {
        caretVisible = caretVisible ? 0 : 1;
        contentDirty = 1;
        lastBlinkTime = time;
    }
}

int32_t EditBox::Render(uint32_t time, gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    if (!visible) return kStatusOk;
    if (contentDirty) UpdateContent();
    // Without a vertex buffer, this frame only builds the geometry and draws no text.
    if (vertexBuffer != nullptr) {
        Blink(time);
        if (geometryDirty) UpdateGeometry();
        const uint32_t colour = enabled ? color : disabledColor;
        if (!text) text = std::string();
        CutToColumns();
        int32_t ax = 0;
        int32_t ay = 0;
        TextAnchor(textOffset ? textOffset->data() : nullptr, alignH, alignV, width, height, &ax, &ay);
        const float px = static_cast<float>(absX + ax);
        const float py = static_cast<float>(absY + ay);
        const float opacity = GetEffectiveAlpha();
        if (FontManager* fonts = TheFontManager()) {
            fonts->DrawText(font, 0, px, py, text->c_str(), colour, opacity, alignH, alignV, scale);
            if (focused && caretVisible) {
                const float textWidth = static_cast<float>(fonts->GetTextWidth(font, text->c_str())) * scale;
                float caretX = px;
                // The caret x follows alignH. A value of 0 puts the caret after the text end, 2
                // keeps it at the anchor, and any other value adds half the text width, so 40
                // pixels of text puts it 20 past the anchor.
                if (alignH == 0) {
                    caretX = px + textWidth;
                } else if (alignH != 2) {
                    caretX = px + textWidth / 2.0f;
                }
                fonts->DrawText(font, 0, caretX, py, "|", colour, opacity, alignH, alignV, scale);
            }
        }
    } else {
        UpdateGeometry();
    }
    children.RenderAll(time, device);
    return kStatusOk;
}

// ---- KeyBindBox ---------------------------------------------------------------------------------

KeyBindBox::KeyBindBox(const ControlParams* params) : EditBox(params) {
    type = kControlKeyBindBox;
    if (columns < 13) columns = 13;
    keyCode = params != nullptr ? params->KeyCode : 0;
    if (params != nullptr) ChangeCallback = params->ChangeCallback;
    // The shown text starts as the code's name; a code without a name is reset to 0 here through
    // KeyCodeToName.
    SetText(KeyCodeToName(this).c_str());
}

void KeyBindBox::SetKeyCode(uint16_t code) {
    // An unchanged code neither resets the text nor marks it dirty.
    if (code == keyCode) return;
    keyCode = code;
    SetText(KeyCodeToName(this).c_str());
    contentDirty = 1;
}

Control* KeyBindBox::OnKeyDown(uint16_t key) {
    GuiManager* manager = TheGuiManager();
    if (manager == nullptr) return nullptr;
    if (manager->GetPressedId() >= 0) return IsLive() ? children.DispatchKeyDown(key) : nullptr;
    if (!IsLive()) return nullptr;
    if (!focused) return children.DispatchKeyDown(key);
    // Escape (27) keeps the old code, but KeyDownCallback still runs and the focus is still
    // dropped. Any other key becomes the code and fires ChangeCallback, even if that code was
    // already bound.
    if (key != 27) {
        PlayTypeSound(CentreX(), CentreY());
        SetKeyCode(key);
        if (ChangeCallback) ChangeCallback(this);
    }
    if (KeyDownCallback) KeyDownCallback(this, key);
    SetFocus(0);
    return this;
}

Control* KeyBindBox::OnMouseDown(int32_t px, int32_t py, int32_t button) {
    // An unfocused box acts as an edit box, so a click focuses it. Once focused, the next press of
    // any button becomes the code, and buttons other than 0 and 2 map to the middle button.
    if (!focused) return EditBox::OnMouseDown(px, py, button);
    PlayTypeSound(static_cast<float>(px), static_cast<float>(py));
    const uint16_t code = button == 0 ? kKeyMouseLeft : (button == 2 ? kKeyMouseRight : kKeyMouseMiddle);
    SetKeyCode(code);
    if (ChangeCallback) ChangeCallback(this);
    if (KeyDownCallback) KeyDownCallback(this, code);
    SetFocus(0);
    GuiManager* manager = TheGuiManager();
    // A left press inside the box then also hovers it and fires the mouse-down callback, but does
    // not focus it again.
    if (manager != nullptr && manager->GetPressedId() < 0 && button == 0 && HitTest(px, py)) {
        HoverFromPress();
        FireMouseDown(button, px, py);
    }
    return this;
}

// Typed bytes skip EditBox's text entry and take Control's handling.
Control* KeyBindBox::OnChar(uint8_t character) { return Control::OnChar(character); }

int32_t KeyBindBox::Render(uint32_t time, gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    if (!visible) return kStatusOk;
    if (contentDirty) UpdateContent();
    if (vertexBuffer != nullptr) {
        Blink(time);
        if (geometryDirty) UpdateGeometry();
        std::string shown;
        // While focused, only the blinking caret shows, and nothing shows in its off phase.
        // Otherwise the key name shows, and its lookup may reset a nameless code to 0.
        if (focused) {
            if (caretVisible) shown = "|";
        } else {
            shown = KeyCodeToName(this);
        }
        // Code 0 is drawn in the disabled colour.
        const uint32_t colour = (enabled && keyCode != 0) ? color : disabledColor;
        int32_t ax = 0;
        int32_t ay = 0;
        TextAnchor(textOffset ? textOffset->data() : nullptr, alignH, alignV, width, height, &ax, &ay);
        if (FontManager* fonts = TheFontManager(); fonts != nullptr && !shown.empty()) {
            fonts->DrawText(font, 0, static_cast<float>(absX + ax), static_cast<float>(absY + ay), shown.c_str(),
                            colour, GetEffectiveAlpha(), alignH, alignV, scale);
        }
    } else {
        UpdateGeometry();
    }
    children.RenderAll(time, device);
    return kStatusOk;
}

// ---- Key names ------------------------------------------------------------------------------------

std::string KeyName(uint16_t code) {
    struct Named {
        uint16_t code;
        const char* name;
    };
    static const Named kNames[] = {
        {0, "none"},          {8, "back space"},     {9, "tab"},           {12, "clear"},
        {13, "enter"},        {16, "shift"},         {17, "control"},      {19, "pause"},
        {20, "caps lock"},    {27, "escape"},        {32, "space"},        {33, "page up"},
        {34, "page down"},    {35, "end"},           {36, "home"},         {37, "arrow left"},
        {38, "arrow up"},     {39, "arrow right"},   {40, "arrow down"},   {41, "select"},
        {42, "print"},        {45, "insert"},        {46, "delete"},       {91, "left win"},
        {92, "right win"},    {93, "menu"},          {106, "numpad *"},    {107, "numpad +"},
        {108, "separator"},   {109, "numpad -"},     {110, "numpad ."},    {111, "numpad /"},
        {144, "num lock"},    {145, "scroll lock"},  {186, ";"},           {187, "="},
        {188, ","},           {189, "-"},            {190, "."},           {191, "/"},
        {192, "`"},           {219, "["},            {220, "|"},           {221, "]"},
        {222, "'"},           {kKeyMouseLeft, "mouse left"}, {kKeyMouseMiddle, "mouse middle"},
        {kKeyMouseRight, "mouse right"},
    };
    for (const Named& named : kNames) {
        if (named.code == code) return named.name;
    }
    char buffer[16];
    // For codes without a table entry, 96 to 105 give "numpad 0" to "numpad 9" and 112 to 123 give
    // "f1" to "f12", so 115 gives "f4".
    if (code >= 96 && code <= 105) {
        std::snprintf(buffer, sizeof(buffer), "numpad %d", code - 96);
        return buffer;
    }
    if (code >= 112 && code <= 123) {
        std::snprintf(buffer, sizeof(buffer), "f%d", code - 111);
        return buffer;
    }
    // Anything else shows its low byte when that byte is 32 or more, so 65 and 0xFF41 both give
    // "A"; lower bytes give an empty name.
    const uint8_t low = static_cast<uint8_t>(code & 0xFF);
    if (low >= 32) return std::string(1, static_cast<char>(low));
    return std::string();
}

std::string KeyCodeToName(KeyBindBox* box) {
    if (box == nullptr) return "none";
    std::string name = KeyName(box->GetKeyCode());
    // An empty name, as for code 5, resets the box to 0 and shows "none".
    if (name.empty()) {
        box->ClearKeyCode();
        return "none";
    }
    return name;
}
