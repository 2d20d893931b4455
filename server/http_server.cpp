/*
 * Serves the account service over HTTP or HTTPS, with an optional second plain listener for
 * metrics and health. Accept takes a slot for a new socket and hands it to a Connection, which
 * loops through asynchronous steps: wait, judge the head, read the body, dispatch, send. Service
 * calls run on one of two worker pools, and their replies are posted back to the connection's
 * strand, so workers leave its state alone. Impl holds what connections share: slots, metrics,
 * pools and the stopping flag. Start binds before it runs the I/O threads; Stop ends the pools
 * before the I/O loop they post to.
 */
#include "server/http_server.h"

#include "server/http_form.h"
#include "protocol/requests.h"
#include "protocol/validation.h"
#include "server/service_texts.h"
#include "server/worker_pool.h"

// Inlined at -O2, GCC 12 sees a possible null pointer in Asio's scheduler: the thread's entry
// there is only looked up from a thread that runs the scheduler, where it always exists.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnull-dereference"
#include <boost/asio/dispatch.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#pragma GCC diagnostic pop

#include <algorithm>
#include <atomic>
#include <iostream>
#include <limits>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using SteadyClock = std::chrono::steady_clock;

namespace {

constexpr const char* kTextType = "text/plain; charset=utf-8";

// Converts between Boost's view type and the standard one without copying, so the result is good
// only as long as the request it points into.
std::string_view View(beast::string_view text) { return {text.data(), text.size()}; }

// The length is checked first because std::equal reads prefix.size() characters of text unchecked.
// The casts matter too: std::tolower is undefined for a negative char.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         });
}

// "/zt_Login.php" gives "zt_Login"; anything else gives nothing.
std::optional<std::string> ScriptOfPath(std::string_view path) {
  constexpr std::string_view kSuffix = ".php";
  // At least one character must stand between prefix and suffix: "/zt_.php" has 8 characters,
  // which is 4 + 4, and is turned away.
  if (path.size() <= 4 + kSuffix.size() || path.substr(0, 4) != "/zt_" ||
      path.substr(path.size() - kSuffix.size()) != kSuffix) {
    return std::nullopt;
  }
  // Drops the slash and the suffix: "/zt_Login.php" has 13 characters, so 13 - 1 - 4 = 8 are taken
  // from position 1.
  const std::string_view name = path.substr(1, path.size() - 1 - kSuffix.size());
  for (char c : name.substr(3)) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return std::nullopt;
  }
  return std::string(name);
}

// Scripts that only read may also be fetched with GET (and HEAD); every other one changes
// something, and a GET would put its session into addresses, histories and logs.
bool ReadOnlyScript(std::string_view script) {
  return script == protocol::kScriptInit || script == protocol::kScriptBanList;
}

bool HashesPasswords(std::string_view script) {
  return script == protocol::kScriptLogin || script == protocol::kScriptRegister ||
         script == protocol::kScriptChangePassword || script == protocol::kScriptResetPassword;
}

}  // namespace

// State shared by the listeners and connections. Connections hold a plain reference to it, so it
// must outlive the last handler that owns one. The options are a reference as well, into the
// HttpServer that owns this object.
struct HttpServer::Impl {
  Impl(AccountService& s, const HttpOptions& o, AccessLog* l, std::function<bool()> h)
      : service(s),
        options(o),
        log(l),
        health(std::move(h)),
        workers(o.threads, o.queue_limit),
        password_workers(o.password_threads, o.password_queue) {}

  // A connection that holds no slot is refused before any byte of it is read.
  bool TakeSlot(const std::string& address) {
    // Check and increment happen under one lock, so two sockets accepted at the same moment cannot
    // both take the last slot.
    std::lock_guard lock(slots_mutex);
    if (metrics.open_connections.load() >= options.max_connections) {
      metrics.CountRefusal(Refusal::TooManyConnections);
      return false;
    }
    // Many clients may arrive through one listed proxy, so the limit per address does not apply to
    // it; the total limit above still does.
    const bool exempt = std::find(options.trusted_proxies.begin(), options.trusted_proxies.end(), address) !=
                        options.trusted_proxies.end();
    int& count = per_address[address];
    if (!exempt && count >= options.max_connections_per_address) {
      // The lookup has just created an entry for a new address. With a limit of zero it would stay
      // behind, as no connection would come to release it.
      if (count == 0) per_address.erase(address);
      metrics.CountRefusal(Refusal::TooManyFromAddress);
      return false;
    }
    ++count;
    ++metrics.open_connections;
    return true;
  }

  // Counterpart of a successful TakeSlot, called from the destructor of Connection. Entries are
  // erased when their count reaches zero, so the map does not grow with every address ever seen.
  void ReleaseSlot(const std::string& address) {
    std::lock_guard lock(slots_mutex);
    auto it = per_address.find(address);
    if (it != per_address.end() && --it->second <= 0) per_address.erase(it);
    --metrics.open_connections;
  }

  // The pool figures are read one after another while the text is built, so they need not belong
  // to the same instant.
  std::string RenderMetrics() const {
    return metrics.Render({
        {"zt_worker_queue_length", "Requests waiting for a script worker.", static_cast<double>(workers.Queued())},
        {"zt_worker_busy", "Script workers running a request.", static_cast<double>(workers.Busy())},
        {"zt_password_queue_length", "Requests waiting for a password worker.",
         static_cast<double>(password_workers.Queued())},
        {"zt_password_busy", "Password workers hashing.", static_cast<double>(password_workers.Busy())},
    });
  }

  template <class Stream>
  void Serve(std::shared_ptr<Stream> stream, std::string address, bool operations);
  void Accept(tcp::acceptor& acceptor, bool operations);

  AccountService& service;
  const HttpOptions& options;
  AccessLog* log;
  std::function<bool()> health;
  Metrics metrics;
  std::mutex slots_mutex;
  std::map<std::string, int> per_address;
  // Set by Stop and not cleared again. Handlers on several threads read it to end accepting, to
  // drop a connection before its next request and to close after the current reply.
  std::atomic<bool> stopping{false};
  WorkerPool workers;
  WorkerPool password_workers;
  std::optional<asio::ssl::context> tls;
  // Declared after the slots, the metrics and the TLS context, so it is destroyed before them.
  // Handlers still pending inside it may own connections, whose destructors call ReleaseSlot and
  // whose streams use that context.
  std::optional<asio::io_context> io;
  std::optional<tcp::acceptor> acceptor;
  std::optional<tcp::acceptor> operations_acceptor;
  std::vector<std::thread> io_threads;
};

namespace {

// An answer on its way to Send. Setting close ends the connection whatever the client asked for;
// the headers are applied after the defaults and may replace them.
struct Reply {
  http::status status = http::status::ok;
  std::string body;
  bool close = false;
  std::vector<std::pair<http::field, std::string>> headers;
};

// Most refusals come before the body has been read. Its bytes would be taken for the next request
// if the connection stayed open, so the reply closes it.
Reply Refused(http::status status, std::string_view body) {
  Reply r;
  r.status = status;
  r.body = std::string(body);
  r.close = true;
  return r;
}

// One client connection: its requests are read under deadlines, run on a worker pool and
// answered in turn. Its slot is given back when the last handler lets go of it.
template <class Stream>
class Connection : public std::enable_shared_from_this<Connection<Stream>> {
 public:
  Connection(HttpServer::Impl& server, std::shared_ptr<Stream> stream, std::string address, bool operations)
      : server_(server), stream_(std::move(stream)), peer_(std::move(address)), operations_(operations) {}
  ~Connection() { server_.ReleaseSlot(peer_); }

  void Start() {
    if constexpr (std::is_same_v<Stream, beast::ssl_stream<beast::tcp_stream>>) {
      // There is no request to time yet, so the handshake gets both allowances together. Running
      // out of time ends in the error branch below.
      Lowest().expires_after(server_.options.idle_timeout + server_.options.request_timeout);
      stream_->async_handshake(asio::ssl::stream_base::server,
                               [self = this->shared_from_this()](beast::error_code ec) {
                                 if (ec) return self->Drop();
                                 self->WaitForRequest();
                               });
    } else {
      WaitForRequest();
    }
  }

 private:
  beast::tcp_stream& Lowest() { return beast::get_lowest_layer(*stream_); }

  void WaitForRequest() {
    if (server_.stopping) return Drop();
    // A client may send its next request without waiting for the answer. Its first bytes are then
    // in the buffer already, and waiting for more could leave a complete request unanswered until
    // the idle timeout.
    if (buffer_.size() > 0) return ReadHead();
    Lowest().expires_after(server_.options.idle_timeout);
    stream_->async_read_some(buffer_.prepare(4096), [self = this->shared_from_this()](beast::error_code ec,
                                                                                         std::size_t n) {
      // An idle connection is closed without a word: it asked for nothing.
      if (ec) return self->Drop();
      // Only committed bytes count as content of the buffer; without this ReadHead would miss the
      // start of the request.
      self->buffer_.commit(n);
      self->ReadHead();
    });
  }

  void ReadHead() {
    // A Beast parser handles a single message, so each request gets a new one. The buffer is kept,
    // since it may already hold part of the request after this one.
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(server_.options.max_header_bytes));
    // The body's length is judged with the rest of the head in CheckHead, so that a refusal
    // for another reason (an encoding) is the one given. "No limit" is the largest value:
    // Beast 1.74 takes a length to exceed boost::none.
    parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
    // Taken once the first bytes are there, so the duration in the log leaves out the idle wait.
    started_ = SteadyClock::now();
    // One deadline for the head and the body: a request trickled in byte by byte gets no more
    // time than one sent at once.
    Lowest().expires_after(server_.options.request_timeout);
    http::async_read_header(*stream_, buffer_, *parser_,
                            [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                              self->OnHead(ec);
                            });
  }

  // Refusals that need no more than the head, so a body that is refused is never read.
  std::optional<Reply> CheckHead() {
    // An empty result lets the request go on. Besides the verdict, this leaves path_ for the log
    // and script_ for Dispatch.
    const auto& req = parser_->get();
    int fields = 0;
    int lengths = 0;
    for (const auto& field : req) {
      ++fields;
      if (field.name() == http::field::content_length) {
        ++lengths;
        // A list in one field counts like repeated fields: "5, 5" brings lengths to 2 and is
        // refused, although both numbers agree.
        if (field.value().find(',') != beast::string_view::npos) ++lengths;
      }
    }
    if (fields > server_.options.max_header_fields) {
      server_.metrics.CountRefusal(Refusal::HeaderTooLarge);
      return Refused(http::status::request_header_fields_too_large, texts::kHeadersTooLarge);
    }
    // One length, said once: two lengths would let two readers of one stream disagree on
    // where a request ends.
    if (lengths > 1) {
      server_.metrics.CountRefusal(Refusal::BadRequest);
      return Refused(http::status::bad_request, texts::kBadRequest);
    }
    if (req.find(http::field::content_encoding) != req.end()) {
      server_.metrics.CountRefusal(Refusal::ContentEncoding);
      return Refused(http::status::unsupported_media_type, texts::kEncodedBody);
    }
    // A chunked body announces no length and passes here; the limit set in ReadBody catches it
    // while it is being read.
    if (const auto length = parser_->content_length(); length && *length > server_.options.max_body_bytes) {
      server_.metrics.CountRefusal(Refusal::BodyTooLarge);
      return Refused(http::status::payload_too_large, texts::kBodyTooLarge);
    }
    const auto te = req.find(http::field::transfer_encoding);
    if (te != req.end() && !beast::iequals(te->value(), "chunked")) {
      server_.metrics.CountRefusal(Refusal::BadRequest);
      return Refused(http::status::bad_request, texts::kBadRequest);
    }
    const std::string_view target = View(req.target());
    const std::string_view path = target.substr(0, target.find('?'));
    // Set before the path and method are judged, so that a 404 or 405 appears in the log with its
    // path.
    path_ = LoggablePath(path);
    const http::verb method = req.method();
    const bool get = method == http::verb::get || method == http::verb::head;
    auto not_allowed = [&](std::string_view allow) {
      server_.metrics.CountRefusal(Refusal::Method);
      Reply r = Refused(http::status::method_not_allowed, texts::kPostOnly);
      r.headers.emplace_back(http::field::allow, std::string(allow));
      return r;
    };
    if (operations_) {
      if (path != "/metrics" && path != "/health") return Refused(http::status::not_found, texts::kUnknownScript);
      if (!get) return not_allowed("GET, HEAD");
      return std::nullopt;
    }
    // script_ stays empty for this path, and that is how Dispatch recognises the verification
    // link.
    if (path == "/verify") {
      // The link of a mail is opened by a browser; fetching it is the one GET that changes.
      if (method != http::verb::get) return not_allowed("GET");
      return std::nullopt;
    }
    auto script = ScriptOfPath(path);
    // Existence is checked before the method, so a GET for an unknown script is answered with 404
    // and not 405.
    if (!script || !AccountService::IsScript(*script)) return Refused(http::status::not_found, texts::kUnknownScript);
    script_ = std::move(script);
    if (method == http::verb::post) return std::nullopt;
    if (get && ReadOnlyScript(*script_)) return std::nullopt;
    // The Allow header names what would have worked: PUT on a read-only script is told "GET, HEAD,
    // POST", GET on another one just "POST".
    return not_allowed(ReadOnlyScript(*script_) ? "GET, HEAD, POST" : "POST");
  }

  void OnHead(beast::error_code ec) {
    if (ec) return OnReadError(ec);
    if (auto refusal = CheckHead()) return Send(std::move(*refusal));
    auto& req = parser_->get();
    // Such a client holds its body back until it gets the interim answer. CheckHead has run by
    // now, so a request refused for its head gets the final reply instead.
    if (beast::iequals(req[http::field::expect], "100-continue")) {
      // The write refers to this object until it completes, so it lives in a member and not on the
      // stack.
      continue_.emplace(http::status::continue_, req.version());
      http::async_write(*stream_, *continue_, [self = this->shared_from_this()](beast::error_code e, std::size_t) {
        if (e) return self->Drop();
        self->ReadBody();
      });
      return;
    }
    ReadBody();
  }

  void ReadBody() {
    // Replaces the unlimited value set in ReadHead. A chunked body that grows past it fails with
    // body_limit and is handled in OnReadError.
    parser_->body_limit(server_.options.max_body_bytes);
    http::async_read(*stream_, buffer_, *parser_, [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return self->OnReadError(ec);
      self->Dispatch();
    });
  }

  // Shared by the reads of head and body. Timeouts, exceeded limits and malformed input are
  // counted as refusals; a peer that has gone, or a cancelled read, has nobody left to answer and
  // is dropped uncounted.
  void OnReadError(beast::error_code ec) {
    if (ec == beast::error::timeout) {
      server_.metrics.CountRefusal(Refusal::Timeout);
      return Send(Refused(http::status::request_timeout, texts::kRequestTimeout));
    }
    if (ec == http::error::header_limit) {
      server_.metrics.CountRefusal(Refusal::HeaderTooLarge);
      return Send(Refused(http::status::request_header_fields_too_large, texts::kHeadersTooLarge));
    }
    if (ec == http::error::body_limit) {
      server_.metrics.CountRefusal(Refusal::BodyTooLarge);
      return Send(Refused(http::status::payload_too_large, texts::kBodyTooLarge));
    }
    if (ec == http::error::end_of_stream || ec == asio::error::eof || ec == asio::error::connection_reset ||
        ec == asio::ssl::error::stream_truncated || ec == asio::error::operation_aborted) {
      return Drop();
    }
    server_.metrics.CountRefusal(Refusal::BadRequest);
    Send(Refused(http::status::bad_request, texts::kBadRequest));
  }

  void Dispatch() {
    // The request is complete, and waiting for a worker must not run into the read deadline. Send
    // sets a new one for the write.
    Lowest().expires_never();
    const auto& req = parser_->get();
    const std::string_view target = View(req.target());
    const std::size_t question = target.find('?');
    const std::string_view query = question == std::string_view::npos ? std::string_view() : target.substr(question + 1);
    const std::string forwarded(View(req["X-Forwarded-For"]));
    address_ = ClientAddress(peer_, forwarded, server_.options.trusted_proxies);
    head_ = req.method() == http::verb::head;
    keep_alive_ = req.keep_alive();

    if (operations_) {
      const std::string_view path = target.substr(0, question);
      // CheckHead let through just "/metrics" and "/health", so there is a slash to remove; the
      // rest names the request in the counts.
      script_ = std::string(path.substr(1));
      // Answered right here without a worker, so the metrics can still be read while both queues
      // are full.
      if (path == "/metrics") {
        Reply r;
        r.body = server_.RenderMetrics();
        r.headers.emplace_back(http::field::content_type, "text/plain; version=0.0.4; charset=utf-8");
        return Send(std::move(r));
      }
      // The check takes a place in the script queue, so a full queue gives 503 just as a failed
      // check does. Without a health function the answer is 503 too.
      return RunOn(server_.workers, [&server = server_] {
        const bool ok = server.health && server.health();
        return ScriptReply{ok ? 200 : 503, ok ? "ok" : std::string(texts::kUnhealthy)};
      });
    }

    FormFields fields;
    // Fields of the address come first and those of a form body are appended after them, so a name
    // given in both places appears twice.
    AppendFormFields(query, fields);
    if (!script_) {
      // The verification link.
      std::string token;
      // The last one wins: "token=a&token=b" verifies b.
      for (const auto& [name, value] : fields) {
        if (name == "token") token = value;
      }
      script_ = "verify";
      return RunOn(server_.workers, [&service = server_.service, token] { return service.VerifyEmail(token); });
    }
    // A prefix is compared because the type may carry parameters, as in "; charset=UTF-8". A body
    // of another type adds no fields.
    if (StartsWithNoCase(View(req[http::field::content_type]), "application/x-www-form-urlencoded")) {
      AppendFormFields(req.body(), fields);
    }
    // Every text the service stores or compares is UTF-8; the databases differ on anything else
    // (one keeps the bytes, the other refuses the statement), so it is refused here alike.
    for (const auto& [name, value] : fields) {
      if (protocol::IsValidUtf8(name) && protocol::IsValidUtf8(value)) continue;
      server_.metrics.CountRefusal(Refusal::BadRequest);
      // The name may itself be the invalid text, while the reply is declared as UTF-8. Keeping 64
      // bytes and turning those outside printable ASCII into "?" makes it valid, even if the cut
      // splits a character.
      std::string shown = name.substr(0, 64);
      for (char& c : shown) {
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
      }
      return Send(Refused(http::status::bad_request, std::string(texts::kNotUtf8) + shown));
    }
    ScriptRequest request;
    request.script = *script_;
    request.peer_address = address_;
    request.fields = std::move(fields);
    // Hashing has its own threads and queue, so a rush of logins does not take workers from the
    // other scripts.
    WorkerPool& pool = HashesPasswords(*script_) ? server_.password_workers : server_.workers;
    // The request is moved into the job, which refers to the service but not to this connection,
    // because it runs on a worker thread outside the strand.
    RunOn(pool, [&service = server_.service, request = std::move(request)] { return service.Handle(request); });
  }

  template <class Work>
  void RunOn(WorkerPool& pool, Work work) {
    // The job owns the connection, which keeps it alive while no read or write is pending. The
    // worker does not call Send itself: it posts the reply to the stream's executor, where the
    // connection's other handlers run.
    const bool taken = pool.TrySubmit([self = this->shared_from_this(), work = std::move(work)]() mutable {
      ScriptReply reply = work();
      asio::post(self->stream_->get_executor(), [self, reply = std::move(reply)]() mutable {
        Reply r;
        r.status = static_cast<http::status>(reply.status);
        r.body = std::move(reply.body);
        self->Send(std::move(r));
      });
    });
    if (taken) return;
    server_.metrics.CountRefusal(&pool == &server_.password_workers ? Refusal::PasswordBusy : Refusal::QueueFull);
    // The request has been read to its end, so unlike Refused this reply may leave the connection
    // open for another try.
    Reply busy;
    busy.status = http::status::service_unavailable;
    busy.body = std::string(texts::kBusy);
    busy.headers.emplace_back(http::field::retry_after, "1");
    Send(std::move(busy));
  }

  void Send(Reply reply) {
    // keep_alive_ is true only after Dispatch has read it from a complete request, so a refusal
    // made earlier closes in any case.
    const bool keep = keep_alive_ && !reply.close && !server_.stopping;
    response_.emplace(reply.status, 11);
    response_->set(http::field::content_type, kTextType);
    // set replaces a field of the same name, which lets the metrics reply put its own content type
    // over the default.
    for (auto& [field, value] : reply.headers) response_->set(field, value);
    response_->keep_alive(keep);
    // Must come before the body is moved away. A HEAD reply thus states the length a GET would
    // have, but carries no body.
    response_->content_length(reply.body.size());
    if (!head_) response_->body() = std::move(reply.body);
    status_ = static_cast<int>(reply.status);
    // Logged as the reply leaves, so the line is there by the time the client has the answer.
    Finished();
    Lowest().expires_after(server_.options.write_timeout);
    // keep is captured, not worked out again, so that what happens after the write matches the
    // Connection header already sent, even if Stop is called meanwhile.
    http::async_write(*stream_, *response_, [self = this->shared_from_this(), keep](beast::error_code ec, std::size_t) {
      if (ec) return self->Drop();
      if (!keep) return self->Close();
      // Clears what belongs to the finished request. A script_ left over would make a following
      // verification link run as that script.
      self->script_.reset();
      self->keep_alive_ = false;
      self->head_ = false;
      self->WaitForRequest();
    });
  }

  void Finished() {
    const double seconds = std::chrono::duration<double>(SteadyClock::now() - started_).count();
    const std::string script = script_ ? *script_ : path_;
    // Requests without a known script are counted together as "other", however many different
    // paths they use; the log line shows the path.
    server_.metrics.CountRequest(script_ ? *script_ : "other", status_, seconds);
    if (server_.log != nullptr && !operations_) {
      server_.log->Write(address_.empty() ? peer_ : address_, script, status_, seconds * 1000);
    }
  }

  // Closes after a reply. Bytes the client may still be sending (a refused body) are read and
  // thrown away for a moment, so that closing does not reset the connection before the client
  // has read the reply.
  void Close() {
    if constexpr (std::is_same_v<Stream, beast::ssl_stream<beast::tcp_stream>>) {
      // The TLS shutdown also waits for the peer's closing message, so it gets one second before
      // the socket is closed regardless.
      Lowest().expires_after(std::chrono::seconds(1));
      stream_->async_shutdown([self = this->shared_from_this()](beast::error_code) { self->Drop(); });
    } else {
      beast::error_code ignored;
      Lowest().socket().shutdown(tcp::socket::shutdown_send, ignored);
      // Set once for the whole drain and not renewed by each read, so a client that keeps sending
      // cannot hold its slot for longer.
      Lowest().expires_after(std::chrono::seconds(1));
      Drain();
    }
  }

  void Drain() {
    // The second bound on the drain is its volume: with a body limit of 1000 bytes, reading stops
    // once more than 4000 have been thrown away.
    if (drained_ > server_.options.max_body_bytes * 4) return Drop();
    Lowest().async_read_some(asio::buffer(scratch_), [self = this->shared_from_this()](beast::error_code ec,
                                                                                        std::size_t n) {
      self->drained_ += n;
      if (ec) return self->Drop();
      self->Drain();
    });
  }

  // Starts no further operation, so the connection is destroyed, and its slot released, once the
  // last handler holding it returns.
  void Drop() {
    beast::error_code ignored;
    Lowest().socket().close(ignored);
  }

  HttpServer::Impl& server_;
  std::shared_ptr<Stream> stream_;
  std::string peer_;
  std::string address_;
  const bool operations_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  std::optional<http::response<http::empty_body>> continue_;
  std::optional<http::response<http::string_body>> response_;
  // Empty until CheckHead has found a script, or until Dispatch names an operations request or the
  // verification link.
  std::optional<std::string> script_;
  std::string path_ = "-";
  SteadyClock::time_point started_ = SteadyClock::now();
  bool keep_alive_ = false;
  bool head_ = false;
  int status_ = 0;
  std::size_t drained_ = 0;
  std::array<char, 4096> scratch_{};
};

}  // namespace

template <class Stream>
void HttpServer::Impl::Serve(std::shared_ptr<Stream> stream, std::string address, bool operations) {
  // No list of connections is kept: the pending handlers own them. Start is a separate call
  // because shared_from_this does not work inside a constructor.
  std::make_shared<Connection<Stream>>(*this, std::move(stream), std::move(address), operations)->Start();
}

void HttpServer::Impl::Accept(tcp::acceptor& listener, bool operations) {
  // The new socket gets a strand of its own, so handlers of one connection do not overlap even
  // when several I/O threads run the loop.
  listener.async_accept(asio::make_strand(*io), [this, &listener, operations](beast::error_code ec, tcp::socket socket) {
    if (ec == asio::error::operation_aborted || stopping) return;
    if (!ec) {
      beast::error_code peer_error;
      const auto peer = socket.remote_endpoint(peer_error);
      // The peer may be gone before its address can be asked for. Such sockets share the name "-"
      // and are counted under it together.
      const std::string address = peer_error ? std::string("-") : peer.address().to_string();
      ++metrics.accepted_connections;
      if (!TakeSlot(address)) {
        // Refused at once and without reading: on plain http the client learns why.
        if (!tls || operations) {
          static constexpr std::string_view kRefusal =
              "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain; charset=utf-8\r\nRetry-After: 1\r\n"
              "Connection: close\r\nContent-Length: 49\r\n\r\nThe service is busy, please try again in a moment";
          // Content-Length 49 is written by hand. The 4 skips the blank line that ends the head,
          // and what remains must be as long as kBusy, so changing the length of either text stops
          // the build.
          static_assert(kRefusal.size() - kRefusal.find("\r\n\r\n") - 4 == texts::kBusy.size());
          beast::error_code ignored;
          // This runs in the accept handler, where a blocking write to a slow client would hold up
          // the listener.
          socket.non_blocking(true, ignored);
          socket.write_some(asio::buffer(kRefusal.data(), kRefusal.size()), ignored);
          socket.shutdown(tcp::socket::shutdown_both, ignored);
        }
        beast::error_code ignored;
        socket.close(ignored);
      } else if (tls && !operations) {
        Serve(std::make_shared<beast::ssl_stream<beast::tcp_stream>>(std::move(socket), *tls), address, operations);
      } else {
        Serve(std::make_shared<beast::tcp_stream>(std::move(socket)), address, operations);
      }
    }
    // Accepting is one call at a time per listener, and this starts the next, also after a failed
    // one. The return above is what ends the chain.
    Accept(listener, operations);
  });
}

HttpServer::HttpServer(AccountService& service, HttpOptions options, AccessLog* log, std::function<bool()> health)
    : options_(std::move(options)) {
  if (options_.threads < 1 || options_.password_threads < 1 || options_.io_threads < 1) {
    throw std::invalid_argument("the server needs at least one thread of each kind");
  }
  if (options_.tls_cert.has_value() != options_.tls_key.has_value()) {
    throw std::invalid_argument("--tls-cert and --tls-key must be given together");
  }
  // Impl keeps a reference to the options, so it is given the stored member; the parameter has
  // been moved from and ends with this call.
  impl_ = std::make_unique<Impl>(service, options_, log, std::move(health));
  if (options_.tls_cert) {
    impl_->tls.emplace(asio::ssl::context::tls_server);
    auto& tls = *impl_->tls;
    tls.set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                    asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 | asio::ssl::context::no_tlsv1_1);
    // Two codes, because a successful second call would clear the error of the first.
    beast::error_code cert_error;
    beast::error_code key_error;
    tls.use_certificate_chain_file(options_.tls_cert->string(), cert_error);
    tls.use_private_key_file(options_.tls_key->string(), asio::ssl::context::pem, key_error);
    if (cert_error || key_error) {
      throw std::runtime_error("cannot load the TLS certificate " + options_.tls_cert->string() + " or key " +
                               options_.tls_key->string());
    }
  }
}

// Joins the I/O threads before the members they use are destroyed. Stop does nothing if the server
// was not started or has been stopped.
HttpServer::~HttpServer() { Stop(); }

namespace {

// Takes a literal IP address, as no name is looked up. Each step runs only if the one before
// succeeded, so the message carries the first error.
tcp::acceptor Listen(asio::io_context& io, const std::string& host, int port, int backlog) {
  beast::error_code ec;
  const auto address = asio::ip::make_address(host, ec);
  if (ec) throw std::runtime_error("cannot listen on " + host + ": not an IP address");
  tcp::acceptor acceptor(io);
  // The cast would wrap a larger number silently, 70000 becoming 4464, so Start checks the range
  // of both ports beforehand.
  const tcp::endpoint endpoint(address, static_cast<unsigned short>(port));
  acceptor.open(endpoint.protocol(), ec);
  if (!ec) acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) acceptor.bind(endpoint, ec);
  if (!ec) acceptor.listen(backlog, ec);
  if (ec) throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port) + ": " + ec.message());
  return acceptor;
}

}  // namespace

void HttpServer::Start(const std::function<void(const std::string& base_url)>& on_bound) {
  if (options_.port < 0 || options_.port > 65535) {
    throw std::invalid_argument("port " + std::to_string(options_.port) + " is outside 0 to 65535");
  }
  if (options_.operations_port && (*options_.operations_port < 0 || *options_.operations_port > 65535)) {
    throw std::invalid_argument("operations port is outside 0 to 65535");
  }
  Impl& impl = *impl_;
  impl.io.emplace(options_.io_threads);
  impl.acceptor.emplace(Listen(*impl.io, options_.host, options_.port, options_.listen_backlog));
  // Port 0 lets the system choose, so the real number is read back from the bound socket.
  port_ = impl.acceptor->local_endpoint().port();
  if (options_.operations_port) {
    impl.operations_acceptor.emplace(
        Listen(*impl.io, options_.operations_host, *options_.operations_port, options_.listen_backlog));
    operations_port_ = impl.operations_acceptor->local_endpoint().port();
  }
  // The sockets are listening by now, so a client told the address here can connect at once; it
  // waits in the backlog until accepting begins.
  if (on_bound) on_bound(BaseUrl());
  // Accepts are queued before the threads start, because run() returns as soon as it finds no
  // work.
  impl.Accept(*impl.acceptor, false);
  if (impl.operations_acceptor) impl.Accept(*impl.operations_acceptor, true);
  for (int i = 0; i < options_.io_threads; ++i) {
    impl.io_threads.emplace_back([&impl] {
      for (;;) {
        try {
          // Returns normally when the loop is stopped or has no work left. After an exception it
          // may simply be called again, which the surrounding loop does.
          impl.io->run();
          return;
        } catch (const std::exception& e) {
          // A handler that throws must not take the listener down with it.
          std::cerr << "zt-account-server: connection failed: " << e.what() << "\n";
        }
      }
    });
  }
}

void HttpServer::Stop() {
  // A second call ends here, since io is reset below. Stop must not be called from an I/O thread,
  // which would then have to join itself.
  if (!impl_ || !impl_->io) return;
  Impl& impl = *impl_;
  impl.stopping = true;
  // Closing a listener ends its pending accept with operation_aborted, which tells Accept not to
  // start another.
  asio::dispatch(*impl.io, [&impl] {
    beast::error_code ignored;
    impl.acceptor->close(ignored);
    if (impl.operations_acceptor) impl.operations_acceptor->close(ignored);
  });
  // Requests already running are finished; their replies go nowhere once the loop stops.
  impl.password_workers.Stop();
  // Jobs post their replies through io, so both pools are stopped while it still exists.
  impl.workers.Stop();
  impl.io->stop();
  for (auto& thread : impl.io_threads) thread.join();
  impl.io_threads.clear();
  // The acceptors refer to io and have to go first. Destroying io then discards pending handlers
  // and with them the connections they own.
  impl.operations_acceptor.reset();
  impl.acceptor.reset();
  impl.io.reset();
}

std::string HttpServer::BaseUrl() const {
  // An IPv6 address contains colons itself, so it is put in brackets to set it apart from the
  // port. The port is the bound one, known once Start has run.
  const bool v6 = options_.host.find(':') != std::string::npos;
  const std::string host = v6 ? "[" + options_.host + "]" : options_.host;
  return std::string(options_.tls_cert ? "https" : "http") + "://" + host + ":" + std::to_string(port_) + "/";
}

const Metrics& HttpServer::GetMetrics() const { return impl_->metrics; }
std::size_t HttpServer::WorkerQueued() const { return impl_->workers.Queued(); }
std::size_t HttpServer::PasswordQueued() const { return impl_->password_workers.Queued(); }
std::size_t HttpServer::PasswordBusy() const { return impl_->password_workers.Busy(); }

}  // namespace server
