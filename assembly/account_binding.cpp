/*
 * Answers the match's account questions and the lobby's entry check from zt_DataBase. The adapters
 * hold no state: each call looks up the service again, so a replaced or missing service object is
 * noticed at once. Without a service, saves do nothing and queries return neutral values such as
 * 0, false or an empty name.
 */
#include "assembly/account_binding.h"

#include <memory>

#include "account/user_database.h"
#include "lobby/lobby.h"
#include "match/account_link.h"
#include "platform/core/device.h"

namespace zt_AccountBinding {
namespace {

class DataBaseAccount final : public zt_IAccountLink {
 public:
  bool isSignedIn() const override {
    const zt_DataBase* db = zt_DataBase::Instance();
    // Being logged in is not enough: a guest, or a service without a record, also counts as not
    // signed in.
    return db && db->isLogged && !db->isGuest && db->LocalUser != nullptr;
  }
  void SaveData(int score, int kills, int deaths) override {
    // The save ticket returned by the service is dropped here; callers can poll isRunningRequest
    // instead.
    if (zt_DataBase* db = zt_DataBase::Instance()) db->SaveData(score, kills, deaths);
  }
  void RecordTime() override {
    if (zt_DataBase* db = zt_DataBase::Instance()) db->RecordTime();
  }
  void StopAndSaveTime() override {
    if (zt_DataBase* db = zt_DataBase::Instance()) db->StopAndSaveTime();
  }
  void SaveNewCoins(int coins) override {
    if (zt_DataBase* db = zt_DataBase::Instance()) db->SaveNewCoins(coins);
  }
  void SetClanScore(int score) override {
    if (zt_DataBase* db = zt_DataBase::Instance()) db->SetClanScore(score);
  }
  int TotalScore() const override {
    const zt_DataBase* db = zt_DataBase::Instance();
    return db && db->LocalUser ? db->LocalUser->Score : 0;
  }
  bool isRunningRequest() const override {
    const zt_DataBase* db = zt_DataBase::Instance();
    return db && db->IsRunningTask();
  }
  std::string NickName() const override {
    const zt_DataBase* db = zt_DataBase::Instance();
    // The same conditions as in isSignedIn, so an empty string comes back whenever that would
    // answer false.
    return db && db->isLogged && !db->isGuest && db->LocalUser ? db->LocalUser->NickName : std::string();
  }
  std::optional<std::string> ClanName() const override {
    const zt_DataBase* db = zt_DataBase::Instance();
    if (!db || !db->isLogged || !db->LocalUser || !db->LocalUser->Clan || !db->LocalUser->Clan->haveClan) return std::nullopt;
    // A clan marked as present but without a name is reported as no clan, so a returned name is
    // never empty.
    if (db->LocalUser->Clan->Name.empty()) return std::nullopt;
    return db->LocalUser->Clan->Name;
  }
};

class SignInFirst final : public zt_ILobbyEntry {
 public:
  // This check can act as well as answer: RequireService may send the player to the sign-in scene
  // before returning false.
  bool MayEnter() override { return zt_DataBase::RequireService(); }
};

}  // namespace

void Bind(platform::Device& device) { device.Bind<zt_IAccountLink>(std::make_shared<DataBaseAccount>()); }

void BindLobbyEntry(platform::Device& device) { device.Bind<zt_ILobbyEntry>(std::make_shared<SignInFirst>()); }

}  // namespace zt_AccountBinding
