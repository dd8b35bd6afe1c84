#pragma once
// SDL keys to virtual-key codes (platform/virtual_keys.h).

#include <cstdint>

namespace platform {

// The virtual-key code of an SDL key (SDL_Keycode, SDL_Scancode, SDL_Keymod), or 0 for a key that
// has none. Character keys follow the layout where it gives a Latin letter, digit or ASCII
// punctuation, and the key position otherwise (so a Cyrillic layout gives the codes of the letters
// at the same places, as the desktop platform does); keypad keys follow Num Lock.
uint16_t VirtualKeyFromSdl(int32_t keycode, int32_t scancode, uint32_t modifiers);

}  // namespace platform
