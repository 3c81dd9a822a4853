#include "presentation/route_query.h"

#include "screen/messages.h"
#include "screen/report.h"

namespace tarvik {

void ReportRouteFailure(const RouteOutcome& outcome, const char* destinationName) {
  switch (outcome.status) {
    case RouteStatus::Found:
    case RouteStatus::NoQuery:
      return;
    case RouteStatus::NoMemory:
      ReportError(Severity::NoMemory, MESSAGES[MSG_NO_MEMORY], outcome.bytesWanted);
      return;
    case RouteStatus::Unreachable:
      ReportError(Severity::Unreachable, MESSAGES[MSG_UNREACHABLE], destinationName ? destinationName : "");
      return;
  }
}

RouteLinks ComputeReportedRoute(RouteWorkspace& data, NodeIndex start, NodeIndex dest) {
  const RouteOutcome outcome = data.search.ComputeRoute(start, dest);
  if (outcome.status == RouteStatus::Found) return outcome.links;
  if (outcome.status == RouteStatus::Unreachable)
    ReportRouteFailure(outcome, data.names.PlaceNameOfNode(dest));
  else
    ReportRouteFailure(outcome, nullptr);
  return nullptr;
}

}  // namespace tarvik
