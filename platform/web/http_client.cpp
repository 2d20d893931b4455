/*
 * Runs HTTP requests side by side on one libcurl multi handle. PostForm and Get prepare a
 * Transfer, and Start gives it an id and the common options and adds it to transfers_. From then
 * on requests advance only while Poll or WaitAndPoll is called; Poll also gathers the finished
 * ones and runs their callbacks on the calling thread. A Transfer owns the buffers that libcurl
 * points into, so it has to leave the multi handle before it is destroyed.
 */
#include "platform/web/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <stdexcept>

namespace platform {

// libcurl holds raw pointers to this object and its buffers, so it lives behind a unique_ptr and
// keeps its address when transfers_ grows or shrinks.
struct HttpClient::Transfer {
  HttpRequestId id = 0;
  CURL* easy = nullptr;
  std::string url;
  std::string body_out;  // the form body; libcurl reads it in place
  std::string body_in;
  HttpCallback done;
  char error[CURL_ERROR_SIZE] = {};
  curl_slist* headers = nullptr;

  ~Transfer() {
    // The easy handle goes first because it still refers to the header list. A Get has no list,
    // and freeing a null one does nothing.
    if (easy != nullptr) curl_easy_cleanup(easy);
    curl_slist_free_all(headers);
  }
};

namespace {

CURLM* Multi(void* handle) { return static_cast<CURLM*>(handle); }

// Can run several times for one response, so it appends. Returning a count other than the bytes
// offered would make libcurl abort the transfer.
std::size_t Collect(char* data, std::size_t size, std::size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

std::string Escape(const std::string& text) {
  std::string out;
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char c : text) {
    // Without the unsigned cast, bytes from 0x80 up could be negative and index outside kHex. The
    // byte 0xC3 becomes "%C3", and a space "%20" rather than '+'.
    const auto u = static_cast<unsigned char>(c);
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || c == '-' || c == '_' ||
        c == '.' || c == '~') {
      out.push_back(c);
    } else {
      out.push_back('%');
      out.push_back(kHex[u >> 4]);
      out.push_back(kHex[u & 0x0F]);
    }
  }
  return out;
}

}  // namespace

HttpClient::HttpClient(HttpClientOptions options) : options_(options) {
  multi_ = curl_multi_init();
  if (multi_ == nullptr) throw std::runtime_error("libcurl cannot create a transfer set");
}

HttpClient::~HttpClient() {
  // Easy handles are removed, then cleaned up with their transfers, and the multi handle goes
  // last. Callbacks of unfinished requests do not run.
  for (auto& transfer : transfers_) curl_multi_remove_handle(Multi(multi_), transfer->easy);
  transfers_.clear();
  curl_multi_cleanup(Multi(multi_));
}

std::string HttpClient::EncodeForm(const HttpForm& fields) {
  std::string body;
  for (const auto& [name, value] : fields) {
    // After the first field the body holds at least its '=', so this works even for an empty name.
    // The fields a=1 and b="x y" give "a=1&b=x%20y".
    if (!body.empty()) body.push_back('&');
    body.append(Escape(name)).push_back('=');
    body.append(Escape(value));
  }
  return body;
}

HttpRequestId HttpClient::PostForm(const std::string& url, const HttpForm& fields, HttpCallback done,
                                   std::chrono::milliseconds timeout) {
  auto transfer = std::make_unique<Transfer>();
  transfer->url = url;
  transfer->body_out = EncodeForm(fields);
  transfer->done = std::move(done);
  transfer->easy = curl_easy_init();
  if (transfer->easy == nullptr) throw std::runtime_error("libcurl cannot create a transfer");
  curl_easy_setopt(transfer->easy, CURLOPT_POST, 1L);
  // libcurl does not copy these bytes, so body_out must stay unchanged until the transfer ends.
  curl_easy_setopt(transfer->easy, CURLOPT_POSTFIELDS, transfer->body_out.c_str());
  curl_easy_setopt(transfer->easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(transfer->body_out.size()));
  // libcurl would otherwise wait for "100 Continue" before sending a larger form.
  transfer->headers = curl_slist_append(nullptr, "Expect:");
  curl_easy_setopt(transfer->easy, CURLOPT_HTTPHEADER, transfer->headers);
  return Start(std::move(transfer), timeout);
}

HttpRequestId HttpClient::Get(const std::string& url, HttpCallback done, std::chrono::milliseconds timeout) {
  auto transfer = std::make_unique<Transfer>();
  transfer->url = url;
  transfer->done = std::move(done);
  transfer->easy = curl_easy_init();
  if (transfer->easy == nullptr) throw std::runtime_error("libcurl cannot create a transfer");
  curl_easy_setopt(transfer->easy, CURLOPT_HTTPGET, 1L);
  return Start(std::move(transfer), timeout);
}

HttpRequestId HttpClient::Start(std::unique_ptr<Transfer> transfer, std::chrono::milliseconds timeout) {
  CURL* easy = transfer->easy;
  transfer->id = next_id_++;
  // Zero or a negative timeout selects the client's default.
  if (timeout <= std::chrono::milliseconds::zero()) timeout = options_.default_timeout;
  curl_easy_setopt(easy, CURLOPT_URL, transfer->url.c_str());
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Collect);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer->body_in);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->error);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
  // Keeps libcurl from using signals for its timeouts, which would affect the whole process.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  // Lets Poll find the Transfer again from the bare easy handle in a libcurl message.
  curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
  // Loopback never goes through a proxy named in the environment.
  curl_easy_setopt(easy, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  // On failure the transfer is not yet in transfers_, so the unique_ptr frees it and its callback
  // never runs.
  if (curl_multi_add_handle(Multi(multi_), easy) != CURLM_OK) {
    throw std::runtime_error("libcurl cannot start a transfer to " + transfer->url);
  }
  const HttpRequestId id = transfer->id;
  transfers_.push_back(std::move(transfer));
  return id;
}

// Drops the request without calling its callback. Once Poll has gathered a transfer it is no
// longer in the list, so cancelling it from another callback returns false.
bool HttpClient::Cancel(HttpRequestId id) {
  auto it = std::find_if(transfers_.begin(), transfers_.end(), [id](const auto& t) { return t->id == id; });
  if (it == transfers_.end()) return false;
  curl_multi_remove_handle(Multi(multi_), (*it)->easy);
  transfers_.erase(it);
  return true;
}

void HttpClient::Poll() {
  if (transfers_.empty()) return;
  int running = 0;
  curl_multi_perform(Multi(multi_), &running);

  // Results are gathered first and their callbacks run afterwards, so that a callback that
  // starts or cancels requests does not disturb the walk over libcurl's messages.
  std::vector<std::pair<std::unique_ptr<Transfer>, HttpResult>> finished;
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(Multi(multi_), &queued)) {
    if (message->msg != CURLMSG_DONE) continue;
    Transfer* raw = nullptr;
    curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &raw);
    // Copied now because removing the handle below invalidates the message.
    const CURLcode code = message->data.result;
    curl_multi_remove_handle(Multi(multi_), message->easy_handle);
    auto it = std::find_if(transfers_.begin(), transfers_.end(), [raw](const auto& t) { return t.get() == raw; });
    if (it == transfers_.end()) continue;
    HttpResult result;
    curl_easy_getinfo(raw->easy, CURLINFO_RESPONSE_CODE, &result.status);
    // A failed transfer counts as a network error even if a status had arrived. A status of 400 or
    // more is an HTTP error that keeps its body; lower ones, redirects included, set neither flag.
    if (code != CURLE_OK) {
      result.network_error = true;
      // libcurl may leave the error buffer empty, and then the general text for the code is used.
      result.error = raw->error[0] != '\0' ? raw->error : curl_easy_strerror(code);
    } else if (result.status >= 400) {
      result.http_error = true;
      result.error = "HTTP/1.1 " + std::to_string(result.status);
    }
    result.body = std::move(raw->body_in);
    // Ownership moves out before the erase, so the Transfer and its callback live on until Poll
    // returns.
    finished.emplace_back(std::move(*it), std::move(result));
    transfers_.erase(it);
  }
  for (auto& [transfer, result] : finished) {
    if (transfer->done) transfer->done(result);
  }
}

void HttpClient::WaitAndPoll(std::chrono::milliseconds limit) {
  // With nothing in flight this returns at once; curl_multi_poll would otherwise sleep for the
  // whole limit. With transfers it wakes early on network activity.
  if (!transfers_.empty()) {
    curl_multi_poll(Multi(multi_), nullptr, 0, static_cast<int>(limit.count()), nullptr);
  }
  Poll();
}

// A finished request still counts until Poll has gathered it.
std::size_t HttpClient::InFlight() const { return transfers_.size(); }

}  // namespace platform
