// What the service answers at each path: the OSRM v1 services (route, table, nearest), Tarvik's own
// under /tarvik/v1/ (places, route, listing, isochrone), /health and /metrics. Each request takes
// the data set being served when it begins and keeps it to its end, so a reload swaps the next
// requests over and never the ones in flight.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "tools/server/http_server.h"
#include "tools/server/osrm_query.h"
#include "tools/server/route_engine.h"
#include "tools/server/server_metrics.h"

namespace tarvik::server {

// The data set being served; swapped whole.
class EngineSlot {
 public:
  std::shared_ptr<RouteEngine> Current() const;
  void Swap(std::shared_ptr<RouteEngine> engine);

  std::atomic<uint64_t> reloads{0};
  std::atomic<uint64_t> failedReloads{0};

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<RouteEngine> engine_;
};

struct RouterStatus {
  std::function<size_t()> inFlight;
  std::function<size_t()> connections;
};

class ServiceRouter {
 public:
  ServiceRouter(EngineSlot& slot, ServerMetrics& metrics, QueryLimits limits, RouterStatus status)
      : slot_(slot), metrics_(metrics), limits_(limits), status_(std::move(status)) {}

  HttpReply Handle(const HttpRequestView& request) const;

 private:
  HttpReply Osrm(std::string_view target, RouteEngine& engine) const;
  HttpReply Tarvik(std::string_view path, std::string_view query, RouteEngine& engine) const;

  EngineSlot& slot_;
  ServerMetrics& metrics_;
  QueryLimits limits_;
  RouterStatus status_;
};

}  // namespace tarvik::server
