// tarvik-mkdata: the map compiler's command line.
//
//   tarvik-mkdata [--settings FILE] [--palette PCOL] [--budget-nodes N] --out DIR INPUT...
//
// INPUT is GeoJSON (.geojson, .json) or OpenStreetMap (.osm, .osm.bz2, .osm.gz, .osm.pbf), mixed
// as needed. --budget-nodes: the most nodes the data set may have (default 65,535); OSM roads of
// the lowest classes are left out first to stay within it, and the per-class report says so.
//
// Exit status 0 with the data directory written and its summary printed; 1 when the input is
// refused (the reason on standard error, nothing written); 2 for a usage error.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/mkdata/map_compiler.h"

namespace {

const char* const USAGE =
    "usage: tarvik-mkdata [--settings FILE] [--palette PCOL] [--budget-nodes N] --out DIR\n"
    "                     INPUT.geojson|.osm|.osm.bz2|.osm.pbf...\n"
    "  compiles GeoJSON and OpenStreetMap input into a data directory; --budget-nodes caps the\n"
    "  nodes (default 65535), leaving out the lowest OSM road classes first.\n";

int Usage() {
  std::fputs(USAGE, stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // A file size limit (ulimit -f) must make a write fail, which is reported, not end the process.
  std::signal(SIGXFSZ, SIG_IGN);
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
    std::string budget;
    if (value("--budget-nodes", &budget)) {
      char* end = nullptr;
      const unsigned long n = std::strtoul(budget.c_str(), &end, 10);
      if (budget.empty() || *end != '\0' || n < 2 || n > 65535) {
        std::fprintf(stderr, "tarvik-mkdata: --budget-nodes wants a number from 2 to 65535\n");
        return 2;
      }
      options.budgetNodes = static_cast<uint32_t>(n);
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
  for (size_t at = 0; at < summary.report.size();) {
    const size_t end = summary.report.find('\n', at);
    std::printf("tarvik-mkdata: %s\n", summary.report.substr(at, end - at).c_str());
    if (end == std::string::npos) break;
    at = end + 1;
  }
  std::printf("tarvik-mkdata: %s: %s\n", options.outputDir.c_str(), FormatSummary(summary).c_str());
  return 0;
}
