/*
 * Keeps the signed-in account and sends its changes to the service: play time, statistics, coins,
 * clan score, friends and bans. OnLogin must come first, as the saves do nothing without a
 * signed-in account that isn't a guest. The saves of play time, statistics, coins and friends
 * capture the LocalUser pointer they were made for; their callbacks update that object and tell
 * listeners only if it is still the current one. Statistics allow one save in flight and one
 * waiting, coin changes pass through a queue one by one, and the clan score waits for a statistics
 * save to end.
 */
#include "account/user_database.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "account/database_utils.h"
#include "account/level_manager.h"
#include "account/web_request.h"
#include "match/game_data.h"
#include "platform/core/device.h"
#include "platform/core/game_object.h"
#include "platform/core/scene.h"
#include "platform/text/format_text.h"
#include "protocol/admin_requests.h"
#include "protocol/clan_format.h"
#include "protocol/reply.h"
#include "protocol/signature.h"
#include "protocol/validation.h"

namespace proto = protocol;

namespace {

// Held per device through State, not in globals, so that devices running in one process don't
// share an instance or its listeners.
struct DataBaseState {
  platform::Ref<zt_DataBase> instance;
  platform::Multicast<const LoginUserInfo&> onUpdateData;
};

DataBaseState& State() { return platform::Device::Current().State<DataBaseState>(); }
platform::Log& Log() { return platform::Device::Current().log(); }

// The reply's first record split on "|".
std::vector<std::string> FirstRecord(const std::string& reply) {
  return proto::SplitFields(std::string_view(reply).substr(0, reply.find('\n')));
}

void LogTransportError(const platform::HttpResult& result) { Log().Error("Error: " + result.error); }

}  // namespace

zt_DataBase* zt_DataBase::Instance() {
  DataBaseState& state = State();
  // A lost or never set reference is looked up again in the scene; the result may still be null,
  // and callers test it.
  if (!state.instance) state.instance = platform::Device::Current().scene().FindObjectOfType<zt_DataBase>();
  return state.instance.get();
}

platform::Multicast<const LoginUserInfo&>& zt_DataBase::OnUpdateData() { return State().onUpdateData; }

// False only when the login scene is being loaded instead: without a database and with
// ForceLoginScene off the caller may go on, so true doesn't promise that Instance gives anything.
bool zt_DataBase::RequireService() {
  if (Instance()) return true;
  const zt_LoginProDataBase* settings = zt_LoginProDataBase::Instance();
  if (settings && settings->ForceLoginScene) {
    zt_DataBaseUtils::LoadLevel("Login");
    return false;
  }
  return true;
}

void zt_DataBase::Awake() {
  gameObject().scene().DontDestroyOnLoad(gameObject());
  Data = zt_LoginProDataBase::Instance();
  DataBaseState& state = State();
  if (!state.instance) state.instance = this;
}

void zt_DataBase::OnDestroy() {
  DataBaseState& state = State();
  if (state.instance.get() == this) state.instance = nullptr;
}

bool zt_DataBase::CanSave() const { return isLogged && LocalUser && !isGuest && Data; }

void zt_DataBase::OnLogin(LoginUserInfo info) {
  // A new object is made for each sign-in, never the old one refilled: callbacks compare this
  // pointer with the one they captured, so an answer for the earlier sign-in can't be taken for
  // the new one's, even when the same player signs in again.
  LocalUser = std::make_shared<LoginUserInfo>(std::move(info));
  isLogged = true;
  isGuest = false;
  // What was waiting belongs to the account signed in before.
  queuedStatistics_.reset();
  coinQueue_.clear();
  pendingCoinDelta_ = 0;
  unsavedSeconds_ = 0;
  trackingTime_ = false;
  if (!Data) Data = zt_LoginProDataBase::Instance();

  // The old timer is cancelled first so that signing in again restarts it, with the first check
  // one full interval away.
  CancelInvoke("BanComprobation");
  if (Data && Data->BanComprobationInMid)
    InvokeRepeating("BanComprobation", [this] { BanComprobation(); }, Data->CheckBanEach, Data->CheckBanEach);

  if (LocalUser->IsStaff()) {
    if (zt_GameData* game = zt_GameData::Instance()) {
      bool listed = false;
      for (const GameTeamInfo& member : game->GameTeam) listed = listed || member.UserName == LocalUser->NickName;
      if (!listed) {
        const bool admin = LocalUser->UserStatus == LoginUserInfo::Status::Admin;
        GameTeamInfo entry;
        entry.UserName = LocalUser->NickName;
        entry.m_Role = admin ? Role::Admin : Role::Moderator;
        entry.m_Color = admin ? Color(1, 0, 0, 1) : Color(0, 0, 1, 1);
        game->GameTeam.push_back(entry);
        game->CurrentTeamUser = entry;
      }
    }
  }
}

void zt_DataBase::FireUpdateData() {
  if (LocalUser) OnUpdateData().Fire(*LocalUser);
}

std::string zt_DataBase::GetUserToken() const { return Data ? proto::ServiceSignature(Data->SecretKey) : std::string(); }

std::string zt_DataBase::GetUserTokenComplete() const {
  return Data && LocalUser ? proto::AccountSignature(LocalUser->LoginName, Data->SecretKey) : std::string();
}

// ---- play time -------------------------------------------------------------------------------

void zt_DataBase::RecordTime() {
  StartPlayTime = device().time().time;
  trackingTime_ = true;
  Log().Info(platform::Format("Start track play time on : {0}", StartPlayTime));
}

void zt_DataBase::StopAndSaveTime() {
  // Without a RecordTime since the last sign-in there is no start to measure from, so nothing is
  // reported.
  if (!LocalUser || isGuest || !trackingTime_ || !Data) return;
  // The start moves on by the whole seconds counted, so a later stop reports only what came
  // after; the fraction carries over.
  const double elapsed = device().time().time - StartPlayTime;
  const double whole = elapsed > 0.0 ? std::floor(elapsed) : 0.0;
  // Started at 10.0 and stopped at 75.4, 65 seconds are sent and the start becomes 75.0; a stop at
  // 80.2 then sends 5 more.
  StartPlayTime += whole;
  // Half the int range is the cap, which leaves as much again for the seconds carried over from
  // failed saves.
  const int seconds = static_cast<int>(std::min<double>(whole, std::numeric_limits<int>::max() / 2)) + unsavedSeconds_;
  unsavedSeconds_ = 0;
  if (seconds <= 0) return;
  SendPlayTime(seconds);
}

void zt_DataBase::SendPlayTime(int seconds) {
  // Counted up here and down as the first step of the callback, so each outcome, also a failed
  // one, gives the count back.
  ++TasksRunning;
  auto user = LocalUser;
  zt_Web::Post<zt_DataBase>(
      Data->GetUrl(URLType::DataBase), proto::AddPlayTimeForm(user->LoginName, seconds, user->Session, Data->SecretKey), *this,
      [user, seconds](zt_DataBase& self, const platform::HttpResult& result) {
        --self.TasksRunning;
        if (!result.Ok()) {
          LogTransportError(result);
          // Not counted by the service: they travel with the next save of this account.
          if (self.LocalUser == user) self.unsavedSeconds_ += seconds;
          return;
        }
        const auto fields = FirstRecord(result.body);
        std::optional<std::int32_t> credited;
        std::optional<std::int32_t> total;
        if (fields.size() >= 3 && fields[0] == proto::kMarkerPlayTime) {
          credited = proto::ParseStrictInt32(fields[1]);
          total = proto::ParseStrictInt32(fields[2]);
        }
        if (!credited || !total) {
          Log().Warning(result.body);
          return;
        }
        // The service credits no more than the session has lived, so its total is the truth.
        user->PlayTime = *total;
        Log().Info("Save Time: " + std::to_string(*credited) +
                   " Total Play Time: " + zt_DataBaseUtils::TimeFormat(static_cast<float>(user->PlayTime)));
        if (self.LocalUser == user) self.FireUpdateData();
      });
}

// ---- statistics ------------------------------------------------------------------------------

std::shared_ptr<const zt_SaveTicket> zt_DataBase::SaveData(int score, int kills, int deaths) {
  if (!CanSave()) return nullptr;
  // The totals change at once, even while a save is in flight; the other overload then decides
  // whether to send them now or queue them.
  LocalUser->SetNewData(score, kills, deaths);
  return SaveData();
}

std::shared_ptr<const zt_SaveTicket> zt_DataBase::SaveData() {
  if (!CanSave()) return nullptr;
  if (isSavingData) {
    // The totals added meanwhile must reach the service even when no later save comes: one save
    // waits and goes out, with the totals as they are then, when the one in flight ends.
    if (!queuedStatistics_) queuedStatistics_ = std::make_shared<zt_SaveTicket>();
    // Callers that come during one flight share this ticket: three calls in that time make one
    // request, and all three see it done together.
    return queuedStatistics_;
  }
  auto ticket = std::make_shared<zt_SaveTicket>();
  StartStatisticsSave(ticket);
  return ticket;
}

void zt_DataBase::StartStatisticsSave(std::shared_ptr<zt_SaveTicket> ticket) {
  ++TasksRunning;
  isSavingData = true;
  // The form is built from the totals as they are now; what is added later goes with the waiting
  // save.
  auto user = LocalUser;
  zt_Web::Post<zt_DataBase>(
      Data->GetUrl(URLType::DataBase),
      proto::SaveStatisticsForm(user->LoginName, user->Kills, user->Deaths, user->Score, user->Session, Data->SecretKey), *this,
      [user, ticket](zt_DataBase& self, const platform::HttpResult& result) { self.OnStatisticsSaved(user, ticket, result); });
}

void zt_DataBase::OnStatisticsSaved(std::shared_ptr<LoginUserInfo> user, std::shared_ptr<zt_SaveTicket> ticket,
                                    const platform::HttpResult& result) {
  if (!result.Ok()) {
    LogTransportError(result);
  } else if (proto::HasMarker(result.body, proto::kMarkerSuccess)) {
    ticket->succeeded = true;
    Log().Info("<color=green>User data save!</color>");
    if (zt_LevelManager* levels = zt_LevelManager::Instance()) levels->Check(user->Score);
    if (LocalUser == user) FireUpdateData();
  } else {
    Log().Warning(result.body);
  }
  // Set after succeeded, and on failure too, so whoever sees isDone can read the outcome.
  ticket->isDone = true;
  // The waiting save starts before this one is counted out, so IsRunningTask never blinks false
  // between the two.
  auto next = std::move(queuedStatistics_);
  queuedStatistics_.reset();
  if (next && CanSave()) {
    --TasksRunning;
    StartStatisticsSave(std::move(next));
    // Returning here leaves isSavingData true, so a save asked for during the new flight queues
    // again.
    return;
  }
  // The account can no longer save: the waiting ticket is closed unsent, without succeeded, so
  // nobody waits on it for ever.
  if (next) next->isDone = true;
  isSavingData = false;
  --TasksRunning;
}

// ---- coins -----------------------------------------------------------------------------------
namespace {
// Sends in all, the first included: two failures put a change back in the queue, the third drops
// it.
constexpr int kCoinAttempts = 3;

// Not from the device's seeded source: two devices replaying one seed must not share keys.
std::string NewRequestKey() {
  std::random_device entropy;
  std::string key;
  static constexpr char kHex[] = "0123456789abcdef";
  for (int i = 0; i < 4; ++i) {  // 128 bits
    const std::uint32_t bits = entropy();
    // The lowest four bits come first: 0x1234abcd gives "dcba4321". Eight digits from each of four
    // draws make a key of 32.
    for (int shift = 0; shift < 32; shift += 4) key.push_back(kHex[(bits >> shift) & 0xFU]);
  }
  return key;
}
}  // namespace

// Changes go out one at a time: each reply carries the stored balance after that change, so the
// local copy always ends on the balance of the last change, whatever order the service's threads
// would have answered parallel requests in.

void zt_DataBase::SaveNewCoins(int newCoins) {
  if (newCoins <= 0 || !CanSave()) return;
  QueueCoins({false, newCoins});
}

// True means the change was accepted, not stored; the balance moves only when the service answers.
bool zt_DataBase::SubtractCoins(int coins) {
  if (!CanSave()) return false;
  if (coins < 0) {
    Log().Warning("Can't subtract a negative amount of coins: " + std::to_string(coins));
    return false;
  }
  // Counts changes still on their way: with 100 coins, 30 already being spent and 80 asked, 100 -
  // 30 - 80 is -10 and the request is refused. The sum is made in long long because int could
  // overflow.
  const long long after = static_cast<long long>(LocalUser->Coins) + pendingCoinDelta_ - coins;
  if (after < 0) {
    Log().Warning("User wallet can't be negative, coins will not be saved!.");
    return false;
  }
  if (coins == 0) return true;
  QueueCoins({false, -coins});
  return true;
}

void zt_DataBase::SavenAllCoins(int Coins) {
  if (!CanSave()) return;
  if (Coins < 0) {
    Log().Warning("User wallet can't be negative, coins will not be saved!.");
    return;
  }
  QueueCoins({true, Coins});
}

void zt_DataBase::QueueCoins(CoinChange change) {
  // The key is drawn once, when the change is queued, so retries carry the same one.
  change.requestKey = NewRequestKey();
  // An absolute balance is left out of the delta, since it replaces the balance and isn't a
  // difference to it.
  if (!change.absolute) pendingCoinDelta_ += change.amount;
  coinQueue_.push_back(change);
  if (!coinInFlight_) SendNextCoins();
}

void zt_DataBase::SendNextCoins() {
  if (coinQueue_.empty() || !CanSave()) return;
  // Copied before pop_front destroys the front element; the callback carries the copy, with its
  // key and attempt count, for a retry.
  const CoinChange change = coinQueue_.front();
  coinQueue_.pop_front();
  coinInFlight_ = true;
  auto user = LocalUser;
  // An absolute balance applies only while the service still holds the balance it was based on.
  proto::Form form = change.absolute
                         ? proto::SetCoinsForm(user->ID, change.amount, user->Coins, user->Session, Data->SecretKey)
                         : proto::AddCoinsForm(user->ID, change.amount, user->Session, Data->SecretKey);
  form.insert(form.end() - 1, {"requestKey", change.requestKey});  // the session stays last
  zt_Web::Post<zt_DataBase>(Data->GetUrl(URLType::DataBase), form, *this,
                            [user, change](zt_DataBase& self, const platform::HttpResult& result) {
                              self.OnCoinsSaved(user, change, result);
                            });
}

void zt_DataBase::OnCoinsSaved(std::shared_ptr<LoginUserInfo> user, CoinChange change, const platform::HttpResult& result) {
  coinInFlight_ = false;
  if (!change.absolute) pendingCoinDelta_ -= change.amount;
  if (!result.Ok()) {
    // The change may have been stored with its answer lost: sent again under the same key, the
    // service answers it without applying it twice. Only the last failure is logged.
    if (++change.attempts < kCoinAttempts && LocalUser == user) {
      // The amount is pending again, and push_front puts it before later changes, so the order of
      // the queue holds.
      if (!change.absolute) pendingCoinDelta_ += change.amount;
      coinQueue_.push_front(change);
    } else {
      LogTransportError(result);
    }
  } else {
    const auto fields = FirstRecord(result.body);
    const auto balance = fields.size() >= 2 ? proto::ParseStrictInt32(fields[1]) : std::nullopt;
    const bool saved = !fields.empty() && fields[0] == proto::kMarkerSave;
    const bool refused = !fields.empty() && (fields[0] == "funds" || fields[0] == "conflict");
    // A refusal is useful too: "funds" and "conflict" bring the stored balance, which replaces the
    // local one just as a save does.
    if (balance && (saved || refused)) {
      user->Coins = *balance;
      if (saved)
        Log().Info("Player coins store successfully!");
      else
        Log().Warning(result.body);
      if (LocalUser == user) FireUpdateData();
    } else {
      Log().Warning(result.body);
    }
  }
  if (LocalUser == user) SendNextCoins();
}

// ---- clan score ------------------------------------------------------------------------------

void zt_DataBase::SetClanScore(int newScore) {
  if (!CanSave() || !LocalUser->Clan || !LocalUser->Clan->haveClan || newScore <= 0) return;
  StartSequence(ClanScoreSequence(LocalUser, newScore));
}

platform::Sequence zt_DataBase::ClanScoreSequence(std::shared_ptr<LoginUserInfo> user, int score) {
  // The service measures the match by the stored total: it must be stored first.
  co_await platform::WaitWhile([this] { return isSavingData; });
  // The wait may have lasted many frames, so the account, the clan and the settings are tested
  // again before they are used.
  if (LocalUser != user || !user->Clan || !user->Clan->haveClan || !Data) co_return;
  auto call = zt_Web::Post(Data->GetUrl(URLType::Clans),
                           proto::clan_forms::AddScore(user->Clan->ID, score, user->Session, Data->SecretKey));
  auto done = [call] { return call->isDone; };
  co_await platform::WaitUntil(done);
  if (!call->result.Ok()) {
    LogTransportError(call->result);
  } else if (proto::HasMarker(call->result.body, proto::kMarkerDone)) {
    Log().Info("Clan Score update");
  } else {
    Log().Warning(call->result.body);
  }
}

// Takes a balance over as it is: no request goes out and the coin queue stays untouched. A
// negative one is ignored.
void zt_DataBase::AdoptCoins(int balance) {
  if (!LocalUser || balance < 0) return;
  LocalUser->Coins = balance;
  FireUpdateData();
}

// ---- friend list -----------------------------------------------------------------------------

void zt_DataBase::ChangeFriend(const std::string& name, bool add, FriendsDone done) {
  // The done callback runs on each path that ends the request, here at once; no list with an empty
  // text stands for no answer from the service.
  if (!CanSave()) {
    if (done) done(std::nullopt, {});
    return;
  }
  auto user = LocalUser;
  const auto change = add ? proto::FriendChange::Add : proto::FriendChange::Remove;
  zt_Web::Post<zt_DataBase>(
      Data->GetUrl(URLType::DataBase), proto::FriendChangeForm(user->LoginName, name, change, user->Session, Data->SecretKey),
      *this, [user, done](zt_DataBase& self, const platform::HttpResult& result) {
        if (!result.Ok()) {
          LogTransportError(result);
          if (done) done(std::nullopt, {});
          return;
        }
        // "save|REVISION|names", or a refusal that still carries the stored list.
        const auto fields = FirstRecord(result.body);
        const auto revision = fields.size() == 3 ? proto::ParseStrictInt(fields[1], 0, INT64_MAX) : std::nullopt;
        // Exactly three fields and a revision from 0 up are needed; past this point fields[0] and
        // fields[2] can be read.
        if (!revision) {
          Log().Warning(result.body);
          if (done) done(std::nullopt, result.body);
          return;
        }
        const bool saved = fields[0] == proto::kMarkerSave;
        if (saved) {
          Log().Info("Friend list save in database!");
        } else {
          Log().Warning(fields[0]);
        }
        // Answers may arrive out of order: an older revision than the one adopted changes nothing.
        if (*revision > user->FriendsRevision) {
          user->FriendsRevision = *revision;
          user->FriendList.clear();
          if (!fields[2].empty()) user->SetFriends(fields[2]);
          if (self.LocalUser == user) self.FireUpdateData();
        }
        // Passes the list the account holds now, which may be newer than this answer; a refusal
        // gives its first field as the reason.
        if (done) done(user->FriendList, saved ? std::string() : fields[0]);
      });
}

// ---- bans ------------------------------------------------------------------------------------

void zt_DataBase::BanComprobation() {
  // One check at a time: a reply slower than the timer's interval would otherwise let requests
  // pile up.
  if (!LocalUser || !Data || banCheckInFlight_) return;
  banCheckInFlight_ = true;
  zt_Web::Post<zt_DataBase>(Data->GetUrl(URLType::BanList), proto::IsBannedForm(LocalUser->LoginName), *this,
                            [](zt_DataBase& self, const platform::HttpResult& result) {
                              self.banCheckInFlight_ = false;
                              if (!result.Ok()) {
                                LogTransportError(result);
                                // A failed connection ends the checks until the next OnLogin
                                // starts the timer again.
                                self.CancelInvoke("BanComprobation");
                                return;
                              }
                              if (!proto::HasMarker(result.body, proto::kMarkerYes)) return;
                              Log().Info("You're banned");
                              // Checking again would only reload the first scene every few seconds.
                              self.CancelInvoke("BanComprobation");
                              zt_DataBaseUtils::LoadLevel(0);
                            });
}

void zt_DataBase::BanLocalUser(const std::string& reason) {
  if (!LocalUser || !Data) return;
  auto user = LocalUser;
  zt_Web::Post<zt_DataBase>(Data->GetUrl(URLType::Ban),
                            proto::SelfBanForm(user->LoginName, reason, user->IP, user->Session, Data->SecretKey), *this,
                            [](zt_DataBase& self, const platform::HttpResult& result) {
                              if (!result.Ok()) {
                                LogTransportError(result);
                              } else if (proto::HasMarker(result.body, proto::kMarkerSuccess)) {
                                Log().Info("Banned");
                                self.FireUpdateData();
                              } else {
                                Log().Warning(result.body);
                              }
                              // Outside the branches: the first scene loads whether the ban was
                              // stored, refused or lost to a transport error.
                              zt_DataBaseUtils::LoadLevel(0);
                            });
}
