#pragma once
// The shop's prices as the service knows them: read from the game's own data files, never from
// a request. A weapon is priced by its row of the weapon table ("AllWeapons" of GameData.json,
// its ID the row's index); an operator by its row of PlayerSelector.json ("AllPlayers").
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <utility>

#include "protocol/purchases.h"

namespace server {

class ShopCatalogue {
 public:
  // Reads GameData.json and, when present, PlayerSelector.json of `data_folder`; throws with the
  // file and the field when a file is malformed.
  static ShopCatalogue Load(const std::filesystem::path& data_folder);

  void Add(const protocol::Purchase& item, std::int64_t price) { prices_[{item.type, item.id}] = price; }
  // The price in coins; none for an item the shop does not sell. A price of 0 or less is free.
  std::optional<std::int64_t> Price(const protocol::Purchase& item) const;
  std::size_t size() const { return prices_.size(); }

 private:
  std::map<std::pair<std::int32_t, std::int32_t>, std::int64_t> prices_;
};

}  // namespace server
