// The HTTP/1.1 front of the service, on Boost.Beast over Asio: one event loop run by a pool of
// threads, every connection a small state machine on its own strand, so that a thousand idle or
// slow connections hold a socket each and no thread. Keep-alive and pipelining (requests already
// in the buffer are answered in order), limits on the request line, the headers and the body
// (414, 431, 413), an idle timeout between requests and a read timeout for a whole request (a
// client that sends a byte a second is cut off), a write timeout (a client that stops reading is
// dropped). Every refusal is a JSON body as the service's others.
//
// The handler runs on the pool's threads and must be safe to call from several at once.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvik::server {

struct HttpRequestView {
  std::string_view method;
  std::string_view target;
  bool head = false;  // a HEAD request: the reply's body is measured, not sent
};

struct HttpReply {
  unsigned status = 200;
  std::string contentType = "application/json; charset=utf-8";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string service = "other";  // the metrics' label
};

using RequestHandler = std::function<HttpReply(const HttpRequestView&)>;

// Called once for every reply sent (also the server's own refusals), from any pool thread.
using ReplyObserver =
    std::function<void(const std::string& service, unsigned status, double seconds, std::string_view method,
                       std::string_view target, size_t bytes, const std::string& remote)>;

struct HttpServerConfig {
  std::string address = "127.0.0.1";
  uint16_t port = 5000;
  unsigned threads = 4;
  size_t maxConnections = 4096;
  size_t requestLineLimit = 8192;                // bytes of the target (414 above)
  size_t headerLimit = 16384;                    // bytes of the request line and headers together (431 above)
  size_t bodyLimit = 16384;                      // bytes of a request body (413 above)
  std::chrono::milliseconds idleTimeout{30000};  // between requests of a kept-alive connection
  std::chrono::milliseconds readTimeout{10000};  // from a request's first byte to its end
  std::chrono::milliseconds writeTimeout{10000};
};

class HttpServer {
 public:
  HttpServer(HttpServerConfig config, RequestHandler handler, ReplyObserver observer);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds and listens; false with the reason when the address cannot be had.
  bool Listen(std::string* error);
  uint16_t Port() const;

  // Calls onSignal on a pool thread for each SIGTERM, SIGINT or SIGHUP while the server runs.
  void HandleSignals(std::function<void(int)> onSignal);

  // Runs the pool until Stop() or the end of a drain; returns when every thread is done.
  void Run();

  // Stops accepting, answers the requests in flight (with "Connection: close"), closes idle
  // connections, and ends Run() when none is left or after `limit`.
  void Drain(std::chrono::milliseconds limit);
  void Stop();

  size_t OpenConnections() const;
  size_t InFlight() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace tarvik::server
