// Fuzz target: key scripts (--keys text). A script is parsed; a script that parses is made the key
// source and read to its end as the program reads the console: every code is a byte, an extended
// key comes as 0 and its scan code, and the source ends exactly once. Screenshot steps are left
// out of what is typed here (they would write files named by the input).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/common/fuzz_files.h"
#include "platform/keyboard.h"

using namespace tarvik;

namespace {
int ended = 0;
void Ended() { ++ended; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string script(reinterpret_cast<const char*>(data), size);  // up to a NUL, as the option is
  KeyScript parsed;
  std::string error;
  if (!ParseKeyScript(script.c_str(), &parsed, &error)) {
    FUZZ_CHECK(!error.empty());
    return 0;
  }
  for (size_t i = 0; i < parsed.shots.size(); ++i) {
    FUZZ_CHECK(!parsed.shots[i].file.empty() && parsed.shots[i].beforeKey <= parsed.keys.size());
    FUZZ_CHECK(i == 0 || parsed.shots[i - 1].beforeKey <= parsed.shots[i].beforeKey);
  }
  for (int key : parsed.keys)
    FUZZ_CHECK(key >= 1 && (key <= 255 || (key > KEY_EXTENDED && key <= KEY_EXTENDED + 0xFF)));
  KeyScript keys;
  keys.keys = parsed.keys;
  ResetKeyboard();
  SetKeyEndHandler(Ended);
  SetScriptKeySource(keys);
  ended = 0;
  size_t codes = 0;
  for (;;) {
    const bool waiting = ConsoleKeyWaiting();
    const int c = ReadConsoleCode();
    if (c == KEY_SOURCE_ENDED) break;
    FUZZ_CHECK(waiting);
    FUZZ_CHECK(c >= 0 && c <= 255);
    ++codes;
    FUZZ_CHECK(codes <= 2 * keys.keys.size());
  }
  FUZZ_CHECK(ended == 1);
  size_t expected = 0;
  for (int key : keys.keys) expected += key > 255 ? 2 : 1;
  FUZZ_CHECK(codes == expected);
  ResetKeyboard();
  return 0;
}
