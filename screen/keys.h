// Key codes as ReadKey returns them: an ordinary character is its code (1..255); an extended key
// (cursor block, function keys), which the console delivers as 0 and then its scan code, is
// 0x100 + the scan code.
#pragma once

#include "platform/keyboard.h"  // KEY_EXTENDED and the scan codes

namespace tarvik {

constexpr int KEY_BACKSPACE = 8;
constexpr int KEY_ENTER = 13;
constexpr int KEY_ESC = 27;
constexpr int KEY_F1 = 0x13B;
constexpr int KEY_F2 = 0x13C;
constexpr int KEY_F3 = 0x13D;
constexpr int KEY_F4 = 0x13E;
constexpr int KEY_F5 = 0x13F;
constexpr int KEY_F6 = 0x140;
constexpr int KEY_F7 = 0x141;
constexpr int KEY_F8 = 0x142;
constexpr int KEY_F9 = 0x143;
constexpr int KEY_F10 = 0x144;
constexpr int KEY_HOME = 0x147;
constexpr int KEY_UP = 0x148;
constexpr int KEY_PGUP = 0x149;
constexpr int KEY_LEFT = 0x14B;
constexpr int KEY_RIGHT = 0x14D;
constexpr int KEY_END = 0x14F;
constexpr int KEY_DOWN = 0x150;
constexpr int KEY_PGDN = 0x151;
constexpr int KEY_INS = 0x152;
constexpr int KEY_DEL = 0x153;

// Reads one key without echo and without waiting for Enter: a first code of 0 is followed by the
// scan code s and gives 0x100 + s, so an extended key always arrives as one code.
int ReadKey();

static_assert(KEY_UP == KEY_EXTENDED + KEY_SCAN_UP && KEY_DOWN == KEY_EXTENDED + KEY_SCAN_DOWN &&
                  KEY_PGUP == KEY_EXTENDED + KEY_SCAN_PGUP && KEY_PGDN == KEY_EXTENDED + KEY_SCAN_PGDN &&
                  KEY_END == KEY_EXTENDED + KEY_SCAN_END && KEY_F1 == KEY_EXTENDED + KEY_SCAN_F1,
              "key codes are 0x100 + the console's scan codes");

}  // namespace tarvik
