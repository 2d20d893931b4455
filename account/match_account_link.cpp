#include "account/match_account_link.h"

#include "account/user_database.h"
#include "match/account_link.h"

void InstallMatchAccountLink() {
  zt_AccountLink link;
  // A guest, or a device whose service object is gone, has no account: nothing is saved.
  link.isSignedIn = [] {
    zt_DataBase* db = zt_DataBase::Instance();
    return db && db->isLogged && !db->isGuest && db->LocalUser != nullptr;
  };
  link.SaveData = [](int score, int kills, int deaths) {
    if (zt_DataBase* db = zt_DataBase::Instance()) db->SaveData(score, kills, deaths);
  };
  link.StopAndSaveTime = [] {
    if (zt_DataBase* db = zt_DataBase::Instance()) db->StopAndSaveTime();
  };
  link.SaveNewCoins = [](int coins) {
    if (zt_DataBase* db = zt_DataBase::Instance()) db->SaveNewCoins(coins);
  };
  // The clan score waits for the clan service; until then it is not sent.
  link.SetClanScore = [](int) {};
  link.TotalScore = [] {
    zt_DataBase* db = zt_DataBase::Instance();
    return db && db->LocalUser ? db->LocalUser->Score : 0;
  };
  link.isRunningRequest = [] {
    zt_DataBase* db = zt_DataBase::Instance();
    return db && db->IsRunningTask();
  };
  zt_AccountLink::Install(std::move(link));
}
