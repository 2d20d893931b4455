#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace server {

using FormFields = std::vector<std::pair<std::string, std::string>>;

// Decodes "%XX" and "+" (a space) of a query string or an application/x-www-form-urlencoded
// body. A "%" not followed by two hexadecimal digits stays as it is.
std::string DecodeFormText(std::string_view text);

// Appends every "name=value" pair of `text`, split on "&", in order; repeated names are kept so
// that the service can refuse them. A pair without "=" has an empty value; an empty name is
// dropped.
void AppendFormFields(std::string_view text, FormFields& out);

// The address a request came from. Only a peer named in `trusted_proxies` is believed about the
// client behind it: then the right-most address of `forwarded_for` that is not itself a trusted
// proxy is taken, when it is a well-formed IP address.
std::string ClientAddress(std::string_view peer, std::string_view forwarded_for,
                          const std::vector<std::string>& trusted_proxies);

// Letters, digits and a few signs of a request path, at most 64 characters: what an access log
// may show of a path an attacker chose. The query is never part of it.
std::string LoggablePath(std::string_view target);

}  // namespace server
