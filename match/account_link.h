#pragma once
// What the match needs of the signed-in account. The account client lives in a subsystem built on
// top of this one, so the match declares this interface and whoever assembles the device binds it
// (device.Bind<zt_IAccountLink>). Without a binding, or with a guest, nothing is saved.
#include <optional>
#include <string>

class zt_IAccountLink {
 public:
  virtual ~zt_IAccountLink() = default;
  // True while an account (not a guest) is signed in.
  virtual bool isSignedIn() const = 0;
  // Adds one match's results to the account.
  virtual void SaveData(int score, int kills, int deaths) = 0;
  // The local player entered play: the play time counts from now.
  virtual void RecordTime() = 0;
  // Stops the play-time record started when the local player entered play, and saves it.
  virtual void StopAndSaveTime() = 0;
  virtual void SaveNewCoins(int coins) = 0;
  virtual void SetClanScore(int score) = 0;
  // The account's lifetime score, shown next to the name as a level.
  virtual int TotalScore() const = 0;
  // A request to the account service is still running (the lobby waits for it before loading).
  virtual bool isRunningRequest() const = 0;
  // The clan of the signed-in account; nothing for a guest, a signed-out player or an account
  // without clan.
  virtual std::optional<std::string> ClanName() const = 0;
  // The signed-in account's player name; empty for a guest (the lobby then makes one up).
  virtual std::string NickName() const { return {}; }
};

namespace zt_AccountLink {

// The running device's link when one is bound and its account is signed in; null otherwise.
zt_IAccountLink* Current();
// 0 for a guest or without a link.
int CurrentTotalScore();

}  // namespace zt_AccountLink
