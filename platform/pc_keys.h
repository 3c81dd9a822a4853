// The PC keys that type no text (cursor and page keys, Home, End, Ins, Del, F1 to F10, Enter, Esc,
// Backspace, Tab) and their DOS console codes, in one table that serves both places such keys are
// named: the key scripts ({PgUp}) and the browser's keyboard events (KeyboardEvent.key "PageUp").
#pragma once

#include <cstddef>

namespace tarvik {

// The DOS key (a character code, or KEY_EXTENDED + scan code, keyboard.h) named `name` in a key
// script ("Enter", "PgUp", "F7"; letter case is ignored; `length` bytes, no terminator needed).
// 0 for an unknown name.
int DosKeyForScriptName(const char* name, size_t length);

// The DOS key for a browser keyboard event's `key` value: the named keys of the table above
// ("ArrowUp", "PageDown", "Enter", "Escape", "F8", ...; exact spelling, as browsers send them), or
// a single typed character (UTF-8) converted as typed text is (keyboard.h TypedCharacterCode:
// ISO 8859-1 as itself, the Turkish letters outside it transliterated). 0 for everything else
// (modifier keys, dead keys, F11, "Unidentified", text of more than one character, control
// characters), which the page then leaves to the browser.
int DosKeyForDomKey(const char* key);

}  // namespace tarvik
