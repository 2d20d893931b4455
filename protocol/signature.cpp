/*
 * Computes the "hash" values of requests and compares them. A signature hashes some identifying
 * text followed directly by the key, or the key alone in ServiceSignature. The email, nick, desk
 * and target variants go through AccountSignature, so changing its text layout changes them too.
 */
#include "protocol/signature.h"

#include "protocol/digest.h"

#include <openssl/crypto.h>

#include <string>

namespace protocol {

std::string RegistrationSignature(std::string_view login, std::string_view password,
                                  std::string_view key) {
  std::string text(login);
  text.append(password).append(key);
  return Md5Lower(text);
}

std::string AccountSignature(std::string_view login, std::string_view key) {
  std::string text(login);
  text.append(key);
  return Md5Lower(text);
}

// The ID is signed in plain decimal: 42 gives the hash of "42" followed by the key.
std::string IdSignature(std::int64_t account_id, std::string_view key) {
  std::string text = std::to_string(account_id);
  text.append(key);
  return Md5Lower(text);
}

std::string EmailSignature(std::string_view email, std::string_view key) {
  return AccountSignature(email, key);
}

std::string ServiceSignature(std::string_view key) { return Md5Lower(key); }

std::string NickSignature(std::string_view nick, std::string_view key) {
  return AccountSignature(nick, key);
}

std::string DeskSignature(std::string_view key) { return AccountSignature("dev", key); }

std::string TargetSignature(std::string_view target_login, std::string_view key) {
  return AccountSignature(target_login, key);
}

bool SignatureMatches(std::string_view expected, std::string_view received) {
  // The length of a signature is public (always 32 digits); only the digits must not leak.
  if (expected.size() != received.size() || expected.empty()) return false;
  // CRYPTO_memcmp reads the given length from both buffers, so the equal-size check has to come
  // first.
  return CRYPTO_memcmp(expected.data(), received.data(), expected.size()) == 0;
}

}  // namespace protocol
