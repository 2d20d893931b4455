#pragma once
// The binary form of a Value. Every message between a client and the service travels in it, so
// that a payload that could not cross a real network fails here too.
//
// Layout: one tag byte (Value::Type), then the body. Fixed-size numbers are little-endian; lengths
// and counts are unsigned LEB128 varints of at most 5 bytes. Table keys are strictly ascending, so
// each value has exactly one encoding.
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/net/value.h"

namespace platform::net {

using Bytes = std::vector<std::uint8_t>;

struct CodecLimits {
  // Containers inside containers; the top-level value is depth 1.
  int maxDepth = 32;
  // Bytes of one encoded value (a whole message).
  std::size_t maxBytes = 1u << 20;
};

// A value that cannot be encoded (too deep, too large).
class EncodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Malformed or truncated bytes. what() names the offset and the fault.
class DecodeError : public std::runtime_error {
 public:
  DecodeError(std::size_t offset, const std::string& fault);
  std::size_t Offset() const { return offset_; }
  const std::string& Fault() const { return fault_; }

 private:
  std::size_t offset_;
  std::string fault_;
};

Bytes Encode(const Value& value, const CodecLimits& limits = {});
void EncodeAppend(const Value& value, Bytes& out, const CodecLimits& limits = {});

// Writes one list value element by element into `out`, byte for byte as Encode writes a list
// value holding the same elements, for elements that are not gathered in one list (the fields of
// a message, some of them borrowed from another). The same limits hold, with the same errors.
class ListEncoder {
 public:
  // Writes the list's head: `count` elements must follow.
  ListEncoder(Bytes& out, std::size_t count, const CodecLimits& limits = {});
  ListEncoder& Add(const Value& element);
  // An element that is itself a list.
  ListEncoder& Add(const ValueList& element);
  // An element as this codec encoded it, taken whole from a value decoded under the same limits
  // at the same depth (so it nests within them): the bytes a value has are the only ones it has.
  ListEncoder& AddEncoded(std::span<const std::uint8_t> element);
  // Checks that every element came (std::logic_error otherwise).
  void Finish();

 private:
  Bytes& out_;
  CodecLimits limits_;  // a copy: the limits given may be a temporary
  std::size_t start_;
  std::size_t left_;
};

// Decodes exactly one value that fills the whole input.
Value Decode(std::span<const std::uint8_t> bytes, const CodecLimits& limits = {});

// The same without exceptions: on failure returns false and sets error (when given).
bool TryDecode(std::span<const std::uint8_t> bytes, Value& out, std::string* error = nullptr,
               const CodecLimits& limits = {});

}  // namespace platform::net
