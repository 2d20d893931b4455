/*
 * Hashes and checks passwords, and makes random tokens and reset keys along with the digests that
 * stand for them. The PasswordHasher constructor initialises libsodium for Hash and Verify, while
 * NewToken and NewResetKey need no hasher and so do it themselves. TokenDigest gives the raw bytes
 * that SameDigest can compare.
 */
#include "server/secrets.h"

#include <sodium.h>

#include <array>
#include <stdexcept>

namespace server {

namespace {

void EnsureSodium() {
  // sodium_init is idempotent and thread-safe; it returns 1 when already initialised.
  if (sodium_init() < 0) throw std::runtime_error("libsodium cannot be initialised");
}

}  // namespace

PasswordHasher::PasswordHasher(PasswordCost cost) : cost_(cost) {
  EnsureSodium();
  // Checked at construction, so a cost that is too low stops here and not at the first Hash.
  if (cost_.ops_limit < crypto_pwhash_OPSLIMIT_MIN || cost_.mem_limit < crypto_pwhash_MEMLIMIT_MIN) {
    throw std::invalid_argument("password hash cost is below the argon2id minimum");
  }
}

std::string PasswordHasher::Hash(std::string_view password) const {
  std::array<char, crypto_pwhash_STRBYTES> out{};
  if (crypto_pwhash_str_alg(out.data(), password.data(), password.size(), cost_.ops_limit, cost_.mem_limit,
                            crypto_pwhash_ALG_ARGON2ID13) != 0) {
    throw std::runtime_error("out of memory while hashing a password");
  }
  return std::string(out.data());
}

// The cost comes from the stored hash, not from cost_, so hashes made under another cost still
// verify. The copy supplies the terminating zero libsodium needs.
bool PasswordHasher::Verify(std::string_view stored_hash, std::string_view password) const {
  const std::string hash(stored_hash);
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

std::string NewToken() {
  EnsureSodium();
  std::array<unsigned char, 32> bytes{};
  randombytes_buf(bytes.data(), bytes.size());
  // Two digits per byte and a terminating zero: 32 bytes need 65 characters.
  std::array<char, bytes.size() * 2 + 1> hex{};
  sodium_bin2hex(hex.data(), hex.size(), bytes.data(), bytes.size());
  return std::string(hex.data());
}

std::string NewResetKey() {
  EnsureSodium();
  static constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string key = "LS-";
  for (int i = 0; i < 12; ++i) {
    // randombytes_uniform picks each of the 62 characters equally often; a plain modulo would
    // favour some.
    key.push_back(kAlphabet[randombytes_uniform(static_cast<std::uint32_t>(kAlphabet.size()))]);
  }
  return key;
}

// The result is 32 raw bytes that may include zeros, hence the explicit length.
std::string TokenDigest(std::string_view token) {
  std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
  crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(token.data()), token.size());
  return std::string(reinterpret_cast<const char*>(digest.data()), digest.size());
}

// Two empty digests do not match, so an absent value equals nothing. sodium_memcmp takes the same
// time wherever the bytes differ.
bool SameDigest(std::string_view a, std::string_view b) {
  return a.size() == b.size() && !a.empty() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace server
