#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace protocol {

// The "hash" field of a request: lower-case MD5 of a concatenation with the shared key.
// The key ships with every client, so a valid signature only shows that the request was
// built by the game; what authorises a change is the session token.
std::string RegistrationSignature(std::string_view login, std::string_view password,
                                  std::string_view key);
std::string AccountSignature(std::string_view login, std::string_view key);
std::string IdSignature(std::int64_t account_id, std::string_view key);
std::string EmailSignature(std::string_view email, std::string_view key);
std::string ServiceSignature(std::string_view key);
std::string NickSignature(std::string_view nick, std::string_view key);
std::string DeskSignature(std::string_view key);
std::string TargetSignature(std::string_view target_login, std::string_view key);

// Constant-time comparison of a received signature with the expected one.
bool SignatureMatches(std::string_view expected, std::string_view received);

}  // namespace protocol
