/*
 * Runs the clan screen: ranking, invitations, search, founding a clan and managing one's own.
 * zt_ClanManager is the hub: the windows and rows reach it through Instance(), and it holds
 * ClanInfo, the clan on display, while the account's own record is user->Clan. Changes go to the
 * clan service as forms, and local records follow only once the reply carries the expected marker.
 * Replies arrive frames later, so callbacks hold Refs or shared pointers and look again at what
 * may be gone. zt_MyClan reads the clan when shown with `initialized` false, so that flag is
 * cleared before the window is shown.
 */
#include "clans/clan_menu.h"

#include <algorithm>
#include <regex>

#include "account/database_utils.h"
#include "account/login_database.h"
#include "account/user_database.h"
#include "account/web_request.h"
#include "platform/core/device.h"
#include "platform/core/game_object.h"
#include "platform/core/scene.h"
#include "platform/text/format_text.h"
#include "protocol/clan_format.h"
#include "protocol/reply.h"
#include "protocol/validation.h"

namespace proto = protocol;
namespace forms = protocol::clan_forms;
using platform::ui::SetVisible;
using platform::ui::Text;

namespace {

platform::Log& Log() { return platform::Device::Current().log(); }

// Kept by the device instead of in static variables. The two Instance() functions fill an empty
// entry by searching the scene.
struct ClanSceneState {
  platform::Ref<zt_ClanManager> manager;
  platform::Ref<zt_ClanSearch> search;
};
ClanSceneState& State() { return platform::Device::Current().State<ClanSceneState>(); }

// A label that is not set, or is already destroyed, is skipped, so callers need no test of their
// own. Show does the same for objects.
void SetText(const platform::Ref<Text>& label, const std::string& text) {
  if (auto* t = label.get()) t->SetText(text);
}
void Show(const platform::Ref<platform::GameObject>& object, bool on) {
  if (auto* o = object.get()) o->SetActive(on);
}

// Without a line break find returns npos, and substr then takes the whole reply.
std::vector<std::string> FirstRecord(const std::string& reply) {
  return proto::SplitFields(std::string_view(reply).substr(0, reply.find('\n')));
}

const zt_LoginProDataBase* Settings() { return zt_LoginProDataBase::Instance(); }

// Null both when there is no database object and when nobody is logged in, so callers need a
// single test.
std::shared_ptr<LoginUserInfo> LocalUser() {
  zt_DataBase* db = zt_DataBase::Instance();
  return db && db->isLogged ? db->LocalUser : nullptr;
}

// The whole text must match, and the plus sign refuses an empty one. The pattern is static because
// compiling a regex is costly.
bool MatchesName(const std::string& text) {
  static const std::regex pattern("^[a-zA-Z0-9_ ]+$");
  return std::regex_match(text, pattern);
}

std::vector<std::int64_t> Ids(const std::vector<int>& ids) { return {ids.begin(), ids.end()}; }

// The order is kept: {4, 7, 9} without 7 gives {4, 9}. An id that is not in the list gives an
// equal copy.
std::vector<int> Without(const std::vector<int>& ids, int id) {
  std::vector<int> rest;
  for (int i : ids)
    if (i != id) rest.push_back(i);
  return rest;
}

template <typename W>
W& Widget(platform::Scene& scene, const std::string& name, platform::GameObject& parent) {
  return scene.CreateObject(name, &parent.transform()).AddComponent<W>();
}

platform::GameObject& Child(platform::Scene& scene, const std::string& name, platform::GameObject& parent) {
  return scene.CreateObject(name, &parent.transform());
}

// The button holds a Ref, not a pointer, so a click after the target is destroyed does nothing.
template <typename T>
void OnClick(platform::ui::Button& button, platform::Ref<T> target, void (T::*method)()) {
  button.onClick.Add([target, method] {
    if (T* t = target.get()) (t->*method)();
  });
}

// The rows, built under their parent as the row templates of the scene are.
zt_TopClanUI& MakeTopRow(platform::GameObject& parent) {
  platform::Scene& scene = parent.scene();
  platform::GameObject& row = Child(scene, "TopClanRow", parent);
  zt_TopClanUI& ui = row.AddComponent<zt_TopClanUI>();
  ui.NameText = Widget<Text>(scene, "RowNameText", row);
  ui.MembersText = Widget<Text>(scene, "RowMembersText", row);
  ui.ScoreText = Widget<Text>(scene, "RowScoreText", row);
  OnClick(Widget<platform::ui::Button>(scene, "RowButton", row), platform::Ref<zt_TopClanUI>(ui), &zt_TopClanUI::OnClick);
  return ui;
}

// Join requests and invitations use one component; the flag decides which pair of methods the
// buttons call. They share a parent object so that Set can hide both at once from a member who may
// not answer.
zt_ClanJoinRequestUI& MakeRequestRow(platform::GameObject& parent, bool invitation) {
  platform::Scene& scene = parent.scene();
  platform::GameObject& row = Child(scene, invitation ? "InvitationRow" : "JoinRequestRow", parent);
  zt_ClanJoinRequestUI& ui = row.AddComponent<zt_ClanJoinRequestUI>();
  platform::Ref<zt_ClanJoinRequestUI> ref(ui);
  ui.NameText = Widget<Text>(scene, "RowNameText", row);
  ui.ScoreText = Widget<Text>(scene, "RowScoreText", row);
  platform::GameObject& buttons = Child(scene, "RowButtons", row);
  ui.Buttons = buttons;
  if (invitation) {
    OnClick(Widget<platform::ui::Button>(scene, "RowAcceptButton", buttons), ref, &zt_ClanJoinRequestUI::AcceptClanInvitation);
    OnClick(Widget<platform::ui::Button>(scene, "RowDenyButton", buttons), ref, &zt_ClanJoinRequestUI::DenyClanInvitation);
  } else {
    OnClick(Widget<platform::ui::Button>(scene, "RowAcceptButton", buttons), ref, &zt_ClanJoinRequestUI::Accept);
    OnClick(Widget<platform::ui::Button>(scene, "RowDenyButton", buttons), ref, &zt_ClanJoinRequestUI::Deny);
  }
  return ui;
}

// The row keeps its three buttons because Set shows or hides each by rank.
zt_MemberListUI& MakeMemberRow(platform::GameObject& parent) {
  platform::Scene& scene = parent.scene();
  platform::GameObject& row = Child(scene, "MemberRow", parent);
  zt_MemberListUI& ui = row.AddComponent<zt_MemberListUI>();
  platform::Ref<zt_MemberListUI> ref(ui);
  ui.NameText = Widget<Text>(scene, "RowNameText", row);
  auto& kick = Widget<platform::ui::Button>(scene, "RowKickButton", row);
  auto& up = Widget<platform::ui::Button>(scene, "RowAscendButton", row);
  auto& down = Widget<platform::ui::Button>(scene, "RowDesendButton", row);
  ui.KickButton = kick;
  ui.AscendButton = up;
  ui.DesendButton = down;
  OnClick(kick, ref, &zt_MemberListUI::Kick);
  OnClick(up, ref, &zt_MemberListUI::Ascend);
  OnClick(down, ref, &zt_MemberListUI::Desend);
  return ui;
}

// A row may have been destroyed by its own answer callback; its Ref is then empty and is skipped.
void DestroyRows(std::vector<platform::Ref<platform::GameObject>>& rows) {
  for (auto& row : rows)
    if (auto* object = row.get()) object->scene().Destroy(*object);
  rows.clear();
}

}  // namespace

// ---- rows --------------------------------------------------------------------------------------

void zt_TopClanUI::Set(const std::string& Name, const std::string& Members, const std::string& Score) {
  ClanName = Name;
  SetText(NameText, Name);
  // Members arrives as text and goes in as it is: "7" shows as 7 / 20 MEMBERS.
  SetText(MembersText, platform::Format("<b>{0}</b> / 20 MEMBERS", Members));
  SetText(ScoreText, Score);
}

// The row knows only name, members and score, so the details come from a search, which then opens
// the info overlay.
void zt_TopClanUI::OnClick() {
  if (zt_ClanSearch* search = zt_ClanSearch::Instance()) search->DoSearch(ClanName, true);
}

// For a join request ID is the asking user; SetClanRequest stores the inviting clan's id in the
// same field.
void zt_ClanJoinRequestUI::Set(const std::string& Name, int id) {
  ID = id;
  SetText(NameText, Name);
  zt_ClanManager* manager = zt_ClanManager::Instance();
  // Without a manager the viewer counts as a plain Member.
  const ClanMemberRole own = manager ? manager->ClanInfo->PlayerRole() : ClanMemberRole::Member;
  Show(Buttons, zt_ClanRanks::CanAnswerRequests(own));
}

// The record stays partial, with id, name and score only. That is why AcceptClanInvitation asks
// the manager to look up the rest after joining.
void zt_ClanJoinRequestUI::SetClanRequest(const std::string& Name, const std::string& score, const std::string& clanID) {
  ClanRecord = zt_ClanInfo();
  ClanRecord.ID = zt_DataBaseUtils::ToInt(clanID);
  ClanRecord.Name = Name;
  ClanRecord.Score = zt_DataBaseUtils::ToInt(score);
  ID = ClanRecord.ID;
  SetText(NameText, Name);
  SetText(ScoreText, platform::Format("SCORE: <b>{0}</b>", score));
}

void zt_ClanJoinRequestUI::Accept() {
  // The answer comes later, and a refresh of the clan window may have removed the row by then, so
  // the callback holds a Ref and tests it.
  platform::Ref<platform::GameObject> row(gameObject());
  if (zt_ClanManager* m = zt_ClanManager::Instance()) m->AcceptJoinRequest(ID, [row] {
      if (auto* r = row.get()) r->scene().Destroy(*r);
    });
}

void zt_ClanJoinRequestUI::Deny() {
  platform::Ref<platform::GameObject> row(gameObject());
  if (zt_ClanManager* m = zt_ClanManager::Instance()) m->DenyUserJoinRequest(ID, [row] {
      if (auto* r = row.get()) r->scene().Destroy(*r);
    });
}

// Passes true because ClanRecord has no member list, date or settings. No callback is needed:
// JoinSequence clears the invitation rows itself.
void zt_ClanJoinRequestUI::AcceptClanInvitation() {
  if (zt_ClanManager* m = zt_ClanManager::Instance()) m->AcceptClanInvitation(ClanRecord, true);
}

void zt_ClanJoinRequestUI::DenyClanInvitation() {
  platform::Ref<platform::GameObject> row(gameObject());
  if (zt_ClanManager* m = zt_ClanManager::Instance()) m->DenyClanInvitation(ClanRecord.ID, [row] {
      if (auto* r = row.get()) r->scene().Destroy(*r);
    });
}

// The buttons depend on two ranks, the viewer's and the member's. The viewer's comes from the
// manager's ClanInfo, which must hold the clan before rows are filled.
void zt_MemberListUI::Set(const zt_ClanInfo::ClanMember& info, zt_MyClan& mc) {
  Info = info;
  MyClan = mc;
  SetText(NameText, info.GetNameWithRole());
  zt_ClanManager* manager = zt_ClanManager::Instance();
  const ClanMemberRole own = manager ? manager->ClanInfo->PlayerRole() : ClanMemberRole::Member;
  SetVisible(KickButton.get(), zt_ClanRanks::CanKick(own, info.Role));
  SetVisible(AscendButton.get(), zt_ClanRanks::CanPromote(own, info.Role));
  SetVisible(DesendButton.get(), zt_ClanRanks::CanDemote(own, info.Role));
}

void zt_MemberListUI::Kick() {
  // The false says that somebody else is removed; LeaveClan passes true for the player's own
  // departure.
  ConfirmThen([](zt_MyClan& clan, const zt_ClanInfo::ClanMember& member) { clan.KickMember(member, false); });
}

void zt_MemberListUI::Ascend() {
  ConfirmThen([](zt_MyClan& clan, const zt_ClanInfo::ClanMember& member) { clan.ChangeMemberRole(member, true); });
}

void zt_MemberListUI::Desend() {
  ConfirmThen([](zt_MyClan& clan, const zt_ClanInfo::ClanMember& member) { clan.ChangeMemberRole(member, false); });
}

// The row's member and clan are taken now: the row may be rebuilt before the player confirms.
void zt_MemberListUI::ConfirmThen(void (*change)(zt_MyClan&, const zt_ClanInfo::ClanMember&)) {
  // `change` is a plain function pointer, so the lambdas handed in capture nothing and get clan
  // and member as arguments.
  zt_ClanManager* manager = zt_ClanManager::Instance();
  if (!manager || !MyClan) return;
  auto mc = MyClan;
  auto member = Info;
  manager->AskComfirmationFor([mc, member, change] {
    // The clan window can disappear while the question is open; the confirmation then has no
    // effect.
    if (zt_MyClan* c = mc.get()) change(*c, member);
  });
}

// ---- manager -----------------------------------------------------------------------------------

zt_ClanManager* zt_ClanManager::Instance() {
  // The search lets other components find the manager even before its Awake has registered it.
  ClanSceneState& state = State();
  if (!state.manager) state.manager = platform::Device::Current().scene().FindObjectOfType<zt_ClanManager>(true);
  return state.manager.get();
}

// The common path for requests of the manager and the clan window. A transport failure is logged
// here and `done` is not run, so `done` may count on a reply body but must still check the marker
// in it. Without settings nothing is sent.
template <typename F>
void zt_ClanManager::Send(const protocol::Form& form, F&& done) {
  const zt_LoginProDataBase* settings = Settings();
  if (!settings) return;
  ++pending_;
  zt_Web::Post<zt_ClanManager>(settings->GetUrl(URLType::Clans), form, *this,
                               [done = std::forward<F>(done)](zt_ClanManager& self, const platform::HttpResult& result) {
                                 // Lowered before the result is looked at, so that a failed
                                 // request counts as finished too.
                                 --self.pending_;
                                 if (!result.Ok()) {
                                   Log().Error("Error: " + result.error);
                                   return;
                                 }
                                 done(self, result.body);
                               });
}

// Registers this manager as the current one. The login scene is loaded here only if no database
// object exists and the settings force it; Start deals with a player who is not logged in.
void zt_ClanManager::Awake() {
  State().manager = this;
  const zt_LoginProDataBase* settings = Settings();
  if (!zt_DataBase::Instance() && settings && settings->ForceLoginScene) zt_DataBaseUtils::LoadLevel("Login");
}

void zt_ClanManager::OnDestroy() {
  // Another scene's manager may have registered already, and its entry must survive the end of
  // this one.
  if (State().manager.get() == this) State().manager = nullptr;
}

void zt_ClanManager::Start() {
  if (!LocalUser()) {
    Log().Warning("You need logged before open this scene.");
    zt_DataBaseUtils::LoadLevel("Login");
    // Initialize would otherwise start requests in a scene that is about to be left.
    return;
  }
  Initialize();
}

// Brings the screen to its opening state for the account as it stands now. KickMember calls it
// again after the player has left a clan, so user->Clan must be up to date beforehand.
void zt_ClanManager::Initialize() {
  auto user = LocalUser();
  const bool inClan = user && user->Clan && user->Clan->haveClan;
  Show(CreateClanWindow, !inClan);
  Show(MyClanWindow, inClan);
  ClearCacheUI();
  Show(ClanInfoOverlay, false);
  // Asks for invitations too, though these are fetched only for an account that has no clan.
  ReadTopClans(true);
  // Hiding the whole list first leaves just the first window open, whatever was open before.
  for (auto& w : Windows) Show(w, false);
  if (!Windows.empty()) Show(Windows[0], true);
}

// The index of the first active window, or -1 when none is active.
int zt_ClanManager::CurrentWindow() const {
  for (std::size_t i = 0; i < Windows.size(); ++i)
    if (Windows[i] && Windows[i]->activeSelf()) return static_cast<int>(i);
  return -1;
}

void zt_ClanManager::ShowOverlay(bool show) {
  if (!LoadingOverlays.empty()) Show(LoadingOverlays[0], show);
}

void zt_ClanManager::ClearCacheUI() {
  DestroyRows(cacheInvitations);
  DestroyRows(cacheTopClans);
}

// Rows already on screen are kept and no request is made. The false leaves the invitations as they
// are.
void zt_ClanManager::CheckTops() {
  if (cacheTopClans.empty()) ReadTopClans(false);
}

// Reads the ranking and, if wanted, the invitations after it. The loading overlay goes up once for
// both: when a second request follows, ReadInvitingClans takes it down, otherwise the callback
// here does.
void zt_ClanManager::ReadTopClans(bool withInvitations) {
  const zt_LoginProDataBase* settings = Settings();
  if (!settings) return;
  ShowOverlay(true);
  Send(forms::TopClans(settings->SecretKey), [withInvitations](zt_ClanManager& self, const std::string& reply) {
    const auto lines = proto::SplitLines(reply);
    // Only the answer "empty" itself means no clans: a clan may well be called so.
    const bool none = lines.empty() || lines.front() == proto::kMarkerEmpty;
    if (!none) {
      // Old rows go only once new ones have arrived, so the answer "empty" leaves the list as it
      // was.
      DestroyRows(self.cacheTopClans);
      for (const std::string& line : lines) {
        const auto fields = proto::SplitFields(line);
        if (fields.size() < 3 || !self.TopClansPanel) continue;
        zt_TopClanUI& row = MakeTopRow(*self.TopClansPanel);
        // The service sends name, score, members, while Set takes name, members, score, hence
        // index 2 before 1. The fields "Wolves", "120", "7" show 7 members and a score of 120.
        row.Set(fields[0], fields[2], fields[1]);
        self.cacheTopClans.emplace_back(row.gameObject());
      }
    }
    auto user = LocalUser();
    if (withInvitations && user && user->Clan && !user->Clan->haveClan && !user->Clan->MyInvitations.empty()) {
      self.ReadInvitingClans();
    } else {
      self.ShowOverlay(false);
    }
  });
}

// Expects user->Clan to be set; ReadTopClans has checked that before calling.
void zt_ClanManager::ReadInvitingClans() {
  auto user = LocalUser();
  const zt_LoginProDataBase* settings = Settings();
  if (!user || !settings) return;
  Send(forms::InvitingClans(Ids(user->Clan->MyInvitations), settings->SecretKey),
       [](zt_ClanManager& self, const std::string& reply) {
         // Taken down before the reply is examined, so a refusal does not leave the screen
         // covered.
         self.ShowOverlay(false);
         const auto fields = FirstRecord(reply);
         if (fields.empty() || fields[0] != proto::kMarkerYes) {
           Log().Warning(reply);
           return;
         }
         DestroyRows(self.cacheInvitations);
         // Field 0 is the marker. The fields after it stand for one clan apiece, written as
         // "name,score,id".
         for (std::size_t i = 1; i < fields.size(); ++i) {
           if (fields[i].empty() || !self.ClanInvitationsPanel) continue;
           std::vector<std::string> pieces;
           std::size_t start = 0;
           while (true) {
             const std::size_t comma = fields[i].find(',', start);
             pieces.push_back(fields[i].substr(start, comma == std::string::npos ? std::string::npos : comma - start));
             if (comma == std::string::npos) break;
             start = comma + 1;
           }
           if (pieces.size() < 3) continue;
           zt_ClanJoinRequestUI& row = MakeRequestRow(*self.ClanInvitationsPanel, true);
           // "Wolves,120,7" becomes the clan Wolves with score 120 and id 7. Pieces beyond the
           // third are ignored.
           row.SetClanRequest(pieces[0], pieces[1], pieces[2]);
           self.cacheInvitations.emplace_back(row.gameObject());
         }
       });
}

// A switch still waiting for its animation is stopped first, so the last window asked for is the
// one that opens.
void zt_ClanManager::OpenWindow(int id) {
  if (windowSwitch_) StopSequence(windowSwitch_);
  windowSwitch_ = StartSequence(OpenWindowSequence(id));
}

platform::Sequence zt_ClanManager::OpenWindowSequence(int id) {
  float wait = 0.f;
  if (auto* anim = WindowAnim.get()) {
    anim->Play("play");
    // The windows change halfway through the animation: a state of 1 second gives a wait of 0.5.
    // Without an animation the wait is 0.
    wait = anim->CurrentStateLength() / 2.f;
  }
  co_await platform::WaitSeconds{wait};
  for (auto& w : Windows) Show(w, false);
  // An id outside the list leaves the windows hidden. The cast is made only after id is known not
  // to be negative.
  if (id >= 0 && static_cast<std::size_t>(id) < Windows.size()) Show(Windows[static_cast<std::size_t>(id)], true);
  // The sequence is ending, so OpenWindow must not find its handle and stop it later.
  windowSwitch_ = {};
}

// Any reply without the done marker is shown to the player as it came, since the service puts its
// reason there.
void zt_ClanManager::InvitePlayer() {
  auto user = LocalUser();
  const zt_LoginProDataBase* settings = Settings();
  if (!user || !settings || !user->Clan) return;
  const std::string nick = InviteInputField ? InviteInputField->text() : std::string();
  if (nick.empty()) {
    SetText(InviteLogText, "Player Nick Name can't be empty");
    return;
  }
  Send(forms::Invite(user->Clan->ID, nick, user->Session, settings->SecretKey), [](zt_ClanManager& self, const std::string& reply) {
    if (proto::HasMarker(reply, proto::kMarkerDone)) {
      SetText(self.InviteLogText, "<color=green>Player Invited</color>");
    } else {
      SetText(self.InviteLogText, reply);
      Log().Warning(reply);
    }
  });
}

// Sends the id to admit together with the requests that remain afterwards. Local data changes only
// on the done marker, and the callback, which removes the row, runs only then.
void zt_ClanManager::AcceptJoinRequest(int id, std::function<void()> callback) {
  auto user = LocalUser();
  const zt_LoginProDataBase* settings = Settings();
  if (!user || !settings) return;
  const std::vector<int> remaining = Without(ClanInfo->ClanJoinRequests, id);
  // The callback keeps this very record: RefreshOwnClan or a new read may put another object into
  // ClanInfo before the answer comes.
  auto clan = ClanInfo;
  Send(forms::AcceptRequest(clan->ID, id, Ids(remaining), user->Session, settings->SecretKey),
       [clan, remaining, callback = std::move(callback)](zt_ClanManager& self, const std::string& reply) {
         if (!proto::HasMarker(reply, proto::kMarkerDone)) {
           Log().Warning(reply);
           // A list gone stale (a request came or went meanwhile) is read again.
           self.RefreshOwnClan();
           return;
         }
         clan->ClanJoinRequests = remaining;
         // Read again because the member list now has one more entry.
         if (self.MyClanWindow)
           if (auto* mine = self.MyClanWindow->GetComponent<zt_MyClan>()) mine->Refresh();
         if (callback) callback();
       });
}

// Works like AcceptJoinRequest, but sends only the remaining ids. The members do not change, so
// success needs no new read; the callback takes the row away.
void zt_ClanManager::DenyUserJoinRequest(int id, std::function<void()> callback) {
  auto user = LocalUser();
  const zt_LoginProDataBase* settings = Settings();
  if (!user || !settings) return;
  const std::vector<int> remaining = Without(ClanInfo->ClanJoinRequests, id);
  auto clan = ClanInfo;
  Send(forms::DenyRequest(clan->ID, Ids(remaining), user->Session, settings->SecretKey),
       [clan, remaining, callback = std::move(callback)](zt_ClanManager& self, const std::string& reply) {
         if (!proto::HasMarker(reply, proto::kMarkerDone)) {
           Log().Warning(reply);
           // The list sent may no longer match the one the service holds, so the clan is read
           // again.
           self.RefreshOwnClan();
           return;
         }
         clan->ClanJoinRequests = remaining;
         Log().Info("Request update.");
         if (callback) callback();
       });
}

void zt_ClanManager::RefreshOwnClan() {
  if (MyClanWindow)
    if (auto* mine = MyClanWindow->GetComponent<zt_MyClan>()) mine->Refresh();
}

// Joins the clan shown in the info overlay. Its record came from a search and is complete, so no
// second lookup is asked for.
void zt_ClanManager::AcceptClanInvitation() {
  if (DisplayingClanInfo) AcceptClanInvitation(*DisplayingClanInfo, false);
}

void zt_ClanManager::AcceptClanInvitation(const zt_ClanInfo& info, bool updateClanInfo) {
  // JoinSequence uses the user and the settings without testing them, so they are tested here.
  if (!LocalUser() || !Settings()) return;
  StartSequence(JoinSequence(info, updateClanInfo));
}

// Takes the record by value: the caller's may belong to an invitation row, which is destroyed
// while the sequence is still running.
platform::Sequence zt_ClanManager::JoinSequence(zt_ClanInfo info, bool updateClanInfo) {
  auto user = LocalUser();
  const zt_LoginProDataBase* settings = Settings();
  // This request does not go through Send, so it is counted by hand; the count falls again before
  // the first way out.
  ++pending_;
  auto call = zt_Web::Post(settings->GetUrl(URLType::Clans),
                           forms::Join(info.ID, user->ID, user->Score, user->Session, settings->SecretKey));
  auto done = [call] { return call->isDone; };
  co_await platform::WaitUntil(done);
  --pending_;
  if (!call->result.Ok()) {
    Log().Error("Error: " + call->result.error);
    co_return;
  }
  if (!proto::HasMarker(call->result.body, proto::kMarkerDone)) {
    Log().Warning(call->result.body);
    SetText(ClanInfoLogText, call->result.body);
    co_return;
  }
  auto record = std::make_shared<zt_ClanInfo>(info);
  if (updateClanInfo) {
    if (zt_ClanSearch* search = zt_ClanSearch::Instance()) {
      // An invitation carries only id, name and score, so the clan is searched by name for the
      // rest, without opening the overlay. The member list found this way is read after the join.
      co_await search->SearchSequence(info.Name, false);
      // A search that fails leaves the result of an earlier one in LastSearchInfo, so the id is
      // compared. Without a match the partial record is kept.
      if (search->LastSearchInfo && search->LastSearchInfo->ID == info.ID) record = std::make_shared<zt_ClanInfo>(*search->LastSearchInfo);
    }
  } else {
    // The overlay's record was read before the join, so the new member is added by hand.
    record->Members.push_back({user->ID, user->NickName, ClanMemberRole::Member});
  }
  // The service confirmed the membership: from now on the account is in this clan.
  record->haveClan = true;
  record->MyInvitations.clear();
  user->Clan = record;
  ClanInfo = std::make_shared<zt_ClanInfo>();
  // The invitation row that started this may be among those destroyed; only the sequence's own
  // copies are used from here on.
  ClearCacheUI();
  Show(ClanInfoOverlay, false);
  Show(CreateClanWindow, false);
  // Must come before the window is shown: its OnEnable reads the clan only while `initialized` is
  // false.
  if (MyClanWindow)
    if (auto* mine = MyClanWindow->GetComponent<zt_MyClan>()) mine->initialized = false;
  Show(MyClanWindow, true);
  OpenWindow(1);
  SetText(ClanInfoLogText, "Joined to the clan: " + record->Name);
  Log().Info("Joined to the clan");
  if (zt_DataBase* db = zt_DataBase::Instance()) db->FireUpdateData();
}

// Declines from the info overlay. The null callback makes the shared method below update the
// overlay instead of a row.
void zt_ClanManager::DenyClanInvitation() {
  if (DisplayingClanInfo) DenyClanInvitation(DisplayingClanInfo->ID, nullptr);
}

void zt_ClanManager::DenyClanInvitation(int clanID, std::function<void()> callback) {
  auto user = LocalUser();
  const zt_LoginProDataBase* settings = Settings();
  if (!user || !settings || !user->Clan) return;
  // The service gets the invitations that remain, not the one declined: {3, 5, 8} without 5 sends
  // {3, 8}.
  const std::vector<int> remaining = Without(user->Clan->MyInvitations, clanID);
  // `user` is captured so that the answer changes the account that declined, even if another one
  // is logged in by then.
  Send(forms::DeclineInvitation(Ids(remaining), user->ID, user->Session, settings->SecretKey),
       [user, remaining, callback = std::move(callback)](zt_ClanManager& self, const std::string& reply) {
         if (!proto::HasMarker(reply, proto::kMarkerDone)) {
           Log().Warning(reply);
           return;
         }
         user->Clan->MyInvitations = remaining;
         // With a callback the caller removes its own row; without one the request came from the
         // overlay, whose buttons are hidden.
         if (callback) {
           callback();
         } else {
           Show(self.InvitationsButtons, false);
           SetText(self.ClanInfoLogText, "Invitation Declined");
         }
         Log().Info("Invitation Declined");
       });
}

// Asks a private clan for admission. On success the request button is hidden, so the same request
// is not sent twice from this overlay.
void zt_ClanManager::RequestJoinToClan() {
  auto user = LocalUser();
  const zt_LoginProDataBase* settings = Settings();
  if (!user || !settings || !DisplayingClanInfo) return;
  Send(forms::AskToJoin(DisplayingClanInfo->ID, user->ID, user->Session, settings->SecretKey),
       [](zt_ClanManager& self, const std::string& reply) {
         if (!proto::HasMarker(reply, proto::kMarkerDone)) {
           Log().Warning(reply);
           SetText(self.ClanInfoLogText, reply);
           return;
         }
         Show(self.InvitationsButtons, false);
         SetVisible(self.RequestJoinButton.get(), false);
         SetText(self.ClanInfoLogText, "Join request send");
         Log().Info("Join request send");
       });
}

void zt_ClanManager::DisplayClanInfo(const zt_ClanInfo& info) {
  // A copy is kept because the overlay's buttons act on it later, when the caller's record may be
  // gone.
  DisplayingClanInfo = std::make_shared<zt_ClanInfo>(info);
  SetText(ClanNameText, info.Name);
  SetText(ScoreText, std::to_string(info.Score));
  SetText(MembersText, platform::Format("{0} / 20", info.MembersCount()));
  SetText(DateText, info.Date);
  SetText(DescriptionText, info.Description);
  SetText(StatusText, std::string(info.isPublic ? "PUBLIC" : "PRIVATE") + (info.isFull() ? " [FULL]" : ""));
  auto user = LocalUser();
  const bool inClan = user && user->Clan && user->Clan->haveClan;
  // Decides which buttons appear. A full clan, or a player already in one, gets none. Otherwise an
  // invitation offers accept and decline, a public clan offers joining and a private one a
  // request. An invitation comes before the public or private setting.
  if (!info.isFull() && !inClan) {
    // The conditional yields a temporary vector, and the const reference keeps it alive to the end
    // of the block.
    const auto& invites = user && user->Clan ? user->Clan->MyInvitations : std::vector<int>{};
    if (std::find(invites.begin(), invites.end(), info.ID) != invites.end()) {
      Show(InvitationsButtons, true);
      SetVisible(JoinButton.get(), false);
      SetVisible(RequestJoinButton.get(), false);
    } else {
      Show(InvitationsButtons, false);
      SetVisible(JoinButton.get(), info.isPublic);
      SetVisible(RequestJoinButton.get(), !info.isPublic);
    }
  } else {
    Show(InvitationsButtons, false);
    SetVisible(JoinButton.get(), false);
    SetVisible(RequestJoinButton.get(), false);
  }
  // Shown last, when texts and buttons already fit the new clan.
  Show(ClanInfoOverlay, true);
}

// Holds one action at a time; a second question replaces the first.
void zt_ClanManager::AskComfirmationFor(std::function<void()> action) {
  CurrentAskAction = std::move(action);
  Show(AskComfirmationUI, true);
}

void zt_ClanManager::ComfirmAction() {
  Show(AskComfirmationUI, false);
  // The action is taken out before it runs, so a second click finds nothing to repeat and an
  // action that asks a new question does not have it wiped.
  auto action = std::move(CurrentAskAction);
  CurrentAskAction = nullptr;
  if (action) action();
}

void zt_ClanManager::CancelAction() {
  CurrentAskAction = nullptr;
  Show(AskComfirmationUI, false);
}

void zt_ClanManager::ToLobby() {
  if (!fading_) StartSequence(FadeToLobby());
}

// Fades for one second and then leaves. min caps the last step: 0.98 plus a frame of 0.05 would
// give 1.03. Without a fade object the second still passes before the lobby loads.
platform::Sequence zt_ClanManager::FadeToLobby() {
  fading_ = true;
  float counter = 0.f;
  while (counter < 1.f) {
    counter += device().time().deltaTime;
    if (auto* fade = FadeAlpha.get()) fade->alpha = std::min(1.f, counter);
    co_await platform::WaitFrame{};
  }
  zt_DataBaseUtils::LoadLevel("MainMenu");
  fading_ = false;
}

// ---- search ------------------------------------------------------------------------------------

zt_ClanSearch* zt_ClanSearch::Instance() {
  ClanSceneState& state = State();
  if (!state.search) state.search = platform::Device::Current().scene().FindObjectOfType<zt_ClanSearch>(true);
  return state.search.get();
}

// Checks a name typed by the player before it is sent. Names from the ranking rows skip this and
// go straight to DoSearch.
void zt_ClanSearch::SearchClan() {
  const std::string name = SearchClanInput ? SearchClanInput->text() : std::string();
  if (name.empty()) {
    SetText(SearchLogText, "Clan Name can't be empty");
    return;
  }
  if (!MatchesName(name)) {
    SetText(SearchLogText, "Clan Name contain no allowed characters.");
    return;
  }
  SetText(SearchLogText, "");
  DoSearch(name, true);
}

// A request made while a search is running is dropped, whereas SearchSequence waits its turn.
// JoinSequence awaits the sequence directly because it needs the result.
void zt_ClanSearch::DoSearch(const std::string& clanName, bool display) {
  if (isSearching) return;
  StartSequence(SearchSequence(clanName, display));
}

// The name is copied into the sequence, since the caller's string need not live until the answer
// arrives.
platform::Sequence zt_ClanSearch::SearchSequence(std::string clanName, bool display) {
  while (isSearching) co_await platform::WaitFrame{};
  const zt_LoginProDataBase* settings = Settings();
  if (!settings) co_return;
  // Set only after the last early exit, so that leaving without settings cannot block later
  // searches.
  isSearching = true;
  zt_ClanManager* manager = zt_ClanManager::Instance();
  if (manager) manager->ShowOverlay(true);
  auto call = zt_Web::Post(settings->GetUrl(URLType::Clans), forms::FindByName(clanName, settings->SecretKey));
  auto done = [call] { return call->isDone; };
  co_await platform::WaitUntil(done);
  if (!call->result.Ok()) {
    Log().Error("Error: " + call->result.error);
  } else {
    const auto fields = FirstRecord(call->result.body);
    // A hit has at least seven fields: marker, id, date, members, score, description, settings.
    if (fields.size() >= 7 && fields[0] == proto::kMarkerYes) {
      auto info = std::make_shared<zt_ClanInfo>();
      // The reply does not repeat the name, so the one searched for is used.
      info->Name = clanName;
      info->ID = zt_DataBaseUtils::ToInt(fields[1]);
      info->Date = fields[2];
      info->DecompileMembers(fields[3]);
      info->Score = zt_DataBaseUtils::ToInt(fields[4]);
      info->Description = fields[5];
      info->DecompileSettings(fields[6]);
      // Written on a hit only; after a miss the previous clan stays here, so callers have to
      // compare the id.
      LastSearchInfo = info;
      // The manager is looked up again because the scene may have changed during the wait.
      if (display && (manager = zt_ClanManager::Instance())) manager->DisplayClanInfo(*info);
    } else {
      SetText(SearchLogText, call->result.body);
      Log().Warning(call->result.body);
    }
  }
  // Reached after a hit, a miss and a failed request alike, so the overlay and the flag are reset
  // in one place.
  if ((manager = zt_ClanManager::Instance())) manager->ShowOverlay(false);
  isSearching = false;
}

// ---- founding ----------------------------------------------------------------------------------

void zt_ClanCreation::OnEnable() {
  // Runs whenever the window opens, so the button follows the current balance. Coins equal to the
  // price are enough; without a logged-in user the button is off.
  auto user = LocalUser();
  const zt_LoginProDataBase* settings = Settings();
  const int price = settings ? settings->CreateClanPrice : 0;
  const bool canPay = user && user->Coins >= price;
  if (auto* button = CreateButton.get()) button->SetInteractable(canPay);
  Show(CantCreateUI, !canPay);
  if (canPay) SetText(CreatePriceText, platform::Format("{0} COINS", price));
}

void zt_ClanCreation::Create() {
  auto user = LocalUser();
  const zt_LoginProDataBase* settings = Settings();
  // A click while a request is on its way is ignored, so the same clan is not founded twice.
  if (isRequesting || !user || !settings) return;
  const std::string name = NameField ? NameField->text() : std::string();
  const std::string description = DescriptionText ? DescriptionText->text() : std::string();
  static const std::regex descriptionPattern("^[a-zA-Z0-9_. ]+$");
  // Neither pattern admits any of these characters, so this list matters only if a pattern is
  // widened.
  static constexpr std::string_view kForbidden = "|,-{'$\"";
  auto forbidden = [](const std::string& text) { return text.find_first_of(kForbidden) != std::string::npos; };
  std::string failure;
  // The tests run from the balance to the texts and the first failure is the one shown, so the
  // player sees one message at a time.
  if (user->Coins < settings->CreateClanPrice) {
    failure = "You don't have enough coins to create a clan.";
  } else if (name.empty() || description.empty()) {
    failure = "One or more fields are not assigned";
  } else if (!MatchesName(name) || forbidden(name)) {
    failure = "Clan Name contain no allowed characters.";
  } else if (!std::regex_match(description, descriptionPattern) || forbidden(description)) {
    failure = "Description contain no allowed characters.";
  }
  if (!failure.empty()) {
    SetText(LogText, failure);
    return;
  }
  StartSequence(CreateSequence(name, description));
}

// Expects the user and settings that Create has checked. isRequesting stays set until one of the
// exits clears it, and each exit has to do so.
platform::Sequence zt_ClanCreation::CreateSequence(std::string name, std::string description) {
  SetText(LogText, "");
  isRequesting = true;
  zt_ClanManager* manager = zt_ClanManager::Instance();
  if (manager) manager->ShowOverlay(true);
  auto user = LocalUser();
  const zt_LoginProDataBase* settings = Settings();
  auto call = zt_Web::Post(settings->GetUrl(URLType::Clans),
                           forms::Found(name, description, user->ID, {Invitations, isPublic}, user->Session, settings->SecretKey));
  auto done = [call] { return call->isDone; };
  co_await platform::WaitUntil(done);
  if ((manager = zt_ClanManager::Instance())) manager->ShowOverlay(false);
  if (!call->result.Ok()) {
    Log().Error("Error: " + call->result.error);
    isRequesting = false;
    co_return;
  }
  const auto fields = FirstRecord(call->result.body);
  // The balance is the last field. A refusal may be a message and a balance, a success is marker,
  // clan id and balance: with the fields done, 7, 500 the clan gets id 7 and the account 500
  // coins. A last field that is not a number gives no balance.
  const auto balance = fields.size() >= 2 ? proto::ParseStrictInt32(fields.back()) : std::nullopt;
  zt_DataBase* db = zt_DataBase::Instance();
  if (fields.size() < 3 || fields[0] != proto::kMarkerDone) {
    // A refusal for want of coins says what the service holds: the screen shows that.
    if (balance && db && db->LocalUser == user) db->AdoptCoins(*balance);
    SetText(LogText, fields.empty() ? call->result.body : fields[0]);
    Log().Warning(call->result.body);
    isRequesting = false;
    co_return;
  }
  // The service charged the price in the same step that founded the clan; its balance is the truth.
  auto clan = std::make_shared<zt_ClanInfo>();
  clan->ID = zt_DataBaseUtils::ToInt(fields[1]);
  clan->Name = name;
  clan->Description = description;
  clan->AllCanInvite = Invitations;
  clan->isPublic = isPublic;
  // The founder is the only member and its leader, so the record is usable before the clan is read
  // from the service.
  clan->Members.push_back({user->ID, user->NickName, ClanMemberRole::Leader});
  clan->haveClan = true;
  user->Clan = clan;
  // The balance belongs to the account that paid, so it is skipped if another user is logged in by
  // now.
  if (balance && db && db->LocalUser == user) db->AdoptCoins(*balance);
  if (auto* f = NameField.get()) f->SetText("");
  if (auto* f = DescriptionText.get()) f->SetText("");
  // isRequesting is still set during this pause, which keeps the button from founding another
  // clan.
  co_await platform::WaitSeconds{2.0};
  if ((manager = zt_ClanManager::Instance())) {
    // An empty ClanInfo and a cleared flag make the clan window read the new clan when it is shown
    // below.
    manager->ClanInfo = std::make_shared<zt_ClanInfo>();
    if (manager->MyClanWindow)
      if (auto* mine = manager->MyClanWindow->GetComponent<zt_MyClan>()) mine->initialized = false;
  }
  Show(MyClanWindow, true);
  isRequesting = false;
  // Has to be last: hiding an object stops its sequences, so the flag is reset before it.
  gameObject().SetActive(false);
}

// ---- own clan ----------------------------------------------------------------------------------

void zt_MyClan::OnEnable() {
  // Reads the clan the first time the window is shown and again whenever another method has
  // cleared `initialized`.
  if (zt_DataBase::Instance() && !initialized && !reading_) {
    // Busy from the start, not from the sequence's first step a frame later.
    reading_ = true;
    StartSequence(ReadOwnClan());
  }
}

void zt_MyClan::OnDisable() {
  // A hidden window's sequences stop: a read cut short is made again when it shows.
  if (reading_) {
    // The stopped sequence can no longer reset the flag or lower the overlay it raised, so both
    // are done here.
    reading_ = false;
    if (zt_ClanManager* manager = zt_ClanManager::Instance()) manager->ShowOverlay(false);
  }
}

// Member and request rows share one cache; the component on the row tells them apart. Destroyed
// rows are left out.
std::vector<zt_MemberListUI*> zt_MyClan::MemberRows() const {
  std::vector<zt_MemberListUI*> rows;
  for (const auto& row : cacheInstanceUI)
    if (auto* o = row.get())
      if (auto* ui = o->GetComponent<zt_MemberListUI>()) rows.push_back(ui);
  return rows;
}

std::vector<zt_ClanJoinRequestUI*> zt_MyClan::RequestRows() const {
  std::vector<zt_ClanJoinRequestUI*> rows;
  for (const auto& row : cacheInstanceUI)
    if (auto* o = row.get())
      if (auto* ui = o->GetComponent<zt_ClanJoinRequestUI>()) rows.push_back(ui);
  return rows;
}

// Fills the window with up to three requests in a row: the clan, the names of its members and, if
// someone asks to join, the names behind those requests. The later ones need ids from the first.
// Refresh and OnEnable both start it.
platform::Sequence zt_MyClan::ReadOwnClan() {
  auto user = LocalUser();
  const zt_LoginProDataBase* settings = Settings();
  zt_ClanManager* manager = zt_ClanManager::Instance();
  reading_ = true;
  if (!user || !settings || !manager || !user->Clan) {
    reading_ = false;
    // Nothing has been shown yet, so only the flag needs resetting.
    co_return;
  }
  manager->ShowOverlay(true);
  const std::string url = settings->GetUrl(URLType::Clans);
  auto call = zt_Web::Post(url, forms::ReadClan(user->Clan->ID, settings->SecretKey));
  auto done = [call] { return call->isDone; };
  co_await platform::WaitUntil(done);
  if (!call->result.Ok()) {
    Log().Error("Error: " + call->result.error);
  } else {
    const auto fields = FirstRecord(call->result.body);
    // A good reply has at least eight fields: marker, name, date, members, join requests, score,
    // settings, description.
    if (fields.size() >= 8 && fields[0] == proto::kMarkerYes) {
      if ((manager = zt_ClanManager::Instance())) {
        auto clan = std::make_shared<zt_ClanInfo>();
        // The reply does not contain the id; it is the one that was asked for.
        clan->ID = user->Clan->ID;
        clan->Name = fields[1];
        clan->Date = fields[2];
        clan->DecompileMembers(fields[3]);
        // A list that cannot be parsed leaves the clan without join requests instead of failing
        // the whole read.
        if (auto ids = proto::ParseIdList(fields[4]))
          for (std::int64_t id : *ids) clan->ClanJoinRequests.push_back(static_cast<int>(id));
        clan->Score = zt_DataBaseUtils::ToInt(fields[5]);
        clan->DecompileSettings(fields[6]);
        clan->Description = fields[7];
        clan->haveClan = true;
        // The edit form starts from the stored settings; Save sends these two fields.
        isClanPublic = clan->isPublic;
        AllCanInvite = clan->AllCanInvite;
        // Must precede the rows, which take the viewer's rank from the manager. The pointer is
        // shared, so the names filled in below reach the manager's record too.
        manager->ClanInfo = clan;

        auto names = zt_Web::Post(url, forms::MemberNames(clan->ID, settings->SecretKey));
        auto namesDone = [names] { return names->isDone; };
        co_await platform::WaitUntil(namesDone);
        if (names->result.Ok()) {
          clan->ApplyMemberNames(names->result.body);
        } else {
          // Missing names do not stop the screen: the rows are built all the same.
          Log().Error("Error: " + names->result.error);
        }
        // Cleared after the waits and right before rebuilding, so rows do not double.
        ClearCacheUI();
        if (auto* panel = MembersPanel.get()) {
          for (const auto& member : clan->Members) {
            zt_MemberListUI& row = MakeMemberRow(*panel);
            row.Set(member, *this);
            cacheInstanceUI.emplace_back(row.gameObject());
          }
        }
        if (!clan->ClanJoinRequests.empty()) {
          std::vector<std::int64_t> ids(clan->ClanJoinRequests.begin(), clan->ClanJoinRequests.end());
          auto requests = zt_Web::Post(url, forms::RequestNames(ids, settings->SecretKey));
          auto requestsDone = [requests] { return requests->isDone; };
          co_await platform::WaitUntil(requestsDone);
          const auto list = requests->result.Ok() ? FirstRecord(requests->result.body) : std::vector<std::string>{};
          if (!list.empty() && list[0] == proto::kMarkerYes && JoinRequestPanel) {
            for (std::size_t i = 1; i < list.size(); ++i) {
              // The id follows the last comma, so a name may contain one: "Ann,B,12" gives the
              // name "Ann,B" and the id 12.
              const std::size_t comma = list[i].rfind(',');
              if (comma == std::string::npos) continue;
              zt_ClanJoinRequestUI& row = MakeRequestRow(*JoinRequestPanel, false);
              row.Set(list[i].substr(0, comma), zt_DataBaseUtils::ToInt(list[i].substr(comma + 1)));
              cacheInstanceUI.emplace_back(row.gameObject());
            }
          } else if (!requests->result.Ok()) {
            Log().Error("Error: " + requests->result.error);
          }
        }
        // Comes after the names are applied, since leader and last member are shown by name.
        ShowInfo();
      }
    } else {
      Log().Warning(call->result.body);
    }
  }
  if ((manager = zt_ClanManager::Instance())) manager->ShowOverlay(false);
  // Set after a failed read too; from then on Refresh, not reopening the window, makes the next
  // attempt.
  initialized = true;
  reading_ = false;
}

// Writes the manager's ClanInfo to the labels, so that record must be current before the call.
// ReadOwnClan and Save both end with it.
void zt_MyClan::ShowInfo() {
  zt_ClanManager* manager = zt_ClanManager::Instance();
  if (!manager) return;
  const zt_ClanInfo& clan = *manager->ClanInfo;
  const auto leader = clan.Leader();
  SetText(ClanNameText, platform::Format("<b>CLAN NAME:</b> {0}", clan.Name));
  SetText(LeaderText, platform::Format("<b>LEADER:</b> {0}", leader ? leader->Name : std::string()));
  SetText(ScoreText, platform::Format("<b>SCORE:</b> {0}", clan.Score));
  SetText(DateText, platform::Format("<b>DATE:</b> {0}", clan.Date));
  SetText(MembersText, platform::Format("<b>MEMBERS:</b> {0} / 20", clan.MembersCount()));
  SetText(LastMemberText, platform::Format("<b>LAST MEMBERS:</b> {0}", clan.Members.empty() ? std::string() : clan.Members.back().Name));
  SetText(DescriptionText, platform::Format("<b>DESCRIPTIONS:\n</b><size=9>{0}</size>", clan.Description));
  SetText(StateText, platform::Format("<b>STATE:</b> {0}", std::string(clan.isPublic ? "PUBLIC" : "PRIVATE")));
  SetText(InvitationText, platform::Format("<b>INVITATIONS:</b> {0}", std::string(clan.AllCanInvite ? "ALL" : "ONLY LEADER")));
  if (auto* input = DescriptionInput.get()) input->SetText(clan.Description);
  // Of each pair of buttons only the one that would change something can be pressed: in a public
  // clan that is the private button.
  if (auto* b = StatePrivateButton.get()) b->SetInteractable(clan.isPublic);
  if (auto* b = StatePublicButton.get()) b->SetInteractable(!clan.isPublic);
  if (auto* b = InvitationAllButton.get()) b->SetInteractable(!clan.AllCanInvite);
  if (auto* b = InvitationOLButton.get()) b->SetInteractable(clan.AllCanInvite);
  SetVisible(EditButton.get(), zt_ClanRanks::CanEdit(clan.PlayerRole()));
}

void zt_MyClan::ClearCacheUI() { DestroyRows(cacheInstanceUI); }

// Throws away rows and record and reads the clan anew. It is the answer to a change that was made
// as well as to one refused, because both leave the screen in doubt.
void zt_MyClan::Refresh() {
  ClearCacheUI();
  if (zt_ClanManager* manager = zt_ClanManager::Instance()) manager->ClanInfo = std::make_shared<zt_ClanInfo>();
  if (!reading_) {
    // Set here and not only in the sequence, which takes its first step later; a second call in
    // the same frame then starts no second read.
    reading_ = true;
    StartSequence(ReadOwnClan());
  }
}

// Removes a member, or the player when `self` is true. The service gets the whole remaining list
// and the id removed. `member` is not used after the call returns, so it may point into a list
// that is replaced later.
void zt_MyClan::KickMember(const zt_ClanInfo::ClanMember& member, bool self) {
  auto user = LocalUser();
  const zt_LoginProDataBase* settings = Settings();
  zt_ClanManager* manager = zt_ClanManager::Instance();
  if (!user || !settings || !manager) return;
  const auto clan = manager->ClanInfo;
  // The screen keeps the list as stored until the service has answered.
  std::vector<proto::ClanMemberEntry> remaining;
  for (const auto& entry : clan->MemberEntries())
    if (entry.id != member.ID) remaining.push_back(entry);
  // Sent only if empty clans are to be deleted, and then true just for the leader. Otherwise it
  // stays without a value, which is different from false.
  std::optional<bool> leaderFlag;
  if (settings->DeleteEmptyClans) leaderFlag = member.Role == ClanMemberRole::Leader;
  // The manager handles the reply, and this window may be gone by then.
  platform::Ref<zt_MyClan> me(*this);
  manager->Send(forms::RemoveMember(clan->ID, remaining, member.ID, leaderFlag, user->Session, settings->SecretKey),
                [me, self, user](zt_ClanManager& m, const std::string& reply) {
                  zt_MyClan* mine = me.get();
                  if (!proto::HasMarker(reply, proto::kMarkerYes)) {
                    Log().Warning(reply);
                    if (mine) mine->Refresh();
                    return;
                  }
                  if (self) {
                    // Done before Initialize, which reads user->Clan to choose between the
                    // founding window and the clan window.
                    user->Clan = std::make_shared<zt_ClanInfo>();
                    if (mine) {
                      // If the player joins or founds another clan, the window must not show the
                      // old one.
                      mine->initialized = false;
                      mine->ClearCacheUI();
                    }
                    m.ClanInfo = std::make_shared<zt_ClanInfo>();
                    m.Initialize();
                    if (zt_DataBase* db = zt_DataBase::Instance()) db->FireUpdateData();
                  } else if (mine) {
                    mine->Refresh();
                  }
                });
}

void zt_MyClan::LeaveClan() {
  auto user = LocalUser();
  zt_ClanManager* manager = zt_ClanManager::Instance();
  if (!user || !manager) return;
  // Not found as long as the clan has not been read; the click then does nothing.
  const zt_ClanInfo::ClanMember* me = manager->ClanInfo->FindMember(user->ID);
  if (!me) return;
  // Depends on the player's rank and the number of members; a refusal opens a notice and sends
  // nothing.
  if (!zt_ClanRanks::CanLeave(me->Role, manager->ClanInfo->MembersCount())) {
    Show(CantLeaveUI, true);
    return;
  }
  KickMember(*me, true);
}

// Sends the complete member list with one rank changed. The list is a copy, so the screen keeps
// the old rank until the clan is read again.
void zt_MyClan::ChangeMemberRole(const zt_ClanInfo::ClanMember& member, bool ascend) {
  auto user = LocalUser();
  const zt_LoginProDataBase* settings = Settings();
  zt_ClanManager* manager = zt_ClanManager::Instance();
  if (!user || !settings || !manager) return;
  const auto clan = manager->ClanInfo;
  std::vector<proto::ClanMemberEntry> members = clan->MemberEntries();
  for (auto& entry : members) {
    if (entry.id != member.ID) continue;
    // One step up or down within 0 to 3: 2 ascends to 3, while 3 ascending and 0 descending stay
    // where they are.
    const int role = std::clamp(static_cast<int>(entry.role) + (ascend ? 1 : -1), 0, 3);
    entry.role = static_cast<proto::ClanRole>(role);
  }
  platform::Ref<zt_MyClan> me(*this);
  manager->Send(forms::ChangeRanks(clan->ID, members, user->Session, settings->SecretKey),
                [me](zt_ClanManager&, const std::string& reply) {
                  if (!proto::HasMarker(reply, proto::kMarkerYes)) Log().Warning(reply);
                  // After a refusal too, so that the screen shows the ranks the service really
                  // holds.
                  if (zt_MyClan* mine = me.get()) mine->Refresh();
                });
}

void zt_MyClan::EditInfo() {
  editInfoOpen = !editInfoOpen;
  Show(EditInfoUI, editInfoOpen);
}

// Only remembers the choice, as the next method does for invitations; nothing is sent until Save.
void zt_MyClan::SetClanState(bool isPublic) { isClanPublic = isPublic; }
void zt_MyClan::SetClanInvitationSettings(bool AllCan) { AllCanInvite = AllCan; }

void zt_MyClan::Save() {
  auto user = LocalUser();
  const zt_LoginProDataBase* settings = Settings();
  zt_ClanManager* manager = zt_ClanManager::Instance();
  if (!user || !settings || !manager) return;
  const std::string description = DescriptionInput ? DescriptionInput->text() : std::string();
  // Unlike the pattern for founding a clan, this one also admits a semicolon.
  static const std::regex pattern("^[a-zA-Z0-9_.; ]+$");
  if (description.empty()) {
    Log().Warning("Description can't be empty");
    return;
  }
  if (!std::regex_match(description, pattern)) {
    Log().Warning("Description contain no allowed characters.");
    return;
  }
  const auto clan = manager->ClanInfo;
  // The values are copied as sent. A button pressed before the answer arrives then cannot put a
  // setting into the record that the service never got.
  const bool open = isClanPublic;
  const bool all = AllCanInvite;
  platform::Ref<zt_MyClan> me(*this);
  manager->Send(forms::ChangeSettings(clan->ID, {all, open}, description, user->Session, settings->SecretKey),
                [me, clan, open, all, description](zt_ClanManager&, const std::string& reply) {
                  if (!proto::HasMarker(reply, proto::kMarkerDone)) {
                    Log().Warning(reply);
                    // The form stays open with the player's text, so the change can be tried
                    // again.
                    return;
                  }
                  clan->isPublic = open;
                  clan->AllCanInvite = all;
                  clan->Description = description;
                  if (zt_MyClan* mine = me.get()) {
                    // The record is updated above even if this window is gone; only the display
                    // depends on it.
                    mine->ShowInfo();
                    mine->editInfoOpen = false;
                    Show(mine->EditInfoUI, false);
                  }
                });
}
