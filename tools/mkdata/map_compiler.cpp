#include "tools/mkdata/map_compiler.h"

#include <cstdio>
#include <exception>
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

using namespace tarvik;

bool Utf8ToLatin1(const std::string& utf8, std::string* latin1, std::string* reason) {
  std::vector<uint32_t> cps;
  if (!DecodeUtf8(utf8, &cps)) {
    if (reason) *reason = "is not valid UTF-8";
    return false;
  }
  std::string out;
  for (uint32_t cp : cps) {
    if (const char letter = TransliteratedLetter(cp)) {
      out += letter;
      continue;
    }
    if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) {
      if (reason) *reason = "holds a control character";
      return false;
    }
    if (cp > 0xFF) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(cp));
      if (reason) *reason = std::string("holds ") + hex + ", which ISO 8859-1 cannot write";
      return false;
    }
    out += static_cast<char>(cp);
  }
  *latin1 = std::move(out);
  return true;
}

int RunMapCompiler(const MapCompilerOptions& options, MapCompilerSummary* summary, std::string* error) {
  try {
    if (options.outputDir.empty()) Refuse("", "no output directory");
    CompilerSettings settings = ReadSettings(options.settings);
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
      if (!tarvik::ImportOsm(osmFiles, options.settings, options.budgetNodes, &input, &report, &why)) Refuse("", why);
#else
      Refuse(osmFiles[0], "OpenStreetMap input needs libosmium, which this build of the compiler lacks");
#endif
    }
    std::string sources;
    for (const std::string& path : options.inputs) sources += (sources.empty() ? "" : ", ") + path;
    const CompiledNetwork net = BuildNetwork(std::move(settings), std::move(input), std::move(sources));
    MapCompilerSummary result;
    WriteDataSet(net, options.outputDir, options.paletteFile, &result);
    result.report = report;
    if (summary) *summary = result;
    return 0;
  } catch (const Refusal& r) {
    if (error) *error = r.text;
  } catch (const std::exception& e) {
    if (error) *error = std::string("internal failure: ") + e.what();
  }
  return -1;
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
