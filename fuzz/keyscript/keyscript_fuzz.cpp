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
  std::vector<ScriptStep> steps;
  std::string error;
  if (!ParseKeyScript(script.c_str(), &steps, &error)) {
    FUZZ_CHECK(!error.empty());
    return 0;
  }
  std::vector<ScriptStep> keys;
  for (const ScriptStep& s : steps) {
    if (s.shot.empty()) {
      FUZZ_CHECK(s.key >= 1 && (s.key <= 255 || (s.key > KEY_EXTENDED && s.key <= KEY_EXTENDED + 0xFF)));
      keys.push_back(s);
    }
  }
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
    FUZZ_CHECK(codes <= 2 * keys.size());
  }
  FUZZ_CHECK(ended == 1);
  size_t expected = 0;
  for (const ScriptStep& s : keys) expected += s.key > 255 ? 2 : 1;
  FUZZ_CHECK(codes == expected);
  ResetKeyboard();
  return 0;
}
