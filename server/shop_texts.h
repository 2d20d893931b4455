#pragma once

#include <string_view>

namespace server::texts {

// Refusals of the shop script; like every refusal they hold no success marker.
inline constexpr std::string_view kShopClosed = "Request refused: this service sells nothing (no shop catalogue)";
inline constexpr std::string_view kShopUnknownItem = "Request refused: the shop does not sell this item";
// A client that prices its own purchase or sends the list it wants stored is out of date or
// forging the request; neither value could be believed.
inline constexpr std::string_view kShopClientPrice =
    "Request refused: the shop prices each item itself; send the item, not a price or a list";
inline constexpr std::string_view kShopNotYours = "Request refused: id and name must both be the signed-in account";

}  // namespace server::texts
