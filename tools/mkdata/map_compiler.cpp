#include "tools/mkdata/map_compiler.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/text_encoding.h"
#include "tools/mkdata/compiler_refusal.h"
#include "tools/mkdata/compiler_settings.h"
#include "tools/mkdata/geojson_reader.h"
#include "tools/mkdata/map_input.h"
#include "tools/mkdata/network_builder.h"
#include "tools/mkdata/osm_import.h"
#include "tools/mkdata/output_stage.h"

namespace tarvik {

std::optional<std::string> Utf8ToLatin1(const std::string& utf8, std::string* reason) {
  Latin1Refusal why;
  std::optional<std::string> latin1 = Latin1FromUtf8(utf8, &why);
  if (!latin1 && reason) *reason = Latin1RefusalReason(why, "which ISO 8859-1 cannot write");
  return latin1;
}

namespace {

// How far the file's 0.1 km lengths are from the roads' own: the median and the worst relative error
// of the road links' lengths, a line for the summary.
std::string LengthRounding(const CompiledNetwork& net) {
  std::vector<std::pair<double, size_t>> errors;
  for (size_t i = 0; i < net.edges.size(); ++i) {
    const CompiledEdge& e = net.edges[i];
    if (e.road < 0 || !(e.exactKm > 0)) continue;
    errors.push_back({std::fabs(e.length / 10.0 - e.exactKm) / e.exactKm, i});
  }
  if (errors.empty()) return {};
  std::sort(errors.begin(), errors.end());
  const CompiledEdge& worst = net.edges[errors.back().second];
  char line[256];
  std::snprintf(line, sizeof line,
                "lengths: %zu links stored in tenths of a km: relative rounding error median %.1f %%, worst %.1f %% "
                "(%.3f km stored as %.1f km)\n",
                errors.size(), 100 * errors[errors.size() / 2].first, 100 * errors.back().first, worst.exactKm,
                worst.length / 10.0);
  return line;
}

}  // namespace

std::optional<MapCompilerSummary> RunMapCompiler(const MapCompilerOptions& options, std::string* reason) {
  try {
    if (options.outputDir.empty()) Refuse("", "no output directory");
    CompilerSettings settings = ReadSettings(options.settings);
    const ProfileDefaults profile = DefaultsOf(options.profile);
    if (!settings.hasAttach) settings.attachKm = profile.attachKm;
    if (!settings.hasProjection) settings.fitUnitsPerKm = profile.unitsPerKm > 0 ? 0 : MAX_FIT_UNITS_PER_KM;
    settings.snapLimitKm = profile.snapLimitKm;
    Input input;
    std::vector<std::string> osmFiles;
    for (const std::string& path : options.inputs) {
      if (tarvik::IsOsmFileName(path))
        osmFiles.push_back(path);
      else
        ReadGeoJson(path, &input);
    }
    std::string report;
    if (!osmFiles.empty()) {
#ifdef TARVIK_WITH_OSM
      std::string why;
      if (!tarvik::ImportOsm(osmFiles, options.settings, options.profile, options.budgetNodes, &input, &report, &why))
        Refuse("", why);
#else
      Refuse(osmFiles[0], "OpenStreetMap input needs libosmium, which this build of the compiler lacks");
#endif
    }
    std::string sources;
    for (const std::string& path : options.inputs) sources += (sources.empty() ? "" : ", ") + path;
    const CompiledNetwork net = BuildNetwork(std::move(settings), std::move(input), std::move(sources));
    {
      char line[256];
      std::snprintf(line, sizeof line,
                    "profile: %s (%.0f grid units a km, places attached within %.2f km, coordinates snap within "
                    "%.1f km)\n",
                    profile.name, net.settings.projection.unitsPerKm, net.settings.attachKm, net.settings.snapLimitKm);
      report = line + report;
      report += LengthRounding(net);
    }
    MapCompilerSummary result;
    WriteDataSet(net, options.outputDir, options.paletteFile, &result);
    result.report = report;
    return result;
  } catch (const Refusal& r) {
    if (reason) *reason = r.text;
  } catch (const std::exception& e) {
    if (reason) *reason = std::string("internal failure: ") + e.what();
  }
  return std::nullopt;
}

std::string FormatSummary(const MapCompilerSummary& s) {
  char text[512];
  std::snprintf(text, sizeof text,
                "nodes %u, links %u, places %u (%u joined by connectors), roads %u (%u names), "
                "boundary segments %u; extent x %u..%u, y %u..%u (%.1f km by %.1f km)",
                s.nodes, s.links, s.places, s.connectors, s.roads, s.roadNames, s.boundarySegments, s.minX, s.maxX,
                s.minY, s.maxY, s.widthKm, s.heightKm);
  return text;
}

}  // namespace tarvik
