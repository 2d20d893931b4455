/*
 * Turns raw request text into values the server can use: decoded form fields, the address a
 * request came from and a path fit for a log line. AppendFormFields cuts the text at "&" and "="
 * before DecodeFormText sees the pieces, so an encoded "%26" or "%3D" stays part of its name or
 * value. The functions keep no state and report no errors; malformed input is kept as it stands,
 * dropped or replaced by a fallback.
 */
#include "server/http_form.h"

#include <arpa/inet.h>

#include <algorithm>

namespace server {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool IsIpAddress(const std::string& text) {
  unsigned char buffer[16];
  return inet_pton(AF_INET, text.c_str(), buffer) == 1 || inet_pton(AF_INET6, text.c_str(), buffer) == 1;
}

}  // namespace

std::string DecodeFormText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out.push_back(' ');
    } else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
               HexValue(text[i + 2]) >= 0) {
      // Both digits were checked above, so HexValue is not -1 here: "%4a" gives 4 * 16 + 10 = 74,
      // the letter "J".
      out.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
      i += 2;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

void AppendFormFields(std::string_view text, FormFields& out) {
  while (!text.empty()) {
    const std::size_t amp = text.find('&');
    const std::string_view pair = text.substr(0, amp);
    text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
    if (pair.empty()) continue;
    // The first "=" separates: "a=b=c" gives the name "a" and the value "b=c".
    const std::size_t eq = pair.find('=');
    std::string name = DecodeFormText(pair.substr(0, eq));
    if (name.empty()) continue;
    out.emplace_back(std::move(name), eq == std::string_view::npos ? std::string() : DecodeFormText(pair.substr(eq + 1)));
  }
}

std::string ClientAddress(std::string_view peer, std::string_view forwarded_for,
                          const std::vector<std::string>& trusted_proxies) {
  auto trusted = [&](std::string_view address) {
    return std::find(trusted_proxies.begin(), trusted_proxies.end(), address) != trusted_proxies.end();
  };
  if (forwarded_for.empty() || !trusted(peer)) return std::string(peer);
  // Walks from the right, one hop at a time: with p listed as a proxy, "a, b, p" skips p and
  // settles on b without looking at a. If b is no IP address, the peer is returned.
  while (!forwarded_for.empty()) {
    const std::size_t comma = forwarded_for.rfind(',');
    const std::string_view hop = Trim(comma == std::string_view::npos ? forwarded_for : forwarded_for.substr(comma + 1));
    forwarded_for = comma == std::string_view::npos ? std::string_view() : forwarded_for.substr(0, comma);
    if (trusted(hop)) continue;
    const std::string address(hop);
    return IsIpAddress(address) ? address : std::string(peer);
  }
  return std::string(peer);
}

std::string LoggablePath(std::string_view target) {
  target = target.substr(0, target.find('?'));
  std::string out;
  for (char c : target.substr(0, 64)) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                       c == '.' || c == '_' || c == '-';
    out.push_back(plain ? c : '?');
  }
  return out.empty() ? "-" : out;
}

}  // namespace server
