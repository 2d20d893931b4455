/*
 * Makes the salt of a private room and turns salt plus password into the digest that room and
 * joiner compare. Both travel as lowercase hex text: MakeSalt encodes random bytes, and Digest
 * decodes them again before running Argon2id. A failure at any step of Digest gives an empty
 * string.
 */
#include "lobby/room_password.h"

#include <sodium.h>

#include <array>
#include <cstdint>

#include "platform/core/random.h"

namespace zt_RoomPassword {
namespace {

constexpr std::size_t kSaltBytes = crypto_pwhash_SALTBYTES;
constexpr std::size_t kDigestBytes = 32;
// Slow enough that guessing a short password from a digest seen inside the room costs real work,
// light enough for a phone to join in a blink.
constexpr unsigned long long kOpsLimit = 2;
// 1 MiB. Both limits shape the result, so two builds that differ in either one get different
// digests from the same password.
constexpr std::size_t kMemLimit = 1u << 20;

std::string Hex(const unsigned char* data, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    out.push_back(kDigits[data[i] >> 4]);
    out.push_back(kDigits[data[i] & 0xF]);
  }
  return out;
}

// Takes exactly the form Hex writes: the full length and lowercase digits. "AB" is refused, "ab"
// gives 0xAB.
bool FromHex(std::string_view text, std::array<unsigned char, kSaltBytes>& out) {
  if (text.size() != kSaltBytes * 2) return false;
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < kSaltBytes; ++i) {
    const int hi = nibble(text[2 * i]);
    const int lo = nibble(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    out[i] = static_cast<unsigned char>(hi << 4 | lo);
  }
  return true;
}

}  // namespace

std::string MakeSalt(platform::Random& random) {
  std::array<unsigned char, kSaltBytes> salt{};
  for (std::size_t i = 0; i < kSaltBytes; i += 8) {
    // One 64-bit draw fills eight bytes, lowest first.
    std::uint64_t bits = random.Next();
    for (std::size_t j = 0; j < 8 && i + j < kSaltBytes; ++j, bits >>= 8) salt[i + j] = static_cast<unsigned char>(bits & 0xFF);
  }
  return Hex(salt.data(), salt.size());
}

std::string Digest(std::string_view salt, std::string_view password) {
  std::array<unsigned char, kSaltBytes> raw{};
  // sodium_init returns 1 when already initialised, so only a negative result is a failure.
  if (!FromHex(salt, raw) || sodium_init() < 0) return {};
  std::array<unsigned char, kDigestBytes> out{};
  if (crypto_pwhash(out.data(), out.size(), password.data(), password.size(), raw.data(), kOpsLimit, kMemLimit,
                    crypto_pwhash_ALG_ARGON2ID13) != 0)
    return {};
  return Hex(out.data(), out.size());
}

}  // namespace zt_RoomPassword
