/*
 * Keeps a player's friends, asks the network service for their status and draws them as rows.
 * Friends holds the wanted names and FriendList the last accepted statuses; a one-second refresh
 * in the lobby sends the names, and an answer reaches the panel only if it is about exactly those
 * names. A change goes through Apply, which shows it at once and then stores it, in the account
 * for a signed-in player and in the device's preferences otherwise. Row buttons call back into the
 * list or join the friend's room. A placeholder name keeps Friends from being empty.
 */
#include "account/friend_list.h"

#include <algorithm>

#include "account/user_database.h"
#include "match/network_callbacks.h"
#include "platform/core/device.h"
#include "platform/core/game_object.h"
#include "platform/core/scene.h"
#include "platform/replication/network_bridge.h"
#include "platform/storage/prefs_store.h"
#include "protocol/validation.h"

namespace {

platform::Log& Log() { return platform::Device::Current().log(); }

// Null when the device has no network bridge, so callers test the result before use.
platform::net::NetworkClient* Client() {
  auto* bridge = platform::NetworkBridge::Find(platform::Device::Current());
  return bridge ? &bridge->client() : nullptr;
}

bool Connected() {
  auto* client = Client();
  return client && client->IsConnected();
}

bool InRoom() {
  auto* client = Client();
  return client && client->InRoom();
}

// A friend is a nick: no "/" (it would make two names of one), no "|" or line break.
bool IsFriendName(const std::string& name) {
  return !name.empty() && protocol::IsAllowedName(name) && protocol::CharacterCount(name) <= 32;
}

std::vector<std::string> UserIds(const std::vector<platform::net::FriendInfo>& list) {
  std::vector<std::string> ids;
  ids.reserve(list.size());
  for (const auto& status : list) ids.push_back(status.userId);
  return ids;
}

// Empty pieces are dropped: "a//b/" gives "a" and "b". The min turns a missing slash into the
// line's end, so start then passes the size and the loop stops.
std::vector<std::string> SplitLine(const std::string& line) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start <= line.size()) {
    const std::size_t slash = std::min(line.find('/', start), line.size());
    if (slash > start) names.push_back(line.substr(start, slash - start));
    start = slash + 1;
  }
  return names;
}

}  // namespace

// ---- the list --------------------------------------------------------------------------------

zt_FriendList* zt_FriendList::Instance() {
  return platform::Device::Current().scene().FindObjectOfType<zt_FriendList>(true);
}

void zt_FriendList::Awake() {
  FriendUI = gameObject().scene().FindObjectOfType<zt_FriendListUI>(true);
  DataBase = zt_DataBase::Instance();
  auto& relay = zt_NetworkCallbacks::Instance();
  // The handlers hold a reference that can be tested, not a bare this, so one that runs after the
  // component is gone does nothing.
  platform::Ref<zt_FriendList> self(*this);
  onFriends_ = relay.onFriendListUpdate.Add([self](const std::vector<platform::net::FriendInfo>& list) {
    if (auto* s = self.get()) s->OnFriendListUpdate(list);
  });
  // The stored list is read again on joining the lobby, before the refresh starts, so the first
  // timed look-up already asks for the right names.
  onLobby_ = relay.onJoinedLobby.Add([self] {
    auto* s = self.get();
    if (!s) return;
    s->GetFriendsStore();
    s->StartRefresh();
    if (auto* ui = s->FriendUI.get())
      if (auto* panel = ui->Panel.get()) panel->SetActive(true);
  });
  // No status is wanted inside a room; the refresh starts again with the next lobby join.
  onRoom_ = relay.onJoinedRoom.Add([self] {
    if (auto* s = self.get()) s->CancelInvoke("UpdateList");
  });
  onDisconnected_ = relay.onDisconnected.Add([self](platform::net::DisconnectCause) {
    if (auto* s = self.get()) s->CancelInvoke("UpdateList");
  });
  // Covers a component created when the connection already stands and the lobby event may have
  // passed.
  if (Connected()) {
    GetFriendsStore();
    StartRefresh();
  }
}

// The relay is shared, so the handlers added in Awake are taken out again by the tokens kept
// there.
void zt_FriendList::OnDestroy() {
  auto& relay = zt_NetworkCallbacks::Instance();
  relay.onFriendListUpdate.Remove(onFriends_);
  relay.onJoinedLobby.Remove(onLobby_);
  relay.onJoinedRoom.Remove(onRoom_);
  relay.onDisconnected.Remove(onDisconnected_);
}

// The old timer is cancelled first, or a second lobby join would leave two running and double the
// look-ups.
void zt_FriendList::StartRefresh() {
  CancelInvoke("UpdateList");
  InvokeRepeating("UpdateList", [this] { UpdateList(); }, 1.0, 1.0);
}

// True also guarantees that DataBase and LocalUser can be dereferenced, which GetFriendsStore and
// Apply rely on.
bool zt_FriendList::SignedIn() const {
  const zt_DataBase* db = DataBase.get();
  return db && db->isLogged && !db->isGuest && db->LocalUser;
}

// The placeholder is left out so that it does not use up a friend slot.
int zt_FriendList::RealCount() const {
  return static_cast<int>(std::count_if(Friends.begin(), Friends.end(), [](const std::string& n) { return n != kPlaceholder; }));
}

bool zt_FriendList::haveFriendsSlots() const { return RealCount() < MaxFriendsCount; }

bool zt_FriendList::haveThisPlayerAsFriend(const std::string& name) const {
  return std::find(Friends.begin(), Friends.end(), name) != Friends.end();
}

// The nickname is part of the key, so each nickname has its own list on the device. A list is
// found again only under the nickname it was saved with.
std::string zt_FriendList::SaveKey() const {
  auto* client = Client();
  return (client ? client->Nickname() : std::string()) + FriendSaveKey;
}

void zt_FriendList::GetFriendsStore() {
  std::vector<std::string> names;
  if (SignedIn()) {
    for (const std::string& n : DataBase->LocalUser->FriendList)
      if (!n.empty()) names.push_back(n);
  } else {
    names = SplitLine(device().prefs().GetString(SaveKey(), kPlaceholder));
  }
  Adopt(names);
}

// Replaces the whole list and restores its rule: at least one entry, and the placeholder only when
// there is no real name. The empty test must come last, because two placeholders would both be
// erased by the line before it.
void zt_FriendList::Adopt(const std::vector<std::string>& names) {
  Friends = names;
  std::erase_if(Friends, [](const std::string& n) { return n.empty(); });
  if (Friends.size() > 1) std::erase(Friends, std::string(kPlaceholder));
  if (Friends.empty()) Friends.push_back(kPlaceholder);
  Changed();
}

// The redraw here still uses the old statuses, as the answer to the new look-up is yet to come.
// WaitForEvent makes the next accepted answer rebuild the rows, even if the names compare equal.
void zt_FriendList::Changed() {
  SendLookup();
  if (auto* ui = FriendUI.get()) ui->UpdateFriendList(true);
  WaitForEvent = true;
}

void zt_FriendList::SaveFriends() {
  // A signed-in player's list lives in the account and changes there one friend at a time.
  if (SignedIn()) return;
  // SplitLine has to undo this join, so the separator must be the "/" it cuts at; IsFriendName
  // keeps that character out of names.
  std::string line;
  for (const std::string& n : Friends) {
    if (!line.empty()) line.push_back(splitChar);
    line += n;
  }
  device().prefs().SetString(SaveKey(), line);
}

// Skipped silently while the client is not ready; the running refresh asks again.
void zt_FriendList::SendLookup() {
  auto* client = Client();
  if (client && client->IsConnectedAndReady() && !Friends.empty()) client->FindFriends(Friends);
}

// The timer's step. It tests the connection and the room itself, because OnFriendListUpdate calls
// it too.
void zt_FriendList::UpdateList() {
  if (!Connected() || InRoom() || Friends.empty()) return;
  if (Friends.size() > 1 && haveThisPlayerAsFriend(kPlaceholder)) {
    std::erase(Friends, std::string(kPlaceholder));
    SaveFriends();
  }
  SendLookup();
}

void zt_FriendList::OnFriendListUpdate(const std::vector<platform::net::FriendInfo>& list) {
  // The service answers one look-up at a time, so the answer after an add or a remove is often
  // the one asked before it: about a list that is no longer ours. Shown, it would make the panel
  // settle on the old rows (a swap of one name for another keeps the count, and nothing would
  // rebuild again); it is dropped and the current list asked for at once.
  if (UserIds(list) != Friends) {
    UpdateList();
    return;
  }
  // Must be worked out before FriendList is replaced: afterwards its IDs equal Friends and a
  // changed list would go unnoticed. With no change the rows are updated in place.
  const bool rebuild = UserIds(FriendList) != Friends || WaitForEvent;
  FriendList = list;
  WaitForEvent = false;
  // No look-up from here: the next one comes with the refresh a second later, rather than one
  // per round trip for as long as the player stays in the lobby.
  if (auto* ui = FriendUI.get()) ui->UpdateFriendList(rebuild);
}

// Changes the local list first so the player sees it without waiting, then stores it. Removing the
// last friend puts the placeholder back, and adding the first takes it out.
void zt_FriendList::Apply(const std::string& name, bool add) {
  if (add) {
    Friends.push_back(name);
    if (Friends.size() > 1) std::erase(Friends, std::string(kPlaceholder));
  } else {
    const auto it = std::find(Friends.begin(), Friends.end(), name);
    if (it != Friends.end()) Friends.erase(it);
    if (Friends.empty()) Friends.push_back(kPlaceholder);
  }
  Changed();
  if (!SignedIn()) {
    SaveFriends();
    return;
  }
  platform::Ref<zt_FriendList> self(*this);
  // Runs when the service has answered, by which time the list may be gone. With no names given,
  // the local list stays as Apply left it.
  DataBase->ChangeFriend(name, add, [self](const std::optional<std::vector<std::string>>& names, const std::string& refusal) {
    zt_FriendList* s = self.get();
    if (!s) return;
    if (!refusal.empty())
      if (auto* ui = s->FriendUI.get()) ui->ShowLog(refusal);
    // The stored list is the truth: a refused or lost change is undone here.
    if (names) s->Adopt(*names);
  });
}

// A full list is reported before the name is looked at. The field is cleared only after the name
// is accepted, so a refused one can still be corrected.
void zt_FriendList::AddFriend(platform::ui::InputField& field) {
  zt_FriendListUI* ui = FriendUI.get();
  auto log = [ui](const std::string& text) {
    if (ui) ui->ShowLog(text);
  };
  const std::string name = field.text();
  if (!haveFriendsSlots()) return log("Max friends reached!");
  if (name.empty()) return;
  if (haveThisPlayerAsFriend(name)) return log("Already has added this friend.");
  auto* client = Client();
  if (client && name == client->Nickname()) return log("You can't add yourself.");
  if (!IsFriendName(name)) return log("A friend's name has only letters, digits, '_' and blanks.");
  Apply(name, true);
  field.SetText("");
}

// For a name taken from the game rather than typed: a duplicate or unusable name is ignored
// without a message, and only a full list is reported.
void zt_FriendList::AddFriend(const std::string& name) {
  if (haveThisPlayerAsFriend(name) || !IsFriendName(name)) return;
  if (!haveFriendsSlots()) {
    if (auto* ui = FriendUI.get()) ui->ShowLog("Max friends reached!");
    return;
  }
  Apply(name, true);
}

// The placeholder is refused because Friends relies on it to stay non-empty.
void zt_FriendList::RemoveFriend(const std::string& name) {
  if (name == kPlaceholder || !haveThisPlayerAsFriend(name)) {
    Log().Info("This user doesn't exist");
    return;
  }
  Apply(name, false);
}

// ---- one row ---------------------------------------------------------------------------------

void zt_FriendInfo::Show(const platform::net::FriendInfo& status) {
  if (auto* name = NameText.get()) name->SetText(status.userId);
  UpdateStatusUI(status.isOnline);
  StatusImage = status.isOnline ? OnlineColor : OffLineColor;
  if (auto* join = JoinButton.get()) join->SetActive(status.IsInRoom());
  roomName = status.roomName;
}

// Remembers whose row this is; later refreshes find their status by this user ID.
void zt_FriendInfo::GetInfo(const platform::net::FriendInfo& status) {
  cacheInfo = status;
  Show(status);
}

void zt_FriendInfo::RefreshInfo(const std::vector<platform::net::FriendInfo>& statuses) {
  if (auto me = FindMe(statuses)) Show(*me);
}

// Has a side effect: a row whose friend is no longer in the statuses, or that never got a status,
// destroys its own object.
std::optional<platform::net::FriendInfo> zt_FriendInfo::FindMe(const std::vector<platform::net::FriendInfo>& statuses) {
  if (cacheInfo) {
    for (const auto& s : statuses)
      if (s.userId == cacheInfo->userId) return s;
  }
  gameObject().scene().Destroy(gameObject());
  return std::nullopt;
}

void zt_FriendInfo::UpdateStatusUI(bool online) {
  if (auto* status = StatusText.get()) status->SetText("[" + (online ? OnlineText : OffLineText) + "]");
}

void zt_FriendInfo::JoinRoom() {
  if (roomName.empty()) {
    Log().Info("This room doesn't exits more");
    return;
  }
  if (auto* client = Client()) client->JoinRoom(roomName);
}

// The label holds the user ID that Show wrote, which is the name the list knows. The name leaves
// the panel with the rebuild after the next accepted answer.
void zt_FriendInfo::Remove() {
  zt_FriendList* list = zt_FriendList::Instance();
  if (list && NameText) list->RemoveFriend(NameText->text());
}

// ---- the panel -------------------------------------------------------------------------------

void zt_FriendListUI::Awake() {
  FriendManager = gameObject().scene().FindObjectOfType<zt_FriendList>(true);
  // Has to be set before UpdateFriendList, which reads it to order the rows.
  onlineFirst = SortOnline;
  if (auto* log = LogText.get()) log->SetText("");
  ArrowImage = onlineFirst ? "up" : "bottom";
  UpdateFriendList(true);
  // Without a connection the panel starts hidden; the list's lobby handler shows it again.
  if (!Connected())
    if (auto* panel = Panel.get()) panel->SetActive(false);
}

// A rebuild throws the rows away and creates them anew, which is the way to add a friend or change
// the order; otherwise the existing rows just take their new status. With no statuses yet, or
// inside a room, the panel stays as it is.
void zt_FriendListUI::UpdateFriendList(bool rebuild) {
  if (!FriendManager) FriendManager = gameObject().scene().FindObjectOfType<zt_FriendList>(true);
  zt_FriendList* manager = FriendManager.get();
  if (!manager || manager->FriendList.empty() || InRoom()) return;
  const std::vector<platform::net::FriendInfo> statuses = manager->FriendList;
  if (rebuild) {
    CleanCacheList();
    // Two passes keep the service's order within each group: a offline, b online, c offline is
    // drawn as b, a, c.
    std::vector<platform::net::FriendInfo> online, offline;
    for (const auto& s : statuses) {
      if (s.userId == zt_FriendList::kPlaceholder) continue;
      if (onlineFirst) {
        (s.isOnline ? online : offline).push_back(s);
      } else {
        InstanceFriend({s});
      }
    }
    if (onlineFirst) {
      InstanceFriend(online);
      InstanceFriend(offline);
    }
    if (auto* t = ConnectFriendsText.get()) t->SetText(std::to_string(online.size()));
  } else {
    // A row that destroyed itself in FindMe leaves an empty reference behind, which is dropped on
    // the next refresh.
    std::erase_if(cacheFriendsInfo, [](const platform::Ref<zt_FriendInfo>& row) { return !row; });
    for (auto& row : std::vector<platform::Ref<zt_FriendInfo>>(cacheFriendsInfo))
      if (auto* r = row.get()) r->RefreshInfo(statuses);
  }
  UpdateCount(statuses);
}

void zt_FriendListUI::InstanceFriend(const std::vector<platform::net::FriendInfo>& statuses) {
  platform::Scene& scene = gameObject().scene();
  for (const auto& status : statuses) {
    // The object is named after the user ID because hasThisFriend looks rows up by that name.
    platform::GameObject& row = scene.CreateObject(status.userId, PanelList ? &PanelList->transform() : nullptr);
    auto& info = row.AddComponent<zt_FriendInfo>();
    info.NameText = scene.CreateObject("NameText", &row.transform()).AddComponent<platform::ui::Text>();
    info.StatusText = scene.CreateObject("StatusText", &row.transform()).AddComponent<platform::ui::Text>();
    platform::Ref<zt_FriendInfo> ref(info);
    auto& join = scene.CreateObject("JoinButton", &row.transform()).AddComponent<platform::ui::Button>();
    join.onClick.Add([ref] {
      if (auto* r = ref.get()) r->JoinRoom();
    });
    info.JoinButton = join.gameObject();
    scene.CreateObject("RemoveButton", &row.transform()).AddComponent<platform::ui::Button>().onClick.Add([ref] {
      if (auto* r = ref.get()) r->Remove();
    });
    // Has to follow the wiring above: Show skips references that are not set, and the row would
    // stay blank.
    info.GetInfo(status);
    cacheFriendsInfo.emplace_back(info);
  }
}

void zt_FriendListUI::UpdateCount(const std::vector<platform::net::FriendInfo>& statuses) {
  OnlineCount = static_cast<int>(std::count_if(statuses.begin(), statuses.end(), [](const auto& s) { return s.isOnline; }));
  if (auto* t = FriendsCountText.get()) t->SetText(std::to_string(OnlineCount) + "/" + std::to_string(statuses.size()));
}

void zt_FriendListUI::CleanCacheList() {
  for (auto& row : cacheFriendsInfo)
    if (auto* r = row.get()) r->gameObject().scene().Destroy(r->gameObject());
  cacheFriendsInfo.clear();
}

void zt_FriendListUI::OnUpdatedFriendList() {
  if (!Connected() || InRoom()) return;
  zt_FriendList* manager = FriendManager.get();
  // With no rows there is nothing to refresh, and with a change pending the old rows do not match
  // the list, so both cases need a rebuild.
  UpdateFriendList(cacheFriendsInfo.empty() || (manager && manager->WaitForEvent));
}

// The order is fixed when rows are created, so a new order needs a rebuild.
void zt_FriendListUI::SetOnlineFirst(bool first) {
  onlineFirst = first;
  ArrowImage = onlineFirst ? "up" : "bottom";
  UpdateFriendList(true);
}

void zt_FriendListUI::ChangeOnlineFirst() { SetOnlineFirst(!onlineFirst); }

void zt_FriendListUI::SetShow() { isShow = !isShow; }

// The pending hide is cancelled so each message gets its full three seconds. With messages at 0
// and 2 seconds, the first timer would otherwise hide the second message at 3 instead of 5.
void zt_FriendListUI::ShowLog(const std::string& text) {
  CancelInvoke("HideLog");
  if (auto* log = LogText.get()) {
    log->SetText(text);
    log->gameObject().SetActive(true);
  }
  Invoke("HideLog", [this] { HideLog(); }, 3.0);
}

void zt_FriendListUI::HideLog() {
  if (auto* log = LogText.get()) log->gameObject().SetActive(false);
}

bool zt_FriendListUI::hasThisFriend(const std::string& name) const {
  return std::any_of(cacheFriendsInfo.begin(), cacheFriendsInfo.end(),
                     [&](const platform::Ref<zt_FriendInfo>& row) { return row && row->gameObject().name() == name; });
}

// ---- waiting-room add button -----------------------------------------------------------------

void zt_WaitingPlayerUIPro::OnEnable() {
  // Hidden until Start has checked whether adding this player makes sense.
  if (auto* button = AddFriendButton.get()) button->SetActive(false);
}

void zt_WaitingPlayerUIPro::Start() {
  zt_FriendList* list = zt_FriendList::Instance();
  // Offered only with a free slot, for another player, and for one who is not a friend yet.
  const bool show = list && list->haveFriendsSlots() && !IsLocalPlayer && !list->haveThisPlayerAsFriend(PlayerNickName);
  if (auto* button = AddFriendButton.get()) button->SetActive(show);
}

void zt_WaitingPlayerUIPro::AddFriend() {
  zt_FriendList* list = zt_FriendList::Instance();
  if (!list) return;
  list->AddFriend(PlayerNickName);
  // A friend now: the button would only add the same name again.
  if (list->haveThisPlayerAsFriend(PlayerNickName))
    if (auto* button = AddFriendButton.get()) button->SetActive(false);
}

// Builds the list and its panel under the given parent and returns the panel. The list is created
// first, so its own search in Awake cannot count on finding the panel; the link is therefore set
// by hand at the end.
zt_FriendListUI& BuildFriendPanel(platform::Scene& scene, platform::Transform* parent) {
  platform::GameObject& root = scene.CreateObject("FriendList", parent);
  zt_FriendList& list = root.AddComponent<zt_FriendList>();
  platform::GameObject& panel = scene.CreateObject("FriendPanel", &root.transform());
  zt_FriendListUI& ui = panel.AddComponent<zt_FriendListUI>();
  ui.Panel = panel;
  ui.PanelList = scene.CreateObject("PanelList", &panel.transform());
  ui.FriendsCountText = scene.CreateObject("FriendsCountText", &panel.transform()).AddComponent<platform::ui::Text>();
  ui.ConnectFriendsText = scene.CreateObject("ConnectFriendsText", &panel.transform()).AddComponent<platform::ui::Text>();
  ui.LogText = scene.CreateObject("LogText", &panel.transform()).AddComponent<platform::ui::Text>();
  auto& input = scene.CreateObject("AddFriendInput", &panel.transform()).AddComponent<platform::ui::InputField>();
  platform::Ref<zt_FriendList> listRef(list);
  platform::Ref<platform::ui::InputField> inputRef(input);
  scene.CreateObject("AddFriendButton", &panel.transform()).AddComponent<platform::ui::Button>().onClick.Add([listRef, inputRef] {
    if (auto* l = listRef.get())
      if (auto* i = inputRef.get()) l->AddFriend(*i);
  });
  list.FriendUI = ui;
  return ui;
}
