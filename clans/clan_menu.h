#pragma once
// The clan scene ("ClanMenu"): the scene controller zt_ClanManager (top list, invitations, the
// details overlay, the confirmation dialog), the search, the founding window, the own-clan window
// and their rows. Every change goes to the clan script of the account service, which decides;
// the screen follows what it answered.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "account/clan_info.h"
#include "platform/core/component.h"
#include "platform/core/sequence.h"
#include "platform/ui/widgets.h"

class zt_MyClan;

class zt_TopClanUI : public platform::Component {
 public:
  platform::Ref<platform::ui::Text> NameText;
  platform::Ref<platform::ui::Text> MembersText;
  platform::Ref<platform::ui::Text> ScoreText;
  std::string ClanName;

  void Set(const std::string& Name, const std::string& Members, const std::string& Score);
  void OnClick();
};

// A join request of the own clan (Set) or an invitation of another clan (SetClanRequest).
class zt_ClanJoinRequestUI : public platform::Component {
 public:
  platform::Ref<platform::ui::Text> NameText;
  platform::Ref<platform::ui::Text> ScoreText;
  platform::Ref<platform::GameObject> Buttons;
  int ID = -1;
  zt_ClanInfo ClanRecord;  // the inviting clan

  void Set(const std::string& Name, int id);
  void SetClanRequest(const std::string& Name, const std::string& score, const std::string& clanID);
  void Accept();
  void Deny();
  void AcceptClanInvitation();
  void DenyClanInvitation();
};

class zt_MemberListUI : public platform::Component {
 public:
  platform::Ref<platform::ui::Text> NameText;
  platform::Ref<platform::ui::Button> KickButton;
  platform::Ref<platform::ui::Button> AscendButton;
  platform::Ref<platform::ui::Button> DesendButton;
  zt_ClanInfo::ClanMember Info;
  platform::Ref<zt_MyClan> MyClan;

  void Set(const zt_ClanInfo::ClanMember& info, zt_MyClan& mc);
  void Kick();
  void Ascend();
  void Desend();

 private:
  // Asks the player to confirm, then makes the change to this row's member.
  void ConfirmThen(void (*change)(zt_MyClan&, const zt_ClanInfo::ClanMember&));
};

class zt_ClanManager : public platform::Component {
 public:
  // The scene's manager, found on first use; null outside the clan scene.
  static zt_ClanManager* Instance();

  std::vector<platform::Ref<platform::GameObject>> Windows;
  std::vector<platform::Ref<platform::GameObject>> LoadingOverlays;
  platform::Ref<platform::GameObject> ClanInvitationsPanel;
  platform::Ref<platform::GameObject> TopClansPanel;
  platform::Ref<platform::GameObject> MyClanWindow;
  platform::Ref<platform::GameObject> CreateClanWindow;
  platform::Ref<platform::ui::InputField> InviteInputField;
  platform::Ref<platform::ui::Text> InviteLogText;
  platform::Ref<platform::GameObject> ClanInfoOverlay;
  platform::Ref<platform::ui::Text> ClanNameText;
  platform::Ref<platform::ui::Text> ScoreText;
  platform::Ref<platform::ui::Text> MembersText;
  platform::Ref<platform::ui::Text> DateText;
  platform::Ref<platform::ui::Text> StatusText;
  platform::Ref<platform::ui::Text> DescriptionText;
  platform::Ref<platform::ui::Text> ClanInfoLogText;
  platform::Ref<platform::GameObject> InvitationsButtons;
  platform::Ref<platform::ui::Button> JoinButton;
  platform::Ref<platform::ui::Button> RequestJoinButton;
  platform::Ref<platform::GameObject> AskComfirmationUI;
  platform::Ref<platform::ui::Animator> WindowAnim;
  platform::Ref<platform::ui::CanvasGroup> FadeAlpha;

  // The own clan's full data, read by the own-clan window.
  std::shared_ptr<zt_ClanInfo> ClanInfo = std::make_shared<zt_ClanInfo>();
  std::shared_ptr<zt_ClanInfo> DisplayingClanInfo;
  std::vector<platform::Ref<platform::GameObject>> cacheInvitations;
  std::vector<platform::Ref<platform::GameObject>> cacheTopClans;
  std::function<void()> CurrentAskAction;

  void Initialize();
  void CheckTops();
  void OpenWindow(int id);
  void InvitePlayer();
  void AcceptJoinRequest(int id, std::function<void()> callback);
  void DenyUserJoinRequest(int id, std::function<void()> callback);
  void AcceptClanInvitation();
  void AcceptClanInvitation(const zt_ClanInfo& info, bool updateClanInfo);
  void DenyClanInvitation();
  void DenyClanInvitation(int clanID, std::function<void()> callback);
  void RequestJoinToClan();
  void DisplayClanInfo(const zt_ClanInfo& info);
  void AskComfirmationFor(std::function<void()> action);
  void ComfirmAction();
  void CancelAction();
  void ToLobby();
  void ClearCacheUI();

  // The window shown, -1 while none is.
  int CurrentWindow() const;
  // Requests of this scene still waiting for their answer.
  int PendingRequests() const { return pending_; }
  void ShowOverlay(bool show);
  // Reads the own clan again into the own-clan window.
  void RefreshOwnClan();

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  friend class zt_MyClan;
  friend class zt_ClanCreation;
  void ReadTopClans(bool withInvitations);
  void ReadInvitingClans();
  platform::Sequence OpenWindowSequence(int id);
  platform::Sequence JoinSequence(zt_ClanInfo info, bool updateClanInfo);
  platform::Sequence FadeToLobby();
  // Counts a request in and, when its answer is in, out again.
  template <typename F>
  void Send(const protocol::Form& form, F&& done);

  platform::SequenceHandle windowSwitch_;
  bool fading_ = false;
  int pending_ = 0;
};

class zt_ClanSearch : public platform::Component {
 public:
  static zt_ClanSearch* Instance();

  platform::Ref<platform::ui::Text> SearchLogText;
  platform::Ref<platform::ui::InputField> SearchClanInput;
  std::shared_ptr<zt_ClanInfo> LastSearchInfo;
  bool isSearching = false;

  void SearchClan();
  void DoSearch(const std::string& clanName, bool display);
  // The search itself, which a join awaits; does nothing while another runs.
  platform::Sequence SearchSequence(std::string clanName, bool display);
};

class zt_ClanCreation : public platform::Component {
 public:
  platform::Ref<platform::ui::InputField> NameField;
  platform::Ref<platform::ui::InputField> DescriptionText;
  platform::Ref<platform::ui::Button> CreateButton;
  platform::Ref<platform::GameObject> MyClanWindow;
  platform::Ref<platform::ui::Text> LogText;
  platform::Ref<platform::ui::Text> CreatePriceText;
  platform::Ref<platform::GameObject> CantCreateUI;
  bool Invitations = false;
  bool isPublic = false;
  bool isRequesting = false;

  void Create();
  void SetInvitations(bool on) { Invitations = on; }
  void SetPublic(bool on) { isPublic = on; }

  void OnEnable() override;

 private:
  platform::Sequence CreateSequence(std::string name, std::string description);
};

class zt_MyClan : public platform::Component {
 public:
  platform::Ref<platform::GameObject> JoinRequestPanel;
  platform::Ref<platform::GameObject> MembersPanel;
  platform::Ref<platform::ui::Text> ClanNameText;
  platform::Ref<platform::ui::Text> LeaderText;
  platform::Ref<platform::ui::Text> ScoreText;
  platform::Ref<platform::ui::Text> DateText;
  platform::Ref<platform::ui::Text> MembersText;
  platform::Ref<platform::ui::Text> DescriptionText;
  platform::Ref<platform::ui::Text> LastMemberText;
  platform::Ref<platform::ui::Text> StateText;
  platform::Ref<platform::ui::Text> InvitationText;
  platform::Ref<platform::ui::Button> InvitationAllButton;
  platform::Ref<platform::ui::Button> InvitationOLButton;
  platform::Ref<platform::ui::Button> StatePublicButton;
  platform::Ref<platform::ui::Button> StatePrivateButton;
  platform::Ref<platform::ui::InputField> DescriptionInput;
  platform::Ref<platform::GameObject> EditInfoUI;
  platform::Ref<platform::ui::Button> EditButton;
  platform::Ref<platform::GameObject> CantLeaveUI;

  bool initialized = false;
  std::vector<platform::Ref<platform::GameObject>> cacheInstanceUI;
  bool isClanPublic = false;
  bool AllCanInvite = false;
  bool editInfoOpen = false;

  void Refresh();
  void KickMember(const zt_ClanInfo::ClanMember& member, bool self);
  void LeaveClan();
  void ChangeMemberRole(const zt_ClanInfo::ClanMember& member, bool ascend);
  void EditInfo();
  void SetClanState(bool isPublic);
  void SetClanInvitationSettings(bool AllCan);
  void Save();
  void ClearCacheUI();

  // The member rows and join-request rows shown.
  std::vector<zt_MemberListUI*> MemberRows() const;
  std::vector<zt_ClanJoinRequestUI*> RequestRows() const;
  bool isReading() const { return reading_; }

  void OnEnable() override;
  void OnDisable() override;

 private:
  void ShowInfo();
  platform::Sequence ReadOwnClan();
  bool reading_ = false;
};

// Registers the "ClanMenu" scene on a device.
void RegisterClanScenes(platform::Device& device);
// The clan scene's objects, as the designers lay them out.
void BuildClanMenuScene(platform::Scene& scene);
