// The console keyboard: key scripts, typed text conversion and the DOS two-code extended keys.
#include "platform/keyboard.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <deque>
#include <utility>

#include "platform/display.h"
#include "platform/pc_keys.h"
#include "platform/text_encoding.h"

namespace tarvik {

namespace {

struct KeyboardState {
  bool scripted = false;  // the script below is the source
  KeyScript script;
  size_t next = 0;        // the next key of the script
  size_t nextShot = 0;    // the next screenshot of the script
  std::deque<int> typed;  // keys typed into the window
  int pendingScan = -1;   // second half of an extended key
  void (*endHandler)() = nullptr;
  void (*defaultEndHandler)() = nullptr;  // what the program that runs has the end of keys do
};

KeyboardState& Keys() {
  static KeyboardState state;
  return state;
}

bool ScriptError(std::string* error, size_t at, const std::string& reason) {
  if (error) *error = "key script, byte " + std::to_string(at + 1) + ": " + reason;
  return false;
}

// The next key of the source, or -1 when it is used up; screenshots on the way are written.
int NextSourceKey() {
  KeyboardState& k = Keys();
  if (k.scripted) {
    if (!PollDisplay()) return -1;  // keeps a window alive and notices it being closed
    const std::vector<ScriptShot>& shots = k.script.shots;
    for (; k.nextShot < shots.size() && shots[k.nextShot].beforeKey <= k.next; ++k.nextShot)
      TakeScreenshot(shots[k.nextShot].file.c_str());  // a failure is reported there and ends the run non-zero
    if (k.next >= k.script.keys.size()) return -1;
    PresentDisplay();
    return k.script.keys[k.next++];
  }
  if (!k.typed.empty()) {
    int key = k.typed.front();
    k.typed.pop_front();
    return key;
  }
  if (CurrentDisplay() == DISPLAY_WINDOW) return WaitDisplayKey();
  return -1;
}

}  // namespace

int TypedCharacterCode(uint32_t cp) {
  if (cp == 8 || cp == 9 || cp == 13 || cp == 27) return static_cast<int>(cp);
  return Latin1ByteOf(cp);
}

std::vector<int> TypedKeysOfText(std::string_view utf8) {
  std::vector<int> keys;
  const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
  for (size_t i = 0; i < utf8.size();) {
    uint32_t cp = 0;
    const size_t n = DecodeUtf8Char(s + i, utf8.size() - i, &cp);
    if (n == 0) {  // not UTF-8: this byte types nothing, the text goes on after it
      ++i;
      continue;
    }
    i += n;
    const int code = TypedCharacterCode(cp);
    if (code >= 0x20) keys.push_back(code);
  }
  return keys;
}

bool ParseKeyScript(const char* script, KeyScript* parsed, std::string* error) {
  *parsed = KeyScript();
  if (!script) return true;
  const unsigned char* s = reinterpret_cast<const unsigned char*>(script);
  const size_t size = std::strlen(script);  // once: the parse is one pass over the script
  size_t i = 0;
  KeyScript out;
  while (i < size) {
    if (s[i] == '\n' || s[i] == '\r') {
      ++i;
      continue;
    }
    if (s[i] == '{') {
      if (s[i + 1] == '{') {
        out.keys.push_back('{');
        i += 2;
        continue;
      }
      const char* start = script + i + 1;
      const char* end = std::strchr(start, '}');
      if (!end) return ScriptError(error, i, "'{' without a closing '}'");
      const size_t length = static_cast<size_t>(end - start);
      if (length >= 5 && strncasecmp(start, "shot ", 5) == 0) {
        std::string file(start + 5, end);
        while (!file.empty() && file.front() == ' ') file.erase(file.begin());
        while (!file.empty() && file.back() == ' ') file.pop_back();
        if (file.empty()) return ScriptError(error, i, "{shot} without a file name");
        out.shots.push_back(ScriptShot{out.keys.size(), file});
      } else if ((length == 4 && strncasecmp(start, "shot", 4) == 0)) {
        return ScriptError(error, i, "{shot} without a file name");
      } else {
        const int key = tarvik::DosKeyForScriptName(start, length);
        if (!key) return ScriptError(error, i, "unknown key {" + std::string(start, end) + "}");
        out.keys.push_back(key);
      }
      i = static_cast<size_t>(end - script) + 1;
      continue;
    }
    uint32_t cp = 0;
    const size_t n = DecodeUtf8Char(s + i, size - i, &cp);
    if (n == 0) return ScriptError(error, i, "not valid UTF-8");
    const int code = TypedCharacterCode(cp);
    if (code == 0) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(cp));
      return ScriptError(error, i, std::string("the character ") + hex + " cannot be typed");
    }
    out.keys.push_back(code);
    i += n;
  }
  *parsed = std::move(out);
  return true;
}

void SetScriptKeySource(KeyScript script) {
  KeyboardState& k = Keys();
  k.scripted = true;
  k.script = std::move(script);
  k.next = 0;
  k.nextShot = 0;
}

void SetKeyEndHandler(void (*handler)()) { Keys().endHandler = handler; }
void SetDefaultKeyEndHandler(void (*handler)()) { Keys().defaultEndHandler = handler; }

void ResetKeyboard() { Keys() = KeyboardState(); }

void QueueTypedKey(int key) {
  if (key > 0) Keys().typed.push_back(key);
}

int ReadConsoleCode() {
  KeyboardState& k = Keys();
  if (k.pendingScan >= 0) {
    const int scan = k.pendingScan;
    k.pendingScan = -1;
    return scan;
  }
  const int key = NextSourceKey();
  if (key < 0) {
    // The source reports its end; what that means (the program ends, a test counts) is up to the
    // handler its user installed. A handler that returns leaves the caller to act on the value.
    if (void (*handler)() = k.endHandler ? k.endHandler : k.defaultEndHandler) handler();
    return KEY_SOURCE_ENDED;
  }
  if (key >= KEY_EXTENDED) {
    k.pendingScan = key - KEY_EXTENDED;
    return 0;
  }
  return key;
}

bool ConsoleKeyWaiting() {
  KeyboardState& k = Keys();
  if (k.pendingScan >= 0) return true;
  if (k.scripted) {
    return k.next < k.script.keys.size();
  }
  if (k.typed.empty() && CurrentDisplay() == DISPLAY_WINDOW) PollDisplay();
  return !k.typed.empty();
}

}  // namespace tarvik
