#include "tests/presentation/fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "names/name_index.h"
#include "network/data_directory.h"
#include "network/part_loader.h"
#include "network/route_search.h"
#include "tools/writers/name_table_writer.h"
#include "tools/writers/network_writer.h"

using namespace tarvik;

TempDirectory::TempDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tarvik-pres-XXXXXX").string();
  char* made = mkdtemp(pattern.data());
  path_ = made != nullptr ? made : "";
}

TempDirectory::~TempDirectory() {
  if (!path_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
}

uint32_t Fixture::Node(uint16_t x, uint16_t y, const std::string& place) {
  nodes.push_back(FixtureNode{x, y, place});
  return static_cast<uint32_t>(nodes.size() - 1);
}

uint32_t Fixture::Road(uint32_t a, uint32_t b, uint16_t roadClass, uint16_t length, const std::string& name,
                       bool oneway) {
  roads.push_back(FixtureRoad{a, b, roadClass, length, name, oneway});
  return static_cast<uint32_t>(roads.size() - 1);
}

bool Fixture::Load() {
  Unload();
  std::string pattern = (std::filesystem::temp_directory_path() / "tarvik-fixture-XXXXXX").string();
  char* made = mkdtemp(pattern.data());
  if (made == nullptr) {
    ADD_FAILURE() << "no temporary directory";
    return false;
  }
  directory = made;

  // A name table holds at least one name: a description without any gets two extra nodes far
  // away, joined by a named road and one of them named, which no route of the description uses.
  std::vector<FixtureNode> allNodes = nodes;
  std::vector<FixtureRoad> allRoads = roads;
  bool anyPlace = false, anyRoad = false;
  for (const FixtureNode& n : nodes) anyPlace = anyPlace || !n.place.empty();
  for (const FixtureRoad& r : roads) anyRoad = anyRoad || !r.name.empty();
  if (!anyPlace || !anyRoad) {
    uint32_t first = static_cast<uint32_t>(allNodes.size());
    allNodes.push_back(FixtureNode{32000, 32000, anyPlace ? "" : "Zz Fixture"});
    allNodes.push_back(FixtureNode{32001, 32000, ""});
    allRoads.push_back(FixtureRoad{first, first + 1, 5, 1, anyRoad ? "" : "Zz0", false});
  }

  NetworkBuilder builder;
  for (const FixtureNode& n : allNodes) builder.AddNode(n.x, n.y);
  for (const FixtureRoad& r : allRoads) builder.AddRoad(r.a, r.b, r.roadClass, r.length, r.oneway);
  std::string error;
  if (builder.Write(directory.c_str(), &error) != 0) {
    ADD_FAILURE() << "network: " << error;
    return false;
  }
  mapping_ = builder.Mapping();
  links_.clear();
  for (size_t i = 0; i < allRoads.size(); ++i) {
    links_.emplace_back(builder.ForwardLink(static_cast<uint32_t>(i)), builder.BackwardLink(static_cast<uint32_t>(i)));
  }

  std::vector<PlaceNameInput> places;
  for (size_t i = 0; i < allNodes.size(); ++i) {
    if (!allNodes[i].place.empty()) places.push_back(PlaceNameInput{allNodes[i].place, {mapping_[i]}});
  }
  std::map<std::string, std::vector<LinkIndex>> byName;
  for (size_t i = 0; i < allRoads.size(); ++i) {
    if (allRoads[i].name.empty()) continue;
    byName[allRoads[i].name].push_back(links_[i].first);
    byName[allRoads[i].name].push_back(links_[i].second);
  }
  std::vector<RoadNameInput> roadNames;
  for (auto& [name, links] : byName) roadNames.push_back(RoadNameInput{name, links});

  uint32_t linkCount = static_cast<uint32_t>(2 * allRoads.size());
  NameTableWriterOptions options;
  if (!WritePlaceNameFiles(directory.c_str(), places, static_cast<uint16_t>(allNodes.size()), options, &error)) {
    ADD_FAILURE() << "places: " << error;
    return false;
  }
  if (!WriteRoadNameFiles(directory.c_str(), roadNames, linkCount, options, &error)) {
    ADD_FAILURE() << "roads: " << error;
    return false;
  }

  RouteWorkspace& data = workspace_.Fresh(directory);
  data.network.paramsWriteBack = false;
  if (!LoadNetwork(data.network, NET_ALL_PARTS)) {
    ADD_FAILURE() << "the fixture network does not load";
    return false;
  }
  return true;
}

void Fixture::Unload() {
  workspace_.Drop();
  if (!directory.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
    directory.clear();
  }
}

Fixture::~Fixture() { Unload(); }

NodeIndex Fixture::FileNode(uint32_t node) const { return mapping_.at(node); }

LinkIndex Fixture::ForwardLink(uint32_t road) const { return links_.at(road).first; }

LinkIndex Fixture::BackwardLink(uint32_t road) const { return links_.at(road).second; }

std::vector<LinkIndex> Fixture::Route(const std::vector<uint32_t>& roadsInOrder) const {
  std::vector<LinkIndex> route;
  for (uint32_t r : roadsInOrder) route.push_back(ForwardLink(r));
  route.push_back(NOROAD);
  return route;
}
