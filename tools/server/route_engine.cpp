#include "tools/server/route_engine.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <nlohmann/json.hpp>

#include "names/name_fold.h"
#include "dataset/route_workspace.h"
#include "itinerary/stop_table.h"
#include "network/dataset_sidecar.h"
#include "network/link_shapes.h"
#include "network/part_loader.h"
#include "network/route_search.h"
#include "platform/text_encoding.h"
#include "service/place_resolver.h"
#include "service/route_formats.h"
#include "service/route_plan.h"

namespace tarvik::server {

namespace {

constexpr double kDefaultSnapMetres = 25000;
constexpr uint16_t FERRY_CLASS = 15;

// The engine's one route workspace (route data and its session) serves one query at a time; the
// lock is taken for the whole of a query, to its last read-off.
std::mutex& RouteCodeTurn() {
  static std::mutex turn;
  return turn;
}

uint16_t ExcludedClasses(uint8_t exclude) {
  uint16_t mask = 0;
  if (exclude & EXCLUDE_MOTORWAY) mask |= 1u << 8;
  if (exclude & EXCLUDE_FERRY) mask |= 1u << 15;
  if (exclude & EXCLUDE_UNPAVED) mask |= 0x7E00;  // 9..14: classes 1..6 unpaved or under works
  if (exclude & EXCLUDE_TRACK) mask |= (1u << 6) | (1u << 14);
  if (exclude & EXCLUDE_MINOR) mask |= (1u << 4) | (1u << 5) | (1u << 12) | (1u << 13);
  return mask;
}

std::vector<std::string> ExcludedNames(uint8_t exclude) {
  std::vector<std::string> names;
  const std::pair<uint8_t, const char*> all[] = {{EXCLUDE_MOTORWAY, "motorway"},
                                                 {EXCLUDE_FERRY, "ferry"},
                                                 {EXCLUDE_UNPAVED, "unpaved"},
                                                 {EXCLUDE_TRACK, "track"},
                                                 {EXCLUDE_MINOR, "minor"}};
  for (const auto& [bit, name] : all)
    if (exclude & bit) names.push_back(name);
  return names;
}

LonLat Of(const GeoPosition& p) { return LonLat{p.lon, p.lat}; }

}  // namespace

struct RouteEngine::Data {
  std::string directory;
  DataSetSidecar sidecar;
  std::unique_ptr<RouteWorkspace> route;
  LinkShapes shapes;
  std::vector<LonLat> nodes;                       // every node's WGS84 position
  std::vector<bool> hasRoads;                      // whether a node has links
  std::vector<std::vector<LonLat>> lines;          // every link's line from its owner to its target
  std::vector<std::string> roadNames;              // every link's road designation, UTF-8
  std::vector<std::vector<int>> junctionBearings;  // the bearings of every node's links
  double snapLimit = kDefaultSnapMetres;

  std::string RoadName(LinkIndex l) {
    const char* stored = route->names.RoadNameOf(l);
    if (stored == nullptr || *stored == '\0') return "";
    if (const std::string* source = sidecar.Road(stored)) return *source;
    return Latin1ToUtf8(stored);
  }

  std::string PlaceName(uint32_t node) {
    PlaceBook book(*route, &sidecar);
    const std::string stored = book.StoredName(static_cast<NodeIndex>(node));
    return stored.empty() ? "" : book.ShownName(stored);
  }

  Waypoint WaypointAt(uint32_t node, LonLat asked) const {
    Waypoint w;
    w.node = node;
    w.location = nodes[node];
    w.distance = HaversineMetres(asked, w.location);
    // The road there: the first link's (a waypoint lies on a node; every road of it touches it).
    const LinkSpan span = route->network.LinkRange(static_cast<NodeIndex>(node));
    if (span.first != span.end) w.name = roadNames[span.first];
    return w;
  }

  // Nodes with roads ordered by an equirectangular distance from p (fine for ranking, then
  // measured on the sphere).
  std::vector<std::pair<double, uint32_t>> Ranked(LonLat p, size_t count) const {
    const double k = std::cos(p.lat * 3.14159265358979323846 / 180.0);
    std::vector<std::pair<double, uint32_t>> ranked;
    ranked.reserve(nodes.size());
    for (uint32_t n = 0; n < nodes.size(); ++n) {
      if (!hasRoads[n]) continue;
      const double dx = (nodes[n].lon - p.lon) * k, dy = nodes[n].lat - p.lat;
      ranked.push_back({dx * dx + dy * dy, n});
    }
    count = std::min(count, ranked.size());
    std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(count), ranked.end());
    ranked.resize(count);
    return ranked;
  }

  PathLeg LegPath(const PlannedLeg& planned) {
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

  RoutePath Path(const PlannedRoute& planned) {
    RoutePath path;
    for (const PlannedLeg& leg : planned.legs) path.legs.push_back(LegPath(leg));
    path.distance = planned.distance * 100.0;
    path.duration = planned.minutes * 60.0;
    return path;
  }
};

RouteEngine::RouteEngine(std::unique_ptr<Data> data) : d_(std::move(data)) {}
RouteEngine::~RouteEngine() {
  std::lock_guard<std::mutex> lock(RouteCodeTurn());
  d_.reset();
}

std::unique_ptr<RouteEngine> RouteEngine::Load(const std::string& directory, std::string* error) {
  auto d = std::make_unique<Data>();
  d->directory = directory;
  const DataSetCheck check = CheckDataSet(directory, &d->sidecar);
  if (check.problem) {
    *error = check.problem->file + " " + check.problem->reason;
    return nullptr;
  }
  if (check.status != SidecarStatus::Loaded) {
    *error = std::string("no ") + DATASET_SIDECAR_FILE + ": the service needs the data set's coordinates";
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(RouteCodeTurn());
  d->route = std::make_unique<RouteWorkspace>(directory);
  d->route->network.paramsWriteBack = false;  // the service never writes into the data directory
  if (!LoadNetwork(d->route->network, NET_ALL_PARTS)) {
    *error = DescribeDataFault(d->route->network.loadFault, d->route->network.Directory());
    return nullptr;
  }
  std::string reason;
  if (ReadLinkShapes(d->route->network, &d->shapes, &reason) == LinkShapeStatus::Damaged) {
    *error = std::string(LINK_SHAPE_FILE) + " " + reason;
    return nullptr;
  }
  RoadNetwork& net = d->route->network;
  const GridProjection& projection = d->sidecar.projection;
  d->nodes.resize(net.NodeCount());
  d->hasRoads.resize(net.NodeCount());
  for (uint32_t n = 0; n < net.NodeCount(); ++n) {
    d->nodes[n] = Of(projection.ToWgs84(net.NodeX(static_cast<NodeIndex>(n)), net.NodeY(static_cast<NodeIndex>(n))));
    const LinkSpan span = net.LinkRange(static_cast<NodeIndex>(n));
    d->hasRoads[n] = span.first != span.end;
  }
  d->lines.resize(net.LinkCount());
  d->roadNames.resize(net.LinkCount());
  for (LinkIndex l = 0; l < net.LinkCount(); ++l) {
    for (const GeoPosition& p : LinkLine(net, d->shapes, projection, l)) d->lines[l].push_back(Of(p));
    d->roadNames[l] = d->RoadName(l);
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
  return std::unique_ptr<RouteEngine>(new RouteEngine(std::move(d)));
}

const std::string& RouteEngine::Id() const { return d_->sidecar.id; }
const std::string& RouteEngine::Directory() const { return d_->directory; }
size_t RouteEngine::NodeCount() const { return d_->nodes.size(); }
double RouteEngine::SnapLimit() const { return d_->snapLimit; }

std::optional<Waypoint> RouteEngine::Snap(LonLat position, std::optional<double> radius) const {
  const auto ranked = d_->Ranked(position, 1);
  if (ranked.empty()) return std::nullopt;
  Waypoint w = d_->WaypointAt(ranked.front().second, position);
  const double limit = radius ? std::min(*radius, d_->snapLimit) : d_->snapLimit;
  if (w.distance > limit) return std::nullopt;
  return w;
}

std::vector<Waypoint> RouteEngine::Nearest(LonLat position, unsigned number) const {
  std::vector<Waypoint> out;
  for (const auto& [square, node] : d_->Ranked(position, number)) {
    Waypoint w = d_->WaypointAt(node, position);
    if (w.distance > d_->snapLimit) break;
    out.push_back(std::move(w));
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const Waypoint& a, const Waypoint& b) { return a.distance < b.distance; });
  return out;
}

EngineAnswer RouteEngine::Route(const std::vector<Waypoint>& stops, unsigned alternatives, uint8_t exclude,
                                std::vector<RoutePath>* routes) {
  std::lock_guard<std::mutex> lock(RouteCodeTurn());
  d_->route->search.SetExcludedClasses(ExcludedClasses(exclude));
  std::vector<NodeIndex> places;
  for (const Waypoint& w : stops) places.push_back(static_cast<NodeIndex>(w.node));
  const PlanAnswer plan =
      PlanRoute(*d_->route, d_->route->session, places, PlanOptions{alternatives > 0, false, false});
  if (plan.status == PlanStatus::NoMemory)
    return {EngineStatus::NoMemory, "not enough memory for the route search", {}};
  if (plan.status != PlanStatus::Found || plan.routes.empty())
    return {EngineStatus::NoRoute, "Impossible route between points", {}};
  routes->clear();
  for (size_t k = 0; k < plan.routes.size() && k <= alternatives; ++k) routes->push_back(d_->Path(plan.routes[k]));
  return {};
}

EngineAnswer RouteEngine::Table(const std::vector<Waypoint>& sources, const std::vector<Waypoint>& destinations,
                                uint8_t exclude, TableCells* cells) {
  std::lock_guard<std::mutex> lock(RouteCodeTurn());
  RouteSearch& search = d_->route->search;
  search.SetExcludedClasses(ExcludedClasses(exclude));
  cells->durations.assign(sources.size(), std::vector<std::optional<double>>(destinations.size()));
  cells->distances = cells->durations;
  // The search grows backwards from a destination: one tree per column answers every row.
  for (size_t j = 0; j < destinations.size(); ++j) {
    const NodeIndex to = static_cast<NodeIndex>(destinations[j].node);
    for (size_t i = 0; i < sources.size(); ++i) {
      const NodeIndex from = static_cast<NodeIndex>(sources[i].node);
      if (from == to) {
        cells->durations[i][j] = 0.0;
        cells->distances[i][j] = 0.0;
        continue;
      }
      const SearchResult found = search.Search(from, to);
      if (found == SearchResult::NoMemory)
        return {EngineStatus::NoMemory, "not enough memory for the route search", {}};
      if (found != SearchResult::Found) continue;
      uint32_t minutes = 0;
      uint16_t distance = 0;
      search.RouteTotals(from, &minutes, &distance);
      cells->durations[i][j] = minutes * 60.0;
      cells->distances[i][j] = distance * 100.0;
    }
  }
  return {};
}

EngineAnswer RouteEngine::Complete(const std::string& utf8, size_t limit, std::vector<PlaceHit>* hits) {
  std::lock_guard<std::mutex> lock(RouteCodeTurn());
  std::string reason;
  std::optional<std::string> typed = TypedFromUtf8(utf8, &reason);
  if (!typed) return {EngineStatus::BadPlace, "q: " + reason, {}};
  const std::string key = SearchKey(*typed);
  hits->clear();
  if (key.empty()) return {};
  NameLookup names(d_->route->names);
  PlaceBook book(*d_->route, &d_->sidecar);
  const int32_t first = names.FindPlaceOrdinal(key.c_str());
  if (first < 0) return {};
  const int32_t count = names.PlaceNameCount();
  for (int32_t ordinal = first; ordinal < count && hits->size() < limit; ++ordinal) {
    const char* name = names.PlaceNameAt(ordinal);
    if (name == nullptr) break;
    const std::string stored = name;
    if (SearchKey(stored).compare(0, key.size(), key) != 0) break;
    PlaceHit hit;
    hit.name = book.ShownName(stored);
    hit.province = book.Province(stored);
    const NodeIndex node = names.FindPlaceNode(stored.c_str());
    hit.node = node;
    if (node < d_->nodes.size()) hit.location = d_->nodes[node];
    hits->push_back(std::move(hit));
  }
  return {};
}

namespace {

// Resolves the named places and plans; the lock is held by the caller.
EngineAnswer PlanNamed(RouteEngine::Data& d, const NamedRouteOptions& o, std::vector<NodeIndex>* nodes,
                       PlanAnswer* plan) {
  PlaceBook book(*d.route, &d.sidecar);
  EngineAnswer answer;
  for (const std::string& place : o.places) {
    PlaceAnswer found = book.Resolve(place, false);
    if (found.status != PlaceStatus::Found) {
      answer.status = EngineStatus::BadPlace;
      if (answer.message.empty()) answer.message = found.messages.empty() ? "unknown place" : found.messages.front();
      for (size_t i = 1; i < found.messages.size(); ++i) answer.candidates.push_back(found.messages[i]);
    }
    nodes->push_back(found.node);
  }
  if (answer.status != EngineStatus::Ok) return answer;
  d.route->search.SetExcludedClasses(ExcludedClasses(o.exclude));
  *plan = PlanRoute(*d.route, d.route->session, *nodes, PlanOptions{o.alternatives, o.longDescription, o.roadsOnly});
  if (plan->status == PlanStatus::NoMemory) return {EngineStatus::NoMemory, plan->message, {}};
  if (plan->status != PlanStatus::Found) return {EngineStatus::NoRoute, plan->message, {}};
  return {};
}

RouteReport ReportOf(RouteEngine::Data& d, const std::vector<NodeIndex>& nodes, const PlanAnswer& plan, uint8_t exclude,
                     const PlaceBook& book) {
  RouteReport report;
  report.places = nodes;
  report.plan = plan;
  const RouteType type = d.route->network.routeType;
  report.routeType = type == RouteType::ByDistance ? "distance" : type == RouteType::Weighted ? "weighted" : "time";
  report.avoided = ExcludedNames(exclude);
  report.network = &d.route->network;
  report.sidecar = &d.sidecar;
  report.shapes = &d.shapes;
  report.book = &book;
  return report;
}

}  // namespace

EngineAnswer RouteEngine::RouteByNames(const NamedRouteOptions& o, std::string* json) {
  std::lock_guard<std::mutex> lock(RouteCodeTurn());
  std::vector<NodeIndex> nodes;
  PlanAnswer plan;
  EngineAnswer answer = PlanNamed(*d_, o, &nodes, &plan);
  if (answer.status != EngineStatus::Ok) return answer;
  PlaceBook book(*d_->route, &d_->sidecar);
  *json = FormatJson(ReportOf(*d_, nodes, plan, o.exclude, book));
  return {};
}

EngineAnswer RouteEngine::Listing(const NamedRouteOptions& o, bool dos, size_t alternative, std::string* text) {
  std::lock_guard<std::mutex> lock(RouteCodeTurn());
  std::vector<NodeIndex> nodes;
  PlanAnswer plan;
  EngineAnswer answer = PlanNamed(*d_, o, &nodes, &plan);
  if (answer.status != EngineStatus::Ok) return answer;
  if (alternative >= plan.routes.size())
    return {EngineStatus::NoRoute, "there is no alternative " + std::to_string(alternative), {}};
  for (const PlannedRoute& route : plan.routes)
    if (route.stops.size() > MAX_STOPS)
      return {EngineStatus::NoRoute, "the route has more stops than the listing holds", {}};
  std::string listing = DosListing(plan, o.miles ? DistanceUnit::Miles : DistanceUnit::Kilometres);
  // The listing of each route ends with a form feed; alternative N is the N+1st.
  size_t from = 0;
  for (size_t k = 0; k < alternative; ++k) from = listing.find('\f', from) + 1;
  const size_t end = listing.find('\f', from);
  listing = listing.substr(from, end == std::string::npos ? std::string::npos : end - from + 1);
  if (dos) {
    *text = listing;
  } else {
    PlaceBook book(*d_->route, &d_->sidecar);
    *text = TextListing(ReportOf(*d_, nodes, plan, o.exclude, book), listing);
  }
  return {};
}

EngineAnswer RouteEngine::Isochrone(LonLat position, const std::vector<unsigned>& minutes,
                                    std::vector<std::string>* polygons) {
  std::optional<Waypoint> origin = Snap(position, std::nullopt);
  if (!origin) return {EngineStatus::NoSegment, "the position is farther from every road than the snap limit", {}};
  std::vector<double> reach(d_->nodes.size(), -1);  // minutes from the node to the origin
  {
    std::lock_guard<std::mutex> lock(RouteCodeTurn());
    RouteSearch& search = d_->route->search;
    search.SetExcludedClasses(0);
    const NodeIndex to = static_cast<NodeIndex>(origin->node);
    reach[to] = 0;
    // One tree from the origin answers every node (each further search resumes it).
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
  const RoadNetwork& net = d_->route->network;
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
      const double south = cells[i].first * kCell, north = south + kCell;
      const double west = cells[i].second * kCell, east = (cells[j - 1].second + 1) * kCell;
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
