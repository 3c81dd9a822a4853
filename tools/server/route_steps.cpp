#include "tools/server/route_steps.h"

#include <algorithm>
#include <cstdlib>
#include <map>

namespace tarvik::server {

namespace {

// The turn from one bearing to another, -180..180 (positive: to the right).
int TurnAngle(int before, int after) {
  int t = (after - before) % 360;
  if (t > 180) t -= 360;
  if (t <= -180) t += 360;
  return t;
}

int Reverse(int bearing) { return (bearing + 180) % 360; }

bool SameRoad(const PathSegment& a, const PathSegment& b) {
  return a.name == b.name && a.ref == b.ref && a.ferry == b.ferry;
}

// The roads at a junction: the ones the data knows there, else the one arrived by and the one taken.
void SetIntersection(RouteStep* step, const PathSegment* arrived, const PathSegment* taken) {
  std::vector<int> bearings;
  if (taken != nullptr) bearings = taken->junctionBearings;
  const int inBearing = arrived ? Reverse(step->bearingBefore) : -1;
  const int outBearing = taken ? step->bearingAfter : -1;
  if (inBearing >= 0 && std::find(bearings.begin(), bearings.end(), inBearing) == bearings.end())
    bearings.push_back(inBearing);
  if (outBearing >= 0 && std::find(bearings.begin(), bearings.end(), outBearing) == bearings.end())
    bearings.push_back(outBearing);
  std::sort(bearings.begin(), bearings.end());
  bearings.erase(std::unique(bearings.begin(), bearings.end()), bearings.end());
  step->bearings = bearings;
  auto indexOf = [&](int b) {
    return b < 0 ? -1 : static_cast<int>(std::find(bearings.begin(), bearings.end(), b) - bearings.begin());
  };
  step->in = indexOf(inBearing);
  step->out = indexOf(outBearing);
}

// A fork: the road divides into two that both go on ahead, and the one taken is the slighter turn
// to its side.
bool IsFork(const PathSegment& taken, int before, int after) {
  std::vector<int> ahead;
  for (int b : taken.junctionBearings) {
    if (b == Reverse(before)) continue;
    if (std::abs(TurnAngle(before, b)) < 60) ahead.push_back(b);
  }
  return ahead.size() == 2 && taken.junctionBearings.size() == 3 && std::abs(TurnAngle(before, after)) < 60;
}

}  // namespace

std::string TurnModifier(int before, int after) {
  const int t = TurnAngle(before, after);
  const int a = std::abs(t);
  if (a < 20) return "straight";
  if (a >= 170) return "uturn";
  const char* side = t > 0 ? "right" : "left";
  if (a < 60) return std::string("slight ") + side;
  if (a < 140) return side;
  return std::string("sharp ") + side;
}

std::vector<RouteStep> BuildSteps(const PathLeg& leg) {
  std::vector<RouteStep> steps;
  const std::vector<PathSegment>& segments = leg.segments;
  for (size_t i = 0; i < segments.size(); ++i) {
    const PathSegment& s = segments[i];
    const int after = StartBearing(s);
    bool begins = i == 0;
    std::string type, modifier;
    int before = 0;
    if (i > 0) {
      const PathSegment& previous = segments[i - 1];
      before = EndBearing(previous);
      const int turn = std::abs(TurnAngle(before, after));
      const bool junction = s.junctionBearings.size() > 2;
      if (previous.ferry != s.ferry) {
        begins = true;
        type = "notification";
      } else if (!SameRoad(previous, s)) {
        begins = true;
        type = junction && IsFork(s, before, after) ? "fork" : turn < 35 ? "new name" : "turn";
      } else if (junction && turn >= 45) {
        begins = true;
        type = "continue";
      }
      modifier = TurnModifier(before, after);
    }
    if (begins) {
      RouteStep step;
      step.type = i == 0 ? "depart" : type;
      step.modifier = i == 0 ? "" : modifier;
      step.location = s.from;
      step.bearingBefore = i == 0 ? 0 : before;
      step.bearingAfter = after;
      step.name = s.name;
      step.ref = s.ref;
      step.ferry = s.ferry;
      step.geometry.push_back(SegmentLine(s).front());
      SetIntersection(&step, i == 0 ? nullptr : &segments[i - 1], &s);
      steps.push_back(std::move(step));
    }
    RouteStep& current = steps.back();
    current.distance += s.distance;
    current.duration += s.duration;
    const std::vector<LonLat> line = SegmentLine(s);
    current.geometry.insert(current.geometry.end(), line.begin() + 1, line.end());
  }
  RouteStep arrive;
  arrive.type = "arrive";
  arrive.location = segments.empty() ? leg.end : segments.back().to;
  if (!segments.empty()) {
    const PathSegment& last = segments.back();
    arrive.bearingBefore = EndBearing(last);
    arrive.name = last.name;
    arrive.ref = last.ref;
    SetIntersection(&arrive, &last, nullptr);
  } else {
    // A leg from a place to itself: a departure and an arrival at the same point.
    RouteStep depart;
    depart.type = "depart";
    depart.location = leg.start;
    depart.geometry = {leg.start, leg.start};
    depart.bearings = {0};
    depart.out = 0;
    steps.push_back(std::move(depart));
    arrive.bearings = {0};
    arrive.in = 0;
  }
  arrive.geometry = {arrive.location, arrive.location};
  steps.push_back(std::move(arrive));
  return steps;
}

std::string LegSummary(const PathLeg& leg) {
  std::map<std::string, double> lengths;
  std::vector<std::string> order;
  for (const PathSegment& s : leg.segments) {
    const std::string& name = s.name.empty() ? s.ref : s.name;
    if (name.empty()) continue;
    if (lengths.find(name) == lengths.end()) order.push_back(name);
    lengths[name] += s.distance;
  }
  std::vector<std::string> byLength = order;
  std::stable_sort(byLength.begin(), byLength.end(),
                   [&](const std::string& a, const std::string& b) { return lengths[a] > lengths[b]; });
  if (byLength.size() > 2) byLength.resize(2);
  std::string summary;
  for (const std::string& name : order) {
    if (std::find(byLength.begin(), byLength.end(), name) == byLength.end()) continue;
    if (!summary.empty()) summary += ", ";
    summary += name;
  }
  return summary;
}

}  // namespace tarvik::server
