#include "tools/server/route_engine.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <nlohmann/json.hpp>

#include "dataset/route_data.h"
#include "dataset/route_session.h"
#include "itinerary/stop_table.h"
#include "names/name_fold.h"
#include "network/link_shapes.h"
#include "network/road_snap.h"
#include "network/route_search.h"
#include "platform/text_encoding.h"
#include "service/place_resolver.h"
#include "service/route_formats.h"
#include "service/route_plan.h"
#include "service/route_request.h"
#include "service/route_service.h"

namespace tarvik::server {

namespace {

constexpr double kDefaultSnapMetres = 25000;
constexpr uint16_t FERRY_CLASS = 15;

// The exclude words of a request's exclude bits.
std::vector<std::string> ExcludedNames(uint8_t exclude) {
  static constexpr std::pair<uint8_t, const char*> ALL[] = {{EXCLUDE_MOTORWAY, "motorway"},
                                                            {EXCLUDE_FERRY, "ferry"},
                                                            {EXCLUDE_UNPAVED, "unpaved"},
                                                            {EXCLUDE_TRACK, "track"},
                                                            {EXCLUDE_MINOR, "minor"}};
  std::vector<std::string> names;
  for (const auto& [bit, name] : ALL)
    if (exclude & bit) names.push_back(name);
  return names;
}

uint16_t ExcludedClasses(uint8_t exclude) {
  std::vector<std::string> names;
  std::string bad;
  return AvoidMask(ExcludedNames(exclude), &names, &bad).value_or(0);
}

LonLat Of(const GeoPosition& p) { return LonLat{p.lon, p.lat}; }

// The point on a road that a waypoint snapped onto (none for one at a node).
std::optional<RoadSnap> SnapOf(const Waypoint& w) {
  if (!w.onRoad) return std::nullopt;
  return RoadSnap{static_cast<LinkIndex>(w.link), w.along, GeoPosition{w.location.lat, w.location.lon}, w.distance};
}

}  // namespace

struct RouteEngine::Data {
  std::string directory;
  std::unique_ptr<const RouteData> route;          // shared by every thread, never written
  std::vector<LonLat> nodes;                       // every node's WGS84 position (where its roads meet)
  std::vector<bool> hasRoads;                      // whether a node has links
  std::vector<std::vector<LonLat>> lines;          // every link's line from its owner to its target
  std::vector<std::string> roadNames;              // every link's road designation, UTF-8
  std::vector<std::vector<int>> junctionBearings;  // the bearings of every node's links
  double snapLimit = kDefaultSnapMetres;           // metres
  std::unique_ptr<RoadSnapIndex> snapIndex;        // the roads' lines, for snapping positions

  // The query state of the threads: a session is taken for one query and given back.
  std::mutex sessionsMutex;
  std::vector<std::unique_ptr<RouteSession>> sessions;

  const DataSetSidecar& Sidecar() const { return route->sidecar; }

  // The first of a node's links of a class not skipped (bit c: class c), NOROAD when it has none.
  LinkIndex FirstRoad(uint32_t node, uint16_t skipClasses) const {
    const RoadNetwork& net = route->network;
    const LinkSpan span = net.LinkRange(static_cast<NodeIndex>(node));
    for (LinkIndex l = span.first; l != span.end; ++l)
      if (!((skipClasses >> net.LinkClass(l)) & 1)) return l;
    return NOROAD;
  }

  Waypoint WaypointAt(uint32_t node, LonLat asked, uint16_t skipClasses) const {
    Waypoint w;
    w.node = node;
    w.location = nodes[node];
    w.distance = HaversineMetres(asked, w.location);
    // The road there: the first link's (a waypoint lies on a node; every road of it touches it).
    const LinkIndex first = FirstRoad(node, skipClasses);
    if (first != NOROAD) w.name = roadNames[first];
    return w;
  }

  // Nodes with roads of a class not skipped, ordered by an equirectangular distance from p (fine
  // for ranking, then measured on the sphere).
  std::vector<std::pair<double, uint32_t>> Ranked(LonLat p, size_t count, uint16_t skipClasses) const {
    const double k = std::cos(p.lat * 3.14159265358979323846 / 180.0);
    std::vector<std::pair<double, uint32_t>> ranked;
    ranked.reserve(nodes.size());
    for (uint32_t n = 0; n < nodes.size(); ++n) {
      if (!hasRoads[n] || (skipClasses != 0 && FirstRoad(n, skipClasses) == NOROAD)) continue;
      const double dx = (nodes[n].lon - p.lon) * k, dy = nodes[n].lat - p.lat;
      ranked.push_back({dx * dx + dy * dy, n});
    }
    count = std::min(count, ranked.size());
    std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(count), ranked.end());
    ranked.resize(count);
    return ranked;
  }

  // A piece of a link as a segment of its own (a route's first or last, from or to a snapped point).
  PathSegment PieceSegment(const LinkPiece& piece) const {
    const RoadNetwork& net = route->network;
    PathSegment s;
    const LinkIndex back = net.ReverseLink(piece.link);
    s.toNode = net.LinkTarget(piece.link);
    s.fromNode = back == NOROAD ? s.toNode : net.LinkTarget(back);
    for (const GeoPosition& p : piece.Line(net, route->shapes, route->sidecar.projection)) s.line.push_back(Of(p));
    if (s.line.empty()) s.line = {nodes[s.fromNode], nodes[s.toNode]};
    if (s.line.size() == 1) s.line.push_back(s.line.front());
    s.from = s.line.front();
    s.to = s.line.back();
    s.distance = piece.Length(net) * 100.0;
    s.duration = piece.Minutes(net) * 60.0;
    s.roadClass = net.LinkClass(piece.link);
    s.ferry = s.roadClass == FERRY_CLASS;
    s.name = s.ref = roadNames[piece.link];
    return s;
  }

  PathLeg LegPath(const PlannedLeg& planned) const {
    const RoadNetwork& net = route->network;
    PathLeg leg;
    leg.start = nodes[planned.from];
    leg.end = nodes[planned.to];
    leg.distance = planned.distance * 100.0;
    leg.duration = planned.minutes * 60.0;
    NodeIndex at = planned.from;
    double rawDuration = 0;
    for (LinkIndex l : planned.links) {
      PathSegment s;
      s.fromNode = at;
      s.toNode = net.LinkTarget(l);
      s.from = nodes[s.fromNode];
      s.to = nodes[s.toNode];
      s.line = lines[l];
      s.distance = net.LinkLength(l) * 100.0;
      s.roadClass = net.LinkClass(l);
      const uint16_t speed = net.ClassSpeed(s.roadClass);
      s.duration = speed > 0 && speed != 0xFFFF ? s.distance / (speed / 3.6) : 0;
      rawDuration += s.duration;
      s.ferry = s.roadClass == FERRY_CLASS;
      s.name = roadNames[l];
      s.ref = s.name;
      s.junctionBearings = junctionBearings[at];
      leg.segments.push_back(std::move(s));
      at = net.LinkTarget(l);
    }
    // The leg's duration is the search's total; the segments share it as their speeds say.
    for (PathSegment& s : leg.segments) s.duration = rawDuration > 0 ? s.duration * leg.duration / rawDuration : 0;
    return leg;
  }

  RoutePath Path(const PlannedRoute& planned) const {
    RoutePath path;
    // The pieces of road from a leg's start point and to its end point (a leg along one road alone
    // is its head, over no links).
    std::vector<std::pair<size_t, bool>> pieces;  // leg, and whether the piece is its head
    for (size_t k = 0; k < planned.legs.size(); ++k) {
      const PlannedLeg& leg = planned.legs[k];
      path.legs.push_back(LegPath(leg));
      PathLeg& legPath = path.legs.back();
      if (leg.head) {
        const PathSegment s = PieceSegment(*leg.head);
        if (legPath.segments.empty()) legPath.end = s.to;
        legPath.start = s.from;
        legPath.distance += s.distance;
        legPath.duration += s.duration;
        legPath.segments.insert(legPath.segments.begin(), s);
        pieces.push_back({k, true});
      }
      if (leg.tail) {
        PathSegment s = PieceSegment(*leg.tail);
        if (!legPath.segments.empty()) s.junctionBearings = junctionBearings[legPath.segments.back().toNode];
        legPath.end = s.to;
        legPath.distance += s.distance;
        legPath.duration += s.duration;
        legPath.segments.push_back(s);
        pieces.push_back({k, false});
      }
    }
    path.distance = planned.distance * 100.0;
    path.duration = planned.minutes * 60.0;
    // The route's totals have the pieces' shares rounded in: the pieces take the difference, so that
    // the segments add up to the legs and the legs to the route.
    if (!pieces.empty()) {
      double distance = 0, duration = 0;
      for (const PathLeg& leg : path.legs) {
        distance += leg.distance;
        duration += leg.duration;
      }
      const double share = 1.0 / static_cast<double>(pieces.size());
      const double dd = (path.distance - distance) * share, dt = (path.duration - duration) * share;
      for (const auto& [k, head] : pieces) {
        PathLeg& leg = path.legs[k];
        PathSegment& segment = head ? leg.segments.front() : leg.segments.back();
        segment.distance += dd;
        segment.duration += dt;
        leg.distance += dd;
        leg.duration += dt;
      }
    }
    return path;
  }
};

namespace {

// A session of the engine's for one query, given back when the query ends.
class SessionLease {
 public:
  explicit SessionLease(RouteEngine::Data& d) : d_(d) {
    {
      std::lock_guard<std::mutex> lock(d_.sessionsMutex);
      if (!d_.sessions.empty()) {
        session_ = std::move(d_.sessions.back());
        d_.sessions.pop_back();
      }
    }
    if (!session_) session_ = std::make_unique<RouteSession>(*d_.route);
  }
  ~SessionLease() {
    std::lock_guard<std::mutex> lock(d_.sessionsMutex);
    d_.sessions.push_back(std::move(session_));
  }
  SessionLease(const SessionLease&) = delete;
  SessionLease& operator=(const SessionLease&) = delete;
  RouteSession& operator*() { return *session_; }
  RouteSession* operator->() { return session_.get(); }

 private:
  RouteEngine::Data& d_;
  std::unique_ptr<RouteSession> session_;
};

}  // namespace

RouteEngine::RouteEngine(std::unique_ptr<Data> data) : d_(std::move(data)) {}
RouteEngine::~RouteEngine() = default;

std::unique_ptr<RouteEngine> RouteEngine::Load(const std::string& directory, std::string* error) {
  auto d = std::make_unique<Data>();
  d->directory = directory;
  RouteDataFailure failure;
  std::unique_ptr<RouteData> route = LoadRouteData(directory, NET_ALL_PARTS, &failure);
  if (!route) {
    *error = DescribeDataFault(failure.fault, directory);
    return nullptr;
  }
  if (!route->hasSidecar) {
    *error = std::string("no ") + DATASET_SIDECAR_FILE + ": the service needs the data set's coordinates";
    return nullptr;
  }
  const RoadNetwork& net = route->network;
  const GridProjection& projection = route->sidecar.projection;
  d->nodes.resize(net.NodeCount());
  d->hasRoads.resize(net.NodeCount());
  for (uint32_t n = 0; n < net.NodeCount(); ++n) {
    d->nodes[n] = Of(projection.ToWgs84(net.NodeX(static_cast<NodeIndex>(n)), net.NodeY(static_cast<NodeIndex>(n))));
    const LinkSpan span = net.LinkRange(static_cast<NodeIndex>(n));
    d->hasRoads[n] = span.first != span.end;
  }
  d->lines.resize(net.LinkCount());
  d->roadNames.resize(net.LinkCount());
  {
    NameLookup names(route->names);
    for (LinkIndex l = 0; l < net.LinkCount(); ++l) {
      for (const GeoPosition& p : LinkLine(net, route->shapes, projection, l)) d->lines[l].push_back(Of(p));
      const char* stored = names.RoadNameOf(l);
      if (stored == nullptr || *stored == '\0') continue;
      const std::string* source = route->sidecar.Road(stored);
      d->roadNames[l] = source ? *source : Latin1ToUtf8(stored);
    }
  }
  // A node with roads lies where their lines meet, as the route tool places it (its grid point
  // may lie tens of metres off them): a position the service gives for a node snaps onto that node.
  for (uint32_t n = 0; n < net.NodeCount(); ++n) {
    const LinkSpan span = net.LinkRange(static_cast<NodeIndex>(n));
    if (span.first != span.end && !d->lines[span.first].empty()) d->nodes[n] = d->lines[span.first].front();
  }
  d->junctionBearings.resize(net.NodeCount());
  for (uint32_t n = 0; n < net.NodeCount(); ++n) {
    const LinkSpan span = net.LinkRange(static_cast<NodeIndex>(n));
    for (LinkIndex l = span.first; l != span.end; ++l) {
      PathSegment s;
      s.from = d->nodes[n];
      s.to = d->nodes[net.LinkTarget(l)];
      s.line = d->lines[l];
      const int b = StartBearing(s);
      auto& bearings = d->junctionBearings[n];
      if (std::find(bearings.begin(), bearings.end(), b) == bearings.end()) bearings.push_back(b);
    }
  }
  d->snapLimit = PlaceBook(*route, &route->sidecar).SnapLimitKm() * 1000;
  d->snapIndex = std::make_unique<RoadSnapIndex>(net, route->shapes, projection);
  d->route = std::move(route);
  return std::unique_ptr<RouteEngine>(new RouteEngine(std::move(d)));
}

const std::string& RouteEngine::Id() const { return d_->Sidecar().id; }
const std::string& RouteEngine::Directory() const { return d_->directory; }
size_t RouteEngine::NodeCount() const { return d_->nodes.size(); }
double RouteEngine::SnapLimit() const { return d_->snapLimit; }

std::optional<Waypoint> RouteEngine::Snap(LonLat position, std::optional<double> radius, uint8_t exclude) const {
  // The nearest point on a road that the route may take (as the route tool snaps with the same
  // classes avoided), and of that road the nearer node.
  const std::optional<RoadSnap> snap =
      d_->snapIndex->Nearest(GeoPosition{position.lat, position.lon}, ExcludedClasses(exclude));
  if (!snap) return std::nullopt;
  const double limit = radius ? std::min(*radius, d_->snapLimit) : d_->snapLimit;
  if (snap->metres > limit) return std::nullopt;
  Waypoint w;
  w.node = NearerNode(d_->route->network, *snap);
  w.location = Of(snap->point);
  w.distance = snap->metres;
  w.name = d_->roadNames[snap->link];
  w.onRoad = true;
  w.link = snap->link;
  w.along = snap->along;
  return w;
}

std::vector<Waypoint> RouteEngine::Nearest(LonLat position, unsigned number, std::optional<double> radius,
                                           uint8_t exclude) const {
  // The point on the nearest road (within the radius or the snap limit, or none at all), as a route
  // from the position snaps, then the nodes nearest to the position, nearest first; with classes
  // excluded, only on their roads and at nodes with a road of another class.
  std::vector<Waypoint> out;
  std::optional<Waypoint> road = Snap(position, radius, exclude);
  if (!road) return out;
  out.push_back(*road);
  const uint16_t skip = ExcludedClasses(exclude);
  for (const auto& [square, node] : d_->Ranked(position, number + 1, skip)) {
    if (out.size() == number) break;
    if (node == road->node && road->along == 0) continue;
    out.push_back(d_->WaypointAt(node, position, skip));
  }
  std::stable_sort(out.begin() + 1, out.end(),
                   [](const Waypoint& a, const Waypoint& b) { return a.distance < b.distance; });
  return out;
}

EngineAnswer RouteEngine::Route(const std::vector<Waypoint>& stops, unsigned alternatives, uint8_t exclude,
                                std::vector<RoutePath>* routes) {
  SessionLease session(*d_);
  RouteRequest request;
  request.avoidMask = ExcludedClasses(exclude);
  request.alternatives = alternatives > 0 && stops.size() == 2;
  std::vector<NodeIndex> places;
  std::vector<std::optional<RoadSnap>> snaps;
  for (const Waypoint& w : stops) {
    places.push_back(static_cast<NodeIndex>(w.node));
    snaps.push_back(SnapOf(w));
    request.places.push_back(std::to_string(w.location.lat) + "," + std::to_string(w.location.lon));
  }
  // The route begins and ends at the points on the roads, and passes its via points on theirs.
  const ::tarvik::RouteAnswer answer = PlanSnappedRequest(*d_->route, *session, request, places, snaps);
  if (answer.plan.status == PlanStatus::NoMemory)
    return {EngineStatus::NoMemory, "not enough memory for the route search", {}};
  if (answer.plan.status != PlanStatus::Found || answer.plan.routes.empty())
    return {EngineStatus::NoRoute, "Impossible route between points", {}};
  routes->clear();
  for (size_t k = 0; k < answer.plan.routes.size() && k <= alternatives; ++k)
    routes->push_back(d_->Path(answer.plan.routes[k]));
  return {};
}

EngineAnswer RouteEngine::Table(const std::vector<Waypoint>& sources, const std::vector<Waypoint>& destinations,
                                uint8_t exclude, TableCells* cells) {
  SessionLease session(*d_);
  RouteRequest request;
  request.avoidMask = ExcludedClasses(exclude);
  PrepareSession(*session, request);
  // Each cell counts from the source's point on its road to the destination's, as the route
  // between the two coordinates does.
  auto places = [](const std::vector<Waypoint>& waypoints) {
    std::vector<MatrixPlace> out;
    for (const Waypoint& w : waypoints) out.push_back(MatrixPlace{static_cast<NodeIndex>(w.node), SnapOf(w)});
    return out;
  };
  std::vector<std::vector<MatrixCell>> table;
  if (!ComputeTable(*session, places(sources), places(destinations), &table))
    return {EngineStatus::NoMemory, "not enough memory for the route search", {}};
  cells->durations.assign(sources.size(), std::vector<std::optional<double>>(destinations.size()));
  cells->distances = cells->durations;
  for (size_t i = 0; i < sources.size(); ++i)
    for (size_t j = 0; j < destinations.size(); ++j) {
      if (!table[i][j].reachable) continue;
      cells->durations[i][j] = table[i][j].minutes * 60.0;
      cells->distances[i][j] = table[i][j].distance * 100.0;
    }
  return {};
}

EngineAnswer RouteEngine::Complete(const std::string& utf8, size_t limit, std::vector<PlaceHit>* hits) {
  std::string reason;
  std::optional<std::string> typed = TypedFromUtf8(utf8, &reason);
  if (!typed) return {EngineStatus::BadPlace, "q: " + reason, {}};
  const std::string key = SearchKey(*typed);
  hits->clear();
  if (key.empty()) return {};
  std::vector<std::string> stored;
  {
    NameLookup names(d_->route->names);
    const int32_t first = names.FindPlaceOrdinal(key.c_str());
    if (first < 0) return {};
    const int32_t count = names.PlaceNameCount();
    for (int32_t ordinal = first; ordinal < count && stored.size() < limit; ++ordinal) {
      const char* name = names.PlaceNameAt(ordinal);
      if (name == nullptr) break;
      if (SearchKey(name).compare(0, key.size(), key) != 0) break;
      stored.push_back(name);
    }
  }
  PlaceBook book(*d_->route, &d_->Sidecar());
  for (const std::string& name : stored) {
    PlaceHit hit;
    hit.name = book.ShownName(name);
    hit.province = book.Province(name);
    NodeIndex node;
    {
      NameLookup names(d_->route->names);
      node = names.FindPlaceNode(name.c_str());
    }
    hit.node = node;
    if (node < d_->nodes.size()) hit.location = d_->nodes[node];
    hits->push_back(std::move(hit));
  }
  return {};
}

namespace {

RouteRequest NamedRequest(const NamedRouteOptions& o, OutputFormat format) {
  RouteRequest request;
  request.places = o.places;
  request.avoided = ExcludedNames(o.exclude);
  std::string bad;
  std::vector<std::string> names;
  request.avoidMask = AvoidMask(request.avoided, &names, &bad).value_or(0);
  request.unit = o.miles ? DistanceUnit::Miles : DistanceUnit::Kilometres;
  request.longDescription = o.longDescription;
  request.roadsOnly = o.roadsOnly;
  request.alternatives = o.alternatives;
  request.format = format;
  return request;
}

// Resolves the request's places (names, or positions that snap onto the roads the route may take)
// and plans it, as the route tool does.
EngineAnswer PlanNamed(const RouteData& data, const RoadSnapIndex& roads, RouteSession& session,
                       const RouteRequest& request, ::tarvik::RouteAnswer* answer) {
  if (std::optional<RequestProblem> why = request.Validate()) return {EngineStatus::BadPlace, why->reason, {}};
  PlaceBook book(data, &data.sidecar, &roads);
  book.SetSnapSkippedClasses(request.avoidMask);
  EngineAnswer out;
  std::vector<NodeIndex> nodes;
  std::vector<std::optional<RoadSnap>> snaps;
  for (const std::string& place : request.places) {
    PlaceAnswer found = book.Resolve(place, false);
    if (found.status != PlaceStatus::Found) {
      out.status = EngineStatus::BadPlace;
      if (out.message.empty()) out.message = found.messages.empty() ? "unknown place" : found.messages.front();
      for (size_t i = 1; i < found.messages.size(); ++i) out.candidates.push_back(found.messages[i]);
    }
    nodes.push_back(found.node);
    snaps.push_back(found.snap);
  }
  if (out.status != EngineStatus::Ok) return out;
  *answer = PlanSnappedRequest(data, session, request, nodes, snaps);
  if (answer->plan.status == PlanStatus::NoMemory) return {EngineStatus::NoMemory, answer->plan.message, {}};
  if (answer->plan.status != PlanStatus::Found) return {EngineStatus::NoRoute, answer->plan.message, {}};
  return {};
}

}  // namespace

EngineAnswer RouteEngine::RouteByNames(const NamedRouteOptions& o, std::string* json) {
  SessionLease session(*d_);
  const RouteRequest request = NamedRequest(o, OutputFormat::Json);
  ::tarvik::RouteAnswer answer;
  EngineAnswer planned = PlanNamed(*d_->route, *d_->snapIndex, *session, request, &answer);
  if (planned.status != EngineStatus::Ok) return planned;
  if (std::optional<std::string> why = WriteRouteAnswer(*d_->route, answer, request, json))
    return {EngineStatus::NoRoute, *why, {}};
  return {};
}

EngineAnswer RouteEngine::Listing(const NamedRouteOptions& o, bool dos, size_t alternative, std::string* text) {
  SessionLease session(*d_);
  const RouteRequest request = NamedRequest(o, OutputFormat::Dos);
  ::tarvik::RouteAnswer answer;
  EngineAnswer planned = PlanNamed(*d_->route, *d_->snapIndex, *session, request, &answer);
  if (planned.status != EngineStatus::Ok) return planned;
  if (alternative >= answer.plan.routes.size())
    return {EngineStatus::NoRoute, "there is no alternative " + std::to_string(alternative), {}};
  std::string listing;
  if (std::optional<std::string> why = WriteRouteAnswer(*d_->route, answer, request, &listing))
    return {EngineStatus::NoRoute, *why, {}};
  if (alternative > 0 || o.alternatives) {
    // The listing of each route ends with a form feed; alternative N is the N+1st.
    size_t from = 0;
    for (size_t k = 0; k < alternative; ++k) from = listing.find('\f', from) + 1;
    const size_t end = listing.find('\f', from);
    if (alternative > 0 || !o.alternatives)
      listing = listing.substr(from, end == std::string::npos ? std::string::npos : end - from + 1);
  }
  if (dos) {
    *text = std::move(listing);
    return {};
  }
  PlaceBook book(*d_->route, &d_->Sidecar());
  RouteReport report;
  report.places = answer.places;
  report.plan = answer.plan;
  report.routeType = answer.routeType;
  report.network = &d_->route->network;
  report.avoided = answer.avoided;
  report.sidecar = &d_->Sidecar();
  report.shapes = &d_->route->shapes;
  report.book = &book;
  *text = TextListing(report, listing);
  return {};
}

EngineAnswer RouteEngine::Isochrone(LonLat position, const std::vector<unsigned>& minutes, uint8_t exclude,
                                    std::vector<std::string>* polygons) {
  // The roads of excluded classes are neither snapped onto, nor searched, nor drawn.
  std::optional<Waypoint> origin = Snap(position, std::nullopt, exclude);
  if (!origin) return {EngineStatus::NoSegment, "the position is farther from every road than the snap limit", {}};
  const RoadNetwork& net = d_->route->network;
  RouteRequest request;
  request.avoidMask = ExcludedClasses(exclude);
  std::vector<double> reach(d_->nodes.size(), -1);  // minutes from the node to the origin
  {
    SessionLease session(*d_);
    PrepareSession(*session, request);
    RouteSearch& search = session->search;
    const NodeIndex to = static_cast<NodeIndex>(origin->node);
    reach[to] = 0;
    // One tree from the origin answers every node (each further search resumes it). The search
    // runs backwards, so these are the times to the origin: the same on roads open both ways.
    for (uint32_t n = 0; n < d_->nodes.size(); ++n) {
      if (n == to || !d_->hasRoads[n]) continue;
      const SearchResult found = search.Search(static_cast<NodeIndex>(n), to);
      if (found == SearchResult::NoMemory)
        return {EngineStatus::NoMemory, "not enough memory for the route search", {}};
      if (found != SearchResult::Found) continue;
      uint32_t m = 0;
      search.RouteTotals(static_cast<NodeIndex>(n), &m, nullptr);
      reach[n] = m;
    }
  }
  // The reachable area on a grid of cells of about 2 km: a cell is in when a road point within the
  // limit lies in it (along each link as far as the minutes left at its reached end carry).
  constexpr double kCell = 0.02;  // degrees
  for (unsigned limit : minutes) {
    std::vector<std::pair<int64_t, int64_t>> cells;
    auto mark = [&](LonLat p) {
      cells.push_back(
          {static_cast<int64_t>(std::floor(p.lat / kCell)), static_cast<int64_t>(std::floor(p.lon / kCell))});
    };
    for (uint32_t n = 0; n < d_->nodes.size(); ++n) {
      if (reach[n] < 0 || reach[n] > limit) continue;
      mark(d_->nodes[n]);
      const LinkSpan span = net.LinkRange(static_cast<NodeIndex>(n));
      for (LinkIndex l = span.first; l != span.end; ++l) {
        if ((request.avoidMask >> net.LinkClass(l)) & 1) continue;
        const uint16_t speed = net.ClassSpeed(net.LinkClass(l));
        if (speed == 0 || speed == 0xFFFF) continue;
        const double km = net.LinkLength(l) / 10.0;
        const double linkMinutes = km / speed * 60.0;
        const double share = linkMinutes > 0 ? std::min(1.0, (limit - reach[n]) / linkMinutes) : 1.0;
        const std::vector<LonLat>& line = d_->lines[l];
        double lineKm = 0;
        for (size_t i = 1; i < line.size(); ++i) lineKm += HaversineMetres(line[i - 1], line[i]) / 1000.0;
        double walked = 0;
        for (size_t i = 1; i < line.size() && walked <= share * lineKm; ++i) {
          const double step = HaversineMetres(line[i - 1], line[i]) / 1000.0;
          const int pieces = std::max(1, static_cast<int>(step / 1.0));
          for (int k = 1; k <= pieces; ++k) {
            const double at = walked + step * k / pieces;
            if (at > share * lineKm) break;
            mark({line[i - 1].lon + (line[i].lon - line[i - 1].lon) * k / pieces,
                  line[i - 1].lat + (line[i].lat - line[i - 1].lat) * k / pieces});
          }
          walked += step;
        }
      }
    }
    std::sort(cells.begin(), cells.end());
    cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
    // Runs of cells in a row become one rectangle each.
    using json = nlohmann::ordered_json;
    json rectangles = json::array();
    for (size_t i = 0; i < cells.size();) {
      size_t j = i + 1;
      while (j < cells.size() && cells[j].first == cells[i].first && cells[j].second == cells[j - 1].second + 1) ++j;
      const double south = static_cast<double>(cells[i].first) * kCell, north = south + kCell;
      const double west = static_cast<double>(cells[i].second) * kCell;
      const double east = static_cast<double>(cells[j - 1].second + 1) * kCell;
      auto r = [](double v) { return std::round(v * 1e5) / 1e5; };
      rectangles.push_back(json::array({json::array({json::array({r(west), r(south)}), json::array({r(east), r(south)}),
                                                     json::array({r(east), r(north)}), json::array({r(west), r(north)}),
                                                     json::array({r(west), r(south)})})}));
      i = j;
    }
    polygons->push_back(json{{"type", "MultiPolygon"}, {"coordinates", std::move(rectangles)}}.dump());
  }
  return {};
}

}  // namespace tarvik::server
