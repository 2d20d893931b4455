/*
 * Builds the price table from JSON files and looks prices up in it. Load passes each file's list
 * to AddRows, which stores one price per row under the item type and the row's index. Malformed
 * input throws, so Load never returns a half-filled catalogue.
 */
#include "server/shop_catalogue.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <limits>
#include <stdexcept>

namespace server {

namespace {

nlohmann::json ReadJson(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) throw std::runtime_error("cannot read the shop catalogue file " + file.string());
  try {
    return nlohmann::json::parse(in);
  } catch (const nlohmann::json::exception& e) {
    throw std::runtime_error(file.string() + ": not JSON: " + e.what());
  }
}

// The row index becomes the item id, so reordering a list changes which item each id names. The
// type in the key keeps row 3 of one list apart from row 3 of the other.
void AddRows(ShopCatalogue& catalogue, const std::filesystem::path& file, const char* list, std::int32_t type) {
  const nlohmann::json json = ReadJson(file);
  if (!json.is_object() || !json.contains(list) || !json.at(list).is_array()) {
    throw std::runtime_error(file.filename().string() + ": " + list + ": expected a list");
  }
  const auto& rows = json.at(list);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::string where = file.filename().string() + ": " + list + "[" + std::to_string(i) + "].Price";
    // A row without a Price is still added, at 0, so it counts as sold and free, not as unknown.
    std::int64_t price = 0;
    if (rows[i].contains("Price")) {
      const auto& value = rows[i].at("Price");
      if (!value.is_number_integer()) throw std::runtime_error(where + ": expected a whole number");
      price = value.get<std::int64_t>();
      // 2147483647 is the highest price accepted; 2147483648 throws.
      if (price > std::numeric_limits<std::int32_t>::max()) throw std::runtime_error(where + ": too large");
    }
    catalogue.Add({type, static_cast<std::int32_t>(i)}, price);
  }
}

}  // namespace

ShopCatalogue ShopCatalogue::Load(const std::filesystem::path& data_folder) {
  ShopCatalogue catalogue;
  AddRows(catalogue, data_folder / "GameData.json", "AllWeapons", protocol::kItemWeapon);
  // Only this file may be absent; no player items are then on sale. A missing GameData.json throws
  // in ReadJson.
  if (std::filesystem::exists(data_folder / "PlayerSelector.json")) {
    AddRows(catalogue, data_folder / "PlayerSelector.json", "AllPlayers", protocol::kItemPlayerSkin);
  }
  return catalogue;
}

std::optional<std::int64_t> ShopCatalogue::Price(const protocol::Purchase& item) const {
  auto it = prices_.find({item.type, item.id});
  if (it == prices_.end()) return std::nullopt;
  return it->second;
}

}  // namespace server
