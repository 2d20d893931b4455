#pragma once

#include "server/config.h"

#include <string>
#include <string_view>

namespace server {

// argon2id password hashes in libsodium's self-describing text form.
class PasswordHasher {
 public:
  explicit PasswordHasher(PasswordCost cost);
  std::string Hash(std::string_view password) const;
  bool Verify(std::string_view stored_hash, std::string_view password) const;

 private:
  PasswordCost cost_;
};

// A random token for sessions and verification links: 64 lower-case hexadecimal digits.
std::string NewToken();

// A password-reset key a person can type: "LS-" and 12 letters or digits.
std::string NewResetKey();

// Tokens and keys are kept only as their SHA-256, so a copy of the database cannot sign in.
std::string TokenDigest(std::string_view token);

bool SameDigest(std::string_view a, std::string_view b);

}  // namespace server
