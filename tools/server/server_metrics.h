// The service's counters in Prometheus' text format: requests by service and status, a latency
// histogram by service, the requests in flight, the open connections and the data set's id.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace tarvik::server {

class ServerMetrics {
 public:
  static constexpr std::array<double, 13> kBuckets = {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05,
                                                      0.1,    0.25,  0.5,    1,     2.5,  10};

  void Observe(const std::string& service, unsigned status, double seconds);
  std::string Text(size_t inFlight, size_t connections, const std::string& datasetId, uint64_t reloads,
                   uint64_t failedReloads) const;

 private:
  struct Histogram {
    std::array<uint64_t, kBuckets.size()> buckets{};
    uint64_t count = 0;
    double sum = 0;
  };
  mutable std::mutex mutex_;
  std::map<std::pair<std::string, unsigned>, uint64_t> requests_;
  std::map<std::string, Histogram> latency_;
};

}  // namespace tarvik::server
