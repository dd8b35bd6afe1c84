/*
 * Names the virtual-key numbers that key messages carry in wParam, so key translation and the game
 * compare the same values. The helper functions compute codes inside the runs that are contiguous:
 * digits, letters, function keys and keypad digits.
 */
#pragma once
// Virtual-key codes carried by key messages. The numbers are the desktop platform's own, because
// the game compares wParam against them.

#include <cstdint>

namespace platform::vk {

// Backspace, Tab, Enter and Escape share their numbers with the ASCII control characters 8, 9, 13
// and 27. For that reason key translation can send the key code itself as a Char message.
constexpr uint16_t kBackspace = 8;
constexpr uint16_t kTab = 9;
constexpr uint16_t kClear = 12;  // keypad 5 with Num Lock off
constexpr uint16_t kEnter = 13;
constexpr uint16_t kShift = 16;
constexpr uint16_t kControl = 17;
constexpr uint16_t kAlt = 18;
constexpr uint16_t kPause = 19;
constexpr uint16_t kCapsLock = 20;
constexpr uint16_t kEscape = 27;
// Space, like the digit and letter runs below, has the same number as its character.
constexpr uint16_t kSpace = 32;
constexpr uint16_t kPageUp = 33;
constexpr uint16_t kPageDown = 34;
constexpr uint16_t kEnd = 35;
constexpr uint16_t kHome = 36;
constexpr uint16_t kLeft = 37;
constexpr uint16_t kUp = 38;
constexpr uint16_t kRight = 39;
constexpr uint16_t kDown = 40;
constexpr uint16_t kSelect = 41;
constexpr uint16_t kExecute = 43;
constexpr uint16_t kPrintScreen = 44;
constexpr uint16_t kInsert = 45;
constexpr uint16_t kDelete = 46;
constexpr uint16_t kHelp = 47;
constexpr uint16_t k0 = 48;  // '0'..'9' are 48..57
constexpr uint16_t kA = 65;  // 'A'..'Z' are 65..90
constexpr uint16_t kLeftWindows = 91;
constexpr uint16_t kRightWindows = 92;
constexpr uint16_t kApplication = 93;
constexpr uint16_t kSleep = 95;
constexpr uint16_t kNumpad0 = 96;  // keypad digits 96..105
constexpr uint16_t kMultiply = 106;
constexpr uint16_t kAdd = 107;
constexpr uint16_t kSeparator = 108;
constexpr uint16_t kSubtract = 109;
constexpr uint16_t kDecimal = 110;
constexpr uint16_t kDivide = 111;
// Only F1 anchors the run; the codes between the named ones are reached through Function.
constexpr uint16_t kF1 = 112;  // F1..F24 are 112..135
// Named on its own because the default window procedure turns a system key-down of F4 with Alt
// into a Close message; it equals Function(4).
constexpr uint16_t kF4 = 115;
// Equals Function(10). Key translation makes F10 pressed without Control a system key, as it does
// Alt.
constexpr uint16_t kF10 = 121;
constexpr uint16_t kNumLock = 144;
constexpr uint16_t kScrollLock = 145;
constexpr uint16_t kBrowserBack = 166;
constexpr uint16_t kBrowserForward = 167;
constexpr uint16_t kBrowserRefresh = 168;
constexpr uint16_t kBrowserStop = 169;
constexpr uint16_t kBrowserSearch = 170;
constexpr uint16_t kBrowserFavorites = 171;
constexpr uint16_t kBrowserHome = 172;
constexpr uint16_t kVolumeMute = 173;
constexpr uint16_t kVolumeDown = 174;
constexpr uint16_t kVolumeUp = 175;
constexpr uint16_t kMediaNext = 176;
constexpr uint16_t kMediaPrevious = 177;
constexpr uint16_t kMediaStop = 178;
constexpr uint16_t kMediaPlayPause = 179;
constexpr uint16_t kLaunchMail = 180;
constexpr uint16_t kOemSemicolon = 186;  // ;:
constexpr uint16_t kOemPlus = 187;       // =+
constexpr uint16_t kOemComma = 188;      // ,<
constexpr uint16_t kOemMinus = 189;      // -_
constexpr uint16_t kOemPeriod = 190;     // .>
constexpr uint16_t kOemSlash = 191;      // /?
constexpr uint16_t kOemBacktick = 192;   // `~
constexpr uint16_t kOemOpenBracket = 219;   // [{
constexpr uint16_t kOemBackslash = 220;     // \|
constexpr uint16_t kOemCloseBracket = 221;  // ]}
constexpr uint16_t kOemQuote = 222;         // '"
constexpr uint16_t kOem102 = 226;           // the extra key beside left Shift on ISO keyboards

// For digits 0..9: Digit(7) is 48 + 7 = 55, the same number as the character '7'.
constexpr uint16_t Digit(int digit) { return static_cast<uint16_t>(k0 + digit); }
// Takes 'A'..'Z' only, since each code equals the upper-case character: Letter('Q') is 81.
constexpr uint16_t Letter(char upper) { return static_cast<uint16_t>(upper); }
// Numbered from 1: Function(1) is 112 and Function(10) is 112 + 9 = 121, the same as kF10.
constexpr uint16_t Function(int number) { return static_cast<uint16_t>(kF1 + number - 1); }
// Numpad(5) is 96 + 5 = 101, in the keypad run 96..105.
constexpr uint16_t Numpad(int digit) { return static_cast<uint16_t>(kNumpad0 + digit); }

}  // namespace platform::vk
