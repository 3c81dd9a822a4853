#include "service/route_service.h"

#include <cmath>
#include <cstdio>

#include "itinerary/stop_table.h"
#include "names/name_index.h"
#include "platform/text_encoding.h"
#include "service/place_resolver.h"
#include "service/route_formats.h"

namespace tarvik {

namespace {

// The link list: the two places' stored names, then per route one line a link (number, target,
// class, length) and its minutes and distance.
std::string LinksForm(const RouteData& data, const RouteAnswer& answer, bool dos) {
  PlaceBook book(data, nullptr);
  const NodeIndex from = answer.places.front(), to = answer.places.back();
  const std::string names = book.StoredName(from) + "\t" + book.StoredName(to);
  std::string out = (dos ? names : Latin1ToUtf8(names)) + "\n";
  const RoadNetwork& net = data.network;
  for (size_t k = 0; k < answer.plan.routes.size(); ++k) {
    if (k > 0) out += "\n";
    for (LinkIndex l : answer.plan.routes[k].Links()) {
      char line[64];
      std::snprintf(line, sizeof line, "%lu %u %u %u\n", static_cast<unsigned long>(l), net.LinkTarget(l),
                    net.LinkClass(l), net.LinkLength(l));
      out += line;
    }
    out += std::to_string(answer.plan.routes[k].minutes) + " " + std::to_string(answer.plan.routes[k].distance) + "\n";
  }
  return out;
}

// The road designation of a link as the stop table writes it.
std::string Designation(const RouteData& data, LinkIndex link) {
  char name[STOP_TEXT_SIZE] = "", road[STOP_TEXT_SIZE] = "";
  {
    NameLookup names(data.names);
    const char* stored = names.RoadNameOf(link);
    std::snprintf(name, sizeof name, "%s", stored ? stored : "");
  }
  return RoadDesignation(name, road) ? road : "";
}

// The road a stop takes: its designation as the stop's road, or with roadsOnly as its name (as /R
// names the stops).
void TakeRoad(const RouteData& data, LinkIndex link, bool roadsOnly, PlannedStop* stop) {
  const std::string road = Designation(data, link);
  if (roadsOnly)
    stop->name = road;
  else
    stop->road = road;
}

// The stops of a route that passes no link whole (its start and end on one road, or on two links
// of one node): the points and the node it passes, each with the road taken from there and the
// time and distance of the piece to the next (with roadsOnly named by that road, as /R names its
// stops), so that their figures add up to the route's. node: the route's one node, as the stop
// table lists it (NONODE for a piece from point to point).
std::vector<PlannedStop> LinklessStops(const RouteData& data, const PlannedStop& node,
                                       const std::optional<LinkPiece>& head, const std::optional<LinkPiece>& tail,
                                       const RoadSnap* start, const RoadSnap* end, bool roadsOnly) {
  std::vector<PlannedStop> stops;
  // Each piece's figures are the rounded totals after it less those before it, so that they add
  // up to the route's rounded total.
  double km = 0, minutes = 0;
  auto add = [&](PlannedStop stop, const std::optional<LinkPiece>& piece) {
    if (piece) {
      TakeRoad(data, piece->link, roadsOnly, &stop);
      const double toKm = km + piece->Length(data.network), toMinutes = minutes + piece->Minutes(data.network);
      stop.distance = static_cast<uint16_t>(std::lround(toKm) - std::lround(km));
      stop.time = static_cast<uint16_t>(std::lround(10 * toMinutes) - std::lround(10 * minutes));
      km = toKm;
      minutes = toMinutes;
    } else if (roadsOnly && !stops.empty()) {
      stop.name = stops.back().name;
    }
    stops.push_back(std::move(stop));
  };
  auto pointStop = [&](const RoadSnap& snap) {
    PlannedStop stop;
    stop.node = NONODE;
    stop.point = snap.point;
    return stop;
  };
  if (start) add(pointStop(*start), head);
  if (node.node != NONODE) {
    PlannedStop passed = node;
    passed.road.clear();
    passed.time = passed.distance = 0;
    add(passed, tail);
  }
  if (end) add(pointStop(*end), std::nullopt);
  uint32_t time = 0, distance = 0;
  for (PlannedStop& stop : stops) {
    stop.leg = 0;
    stop.totalTime = time;
    stop.totalDistance = distance;
    time += stop.time;
    distance += stop.distance;
  }
  return stops;
}

// A stop at a point on a road (a via point, or an end next to a leg along one road alone), with
// the road taken from there and the figures of the piece to the next stop.
PlannedStop PointStop(const RouteData& data, GeoPosition point, const std::optional<LinkPiece>& piece, bool roadsOnly) {
  PlannedStop stop;
  stop.node = NONODE;
  stop.point = point;
  if (piece) {
    TakeRoad(data, piece->link, roadsOnly, &stop);
    stop.distance = static_cast<uint16_t>(std::lround(piece->Length(data.network)));
    stop.time = static_cast<uint16_t>(std::lround(10 * piece->Minutes(data.network)));
  }
  return stop;
}

}  // namespace

RouteAnswer PlanThroughPoints(const RouteData& data, RouteSession& session, const RouteRequest& request,
                              const std::vector<NodeIndex>& places, const std::vector<std::optional<RoadSnap>>& snaps) {
  PrepareSession(session, request);
  RouteAnswer answer;
  answer.places = places;
  answer.snaps = snaps;
  answer.routeType = RouteTypeName(request.type.value_or(data.network.routeType));
  answer.avoided = request.avoided;
  const size_t n = places.size();
  const PlanOptions options{false, request.longDescription, request.roadsOnly};
  PlannedRoute route;
  std::vector<std::vector<PlannedStop>> legStops;
  std::vector<bool> direct;
  double pieceKm = 0, pieceMinutes = 0;
  // Each leg on its own, as between two places: from its start (a node, or the point on a road,
  // left along the road either way it may be driven) to its end, so that a route may turn at a via
  // point as it may at a via node.
  for (size_t i = 0; i + 1 < n; ++i) {
    SnappedEnds ends;
    const SnappedStatus status = ChooseSnappedEnds(session.search, snaps[i] ? &*snaps[i] : nullptr, places[i],
                                                   snaps[i + 1] ? &*snaps[i + 1] : nullptr, places[i + 1], &ends);
    NodeIndex from = ends.from, to = ends.to;
    if (ends.direct) from = to = data.network.LinkTarget(ends.direct->link);
    PlanAnswer leg = status == SnappedStatus::Found ? PlanRoute(data, session, {from, to}, options) : PlanAnswer{};
    if (status != SnappedStatus::Found || leg.status != PlanStatus::Found || leg.routes.empty()) {
      const bool noMemory = status == SnappedStatus::NoMemory || leg.status == PlanStatus::NoMemory;
      answer.plan.status = noMemory ? PlanStatus::NoMemory : PlanStatus::Unreachable;
      const std::string& shown = i + 1 < request.places.size() ? request.places[i + 1] : std::string();
      answer.plan.message = noMemory ? std::string("not enough memory for the route search")
                                     : "the location '" + EscapedForTerminal(shown) + "' can not be reached";
      if (!noMemory && !request.avoided.empty()) {
        answer.plan.message += " when avoiding ";
        for (size_t k = 0; k < request.avoided.size(); ++k) answer.plan.message += (k ? ", " : "") + request.avoided[k];
      }
      return answer;
    }
    PlannedLeg planned = leg.routes.front().legs.front();
    planned.head = ends.direct ? ends.direct : ends.head;
    planned.tail = ends.direct ? std::nullopt : ends.tail;
    for (const std::optional<LinkPiece>& piece : {planned.head, planned.tail})
      if (piece) {
        pieceKm += piece->Length(data.network);
        pieceMinutes += piece->Minutes(data.network);
      }
    route.minutes += planned.minutes;
    route.distance += planned.distance;
    route.legs.push_back(std::move(planned));
    direct.push_back(ends.direct.has_value());
    legStops.push_back(ends.direct ? std::vector<PlannedStop>() : leg.routes.front().stops);
  }
  route.distance += static_cast<uint32_t>(std::lround(pieceKm));
  route.minutes += static_cast<uint32_t>(std::lround(pieceMinutes));
  // The stops: each leg's, joined at a via node as a route through nodes joins them; a via point
  // on a road is a stop of its own between the last node before it (which takes the piece up to
  // it) and the first after it. The start and the end points are stops where their leg passes no
  // node (a leg along one road alone), else their pieces count in the totals as for two places.
  std::vector<PlannedStop>& stops = route.stops;
  for (size_t i = 0; i + 1 < n; ++i) {
    const PlannedLeg& leg = route.legs[i];
    std::vector<PlannedStop> own = legStops[i];
    for (PlannedStop& stop : own) stop.leg = i;
    if (i == 0) {
      if (direct[0]) stops.push_back(PointStop(data, snaps[0]->point, leg.head, request.roadsOnly));
    } else if (snaps[i]) {
      const PlannedLeg& before = route.legs[i - 1];
      if (!direct[i - 1] && before.tail && !stops.empty()) {
        const PlannedStop piece = PointStop(data, snaps[i]->point, before.tail, request.roadsOnly);
        PlannedStop& last = stops.back();
        if (request.roadsOnly)
          last.name = piece.name;
        else
          last.road = piece.road;
        last.distance = piece.distance;
        last.time = piece.time;
      }
      PlannedStop point = PointStop(data, snaps[i]->point, leg.head, request.roadsOnly);
      point.via = true;
      point.leg = i;
      stops.push_back(std::move(point));
    } else {
      if (!stops.empty()) stops.pop_back();
      if (!own.empty()) own.front().via = true;
    }
    stops.insert(stops.end(), own.begin(), own.end());
  }
  if (direct.back()) {
    PlannedStop end = PointStop(data, snaps.back()->point, std::nullopt, request.roadsOnly);
    if (request.roadsOnly && !stops.empty()) end.name = stops.back().name;
    end.leg = n - 2;
    stops.push_back(std::move(end));
  }
  uint32_t time = 0, distance = 0;
  if (!direct.front() && route.legs.front().head) {
    distance = static_cast<uint32_t>(std::lround(route.legs.front().head->Length(data.network)));
    time = static_cast<uint32_t>(std::lround(10 * route.legs.front().head->Minutes(data.network)));
  }
  for (PlannedStop& stop : stops) {
    stop.totalTime = time;
    stop.totalDistance = distance;
    time += stop.time;
    distance += stop.distance;
  }
  if (!stops.empty()) {
    stops.front().via = false;
    stops.back().via = false;
  }
  answer.plan.routes.push_back(std::move(route));
  return answer;
}

void PrepareSession(RouteSession& session, const RouteRequest& request) {
  if (request.type)
    session.search.SetRouteType(*request.type);
  else
    session.search.ClearRouteType();
  session.search.SetExcludedClasses(request.avoidMask);
}

RouteAnswer PlanRequest(const RouteData& data, RouteSession& session, const RouteRequest& request,
                        const std::vector<NodeIndex>& places) {
  PrepareSession(session, request);
  RouteAnswer answer;
  answer.places = places;
  answer.routeType = RouteTypeName(request.type.value_or(data.network.routeType));
  answer.avoided = request.avoided;
  answer.plan =
      PlanRoute(data, session, places, PlanOptions{request.alternatives, request.longDescription, request.roadsOnly});
  if (answer.plan.status == PlanStatus::Unreachable && !request.avoided.empty()) {
    answer.plan.message += " when avoiding ";
    for (size_t i = 0; i < request.avoided.size(); ++i) answer.plan.message += (i ? ", " : "") + request.avoided[i];
  }
  return answer;
}

namespace {

RouteAnswer PlanSnappedPlaces(const RouteData& data, RouteSession& session, const RouteRequest& request,
                              std::vector<NodeIndex> places, const std::vector<std::optional<RoadSnap>>& snaps) {
  const bool first = !snaps.empty() && snaps.front(), last = snaps.size() == places.size() && snaps.back();
  bool via = false;
  for (size_t i = 1; i + 1 < places.size() && i < snaps.size(); ++i) via = via || snaps[i];
  if (via && snaps.size() == places.size()) return PlanThroughPoints(data, session, request, places, snaps);
  if (places.size() < 2 || (!first && !last)) return PlanRequest(data, session, request, places);
  PrepareSession(session, request);
  // The ends: from the start point to a node and from a node to the end point, chosen against the
  // next place (a via point, or the end).
  SnappedEnds head, tail;
  const size_t n = places.size();
  SnappedStatus status = SnappedStatus::Found;
  if (n == 2) {
    status = ChooseSnappedEnds(session.search, first ? &*snaps.front() : nullptr, places[0],
                               last ? &*snaps.back() : nullptr, places[1], &head);
    tail = head;
  } else {
    if (first) status = ChooseSnappedEnds(session.search, &*snaps.front(), NONODE, nullptr, places[1], &head);
    if (last && status == SnappedStatus::Found)
      status = ChooseSnappedEnds(session.search, nullptr, places[n - 2], &*snaps.back(), NONODE, &tail);
  }
  if (status != SnappedStatus::Found) {
    RouteAnswer answer;
    answer.places = places;
    answer.snaps = snaps;
    answer.routeType = RouteTypeName(request.type.value_or(data.network.routeType));
    answer.avoided = request.avoided;
    answer.plan.status = status == SnappedStatus::NoMemory ? PlanStatus::NoMemory : PlanStatus::Unreachable;
    answer.plan.message = status == SnappedStatus::NoMemory
                              ? std::string("not enough memory for the route search")
                              : "the position '" + EscapedForTerminal(request.places.back()) + "' can not be reached";
    return answer;
  }
  std::optional<LinkPiece> headPiece, tailPiece;
  if (head.direct) {
    // One road alone: the route is the piece between the points, from the node ahead of it.
    places = {data.network.LinkTarget(head.direct->link), data.network.LinkTarget(head.direct->link)};
    headPiece = head.direct;
  } else {
    if (first) {
      places.front() = head.from;
      headPiece = head.head;
    }
    if (last) {
      places.back() = tail.to;
      tailPiece = tail.tail;
    }
  }
  RouteAnswer answer = PlanRequest(data, session, request, places);
  answer.snaps = snaps;
  for (PlannedRoute& route : answer.plan.routes) {
    if (route.legs.empty()) continue;
    route.legs.front().head = headPiece;
    route.legs.back().tail = tailPiece;
    double km = 0, minutes = 0;
    for (const std::optional<LinkPiece>& piece : {headPiece, tailPiece})
      if (piece) {
        km += piece->Length(data.network);
        minutes += piece->Minutes(data.network);
      }
    route.distance += static_cast<uint32_t>(std::lround(km));
    route.minutes += static_cast<uint32_t>(std::lround(minutes));
    if (n == 2 && route.Links().empty() && route.stops.size() == 1) {
      // No link is passed whole: the stops are the points and the node between them.
      PlannedStop node = route.stops.front();
      if (head.direct) node.node = NONODE;
      route.stops = LinklessStops(data, node, headPiece, tailPiece, first ? &*snaps.front() : nullptr,
                                  last ? &*snaps.back() : nullptr, request.roadsOnly);
      continue;
    }
    // The stops lie beyond the head: their totals count it.
    if (headPiece && !head.direct) {
      const uint32_t headKm = static_cast<uint32_t>(std::lround(headPiece->Length(data.network)));
      const uint32_t headTime = static_cast<uint32_t>(std::lround(10 * headPiece->Minutes(data.network)));
      for (PlannedStop& s : route.stops) {
        s.totalDistance += headKm;
        s.totalTime += headTime;
      }
    }
  }
  return answer;
}

}  // namespace

void PlanAtNodes(const RoadNetwork& network, std::vector<NodeIndex>* places,
                 std::vector<std::optional<RoadSnap>>* snaps) {
  for (size_t i = 0; i < places->size() && i < snaps->size(); ++i) {
    if (!(*snaps)[i]) continue;
    const NodeIndex node = NodeAtSnap(network, *(*snaps)[i]);
    if (node == NONODE) continue;
    (*places)[i] = node;
    (*snaps)[i].reset();
  }
}

RouteAnswer PlanSnappedRequest(const RouteData& data, RouteSession& session, const RouteRequest& request,
                               std::vector<NodeIndex> places, const std::vector<std::optional<RoadSnap>>& snaps) {
  std::vector<std::optional<RoadSnap>> planned = snaps;
  PlanAtNodes(data.network, &places, &planned);
  RouteAnswer answer = PlanSnappedPlaces(data, session, request, std::move(places), planned);
  answer.snaps = snaps;  // where each position lay, for the answer's forms
  return answer;
}

std::optional<std::string> WriteRouteAnswer(const RouteData& data, const RouteAnswer& answer,
                                            const RouteRequest& request, std::string* out) {
  if (request.links) {
    *out = LinksForm(data, answer, request.format == OutputFormat::Dos);
    return std::nullopt;
  }
  const DataSetSidecar* sidecar = data.hasSidecar ? &data.sidecar : nullptr;
  if (FormatNeedsCoordinates(request.format) && sidecar == nullptr)
    return std::string("the data set has no coordinates for this format");
  PlaceBook book(data, sidecar);
  RouteReport report;
  report.places = answer.places;
  report.plan = answer.plan;
  report.routeType = answer.routeType;
  report.network = &data.network;
  report.avoided = answer.avoided;
  report.sidecar = sidecar;
  report.shapes = &data.shapes;
  report.snaps = answer.snaps;
  report.book = &book;
  switch (request.format) {
    case OutputFormat::Text:
    case OutputFormat::Dos: {
      for (const PlannedRoute& route : answer.plan.routes) {
        if (route.stops.size() > MAX_STOPS)
          return "the route has " + std::to_string(route.stops.size()) + " stops; the listing holds " +
                 std::to_string(MAX_STOPS) + " (the JSON, GeoJSON and GPX forms have them all)";
      }
      const std::string dos = DosListing(answer.plan, request.unit);
      *out = request.format == OutputFormat::Dos ? dos : TextListing(report, dos);
      break;
    }
    case OutputFormat::Json:
      *out = FormatJson(report);
      break;
    case OutputFormat::GeoJson:
      *out = FormatGeoJson(report);
      break;
    case OutputFormat::Gpx:
      *out = FormatGpx(report);
      break;
    case OutputFormat::Csv:
      *out = FormatCsv(report);
      break;
  }
  return std::nullopt;
}

bool PlanMatrix(RouteSession& session, const std::vector<NodeIndex>& places,
                std::vector<std::vector<MatrixCell>>* cells) {
  return ComputeMatrix(session, places, cells);
}

bool PlanMatrix(RouteSession& session, const std::vector<NodeIndex>& places,
                const std::vector<std::optional<RoadSnap>>& snaps, std::vector<std::vector<MatrixCell>>* cells) {
  std::vector<MatrixPlace> table;
  for (size_t i = 0; i < places.size(); ++i)
    table.push_back(MatrixPlace{places[i], i < snaps.size() ? snaps[i] : std::nullopt});
  return ComputeTable(session, table, table, cells);
}

std::string WriteMatrix(const RouteData& data, const RouteRequest& request, const std::vector<NodeIndex>& places,
                        const std::vector<std::vector<MatrixCell>>& cells) {
  PlaceBook book(data, data.hasSidecar ? &data.sidecar : nullptr);
  std::vector<std::string> names;
  for (NodeIndex n : places) {
    const std::string stored = book.StoredName(n);
    names.push_back(stored.empty() ? "node " + std::to_string(n) : book.ShownName(stored));
  }
  // One name in several provinces ("Yenice") would give columns that cannot be told apart: such
  // names carry their province, as the place would be given ("Yenice, Ankara").
  std::vector<std::string> labels = names;
  for (size_t i = 0; i < places.size(); ++i) {
    for (size_t k = 0; k < places.size(); ++k) {
      if (names[k] != names[i] || places[k] == places[i]) continue;
      const std::string province = book.Province(book.StoredName(places[i]));
      if (!province.empty()) labels[i] = names[i] + ", " + province;
      break;
    }
  }
  return request.format == OutputFormat::Json ? MatrixJson(labels, places, cells) : MatrixCsv(labels, cells);
}

}  // namespace tarvik
