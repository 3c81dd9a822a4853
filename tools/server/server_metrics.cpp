#include "tools/server/server_metrics.h"

#include <cstdio>

namespace tarvik::server {

void ServerMetrics::Observe(const std::string& service, unsigned status, double seconds) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++requests_[{service, status}];
  Histogram& h = latency_[service];
  for (size_t i = 0; i < kBuckets.size(); ++i)
    if (seconds <= kBuckets[i]) ++h.buckets[i];
  ++h.count;
  h.sum += seconds;
}

std::string ServerMetrics::Text(size_t inFlight, size_t connections, const std::string& datasetId, uint64_t reloads,
                                uint64_t failedReloads) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string out;
  char line[1024];
  out += "# HELP tarvik_requests_total Requests answered, by service and HTTP status.\n";
  out += "# TYPE tarvik_requests_total counter\n";
  for (const auto& [key, count] : requests_) {
    std::snprintf(line, sizeof line, "tarvik_requests_total{service=\"%s\",status=\"%u\"} %llu\n", key.first.c_str(),
                  key.second, static_cast<unsigned long long>(count));
    out += line;
  }
  out += "# HELP tarvik_request_duration_seconds Time from a request's first byte to its answer.\n";
  out += "# TYPE tarvik_request_duration_seconds histogram\n";
  for (const auto& [service, h] : latency_) {
    for (size_t i = 0; i < kBuckets.size(); ++i) {
      std::snprintf(line, sizeof line, "tarvik_request_duration_seconds_bucket{service=\"%s\",le=\"%g\"} %llu\n",
                    service.c_str(), kBuckets[i], static_cast<unsigned long long>(h.buckets[i]));
      out += line;
    }
    std::snprintf(line, sizeof line,
                  "tarvik_request_duration_seconds_bucket{service=\"%s\",le=\"+Inf\"} %llu\n"
                  "tarvik_request_duration_seconds_sum{service=\"%s\"} %.6f\n"
                  "tarvik_request_duration_seconds_count{service=\"%s\"} %llu\n",
                  service.c_str(), static_cast<unsigned long long>(h.count), service.c_str(), h.sum, service.c_str(),
                  static_cast<unsigned long long>(h.count));
    out += line;
  }
  std::snprintf(line, sizeof line,
                "# HELP tarvik_requests_in_flight Requests being answered.\n# TYPE tarvik_requests_in_flight gauge\n"
                "tarvik_requests_in_flight %zu\n"
                "# HELP tarvik_open_connections Open client connections.\n# TYPE tarvik_open_connections gauge\n"
                "tarvik_open_connections %zu\n",
                inFlight, connections);
  out += line;
  out += "# HELP tarvik_dataset_info The data set being served.\n# TYPE tarvik_dataset_info gauge\n";
  out += "tarvik_dataset_info{id=\"" + datasetId + "\"} 1\n";
  std::snprintf(line, sizeof line,
                "# HELP tarvik_reloads_total Data set reloads swapped in.\n# TYPE tarvik_reloads_total counter\n"
                "tarvik_reloads_total %llu\n"
                "# HELP tarvik_reload_failures_total Reloads refused (the data set kept serving).\n"
                "# TYPE tarvik_reload_failures_total counter\ntarvik_reload_failures_total %llu\n",
                static_cast<unsigned long long>(reloads), static_cast<unsigned long long>(failedReloads));
  out += line;
  return out;
}

}  // namespace tarvik::server
