// tarvik-server: the route planner as an HTTP service speaking the OSRM v1 API and its own.
#include <sys/resource.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "network/data_directory.h"
#include "tools/server/http_server.h"
#include "tools/server/route_engine.h"
#include "tools/server/server_metrics.h"
#include "tools/server/service_router.h"
#include "tools/server/url_text.h"

namespace {

using namespace tarvik;
using namespace tarvik::server;

constexpr std::chrono::milliseconds kDrainLimit{4500};

void Say(const std::string& line) {
  const std::string text = "tarvik-server: " + line + "\n";
  [[maybe_unused]] ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
}

bool ParseListen(const std::string& text, std::string* address, uint16_t* port) {
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos) return false;
  std::string host = text.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  std::optional<uint64_t> p = ParseUnsigned(text.substr(colon + 1), 65535);
  if (!p || host.empty()) return false;
  *address = host;
  *port = static_cast<uint16_t>(*p);
  return true;
}

// Enough descriptors for the connections allowed (the soft limit is raised to the hard one).
void RaiseDescriptorLimit(size_t connections) {
  struct rlimit limit;
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  if (limit.rlim_cur >= connections + 64) return;
  limit.rlim_cur = limit.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &limit);
  if (limit.rlim_cur < connections + 64)
    Say("note: " + std::to_string(limit.rlim_cur) + " file descriptors allow fewer connections than " +
        std::to_string(connections));
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"tarvik-server: the route planner's HTTP service (the OSRM v1 API and /tarvik/v1/)"};
  std::string listen = "127.0.0.1:5000";
  unsigned threads = std::max(1u, std::min(16u, std::thread::hardware_concurrency()));
  size_t maxConnections = 4096;
  bool quiet = false;
  std::string directory;
  app.add_option("--listen", listen, "ADDRESS:PORT to listen on (port 0: any free one, printed)");
  app.add_option("--threads", threads, "worker threads")->check(CLI::Range(1u, 256u));
  app.add_option("--max-connections", maxConnections, "open connections at most; more are refused with 503")
      ->check(CLI::Range(static_cast<size_t>(1), static_cast<size_t>(1000000)));
  app.add_flag("--no-access-log", quiet, "no line per request on standard error");
  app.add_option("DATADIR", directory, "the data directory (default: the installed data set)");
  app.set_version_flag("--version", std::string("tarvik-server ") + TARVIK_VERSION);
  CLI11_PARSE(app, argc, argv);

  HttpServerConfig config;
  if (!ParseListen(listen, &config.address, &config.port)) {
    Say("--listen needs ADDRESS:PORT, such as 127.0.0.1:5000 (not '" + Printable(listen) + "')");
    return 2;
  }
  config.threads = threads;
  config.maxConnections = maxConnections;
  if (directory.empty()) directory = DefaultDataDirectory();

  std::string error;
  std::shared_ptr<RouteEngine> engine = RouteEngine::Load(directory, &error);
  if (!engine) {
    Say("the data in '" + Printable(directory, 400) + "' cannot be used: " + error);
    return 3;
  }
  EngineSlot slot;
  slot.Swap(engine);
  engine.reset();
  ServerMetrics metrics;
  HttpServer* serverRef = nullptr;
  RouterStatus status{[&] { return serverRef ? serverRef->InFlight() : 0; },
                      [&] { return serverRef ? serverRef->OpenConnections() : 0; }};
  ServiceRouter router(slot, metrics, QueryLimits{}, status);
  auto observer = [&metrics, quiet](const std::string& service, unsigned code, double seconds, std::string_view method,
                                    std::string_view target, size_t bytes, const std::string& remote) {
    metrics.Observe(service, code, seconds);
    if (quiet) return;
    char figures[96];
    std::snprintf(figures, sizeof figures, "\" %u %zu %.3fms\n", code, bytes, seconds * 1000);
    const std::string line = remote + " \"" + Printable(method, 16) + " " + Printable(target, 300) + figures;
    [[maybe_unused]] ssize_t n = ::write(STDERR_FILENO, line.data(), line.size());
  };
  RaiseDescriptorLimit(maxConnections);
  HttpServer server(
      config, [&router](const HttpRequestView& r) { return router.Handle(r); }, observer);
  serverRef = &server;
  if (!server.Listen(&error)) {
    Say(error);
    return 1;
  }
  server.HandleSignals([&](int signal) {
    if (signal == SIGHUP) {
      std::string why;
      std::shared_ptr<RouteEngine> fresh = RouteEngine::Load(directory, &why);
      if (!fresh) {
        ++slot.failedReloads;
        Say("reload refused, the data set " + slot.Current()->Id() + " keeps serving: " + why);
        return;
      }
      ++slot.reloads;
      Say("reloaded: data set " + fresh->Id() + " serves from now on");
      slot.Swap(std::move(fresh));
      return;
    }
    Say("draining: the requests in flight are answered, then the server ends");
    server.Drain(kDrainLimit);
  });
  Say("data set " + slot.Current()->Id() + " from '" + Printable(directory, 400) + "', listening on " + config.address +
      ":" + std::to_string(server.Port()) + " with " + std::to_string(threads) + " threads");
  server.Run();
  Say("stopped");
  return 0;
}
