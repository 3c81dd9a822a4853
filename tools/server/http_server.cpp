#include "tools/server/http_server.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <algorithm>
#include <csignal>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_set>

#include "tools/server/osrm_answer.h"

namespace tarvik::server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

class Session;

struct HttpServer::State : std::enable_shared_from_this<HttpServer::State> {
  HttpServerConfig config;
  RequestHandler handler;
  ReplyObserver observer;
  asio::io_context io;
  tcp::acceptor acceptor{io};
  std::optional<asio::signal_set> signals;
  std::function<void(int)> onSignal;
  std::atomic<bool> draining{false};
  std::atomic<size_t> inFlight{0};
  std::mutex sessionsMutex;
  std::unordered_set<Session*> sessions;
  std::optional<asio::steady_timer> drainTimer;

  State(HttpServerConfig c, RequestHandler h, ReplyObserver o)
      : config(std::move(c)), handler(std::move(h)), observer(std::move(o)) {}

  void Accept();
  void WaitSignal();
  void CheckDrained();
};

namespace {

std::string ErrorJson(const char* code, const std::string& message) { return OsrmErrorBody({code, message}); }

}  // namespace

// One connection: wait for a request (idle timeout), read it whole (read timeout), answer it, and
// go on while the connection is kept alive.
class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket&& socket, std::shared_ptr<HttpServer::State> state)
      : stream_(std::move(socket)),
        state_(std::move(state)),
        buffer_(kBufferLimit),
        readTimer_(stream_.get_executor()) {
    boost::system::error_code ec;
    const tcp::endpoint peer = stream_.socket().remote_endpoint(ec);
    if (!ec) remote_ = peer.address().to_string();
    stream_.socket().set_option(tcp::no_delay(true), ec);
  }

  void Start(bool refuse) {
    {
      std::lock_guard<std::mutex> lock(state_->sessionsMutex);
      state_->sessions.insert(this);
    }
    registered_ = true;
    auto self = shared_from_this();
    asio::dispatch(stream_.get_executor(), [self, refuse] {
      if (refuse) {
        self->SendError(503, "InvalidQuery", "too many connections; try again", false);
      } else {
        self->WaitForRequest();
      }
    });
  }

  ~Session() {
    if (!registered_) return;
    {
      std::lock_guard<std::mutex> lock(state_->sessionsMutex);
      state_->sessions.erase(this);
    }
    if (state_->draining) asio::post(state_->io, [state = state_] { state->CheckDrained(); });
  }

  // From the drain: close the connection unless a request is being answered (that one closes
  // itself after its reply).
  void CloseIfIdle() {
    asio::post(stream_.get_executor(), [self = shared_from_this()] {
      if (!self->busy_) {
        boost::system::error_code ec;
        self->stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
        self->stream_.close();
      }
    });
  }

 private:
  static constexpr size_t kBufferLimit = 64 * 1024;

  void WaitForRequest() {
    if (state_->draining) return Close();
    if (buffer_.size() > 0) return ReadRequest();  // a pipelined request is already here
    stream_.expires_after(state_->config.idleTimeout);
    stream_.async_read_some(buffer_.prepare(4096), [self = shared_from_this()](beast::error_code ec, size_t n) {
      if (ec) return self->Close();
      self->buffer_.commit(n);
      self->ReadRequest();
    });
  }

  void ReadRequest() {
    parser_.emplace();
    parser_->header_limit(static_cast<uint32_t>(state_->config.headerLimit));
    parser_->body_limit(state_->config.bodyLimit);
    // The read timeout is a timer of its own: the stream's expiry would close the socket, and the
    // client is to be told why it is dropped.
    stream_.expires_never();
    timedOut_ = false;
    readTimer_.expires_after(state_->config.readTimeout);
    readTimer_.async_wait([self = shared_from_this()](beast::error_code ec) {
      if (ec) return;
      self->timedOut_ = true;
      boost::system::error_code ignored;
      self->stream_.socket().cancel(ignored);
    });
    busy_ = true;
    started_ = Clock::now();
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code ec, size_t) { self->OnRead(ec); });
  }

  // Whether the request line was still being read when the header limit was passed (the parser
  // keeps the method and target once the line is whole, and consumes its bytes).
  bool RequestLineTooLong() const { return parser_->get().target().empty(); }

  void OnRead(beast::error_code ec) {
    readTimer_.cancel();
    if (timedOut_) return SendError(408, "InvalidQuery", "the request did not arrive in time", false);
    if (ec == http::error::end_of_stream || ec == asio::error::eof || ec == asio::error::connection_reset ||
        ec == asio::error::operation_aborted)
      return Close();
    if (ec == http::error::header_limit) {
      if (RequestLineTooLong()) return SendError(414, "TooBig", "the request line is too long", false);
      return SendError(431, "TooBig", "the request's headers are too large", false);
    }
    if (ec == http::error::body_limit) return SendError(413, "TooBig", "the request's body is too large", false);
    if (ec == http::error::buffer_overflow) return SendError(431, "TooBig", "the request is too large", false);
    if (ec) return SendError(400, "InvalidQuery", "the request is not HTTP/1.1: " + ec.message(), false);

    auto& request = parser_->get();
    const bool keepAlive = request.keep_alive() && !state_->draining;
    const std::string_view method(request.method_string().data(), request.method_string().size());
    const std::string_view target(request.target().data(), request.target().size());
    if (target.size() > state_->config.requestLineLimit)
      return SendError(414, "TooBig", "the request target is too long", false);
    if (request.version() != 11 && request.version() != 10)
      return SendError(400, "InvalidQuery", "unsupported HTTP version", false);

    HttpReply reply;
    const bool head = request.method() == http::verb::head;
    if (request.method() == http::verb::options) {
      reply.status = 204;
      reply.contentType.clear();
      reply.headers.push_back({"Access-Control-Allow-Methods", "GET, HEAD, OPTIONS"});
      reply.headers.push_back({"Access-Control-Allow-Headers", "*"});
    } else if (request.method() != http::verb::get && !head) {
      reply.status = 405;
      reply.body = ErrorJson("InvalidQuery", "only GET and HEAD are served");
      reply.headers.push_back({"Allow", "GET, HEAD, OPTIONS"});
    } else if (target.empty() || target[0] != '/') {
      reply.status = 400;
      reply.body = ErrorJson("InvalidUrl", "the request target must be a path");
    } else {
      state_->inFlight++;
      reply = state_->handler(HttpRequestView{method, target, head});
      state_->inFlight--;
    }
    Send(std::move(reply), keepAlive && request.version() == 11 ? true : keepAlive, head, std::string(method),
         std::string(target));
  }

  void SendError(unsigned status, const char* code, const std::string& message, bool keepAlive) {
    HttpReply reply;
    reply.status = status;
    reply.body = ErrorJson(code, message);
    reply.service = "http";
    Send(std::move(reply), keepAlive, false, "-", "-");
  }

  void Send(HttpReply reply, bool keepAlive, bool head, const std::string& method, const std::string& target) {
    busy_ = true;
    auto response = std::make_shared<http::response<http::string_body>>();
    response->version(11);
    response->result(reply.status);
    response->set(http::field::server, "tarvik-server");
    if (!reply.contentType.empty()) response->set(http::field::content_type, reply.contentType);
    response->set(http::field::access_control_allow_origin, "*");
    for (const auto& [name, value] : reply.headers) response->set(name, value);
    const size_t bytes = reply.body.size();
    response->body() = std::move(reply.body);
    response->keep_alive(keepAlive);
    response->prepare_payload();
    if (head) response->body().clear();  // Content-Length stays that of the GET answer
    const double seconds = std::chrono::duration<double>(Clock::now() - started_).count();
    if (state_->observer) state_->observer(reply.service, reply.status, seconds, method, target, bytes, remote_);
    stream_.expires_after(state_->config.writeTimeout);
    if (head) {
      auto serializer = std::make_shared<http::response_serializer<http::string_body>>(*response);
      serializer->split(true);
      http::async_write_header(stream_, *serializer,
                               [self = shared_from_this(), response, serializer, keepAlive](
                                   beast::error_code ec, size_t) { self->AfterWrite(ec, keepAlive); });
      return;
    }
    http::async_write(stream_, *response,
                      [self = shared_from_this(), response, keepAlive](beast::error_code ec, size_t) {
                        self->AfterWrite(ec, keepAlive);
                      });
  }

  void AfterWrite(beast::error_code ec, bool keepAlive) {
    busy_ = false;
    if (ec || !keepAlive || state_->draining) return Close();
    WaitForRequest();
  }

  void Close() {
    busy_ = false;
    boost::system::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
    stream_.close();
  }

  beast::tcp_stream stream_;
  std::shared_ptr<HttpServer::State> state_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  asio::steady_timer readTimer_;
  bool timedOut_ = false;
  std::string remote_ = "-";
  Clock::time_point started_ = Clock::now();
  bool busy_ = false;
  bool registered_ = false;
};

void HttpServer::State::Accept() {
  acceptor.async_accept(asio::make_strand(io), [this](beast::error_code ec, tcp::socket socket) {
    if (ec) {
      if (!acceptor.is_open() || draining) return;
      // Out of descriptors and the like: try again shortly instead of spinning.
      auto timer = std::make_shared<asio::steady_timer>(io, std::chrono::milliseconds(50));
      timer->async_wait([this, timer](beast::error_code) { Accept(); });
      return;
    }
    size_t open;
    {
      std::lock_guard<std::mutex> lock(sessionsMutex);
      open = sessions.size();
    }
    std::make_shared<Session>(std::move(socket), shared_from_this())->Start(open >= config.maxConnections);
    Accept();
  });
}

void HttpServer::State::WaitSignal() {
  signals->async_wait([this](beast::error_code ec, int number) {
    if (ec) return;
    if (onSignal) onSignal(number);
    if (signals) WaitSignal();
  });
}

void HttpServer::State::CheckDrained() {
  std::lock_guard<std::mutex> lock(sessionsMutex);
  if (sessions.empty()) io.stop();
}

HttpServer::HttpServer(HttpServerConfig config, RequestHandler handler, ReplyObserver observer)
    : state_(std::make_shared<State>(std::move(config), std::move(handler), std::move(observer))) {}

HttpServer::~HttpServer() {
  Stop();
  // Sessions and handlers hold the state; closing what is left frees them with the context.
  state_->acceptor.close();
}

bool HttpServer::Listen(std::string* error) {
  boost::system::error_code ec;
  const asio::ip::address address = asio::ip::make_address(state_->config.address, ec);
  if (ec) {
    *error = "'" + state_->config.address + "' is not an IP address";
    return false;
  }
  const tcp::endpoint endpoint(address, state_->config.port);
  auto& acceptor = state_->acceptor;
  if (acceptor.open(endpoint.protocol(), ec) || acceptor.set_option(asio::socket_base::reuse_address(true), ec) ||
      acceptor.bind(endpoint, ec) || acceptor.listen(asio::socket_base::max_listen_connections, ec)) {
    *error =
        "cannot listen on " + state_->config.address + ":" + std::to_string(state_->config.port) + ": " + ec.message();
    acceptor.close();
    return false;
  }
  return true;
}

uint16_t HttpServer::Port() const {
  boost::system::error_code ec;
  const tcp::endpoint endpoint = state_->acceptor.local_endpoint(ec);
  return ec ? 0 : endpoint.port();
}

void HttpServer::HandleSignals(std::function<void(int)> onSignal) {
  state_->onSignal = std::move(onSignal);
  state_->signals.emplace(state_->io, SIGTERM, SIGINT, SIGHUP);
  state_->WaitSignal();
}

void HttpServer::Run() {
  state_->Accept();
  std::vector<std::thread> threads;
  const unsigned count = std::max(1u, state_->config.threads);
  for (unsigned i = 1; i < count; ++i) threads.emplace_back([this] { state_->io.run(); });
  state_->io.run();
  for (std::thread& t : threads) t.join();
}

void HttpServer::Drain(std::chrono::milliseconds limit) {
  asio::post(state_->io, [state = state_, limit] {
    if (state->draining.exchange(true)) return;
    boost::system::error_code ec;
    state->acceptor.close(ec);
    if (state->signals) state->signals->cancel(ec);
    state->drainTimer.emplace(state->io, limit);
    state->drainTimer->async_wait([state](beast::error_code e) {
      if (!e) state->io.stop();
    });
    std::vector<std::shared_ptr<Session>> open;
    {
      std::lock_guard<std::mutex> lock(state->sessionsMutex);
      for (Session* s : state->sessions) {
        std::shared_ptr<Session> alive = s->weak_from_this().lock();
        if (alive) open.push_back(std::move(alive));
      }
    }
    for (auto& s : open) s->CloseIfIdle();
    state->CheckDrained();
  });
}

void HttpServer::Stop() { state_->io.stop(); }

size_t HttpServer::OpenConnections() const {
  std::lock_guard<std::mutex> lock(state_->sessionsMutex);
  return state_->sessions.size();
}

size_t HttpServer::InFlight() const { return state_->inFlight; }

}  // namespace tarvik::server
