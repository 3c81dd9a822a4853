// How the map compiler refuses its input: a failure that names where it happened (a file, a feature,
// the output directory). The compiler's stages throw it; RunMapCompiler turns it into the returned
// error, so it never leaves the compiler.
#pragma once

#include <string>

namespace tarvik {

struct Refusal {
  std::string text;
};

[[noreturn]] inline void Refuse(const std::string& where, const std::string& reason) {
  throw Refusal{where.empty() ? reason : where + ": " + reason};
}

// A source text as messages quote it.
inline std::string Quoted(const std::string& utf8) { return "\"" + utf8 + "\""; }

}  // namespace tarvik
