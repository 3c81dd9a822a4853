// The console keyboard as a DOS program reads it: one code at a time, without echo. An ordinary key
// gives its character code (1..255: Backspace 8, Tab 9, Enter 13, Esc 27, printable characters from
// 32); an extended key gives 0 and then its scan code (KEY_SCAN_*) in two reads. Letters typed with
// accents arrive as their ISO 8859-1 codes; the letters of Turkish outside ISO 8859-1 arrive
// transliterated (ş s, ğ g, ı i, İ I, Ş S, Ğ G).
//
// Keys come from the key source set up by RunPlatformProgram (platform_main.h): a key script, the
// window, or nothing. When the source is used up (the script has no more keys) or the window is
// closed, the source reports it: the key-end handler runs (the one set with SetKeyEndHandler, else
// the default one; RunPlatformProgram makes the program end of platform_main.h the default, which
// does not return), and ReadConsoleCode returns KEY_SOURCE_ENDED to its caller. The keyboard
// itself never ends the program.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

// Scan codes of the extended keys.
constexpr uint8_t KEY_SCAN_F1 = 0x3B;  // F1..F10 are 0x3B..0x44
constexpr uint8_t KEY_SCAN_F10 = 0x44;
constexpr uint8_t KEY_SCAN_HOME = 0x47;
constexpr uint8_t KEY_SCAN_UP = 0x48;
constexpr uint8_t KEY_SCAN_PGUP = 0x49;
constexpr uint8_t KEY_SCAN_LEFT = 0x4B;
constexpr uint8_t KEY_SCAN_RIGHT = 0x4D;
constexpr uint8_t KEY_SCAN_END = 0x4F;
constexpr uint8_t KEY_SCAN_DOWN = 0x50;
constexpr uint8_t KEY_SCAN_PGDN = 0x51;
constexpr uint8_t KEY_SCAN_INS = 0x52;
constexpr uint8_t KEY_SCAN_DEL = 0x53;

// A key as the platform keeps it: a character code 1..255, or KEY_EXTENDED + scan code.
constexpr int KEY_EXTENDED = 0x100;

// Reads one console code (0..255), waiting for a key when none is pending; the second half of an
// extended key is returned by the next call. Before it waits it shows the screen (window backend).
// Returns KEY_SOURCE_ENDED only when the key-end handler returns (see SetKeyEndHandler).
constexpr int KEY_SOURCE_ENDED = -1;
int ReadConsoleCode();

// True when a code can be read without waiting for the user (a pending second half, a key left in
// the script, or a key already typed into the window).
bool ConsoleKeyWaiting();

// ---- Key scripts --------------------------------------------------------------------------------
// A key script is UTF-8 text; each character is typed as itself (converted as above), line breaks
// are not typed (use {Enter}), and {Name} types a special key: {Enter} {Esc} {Backspace} {Tab} {Up}
// {Down} {Left} {Right} {PgUp} {PgDn} {Home} {End} {Ins} {Del} {F1}..{F10} (names in any letter
// case). {{ types '{'. {shot FILE.png} writes a screenshot (display.h) when the program asks for
// the next key after that point, and types nothing.

// A screenshot of a parsed script: written when key number beforeKey (from 0) is asked for, or at
// the end of the keys when beforeKey is their number.
struct ScriptShot {
  size_t beforeKey = 0;
  std::string file;
};

// A parsed script: its keys in order (a key a word, as a script may be as long as the 64 MiB the
// program reads), and its screenshots in order.
struct KeyScript {
  std::vector<int> keys;
  std::vector<ScriptShot> shots;
};

// Parses a script in one pass. Returns true and the script, or false (and an empty script) with a
// message naming the position (byte offset from 1) and the reason: an unknown key name, a '{'
// without '}', a {shot} without a file name, a character that cannot be typed (outside ISO 8859-1
// and the transliteration), or text that is not valid UTF-8.
bool ParseKeyScript(const char* script, KeyScript* parsed, std::string* error);

// Converts one Unicode character as typed text: the ISO 8859-1 code, the transliterated letter, or
// 0 when it cannot be typed (and for control characters other than Tab, Enter, Esc, Backspace).
int TypedCharacterCode(uint32_t codepoint);

// The keys that typed text (UTF-8, as a window's text input delivers it) gives: each character's
// TypedCharacterCode, without control codes (those keys come as keys, not as text) and without the
// characters that cannot be typed. A byte that is not part of valid UTF-8 types nothing.
std::vector<int> TypedKeysOfText(std::string_view utf8);

// Makes the script the key source (replacing whatever source there was).
void SetScriptKeySource(KeyScript script);

// Called when the key source is used up or the window is closed while a key is awaited. Null
// restores the default (below). A handler that returns makes ReadConsoleCode return
// KEY_SOURCE_ENDED; tests use that.
void SetKeyEndHandler(void (*handler)());
// The handler used while none is set: RunPlatformProgram installs the program end there. Without
// one (tests, tools that read keys themselves) the end is only reported by the return value.
void SetDefaultKeyEndHandler(void (*handler)());

// Returns the keyboard record to its initial state: no source (every read ends the source), no
// pending half key, no end handlers.
void ResetKeyboard();

// For the window backend: a key typed into the window (a character code or KEY_EXTENDED + scan
// code), queued for ReadConsoleCode when no script is the source.
void QueueTypedKey(int key);

}  // namespace tarvik
