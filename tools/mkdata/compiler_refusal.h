// How the map compiler refuses its input: a failure that names where it happened (a file, a feature,
// the output directory). The compiler's stages throw it; RunMapCompiler turns it into the returned
// error, so it never leaves the compiler.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/text_encoding.h"

namespace tarvik {

struct Refusal {
  std::string text;
};

[[noreturn]] inline void Refuse(const std::string& where, const std::string& reason) {
  throw Refusal{where.empty() ? reason : where + ": " + reason};
}

// A source text as messages quote it: a control character (C1 ones in their UTF-8 form too) and a
// byte that is not part of valid UTF-8 as \xHH, as the route tool writes them, so that a refused
// name neither sends escape sequences to the terminal nor cuts the message at a NUL.
inline std::string Quoted(const std::string& utf8) {
  std::string out = "\"";
  const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
  for (size_t i = 0; i < utf8.size();) {
    uint32_t cp = 0;
    const size_t n = DecodeUtf8Char(bytes + i, utf8.size() - i, &cp);
    if (n == 0 || cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) {
      const size_t count = n == 0 ? 1 : n;
      for (size_t k = 0; k < count; ++k) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", bytes[i + k]);
        out += hex;
      }
      i += count;
      continue;
    }
    out.append(utf8, i, n);
    i += n;
  }
  return out + "\"";
}

}  // namespace tarvik
