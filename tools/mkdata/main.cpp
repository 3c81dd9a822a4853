// tarvik-mkdata: the map compiler's command line.
//
//   tarvik-mkdata [--settings FILE] [--palette PCOL] --out DIR INPUT.geojson...
//
// Exit status 0 with the data directory written and its summary printed; 1 when the input is
// refused (the reason on standard error, nothing written); 2 for a usage error.
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/mkdata/map_compiler.h"

namespace {

const char* const USAGE = "usage: tarvik-mkdata [--settings FILE] [--palette PCOL] --out DIR INPUT.geojson...\n";

int Usage() {
  std::fputs(USAGE, stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  MapCompilerOptions options;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (std::strcmp(a, "--help") == 0) return std::fputs(USAGE, stdout) >= 0 ? 0 : 1;
    auto value = [&](const char* name, std::string* out) {
      const size_t n = std::strlen(name);
      if (std::strncmp(a, name, n) != 0) return false;
      if (a[n] == '=') {
        *out = a + n + 1;
        return true;
      }
      if (a[n] == '\0' && i + 1 < argc) {
        *out = argv[++i];
        return true;
      }
      return false;
    };
    if (value("--settings", &options.settings) || value("--out", &options.outputDir) ||
        value("--palette", &options.paletteFile)) {
      continue;
    }
    if (a[0] == '-' && a[1] == '-') return Usage();
    options.inputs.push_back(a);
  }
  if (options.outputDir.empty() || options.inputs.empty()) return Usage();
  MapCompilerSummary summary;
  std::string error;
  if (RunMapCompiler(options, &summary, &error) != 0) {
    std::fprintf(stderr, "tarvik-mkdata: %s; nothing written\n", error.c_str());
    return 1;
  }
  std::printf("tarvik-mkdata: %s: %s\n", options.outputDir.c_str(), FormatSummary(summary).c_str());
  return 0;
}
