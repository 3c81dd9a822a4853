// The named PC keys: one row per key, with its key-script name and the browser's name for it.
#include "platform/pc_keys.h"

#include <cctype>
#include <cstdint>
#include <cstring>

#include "platform/keyboard.h"

namespace tarvik {
namespace {

struct PcKey {
  int dosKey;
  const char* scriptName;  // as written in a key script between braces
  const char* domName;     // KeyboardEvent.key
};

constexpr PcKey PC_KEYS[] = {
    {13, "Enter", "Enter"},
    {27, "Esc", "Escape"},
    {8, "Backspace", "Backspace"},
    {9, "Tab", "Tab"},
    {KEY_EXTENDED + KEY_SCAN_UP, "Up", "ArrowUp"},
    {KEY_EXTENDED + KEY_SCAN_DOWN, "Down", "ArrowDown"},
    {KEY_EXTENDED + KEY_SCAN_LEFT, "Left", "ArrowLeft"},
    {KEY_EXTENDED + KEY_SCAN_RIGHT, "Right", "ArrowRight"},
    {KEY_EXTENDED + KEY_SCAN_PGUP, "PgUp", "PageUp"},
    {KEY_EXTENDED + KEY_SCAN_PGDN, "PgDn", "PageDown"},
    {KEY_EXTENDED + KEY_SCAN_HOME, "Home", "Home"},
    {KEY_EXTENDED + KEY_SCAN_END, "End", "End"},
    {KEY_EXTENDED + KEY_SCAN_INS, "Ins", "Insert"},
    {KEY_EXTENDED + KEY_SCAN_DEL, "Del", "Delete"},
    {KEY_EXTENDED + KEY_SCAN_F1 + 0, "F1", "F1"},
    {KEY_EXTENDED + KEY_SCAN_F1 + 1, "F2", "F2"},
    {KEY_EXTENDED + KEY_SCAN_F1 + 2, "F3", "F3"},
    {KEY_EXTENDED + KEY_SCAN_F1 + 3, "F4", "F4"},
    {KEY_EXTENDED + KEY_SCAN_F1 + 4, "F5", "F5"},
    {KEY_EXTENDED + KEY_SCAN_F1 + 5, "F6", "F6"},
    {KEY_EXTENDED + KEY_SCAN_F1 + 6, "F7", "F7"},
    {KEY_EXTENDED + KEY_SCAN_F1 + 7, "F8", "F8"},
    {KEY_EXTENDED + KEY_SCAN_F1 + 8, "F9", "F9"},
    {KEY_EXTENDED + KEY_SCAN_F1 + 9, "F10", "F10"},
};

bool SameNameIgnoringCase(const char* a, size_t aLength, const char* b) {
  if (std::strlen(b) != aLength) return false;
  for (size_t i = 0; i < aLength; ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// The code point of `s` when it is exactly one well-formed UTF-8 character; false otherwise.
bool SingleCharacter(const unsigned char* s, uint32_t* cp) {
  size_t n;
  uint32_t c;
  if (s[0] < 0x80) n = 1, c = s[0];
  else if ((s[0] & 0xE0) == 0xC0) n = 2, c = s[0] & 0x1F;
  else if ((s[0] & 0xF0) == 0xE0) n = 3, c = s[0] & 0x0F;
  else if ((s[0] & 0xF8) == 0xF0) n = 4, c = s[0] & 0x07;
  else return false;
  for (size_t i = 1; i < n; ++i) {
    if ((s[i] & 0xC0) != 0x80) return false;  // also stops at the terminator
    c = (c << 6) | (s[i] & 0x3F);
  }
  static constexpr uint32_t MIN_BY_LENGTH[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (s[n] != 0 || c < MIN_BY_LENGTH[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
  *cp = c;
  return true;
}

}  // namespace

int DosKeyForScriptName(const char* name, size_t length) {
  if (!name) return 0;
  for (const PcKey& k : PC_KEYS) {
    if (SameNameIgnoringCase(name, length, k.scriptName)) return k.dosKey;
  }
  return 0;
}

int DosKeyForDomKey(const char* key) {
  if (!key || !*key) return 0;
  for (const PcKey& k : PC_KEYS) {
    if (std::strcmp(key, k.domName) == 0) return k.dosKey;
  }
  uint32_t cp = 0;
  if (!SingleCharacter(reinterpret_cast<const unsigned char*>(key), &cp)) return 0;
  const int code = TypedCharacterCode(cp);
  return code >= 0x20 ? code : 0;  // the control keys come by name above, never as text
}

}  // namespace tarvik
