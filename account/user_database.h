#pragma once
// zt_DataBase: the user-data service. Created by the first sign-in scene and kept across every
// scene load, it holds the signed-in account and writes every change of it to the account web
// service: match statistics, play time, coins, the friend list, and the periodic ban check.
#include <deque>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "account/login_database.h"
#include "account/login_user_info.h"
#include "platform/core/component.h"
#include "platform/core/multicast.h"
#include "platform/core/sequence.h"
#include "platform/web/http_client.h"

// What became of one statistics save: a caller (the leave-match fade, a test) can watch it.
struct zt_SaveTicket {
  bool isDone = false;
  bool succeeded = false;
};

class zt_DataBase : public platform::Component {
 public:
  // The service object of the running device; when the cached one is gone, the first one in the
  // loaded scene is found and cached. Null when there is none.
  static zt_DataBase* Instance();
  // Raised after the service confirmed a change of the signed-in record.
  static platform::Multicast<const LoginUserInfo&>& OnUpdateData();
  // Scenes that need a signed-in player call this when they start: without the service object
  // (and with ForceLoginScene on) the player is sent to "Login". True when the player may stay.
  static bool RequireService();

  std::shared_ptr<LoginUserInfo> LocalUser;
  double StartPlayTime = 0.0;
  bool isLogged = false;
  bool isSavingData = false;
  // The password typed at sign-in, in memory only: the profile window compares re-typed
  // passwords with it.
  std::string CacheAccessToken;
  const zt_LoginProDataBase* Data = nullptr;
  bool isGuest = false;
  int TasksRunning = 0;

  bool IsRunningTask() const { return TasksRunning > 0; }

  void OnLogin(LoginUserInfo info);

  void RecordTime();
  void StopAndSaveTime();

  // Null when nothing was started (no account, a guest). A save asked for while one is in flight
  // waits and is sent when that one ends, with the totals as they are then; every call made in
  // the meantime gets the waiting save's ticket.
  std::shared_ptr<const zt_SaveTicket> SaveData();
  std::shared_ptr<const zt_SaveTicket> SaveData(int score, int kills, int deaths);

  void SaveNewCoins(int newCoins);
  bool SubtractCoins(int coins);
  void SavenAllCoins(int Coins);

  // One friend added or removed on the service, which applies it to the stored list (with the
  // limit, without duplicates) and answers with that list; the record adopts it unless a newer
  // answer came first. `done` gets the stored names, or nothing when the change did not reach
  // the service or was refused (then `refusal` holds the service's text).
  using FriendsDone = std::function<void(const std::optional<std::vector<std::string>>& names, const std::string& refusal)>;
  void ChangeFriend(const std::string& name, bool add, FriendsDone done = {});

  // Sends a match's score to the account's clan. The service credits at most what the stored
  // score gained since the last credit, so this waits for a statistics save in flight.
  void SetClanScore(int newScore);
  // The balance the service answered with after a change it charged itself (a clan founded).
  void AdoptCoins(int balance);

  void BanComprobation();
  void BanLocalUser(const std::string& reason);

  std::string GetUserToken() const;
  std::string GetUserTokenComplete() const;
  void FireUpdateData();

  // Coin changes waiting for the one in flight, plus that one.
  std::size_t PendingCoinChanges() const { return coinQueue_.size() + (coinInFlight_ ? 1 : 0); }
  bool isCheckingBan() const { return banCheckInFlight_; }

  void Awake() override;
  void OnDestroy() override;

 private:
  struct CoinChange {
    bool absolute = false;  // set the balance instead of adding to it
    int amount = 0;
    // Names the change to the service until it has answered, so a retry counts once.
    std::string requestKey;
    int attempts = 0;
  };

  bool CanSave() const;
  void StartStatisticsSave(std::shared_ptr<zt_SaveTicket> ticket);
  void OnStatisticsSaved(std::shared_ptr<LoginUserInfo> user, std::shared_ptr<zt_SaveTicket> ticket,
                         const platform::HttpResult& result);
  void SendPlayTime(int seconds);
  void QueueCoins(CoinChange change);
  void SendNextCoins();
  void OnCoinsSaved(std::shared_ptr<LoginUserInfo> user, CoinChange change, const platform::HttpResult& result);
  platform::Sequence ClanScoreSequence(std::shared_ptr<LoginUserInfo> user, int score);

  std::shared_ptr<zt_SaveTicket> queuedStatistics_;
  bool trackingTime_ = false;
  int unsavedSeconds_ = 0;  // play time whose save did not reach the service
  std::deque<CoinChange> coinQueue_;
  bool coinInFlight_ = false;
  int pendingCoinDelta_ = 0;
  bool banCheckInFlight_ = false;
};
