// A planned route as the service's answers need it: legs of road segments between positioned
// nodes, with lengths in metres and durations in seconds. The planner fills it; the OSRM writer
// turns it into routes, legs, steps and geometries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/server/osrm_query.h"

namespace tarvik::server {

struct PathSegment {
  uint32_t fromNode = 0;
  uint32_t toNode = 0;
  LonLat from;
  LonLat to;
  // The road's line from `from` to `to`, both ends included; empty: the straight line.
  std::vector<LonLat> line;
  double distance = 0;  // metres
  double duration = 0;  // seconds
  std::string name;     // the road's name for people ("" where it has none)
  std::string ref;      // the road's designation ("E80;D100")
  bool ferry = false;
  uint16_t roadClass = 0;
  // The bearings of every road that leaves the segment's start node (the junction), this one's
  // among them; empty where not known.
  std::vector<int> junctionBearings;
};

// The segment's points from its start to its end (at least two).
std::vector<LonLat> SegmentLine(const PathSegment& segment);
// The bearing with which the segment leaves its start, and with which it arrives at its end.
int StartBearing(const PathSegment& segment);
int EndBearing(const PathSegment& segment);

struct PathLeg {
  std::vector<PathSegment> segments;
  LonLat start;  // where the leg begins and ends (the snapped nodes)
  LonLat end;
  double distance = 0;  // metres, as the planner totals them
  double duration = 0;  // seconds
};

struct RoutePath {
  std::vector<PathLeg> legs;
  double distance = 0;
  double duration = 0;
};

// The initial great-circle bearing from a to b, 0..359 degrees clockwise from north.
int BearingDegrees(LonLat a, LonLat b);

// The great-circle distance in metres.
double HaversineMetres(LonLat a, LonLat b);

}  // namespace tarvik::server
