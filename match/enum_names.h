#pragma once
// Name <-> value tables for the game's enumerations. Several enumerations travel over the network
// by name (the room's mode, a player's team), so a table is the single place a spelling lives and
// both directions are derived from it.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

template <typename E>
struct zt_EnumEntry {
  std::string_view name;
  E value;
};

template <typename E, std::size_t N>
constexpr std::optional<E> zt_ParseByName(const std::array<zt_EnumEntry<E>, N>& table, std::string_view text) {
  for (const auto& entry : table)
    if (entry.name == text) return entry.value;
  return std::nullopt;
}

// A value outside the table (a corrupt integer off the wire) prints as its number, so a log line
// still says what arrived.
template <typename E, std::size_t N>
std::string zt_NameOf(const std::array<zt_EnumEntry<E>, N>& table, E value) {
  for (const auto& entry : table)
    if (entry.value == value) return std::string(entry.name);
  return std::to_string(static_cast<long long>(value));
}

template <typename E, std::size_t N>
std::string zt_NameList(const std::array<zt_EnumEntry<E>, N>& table) {
  std::string out;
  for (const auto& entry : table) {
    if (!out.empty()) out += ", ";
    out += entry.name;
  }
  return out;
}
