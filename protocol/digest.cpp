/*
 * Reduces text to ASCII bytes, hashes them with OpenSSL's MD5 and writes the digest as
 * hexadecimal. Both public variants share one routine and differ only in the case of the digits.
 */
#include "protocol/digest.h"

#include <openssl/evp.h>

#include <array>
#include <cctype>
#include <memory>
#include <stdexcept>

namespace protocol {

namespace {

// Length of the UTF-8 sequence that starts with `lead`, or 0 when `lead` cannot start one.
std::size_t Utf8SequenceLength(unsigned char lead) {
  // 0xC0 and 0xC1 could only start overlong forms, and leads above 0xF4 would pass U+10FFFF, so
  // both give 0, as do continuation bytes.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

std::string Md5Hex(std::string_view text, bool upper) {
  const std::string bytes = ToAsciiBytes(text);
  // The smart pointer frees the context on the throwing path too.
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1 ||
      EVP_DigestUpdate(ctx.get(), bytes.data(), bytes.size()) != 1 ||
      EVP_DigestFinal_ex(ctx.get(), digest.data(), &length) != 1) {
    throw std::runtime_error("MD5 digest is not available from OpenSSL");
  }
  const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string hex;
  hex.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    // High half first: the byte 0xAF becomes "AF", so 16 digest bytes give 32 digits.
    hex.push_back(digits[digest[i] >> 4]);
    hex.push_back(digits[digest[i] & 0x0F]);
  }
  return hex;
}

}  // namespace

std::string ToAsciiBytes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      out.push_back(static_cast<char>(byte));
      ++i;
      continue;
    }
    std::size_t length = Utf8SequenceLength(byte);
    // The bounds test comes before the loop reads ahead, so a sequence cut off at the end of the
    // text is never read past it.
    bool whole = length > 0 && i + length <= text.size();
    for (std::size_t k = 1; whole && k < length; ++k) {
      whole = IsContinuation(static_cast<unsigned char>(text[i + k]));
    }
    out.push_back('?');
    // A broken sequence advances by one byte, so what follows is examined afresh: 0xC3 0xA9 gives
    // "?", but 0xC3 0x41 gives "?A".
    i += whole ? length : 1;
  }
  return out;
}

std::string Md5Upper(std::string_view text) { return Md5Hex(text, true); }
std::string Md5Lower(std::string_view text) { return Md5Hex(text, false); }

}  // namespace protocol
