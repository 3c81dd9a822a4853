// Snapping a coordinate onto the roads: the nearest point on any link's line (link_shapes.h), found
// through a grid of the lines' segments, and the ways a route can leave or reach that point along
// its road (both directions of a two-way road, the drivable one of a one-way road) with the share
// of the link's length, time and search cost that the part of the link holds.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "network/dataset_sidecar.h"
#include "network/link_shapes.h"
#include "network/road_network.h"

namespace tarvik {

// The default snap limit of a data set whose sidecar gives none (a country's roads).
inline constexpr double DEFAULT_SNAP_LIMIT_KM = 5.0;

// A point on a road: link (one of the road's two links, as the index holds it) at `along` (0 at the
// link's owner, 1 at its target, by length along its line).
struct RoadSnap {
  LinkIndex link = NOROAD;
  double along = 0;
  GeoPosition point;  // on the line
  double metres = 0;  // from the coordinate to the point
};

class RoadSnapIndex {
 public:
  // Indexes the lines of every link of the network (its links and nodes parts loaded) but the
  // connectors' (class 0: nobody drives on them). Made once for a data set, then only read: threads
  // may ask it at once.
  RoadSnapIndex(const RoadNetwork& network, const LinkShapes& shapes, const GridProjection& projection);

  // The nearest point on an indexed road of a class not in skipClasses (bit c: class c), however
  // far; nullopt when there is none.
  std::optional<RoadSnap> Nearest(GeoPosition p, uint16_t skipClasses = 0) const;

  size_t SegmentCount() const { return segments_.size(); }
  // The network whose roads are indexed.
  const RoadNetwork& Network() const { return network_; }

 private:
  struct Segment {
    LinkIndex link;
    float ax, ay, bx, by;     // ends in the plane (km)
    float startKm, lengthKm;  // where it begins along the link's line, and its length
  };
  void ToPlane(GeoPosition p, double* x, double* y) const;
  GeoPosition FromPlane(double x, double y) const;

  const RoadNetwork& network_;
  double originLat_ = 0, originLon_ = 0, kmPerDegLon_ = 1, kmPerDegLat_ = 1;
  double cellKm_ = 1;
  int32_t columns_ = 0, rows_ = 0;
  std::vector<Segment> segments_;
  std::vector<double> linkKm_;          // by link, the line's length (0 for links not indexed)
  std::vector<uint32_t> cellStart_;     // [columns x rows + 1]
  std::vector<uint32_t> cellSegments_;  // segment numbers by cell
};

// The node that stands for a snapped point where a node is asked for (a matrix, the node a
// position names): the end of its road nearer along it, the owner short of half way.
NodeIndex NearerNode(const RoadNetwork& network, const RoadSnap& snap);

// How near an end of its road a snapped point lies when it lies at that node (metres along the road):
// more than the index's single-precision plane gives a point at a node, and than a node's position
// printed to 1e-5 degrees is off it.
inline constexpr double AT_NODE_METRES = 1.0;
// The node a snapped point lies at (an end of its road within AT_NODE_METRES along it, the nearer
// when both are), NONODE for a point between its road's nodes. A position given at a node is that
// node: a route starts or ends there and is named by it, free to take any of its roads.
NodeIndex NodeAtSnap(const RoadNetwork& network, const RoadSnap& snap);

// A piece of a link driven by a route: link l (driven from its owner to its target) from `from` to
// `to` (fractions along it, from < to).
struct LinkPiece {
  LinkIndex link = NOROAD;
  double from = 0, to = 1;
  // Its share of the link's length (0.1 km), driving time (the route totals' minutes) and search cost.
  double Length(const RoadNetwork& network) const;
  double Minutes(const RoadNetwork& network) const;
  double Cost(const RoadNetwork& network) const;
  // Its part of the link's line.
  std::vector<GeoPosition> Line(const RoadNetwork& network, const LinkShapes& shapes,
                                const GridProjection& projection) const;
};

// A way to leave a snapped point (to `node` over `piece`) or to reach it (from `node` over `piece`).
struct SnapExit {
  NodeIndex node = NONODE;
  LinkPiece piece;
};

// The ways out of a snapped point: toward the link's target when the link can be driven that way,
// toward its owner when its partner can. Excluded classes (bit c: class c) give none.
std::vector<SnapExit> WaysOut(const RoadNetwork& network, const RoadSnap& snap);
// The ways into a snapped point: from the link's owner when the link can be driven, from its target
// when its partner can.
std::vector<SnapExit> WaysIn(const RoadNetwork& network, const RoadSnap& snap);
// The piece from one snapped point to another along their one road, when it can be driven so.
std::optional<LinkPiece> DirectPiece(const RoadNetwork& network, const RoadSnap& from, const RoadSnap& to);

}  // namespace tarvik

namespace tarvik {

class RouteSearch;

// The ends of a route between two points, either of them snapped onto a road or a node: the way
// out of the start (head: from the start point to `from`), the way into the end (tail: from `to`
// to the end point), chosen as the cheapest sum of their costs and the search's cost from `from`
// to `to`; or, when both lie on one road and it can be driven from one to the other, that piece
// alone when it is cheaper.
struct SnappedEnds {
  NodeIndex from = NONODE, to = NONODE;
  std::optional<LinkPiece> head, tail;
  std::optional<LinkPiece> direct;  // the whole route
};

enum class SnappedStatus { Found, Unreachable, NoMemory };

// start/end null: the route begins or ends at startNode/endNode. The search is left with the tree
// of the last destination it grew.
SnappedStatus ChooseSnappedEnds(RouteSearch& search, const RoadSnap* start, NodeIndex startNode, const RoadSnap* end,
                                NodeIndex endNode, SnappedEnds* out);

}  // namespace tarvik
