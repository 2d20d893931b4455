#include "match/staff_credentials.h"

#include <sodium.h>

namespace {

// Idempotent and thread-safe. When it fails nothing can be digested or verified, so callers
// answer "no digest" and "no match" rather than guessing.
bool SodiumReady() { return sodium_init() >= 0; }

constexpr std::string_view kArgon2idPrefix = "$argon2id$";

}  // namespace

std::string MakeStaffPasswordDigest(std::string_view clearText) {
  if (!SodiumReady()) return {};
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, clearText.data(), clearText.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    return {};
  return out;
}

bool VerifyStaffPassword(const std::string& digest, std::string_view clearText) {
  if (!IsStaffPasswordDigest(digest)) return false;
  return crypto_pwhash_str_verify(digest.c_str(), clearText.data(), clearText.size()) == 0;
}

bool IsStaffPasswordDigest(const std::string& digest) {
  if (!SodiumReady()) return false;
  if (digest.size() >= crypto_pwhash_STRBYTES || digest.compare(0, kArgon2idPrefix.size(), kArgon2idPrefix) != 0)
    return false;
  // -1 means the text does not parse as a digest at all; 0 or 1 only say whether its cost
  // parameters match the current ones.
  return crypto_pwhash_str_needs_rehash(digest.c_str(), crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != -1;
}
