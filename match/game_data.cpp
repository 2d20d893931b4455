#include "match/game_data.h"

#include <utility>

#include "match/account_link.h"
#include "match/staff_credentials.h"
#include "platform/core/device.h"

struct zt_GameDataStatics {
  std::shared_ptr<zt_GameData> instance;
  bool isDataCached = false;
  bool isCaching = false;
};

namespace {

// The device owns the statics through a shared pointer so that an asynchronous load which is still
// suspended when its device goes away (its frame outlives the device's state) never writes into
// freed memory.
struct GameDataDeviceState {
  std::shared_ptr<zt_GameDataStatics> statics = std::make_shared<zt_GameDataStatics>();
};

const std::shared_ptr<zt_GameDataStatics>& Statics() { return platform::Device::Current().State<GameDataDeviceState>().statics; }

// The resource store shares one immutable copy per device; the game also writes run-time fields
// (CurrentTeamUser, isChating, coins, the role cache), so it works on its own copy.
std::shared_ptr<zt_GameData> Adopt(const std::shared_ptr<const zt_GameData>& asset) {
  return asset ? std::make_shared<zt_GameData>(*asset) : nullptr;
}

// Clears the busy flag however the load ends, including a sequence stopped half-way; otherwise a
// stopped load would block every later synchronous load.
struct CachingGuard {
  std::shared_ptr<zt_GameDataStatics> statics;
  ~CachingGuard() { statics->isCaching = false; }
};

}  // namespace

std::string GameModesEnabled::GetGoalFullName(int goalID) const {
  if (goalID < 0 || static_cast<std::size_t>(goalID) >= GameGoalsOptions.size()) return {};
  return std::to_string(GameGoalsOptions[static_cast<std::size_t>(goalID)]) + " " + GoalName;
}

zt_GameData* zt_GameData::Instance() {
  const auto& statics = Statics();  // asked for all the time: no count of owners to keep
  if (!statics->instance && !statics->isCaching)
    statics->instance = Adopt(platform::Device::Current().resources().Load<zt_GameData>(kResourceName));
  return statics->instance.get();
}

platform::Sequence zt_GameData::AsyncLoadData() {
  auto statics = Statics();
  if (statics->isCaching) {
    // A second start while a load runs waits for that load instead of starting another or
    // announcing settings that are not there yet.
    auto firstLoadRuns = [statics] { return statics->isCaching; };
    co_await platform::WaitWhile(firstLoadRuns);
  } else if (!statics->instance) {
    statics->isCaching = true;
    CachingGuard guard{statics};
    auto request = platform::Device::Current().resources().LoadAsync<zt_GameData>(kResourceName);
    while (!request->isDone) co_await platform::WaitFrame{};
    statics->instance = Adopt(request->asset);
  }
  statics->isDataCached = true;
}

bool zt_GameData::isDataCached() { return Statics()->isDataCached; }

bool zt_GameData::isCaching() { return Statics()->isCaching; }

void zt_GameData::Unload() {
  auto statics = Statics();
  statics->instance.reset();
  statics->isDataCached = false;
  platform::Device::Current().resources().Forget(kResourceName);
}

const zt_GunInfo& zt_GameData::GetWeapon(int ID) const {
  if (AllWeapons.empty()) {
    // Only a settings object built in code can get here: a loaded file with no weapons is refused.
    // An empty descriptor keeps the caller alive; the log line says what is wrong.
    static const zt_GunInfo kNoWeapon{};
    if (auto* device = platform::Device::TryCurrent())
      device->log().Error("GameData: the weapon table is empty; no weapon for ID " + std::to_string(ID));
    return kNoWeapon;
  }
  if (ID < 0 || static_cast<std::size_t>(ID) >= AllWeapons.size()) return AllWeapons.front();
  return AllWeapons[static_cast<std::size_t>(ID)];
}

int zt_GameData::GetWeaponID(std::string_view gunName) const {
  for (std::size_t i = 0; i < AllWeapons.size(); ++i)
    if (AllWeapons[i].Name == gunName) return static_cast<int>(i);
  return -1;
}

std::vector<std::string> zt_GameData::AllWeaponStringList() const {
  std::vector<std::string> names;
  names.reserve(AllWeapons.size());
  for (const auto& weapon : AllWeapons) names.push_back(weapon.Name);
  return names;
}

int zt_GameData::CheckPlayerName(std::string_view pName) {
  for (const auto& member : GameTeam)
    if (member.UserName == pName) return 1;
  if (pName.find_first_of("[{") != std::string_view::npos) return 2;
  CurrentTeamUser.reset();
  return 0;
}

bool zt_GameData::CheckPasswordUse(std::string_view PName, std::string_view Pass) {
  for (const auto& member : GameTeam) {
    if (member.UserName != PName || !VerifyStaffPassword(member.Password, Pass)) continue;
    CurrentTeamUser = member;
    return true;
  }
  return false;
}

std::string zt_GameData::RolePrefix() {
  if (!_role.empty()) return _role;
  const zt_IAccountLink* account = platform::Bound<zt_IAccountLink>();
  if (!account) return {};
  const std::optional<std::string> clan = account->ClanName();
  if (!clan || clan->empty()) return {};
  _role = " [" + *clan + "]";
  return _role;
}
