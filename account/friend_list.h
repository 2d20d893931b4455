#pragma once
// The lobby's friend list. zt_FriendList keeps the names (in the account for a signed-in player,
// in PrefsStore otherwise), asks the networking service every second which friends are online
// and in which room, and sends each add and remove to the account service as a single change;
// the service applies it with the limit and without duplicates and answers with the stored
// list, which the list adopts. zt_FriendListUI is the panel, zt_FriendInfo one row of it, and
// zt_WaitingPlayerUIPro the add button of a waiting-room player row.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "match/color.h"
#include "platform/core/component.h"
#include "platform/core/multicast.h"
#include "platform/core/object_ref.h"
#include "platform/net/types.h"
#include "platform/ui/widgets.h"

class zt_DataBase;
class zt_FriendListUI;

class zt_FriendList : public platform::Component {
 public:
  static constexpr const char* FriendSaveKey = "LSFriendList";
  static constexpr const char* kPlaceholder = "Null";

  static zt_FriendList* Instance();

  std::vector<std::string> Friends;
  int MaxFriendsCount = 25;
  char splitChar = '/';
  bool WaitForEvent = false;
  platform::Ref<zt_FriendListUI> FriendUI;
  std::vector<platform::net::FriendInfo> FriendList;
  platform::Ref<zt_DataBase> DataBase;

  void AddFriend(platform::ui::InputField& field);
  void AddFriend(const std::string& name);
  void RemoveFriend(const std::string& name);
  // Fewer than MaxFriendsCount real friends (the placeholder is nobody).
  bool haveFriendsSlots() const;
  bool haveThisPlayerAsFriend(const std::string& name) const;
  std::string SaveKey() const;
  // Replaces the list with the stored one: a return to the lobby loads the same names again.
  void GetFriendsStore();
  // Guests and players without the account service keep their list in PrefsStore.
  void SaveFriends();
  void UpdateList();
  void OnFriendListUpdate(const std::vector<platform::net::FriendInfo>& list);

  void Awake() override;
  void OnDestroy() override;

 private:
  bool SignedIn() const;
  int RealCount() const;
  void Adopt(const std::vector<std::string>& names);
  void Changed();
  void SendLookup();
  void StartRefresh();
  // Through the account service when signed in; then `onStored` adopts its answer.
  void Apply(const std::string& name, bool add);

  // Each list numbers its own subscriptions, so each is kept with its list.
  platform::Subscription onFriends_, onLobby_, onRoom_, onDisconnected_;
};

class zt_FriendInfo : public platform::Component {
 public:
  platform::Ref<platform::ui::Text> NameText;
  platform::Ref<platform::ui::Text> StatusText;
  // The status mark's colour; the mark itself is a scene asset.
  Color StatusImage{1.f, 1.f, 1.f, 1.f};
  platform::Ref<platform::GameObject> JoinButton;
  Color OnlineColor{0.f, 0.9f, 0.f, 0.9f};
  Color OffLineColor{0.9f, 0.f, 0.f, 0.9f};
  std::string roomName;
  std::optional<platform::net::FriendInfo> cacheInfo;
  std::string OffLineText = "OFFLINE";
  std::string OnlineText = "ONLINE";

  void GetInfo(const platform::net::FriendInfo& status);
  void RefreshInfo(const std::vector<platform::net::FriendInfo>& statuses);
  void UpdateStatusUI(bool online);
  std::optional<platform::net::FriendInfo> FindMe(const std::vector<platform::net::FriendInfo>& statuses);
  void JoinRoom();
  void Remove();

 private:
  void Show(const platform::net::FriendInfo& status);
};

class zt_FriendListUI : public platform::Component {
 public:
  bool SortOnline = true;
  platform::Ref<platform::GameObject> PanelList;
  platform::Ref<platform::ui::Text> FriendsCountText;
  platform::Ref<platform::ui::Text> LogText;
  platform::Ref<platform::ui::Text> ConnectFriendsText;
  platform::Ref<platform::GameObject> Panel;
  std::vector<platform::Ref<zt_FriendInfo>> cacheFriendsInfo;
  int OnlineCount = 0;
  bool onlineFirst = true;
  bool isShow = false;
  platform::Ref<zt_FriendList> FriendManager;
  // "up" when online friends come first, "bottom" otherwise.
  std::string ArrowImage;

  void UpdateFriendList(bool rebuild);
  void OnUpdatedFriendList();
  void InstanceFriend(const std::vector<platform::net::FriendInfo>& statuses);
  void UpdateCount(const std::vector<platform::net::FriendInfo>& statuses);
  void CleanCacheList();
  void SetOnlineFirst(bool first);
  void ChangeOnlineFirst();
  void SetShow();
  void ShowLog(const std::string& text);
  void HideLog();
  bool hasThisFriend(const std::string& name) const;

  void Awake() override;
};

class zt_WaitingPlayerUIPro : public platform::Component {
 public:
  platform::Ref<platform::GameObject> AddFriendButton;
  std::string PlayerNickName;
  bool IsLocalPlayer = false;

  void AddFriend();
  void OnEnable() override;
  void Start() override;
};

// The friend panel with its rows' container, labels and add field, under `parent`.
zt_FriendListUI& BuildFriendPanel(platform::Scene& scene, platform::Transform* parent = nullptr);
