// tarvik-osm-export: writes the map compiler's GeoJSON sources as an OpenStreetMap file.
//
//   tarvik-osm-export [--round-trip] [--spacing KM] --out FILE.osm.pbf|.osm|.osm.bz2 SOURCE.geojson...
//
// Exit status 0 with the file written and its counts printed; 1 when the sources cannot be read
// or the file cannot be written (the reason on standard error, no file left); 2 for a usage error.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/osmexport/osm_export.h"

using namespace tarvik;

namespace {

const char* const USAGE =
    "usage: tarvik-osm-export [--round-trip] [--spacing KM] --out FILE.osm.pbf|.osm|.osm.bz2 SOURCE.geojson...\n"
    "  writes the places, roads and boundary lines of the GeoJSON sources as OpenStreetMap:\n"
    "  plain, one way per link; --round-trip, shape points every KM (0.2) laid to the roads'\n"
    "  lengths, dual carriageways, roundabouts and slip roads at the junctions.\n";

}  // namespace

int main(int argc, char** argv) {
  tarvik::OsmExportOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help") {
      std::fputs(USAGE, stdout);
      return 0;
    }
    if (a == "--round-trip") {
      options.roundTrip = true;
    } else if ((a == "--out" || a == "--spacing") && i + 1 < argc) {
      const std::string v = argv[++i];
      if (a == "--out") {
        options.output = v;
      } else {
        char* end = nullptr;
        options.spacingKm = std::strtod(v.c_str(), &end);
        if (*end != '\0' || !(options.spacingKm >= 0.01 && options.spacingKm <= 100)) {
          std::fprintf(stderr, "tarvik-osm-export: --spacing wants kilometres from 0.01 to 100\n");
          return 2;
        }
      }
    } else if (a.rfind("--", 0) == 0) {
      std::fputs(USAGE, stderr);
      return 2;
    } else {
      options.inputs.push_back(a);
    }
  }
  if (options.output.empty() || options.inputs.empty()) {
    std::fputs(USAGE, stderr);
    return 2;
  }
  tarvik::OsmExportSummary summary;
  std::string error;
  if (!tarvik::ExportOsm(options, &summary, &error)) {
    std::fprintf(stderr, "tarvik-osm-export: %s\n", error.c_str());
    return 1;
  }
  std::printf("tarvik-osm-export: %s: %llu nodes, %llu ways, %llu relations (%llu links, %llu places)\n",
              options.output.c_str(), static_cast<unsigned long long>(summary.nodes),
              static_cast<unsigned long long>(summary.ways), static_cast<unsigned long long>(summary.relations),
              static_cast<unsigned long long>(summary.links), static_cast<unsigned long long>(summary.places));
  return 0;
}
