/*
 * Converts gun types to and from text through one shared table.
 */
#include "match/gun_info.h"

std::string ToString(GunType value) { return zt_NameOf(kGunTypeNames, value); }
std::optional<GunType> TryParseGunType(std::string_view text) { return zt_ParseByName(kGunTypeNames, text); }
