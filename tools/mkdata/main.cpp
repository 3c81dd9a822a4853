// tarvik-mkdata: the map compiler's command line.
//
//   tarvik-mkdata [--profile city|country] [--settings FILE] [--palette PCOL] [--budget-nodes N]
//                 --out DIR INPUT...
//
// INPUT is GeoJSON (.geojson, .json) or OpenStreetMap (.osm, .osm.bz2, .osm.gz, .osm.pbf), mixed
// as needed. --budget-nodes: the most nodes the data set may have (default 65,535); OSM roads of
// the lowest classes are left out first to stay within it, and the per-class report says so.
//
// Exit status 0 with the data directory written and its summary printed; 1 when the input is
// refused (the reason on standard error, nothing written); 2 for a usage error.
#include <CLI/CLI.hpp>
#include <csignal>
#include <optional>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "tools/mkdata/map_compiler.h"

using namespace tarvik;

namespace {

const char* const HELP = R"(usage: tarvik-mkdata [--profile city|country] [--settings FILE] [--palette PCOL]
                     [--budget-nodes N] --out DIR INPUT.geojson|.osm|.osm.bz2|.osm.pbf...
  tarvik-mkdata --profile=city --out DIR TOWN.osm.bz2 builds a town from an extract alone.
  compiles GeoJSON and OpenStreetMap input into a data directory; --budget-nodes caps the
  nodes (default 65535), leaving out the lowest OSM road classes first.

The data directory holds the files tarvik and tarvik-route read and the sidecar dataset.json
(the projection, the sources' names, a manifest of the files).

Options:
  --out DIR            the data directory to write (made when missing; nothing is written on failure)
  --profile KIND       the defaults that suit the extract: country (the default: junctions within
                       0.25 km merged, 0.1 km grid) or city (0.02 km, the finest grid the extent
                       fits, shapes within 1 m); the settings' own values win
  --settings FILE      the settings (JSON: projection, road classes, route type, colours)
  --palette PCOL       also write the planner's UI palette there
  --budget-nodes N     the most nodes the data set may have, 2 to 65535
  -h, --help           this text
  --version            the program's version
  --                   ends the options

Exit status: 0 written, 1 the input is refused (the reason on standard error), 2 usage error.
)";

int UsageError(const std::string& line) {
  std::fprintf(stderr, "tarvik-mkdata: %s\ntarvik-mkdata: see 'tarvik-mkdata --help'\n", line.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // A file size limit (ulimit -f) must make a write fail, which is reported, not end the process.
  std::signal(SIGXFSZ, SIG_IGN);
  MapCompilerOptions options;
  CLI::App app{"tarvik-mkdata"};
  app.set_help_flag();  // the usage text is ours (HELP)
  bool help = false, version = false;
  std::string budget, profile;
  app.add_flag("-h,--help", help);
  app.add_flag("--version", version);
  app.add_option("--out", options.outputDir);
  app.add_option("--settings", options.settings);
  app.add_option("--palette", options.paletteFile);
  app.add_option("--budget-nodes", budget);
  app.add_option("--profile", profile);
  app.add_option("inputs", options.inputs);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return UsageError(e.what());
  }
  if (help || version) {
    if (help)
      std::fputs(HELP, stdout);
    else
      std::printf("tarvik-mkdata %s\n", TARVIK_VERSION);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
  }
  if (!budget.empty() || app.count("--budget-nodes") > 0) {
    char* end = nullptr;
    const unsigned long n = std::strtoul(budget.c_str(), &end, 10);
    if (budget.empty() || *end != '\0' || n < 2 || n > 65535)
      return UsageError("--budget-nodes wants a number from 2 to 65535");
    options.budgetNodes = static_cast<uint32_t>(n);
  }
  if (app.count("--profile") > 0) {
    const std::optional<tarvik::MapProfile> chosen = tarvik::ParseProfile(profile);
    if (!chosen) return UsageError("--profile wants city or country");
    options.profile = *chosen;
  }
  if (options.outputDir.empty()) return UsageError("--out DIR is needed");
  if (options.inputs.empty()) return UsageError("no input file");
  std::string error;
  const std::optional<MapCompilerSummary> compiled = RunMapCompiler(options, &error);
  if (!compiled) {
    std::fprintf(stderr, "tarvik-mkdata: %s; nothing written\n", error.c_str());
    return 1;
  }
  const MapCompilerSummary& summary = *compiled;
  for (size_t at = 0; at < summary.report.size();) {
    const size_t end = summary.report.find('\n', at);
    std::printf("tarvik-mkdata: %s\n", summary.report.substr(at, end - at).c_str());
    if (end == std::string::npos) break;
    at = end + 1;
  }
  std::printf("tarvik-mkdata: %s: %s\n", options.outputDir.c_str(), FormatSummary(summary).c_str());
  return 0;
}
