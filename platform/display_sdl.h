// The SDL2 window backend (display_backend.h) and its keyboard translation.
#pragma once

#include "platform/display_backend.h"

namespace tarvik {

// The DOS key for the PC key that SDL names keyName (SDL_GetKeyName's names: "Up", "Page Down",
// "F7", "Return", "Keypad Enter", ...), for the keys that do not arrive as typed text: the cursor
// and page keys, Home, End, Insert, Delete, F1 to F10, Enter, Esc, Backspace and Tab. 0 for any
// other key (its text, if it has any, arrives as typed text).
int DosKeyForSdlKeyName(const char* keyName);

}  // namespace tarvik
