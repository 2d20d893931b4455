#pragma once
// The ways a player leaves a match against its will, all run on the clients: a vote of the others
// (zt_KickVotation), the idle kick (zt_AFK) and the ping kick (zt_PingKick). The master client's
// direct kick is zt_NetworkFacade::KickPlayer.
#include <map>
#include <string>

#include "match/network_helper.h"
#include "platform/core/math.h"
#include "platform/input/key_code.h"

class zt_KickVotationUI;

class zt_KickVotation : public zt_NetworkHelper {
 public:
  // A vote that has not been decided by then closes as not kicked.
  static constexpr double kVoteSeconds = 30.0;

  static zt_KickVotation* Instance();

  platform::KeyCode YesKey = platform::KeyCode::F1;
  platform::KeyCode NoKey = platform::KeyCode::F2;
  bool IsOpen = false;
  int YesCount = 0;
  int NoCount = 0;
  int TargetPlayer = 0;  // actor number; 0 when no vote runs
  bool isAgainMy = false;
  bool Voted = false;
  // Players who may vote: everyone in the room but the target. It follows players leaving.
  int AllVoters = 0;
  // Who voted what in the running vote, by actor number.
  std::map<int, bool> votes;

  void RequestKick(const Player& player);
  void SendVote(bool yes);
  void ResetVotation();
  // Master client only: decides the vote when one side has more than half of the voters.
  void CountVotes();

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  zt_KickVotationUI* ui() const;
  void OnRequest(int target, int sender);
  void OnVote(bool yes, int target, int voter);
  void OnEnd(bool kicked, int target);
  void OnPlayerLeft(const Player& player);
  void Recount();
  void Close(bool kicked);
  void ScheduleTimeout(double seconds);

  double openedAt_ = 0.0;
  std::function<void()> unsubscribeLeft_;
  std::function<void()> unsubscribeMaster_;
};

class zt_KickVotationUI : public platform::Component {
 public:
  static constexpr double kHideDelay = 3.0;
  bool Window = false;
  std::string TitleText;
  std::string VotingText;
  std::string YesText;
  std::string NoText;
  std::string VoteConfirmation;
  bool KeyInfoUI = false;
  std::string CacheTargetName;

  // The vote button of the scoreboard's player pop-up: asks for a vote on the pop-up's player.
  void RequestVotation();
  void OpenVotatation(const std::string& target, const std::string& requester, bool isTarget);
  void OnSendLocalVote(bool yes);
  void OnReceiveVote(int yes, int no);
  void OnFinish(bool kicked);
  void Hide();
};

// The idle kick: no input (keys, pointer, touches) for the settings' AFKTimeLimit seconds takes the
// player out of the room.
class zt_AFK : public platform::Component {
 public:
  double lastInput = 0.0;
  platform::Vec2 oldMousePosition{0.0f};
  bool Leaving = false;
  bool Watching = false;
  float AFKTimeLimit = 60.0f;
  // The countdown text.
  bool AFKTextShown = false;
  std::string AFKText;

  void Awake() override;
  void Update() override;
  void LeaveMatch();
};

// The ping kick: a round trip at or above the room's limit ("rMp") for 11 s takes the player out.
class zt_PingKick : public platform::Component {
 public:
  static constexpr double kCheckEvery = 5.0;
  static constexpr double kKickAfter = 11.0;
  int MaxRoomPing = 0;
  bool startKickingByPing = false;
  bool PingUI = false;

  void Awake() override;
  void OnEnable() override;
  void CheckPing();
  void StartPingKick();
};
