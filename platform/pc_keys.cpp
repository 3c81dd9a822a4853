// The named PC keys: one row per key, with its key-script name and the browser's name for it.
#include "platform/pc_keys.h"

#include <strings.h>

#include <cstdint>
#include <cstring>

#include "platform/keyboard.h"
#include "platform/text_encoding.h"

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

}  // namespace

int DosKeyForScriptName(const char* name, size_t length) {
  if (!name) return 0;
  for (const PcKey& k : PC_KEYS) {
    if (std::strlen(k.scriptName) == length && strncasecmp(name, k.scriptName, length) == 0) return k.dosKey;
  }
  return 0;
}

int DosKeyForDomKey(const char* key) {
  if (!key || !*key) return 0;
  for (const PcKey& k : PC_KEYS) {
    if (std::strcmp(key, k.domName) == 0) return k.dosKey;
  }
  // A single character: its UTF-8 sequence is the whole key.
  uint32_t cp = 0;
  const size_t length = std::strlen(key);
  if (DecodeUtf8Char(reinterpret_cast<const unsigned char*>(key), length, &cp) != length) return 0;
  const int code = TypedCharacterCode(cp);
  return code >= 0x20 ? code : 0;  // the control keys come by name above, never as text
}

}  // namespace tarvik
