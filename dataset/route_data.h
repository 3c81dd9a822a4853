// The route data of one data directory: its road network, the network's name index and the data
// set's sidecar (coordinates, source names). It is loaded once and then only read: any number of
// threads may plan over one RouteData at the same time, each with a RouteSession of its own.
#pragma once

#include <memory>
#include <string>

#include "names/name_index.h"
#include "network/dataset_sidecar.h"
#include "network/link_shapes.h"
#include "network/road_network.h"

namespace tarvik {

struct RouteData {
  // Route data whose files are read from `directory` (a program path); nothing is loaded yet.
  explicit RouteData(std::string directory) : network(std::move(directory)), names(network) {}
  RouteData(const RouteData&) = delete;
  RouteData& operator=(const RouteData&) = delete;

  RoadNetwork network;
  NameIndex names;
  DataSetSidecar sidecar;   // read by LoadRouteData; empty without a sidecar file
  bool hasSidecar = false;  // the data set has a sidecar (coordinates and source names)
  LinkShapes shapes;        // the roads' lines; none loaded: straight lines from node to node
};

// Why route data could not be loaded: the file at fault and the reason, as DataFault words them.
struct RouteDataFailure {
  DataFault fault;
  bool sidecar = false;  // the sidecar, the manifest it holds or the shape file refused the data set
};

// Loads route data for sharing: the sidecar (checked against the data files it names), then the
// network's parts (NET_* bits) with the multipliers computed for the data set's own route type, so
// that searching never writes to it, and with the sidecar the roads' lines. Nothing is ever written back into the
// directory. Null with the reason in *failure when the data cannot be used.
std::unique_ptr<RouteData> LoadRouteData(const std::string& directory, uint16_t parts, RouteDataFailure* failure);

}  // namespace tarvik
