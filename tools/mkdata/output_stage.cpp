#include "tools/mkdata/output_stage.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <optional>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

#include "network/dataset_sidecar.h"
#include "network/link_shapes.h"
#include "network/road_network.h"
#include "platform/text_encoding.h"
#include "tools/mkdata/compiler_refusal.h"
#include "tools/mkdata/data_set_switch.h"
#include "tools/writers/bound_writer.h"
#include "tools/writers/colour_writer.h"
#include "tools/writers/link_shape_writer.h"
#include "tools/writers/name_table_writer.h"
#include "tools/writers/network_writer.h"

namespace tarvik {

namespace {

// The sidecar beside the data files: the projection, the sources' own names and the manifest of
// every file written so far into the stage (all of them; the sidecar comes last).
void WriteSidecar(const CompiledNetwork& net, const std::filesystem::path& stage, const std::string& dir) {
  tarvik::DataSetSidecar sidecar;
  const CompilerProjection& pr = net.settings.projection;
  sidecar.projection.originLon = pr.originLon;
  sidecar.projection.originLat = pr.originLat;
  sidecar.projection.meanLat = pr.meanLat;
  sidecar.projection.unitsPerKm = pr.unitsPerKm;
  sidecar.projection.originX = pr.originX;
  sidecar.projection.originY = pr.originY;
  sidecar.projection.earthRadiusKm = EARTH_RADIUS_KM;
  sidecar.snapLimitKm = net.settings.snapLimitKm;
  for (size_t p = 0; p < net.input.places.size(); ++p) {
    const PlaceIn& place = net.input.places[p];
    tarvik::SidecarPlace entry;
    entry.name = place.sourceName.empty() ? Latin1ToUtf8(place.name) : place.sourceName;
    entry.province = place.sourceProvince.empty() ? Latin1ToUtf8(place.province) : place.sourceProvince;
    sidecar.places[net.placeNames[p]] = std::move(entry);
  }
  for (const RoadIn& road : net.input.roads) {
    if (road.name.empty() || road.sourceName.empty() || road.sourceName == Latin1ToUtf8(road.name)) continue;
    sidecar.roads[road.name] = road.sourceName;
  }
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(stage))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    // The planner rewrites the multipliers of the routing parameters: their size alone is the set's.
    std::optional<tarvik::ManifestEntry> entry = tarvik::MeasureDataFile(stage.string(), name, name != "params.ra");
    if (!entry) Refuse(dir, "cannot read back " + (std::filesystem::path(dir) / name).string());
    sidecar.manifest.push_back(std::move(*entry));
  }
  // The id tells this set from every other, its compiled routing parameters included (a set
  // compiled again with other speeds is another set to the user's saved parameters).
  std::vector<tarvik::ManifestEntry> facts = sidecar.manifest;
  for (tarvik::ManifestEntry& e : facts)
    if (e.file == "params.ra")
      if (std::optional<tarvik::ManifestEntry> whole = tarvik::MeasureDataFile(stage.string(), e.file, true))
        e = *whole;
  sidecar.id = tarvik::DataSetIdOf(facts);
  const std::string text = tarvik::FormatDataSetSidecar(sidecar);
  std::ofstream out(stage / tarvik::DATASET_SIDECAR_FILE, std::ios::binary);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  if (!out) Refuse(dir, "cannot write " + (std::filesystem::path(dir) / tarvik::DATASET_SIDECAR_FILE).string());
}

}  // namespace

void WriteDataSet(const CompiledNetwork& net, const std::string& dir, const std::string& palette,
                  MapCompilerSummary* summary) {
  // Node numbers in ascending y (then x, then the order made), as the network file wants them.
  std::vector<uint32_t> order(net.nodes.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint32_t>(i);
  std::stable_sort(order.begin(), order.end(), [&](uint32_t p, uint32_t q) {
    return net.nodes[p].g.y != net.nodes[q].g.y ? net.nodes[p].g.y < net.nodes[q].g.y
                                                : net.nodes[p].g.x < net.nodes[q].g.x;
  });
  std::vector<uint32_t> number(net.nodes.size());
  for (size_t i = 0; i < order.size(); ++i) number[order[i]] = static_cast<uint32_t>(i);

  // Every 4096-node block addresses its nodes' first links with 16-bit offsets from its base.
  std::vector<uint32_t> degree(net.nodes.size() + 1, 0);
  for (const CompiledEdge& e : net.edges) {
    ++degree[number[e.a]];
    ++degree[number[e.b]];
  }
  uint64_t first = 0, base = 0;
  for (size_t n = 0; n <= net.nodes.size(); ++n) {
    if (n % NODE_BLOCK_SIZE == 0) base = first;
    if (first - base > 0xFFFF) {
      const size_t block = (n == net.nodes.size() ? n - 1 : n) / NODE_BLOCK_SIZE;
      Refuse("", "the nodes " + std::to_string(block * NODE_BLOCK_SIZE) + " to " +
                     std::to_string(std::min(net.nodes.size(), (block + 1) * NODE_BLOCK_SIZE) - 1) + " own " +
                     std::to_string(first - base) +
                     " links or more before their last node; a block of 4096 nodes can address 65,535");
    }
    if (n < net.nodes.size()) first += degree[n];
  }

  NetworkBuilder builder;
  for (uint32_t n : order)
    builder.AddNode(static_cast<uint16_t>(net.nodes[n].g.x), static_cast<uint16_t>(net.nodes[n].g.y));
  builder.Params() = net.settings.params;
  builder.SetLengthUnit(100);
  for (uint32_t n = 0; n < net.nodes.size(); ++n)
    builder.SetNodeLevel(number[n], static_cast<uint8_t>(net.nodes[n].level));
  std::vector<uint32_t> roadOf(net.edges.size());
  for (size_t i = 0; i < net.edges.size(); ++i) {
    const CompiledEdge& e = net.edges[i];
    roadOf[i] = builder.AddRoad(number[e.a], number[e.b], e.roadClass, e.length, e.oneway);
  }

  // Everything is written into a fresh stage beside the target and switched in whole when all is
  // done (data_set_switch.h); a failed run leaves the target as it was.
  DataSetSwitch output(dir);
  const std::filesystem::path& stage = output.Stage();
  const std::string stageDir = stage.string();
  // The writers name the file they could not write inside the staging folder: the user knows it
  // under its place in the target.
  auto inTarget = [&](const std::string& why) {
    std::string text = why;
    for (size_t at; (at = text.find(stageDir)) != std::string::npos;) text.replace(at, stageDir.size(), dir);
    return text;
  };
  auto writeFailed = [&](const std::string& why) { Refuse(dir, inTarget(why)); };
  std::string error;
  if (builder.Write(stageDir.c_str(), &error) != 0) writeFailed(error);

  std::vector<PlaceNameInput> places;
  for (size_t p = 0; p < net.input.places.size(); ++p)
    places.push_back(PlaceNameInput{net.placeNames[p], {builder.FileNode(number[net.placeNode[p]])}});
  const NameTableWriterOptions nameOptions;
  // The place name table (its dictionary and packing are most of this stage's work) is made and
  // written beside the other files, on a thread of its own; its failure is told first, as the
  // files are told in this order.
  std::string placeError;
  auto writePlaceNames = [&] {
    return WritePlaceNameFiles(stageDir.c_str(), places, static_cast<uint16_t>(net.nodes.size()), nameOptions,
                               &placeError);
  };
  std::future<bool> placeNames;  // (its end waits for the thread, before the stage goes)
  try {
    placeNames = std::async(std::launch::async, writePlaceNames);
  } catch (const std::system_error&) {
    // No thread to be had: the table is written here, in turn.
    if (!writePlaceNames()) writeFailed(placeError);
  }
  std::string laterError;  // the first failure among the files written here, as it is told
  auto failLater = [&](const std::string& why) {
    if (laterError.empty()) laterError = inTarget(why);
  };

  std::map<std::string, std::vector<LinkIndex>> roadLinks;
  for (size_t i = 0; i < net.edges.size(); ++i) {
    const CompiledEdge& e = net.edges[i];
    if (e.road < 0 || net.input.roads[static_cast<size_t>(e.road)].name.empty()) continue;
    auto& links = roadLinks[net.input.roads[static_cast<size_t>(e.road)].name];
    links.push_back(builder.ForwardLink(roadOf[i]));
    links.push_back(builder.BackwardLink(roadOf[i]));
  }
  std::vector<RoadNameInput> roads;
  for (auto& [name, links] : roadLinks) roads.push_back(RoadNameInput{name, std::move(links)});
  const uint32_t linkCount = static_cast<uint32_t>(2 * net.edges.size());
  // A road name table holds at least one name; without named roads it holds one that no link uses.
  const size_t roadNameCount = roads.size();
  if (roads.empty()) roads.push_back(RoadNameInput{"-", {}});
  if (!WriteRoadNameFiles(stageDir.c_str(), roads, linkCount, nameOptions, &error)) failLater(error);

  auto systemReason = [] { return std::string(": ") + std::strerror(errno ? errno : EIO); };
  errno = 0;
  if (laterError.empty() &&
      WriteBoundFile((stage / "bound.ra").string().c_str(), net.segments.data(), net.segments.size()) != 0)
    failLater("cannot write " + (std::filesystem::path(dir) / "bound.ra").string() + systemReason());
  errno = 0;
  if (laterError.empty() && WriteMapColours((stage / "colors.dat").string().c_str(), net.settings.mapColours) != 0)
    failLater("cannot write " + (std::filesystem::path(dir) / "colors.dat").string() + systemReason());

  // The roads' lines, with each road's forward link. Every line ends at its nodes' one position (the
  // first road point that made the node), so the lines that meet at a node meet in one point.
  {
    std::vector<uint32_t> forward(net.edges.size());
    std::vector<std::vector<GeoPosition>> shapes(net.edges.size());
    for (size_t i = 0; i < net.edges.size(); ++i) {
      forward[i] = builder.ForwardLink(roadOf[i]);
      const CompiledEdge& e = net.edges[i];
      shapes[i].reserve(std::max<size_t>(e.shape.size(), 2));
      shapes[i].push_back(GeoPosition{net.nodes[e.a].pos.lat, net.nodes[e.a].pos.lon});
      for (size_t k = 1; k + 1 < e.shape.size(); ++k) shapes[i].push_back(GeoPosition{e.shape[k].lat, e.shape[k].lon});
      shapes[i].push_back(GeoPosition{net.nodes[e.b].pos.lat, net.nodes[e.b].pos.lon});
    }
    const std::string path = (stage / LINK_SHAPE_FILE).string();
    if (laterError.empty() && WriteLinkShapeFile(path.c_str(), linkCount, forward, std::move(shapes), &error) != 0)
      failLater(error);
  }
  if (placeNames.valid() && !placeNames.get()) writeFailed(placeError);
  if (!laterError.empty()) Refuse(dir, laterError);

  WriteSidecar(net, stage, dir);

  errno = 0;
  if (!palette.empty() && WriteUiPalette(palette.c_str(), net.settings.palette, net.settings.paletteMono) != 0)
    Refuse(palette, "cannot be written" + systemReason());
  output.SwitchIn();

  summary->nodes = static_cast<uint32_t>(net.nodes.size());
  summary->links = linkCount;
  summary->places = static_cast<uint32_t>(net.input.places.size());
  summary->roads = static_cast<uint32_t>(net.input.roads.size());
  summary->roadNames = static_cast<uint32_t>(roadNameCount);
  summary->connectors = net.connectors;
  summary->splitLinks = net.splitLinks;
  summary->boundarySegments = static_cast<uint32_t>(net.segments.size());
  if (!net.nodes.empty()) {
    int32_t minX = GRID_MAX, minY = GRID_MAX, maxX = 0, maxY = 0;
    for (const CompiledNode& n : net.nodes) {
      minX = std::min(minX, n.g.x);
      minY = std::min(minY, n.g.y);
      maxX = std::max(maxX, n.g.x);
      maxY = std::max(maxY, n.g.y);
    }
    summary->minX = static_cast<uint16_t>(minX);
    summary->minY = static_cast<uint16_t>(minY);
    summary->maxX = static_cast<uint16_t>(maxX);
    summary->maxY = static_cast<uint16_t>(maxY);
    summary->widthKm = (maxX - minX) / net.settings.projection.unitsPerKm;
    summary->heightKm = (maxY - minY) / net.settings.projection.unitsPerKm;
  }
}

}  // namespace tarvik
