#pragma once
// The state stream of one networked object: its owner writes values in order at the send rate, every
// copy reads them back in the same order.
#include <cstddef>
#include <stdexcept>

#include "platform/net/value.h"

namespace platform {

struct StreamInfo {
  int senderActor = 0;
  double sentServerTime = 0.0;
};

class NetworkStream {
 public:
  // Room for what a stream usually holds, taken once.
  NetworkStream() : writing_(true) { values_.reserve(8); }
  // Reads values that outlive the stream (a received message's), without copying them.
  explicit NetworkStream(const net::ValueList& values) : writing_(false), read_(&values) {}
  explicit NetworkStream(net::ValueList&& values) : writing_(false), values_(std::move(values)) {}
  NetworkStream(const NetworkStream&) = delete;
  NetworkStream& operator=(const NetworkStream&) = delete;

  bool IsWriting() const { return writing_; }
  bool IsReading() const { return !writing_; }

  void SendNext(net::Value value) { values_.push_back(std::move(value)); }
  // A copy reading past what its owner wrote gets null values, never garbage.
  const net::Value& ReceiveNext() {
    static const net::Value kNull;
    const net::ValueList& values = Values();
    return next_ < values.size() ? values[next_++] : kNull;
  }
  std::size_t Count() const { return Values().size(); }
  const net::ValueList& Values() const { return read_ ? *read_ : values_; }

 private:
  bool writing_;
  net::ValueList values_;
  const net::ValueList* read_ = nullptr;  // null: the stream's own values
  std::size_t next_ = 0;
};

// A component whose state travels in its object's stream.
class StreamObserver {
 public:
  virtual ~StreamObserver() = default;
  virtual void OnSerializeView(NetworkStream& stream, const StreamInfo& info) = 0;
};

}  // namespace platform
