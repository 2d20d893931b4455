// Arbitrary bytes into the wire decoder: it must refuse or accept without reading out of bounds,
// and whatever it accepts must encode back to exactly the same bytes (the encoding is canonical)
// and decode again to an equal value.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <span>

#include "platform/net/codec.h"

using platform::net::Bytes;
using platform::net::Decode;
using platform::net::DecodeError;
using platform::net::Encode;
using platform::net::TryDecode;
using platform::net::Value;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  Value first;
  std::string error;
  if (!TryDecode(input, first, &error)) {
    if (error.find("offset") == std::string::npos) {
      std::fprintf(stderr, "error without an offset: %s\n", error.c_str());
      std::abort();
    }
    return 0;
  }
  const Bytes encoded = Encode(first);  // anything decoded must be encodable: throws otherwise
  if (!std::equal(encoded.begin(), encoded.end(), input.begin(), input.end())) {
    std::fprintf(stderr, "re-encoding differs from the input for %s\n", first.ToString().c_str());
    std::abort();
  }
  const Value second = Decode(encoded);
  if (!(second == first)) {
    std::fprintf(stderr, "round trip changed %s into %s\n", first.ToString().c_str(), second.ToString().c_str());
    std::abort();
  }
  (void)first.ToString();
  return 0;
}
