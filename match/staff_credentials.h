#pragma once
// Staff passwords are kept as salted argon2id digests, in the settings file as much as in memory,
// so a copy of the game's data does not give away a staff account.
#include <string>
#include <string_view>

// A new digest of `clearText` (a fresh random salt each call), ready to paste into the "Password"
// of a "GameTeam" entry of GameData.json. Empty only when the system cannot provide the memory
// the digest needs.
std::string MakeStaffPasswordDigest(std::string_view clearText);

// True when `clearText` is the password `digest` was made from. A malformed digest matches nothing.
bool VerifyStaffPassword(const std::string& digest, std::string_view clearText);

// True for a well-formed argon2id digest; a settings file holding anything else (clear text above
// all) is refused when it loads.
bool IsStaffPasswordDigest(const std::string& digest);
