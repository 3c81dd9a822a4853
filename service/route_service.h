// The route service: a request answered over shared route data in the caller's session, and the
// answer written in any output format. Every front end (the route tool, the HTTP service, the
// browser build) makes the same calls and so gives the same bytes:
//
//   RouteData (LoadRouteData, once) ........ shared by every thread, never written
//   RouteSession session(data) ............. one per thread
//   PlaceBook(data, sidecar).Resolve(...) .. the request's places to nodes
//   PlanRequest(data, session, request, nodes) -> RouteAnswer
//   WriteRouteAnswer(data, answer, request, &out) or PlanMatrix / WriteMatrix
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "dataset/route_data.h"
#include "dataset/route_session.h"
#include "service/route_matrix.h"
#include "service/route_plan.h"
#include "service/route_request.h"

namespace tarvik {

// The answer to a route request: the plan (its status, routes with legs, stops and links, and
// totals), the places it was planned through, the route type it was priced by and the classes
// avoided.
struct RouteAnswer {
  std::vector<NodeIndex> places;
  PlanAnswer plan;
  std::string routeType;  // "time", "distance", "weighted"
  std::vector<std::string> avoided;
  // By place: the point on a road that a position snapped onto (none for a named place or node).
  std::vector<std::optional<RoadSnap>> snaps;
};

// Sets the session's search for the request: its route type (or the data set's own) and the road
// classes it avoids.
void PrepareSession(RouteSession& session, const RouteRequest& request);

// Plans the request's route through the resolved places (request.places resolved in order).
RouteAnswer PlanRequest(const RouteData& data, RouteSession& session, const RouteRequest& request,
                        const std::vector<NodeIndex>& places);

// The places as they are planned: a position snapped at a node of its road (within AT_NODE_METRES)
// is that node, without its point (given at a place's node, it is that place); others stay.
void PlanAtNodes(const RoadNetwork& network, std::vector<NodeIndex>* places,
                 std::vector<std::optional<RoadSnap>>* snaps);

// The same for places that may be positions snapped onto roads (snaps by place, as PlaceAnswer has
// them): the route starts and ends at the snapped points, with the parts of their links; a position
// at a node starts or ends there (PlanAtNodes). The answer's snaps are the positions' as given.
RouteAnswer PlanSnappedRequest(const RouteData& data, RouteSession& session, const RouteRequest& request,
                               std::vector<NodeIndex> places, const std::vector<std::optional<RoadSnap>>& snaps);

// The same for a route through via points that are positions snapped onto roads (snaps by place,
// one for each): each leg from its start point or node to its end point or node; a via point is a
// stop of its own, on its road. No alternatives (a route with via points has none).
RouteAnswer PlanThroughPoints(const RouteData& data, RouteSession& session, const RouteRequest& request,
                              const std::vector<NodeIndex>& places, const std::vector<std::optional<RoadSnap>>& snaps);

// Writes a found answer in the request's format (or its link list): into *out, or nullopt with
// the reason when the format cannot hold it (the listing holds MAX_STOPS stops; GeoJSON and GPX
// need the sidecar's coordinates).
std::optional<std::string> WriteRouteAnswer(const RouteData& data, const RouteAnswer& answer,
                                            const RouteRequest& request, std::string* out);

// The matrix of the resolved places: false when the search ran out of memory. With snaps (by
// place, as PlaceAnswer has them) a position counts from its point on its road, as its route does.
bool PlanMatrix(RouteSession& session, const std::vector<NodeIndex>& places,
                std::vector<std::vector<MatrixCell>>* cells);
bool PlanMatrix(RouteSession& session, const std::vector<NodeIndex>& places,
                const std::vector<std::optional<RoadSnap>>& snaps, std::vector<std::vector<MatrixCell>>* cells);

// The matrix in the request's format (CSV, or JSON with --format=json), its places named as people
// read them (a name in several provinces with its province).
std::string WriteMatrix(const RouteData& data, const RouteRequest& request, const std::vector<NodeIndex>& places,
                        const std::vector<std::vector<MatrixCell>>& cells);

}  // namespace tarvik
