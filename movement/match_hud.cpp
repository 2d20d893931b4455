/*
 * Adds the match interface's objects to a map scene and ties three touch buttons to them.
 * AddHudToMap creates one object per piece, under the interface root when the scene has one and
 * otherwise without a parent. TouchHudLink subscribes to the shared touch events while enabled,
 * and its handlers look up the chat, local player or menu at each press, so a missing one makes
 * the press do nothing.
 */
#include "movement/match_hud.h"

#include "account/level_checker.h"
#include "match/ui_references.h"
#include "movement/chat_room.h"
#include "movement/crosshair.h"
#include "movement/in_match_options.h"
#include "movement/scoreboard.h"
#include "movement/touch_helper.h"
#include "combat/item_manager.h"
#include "match/game_manager.h"
#include "match/room_menu.h"
#include "platform/core/device.h"
#include "platform/replication/network_bridge.h"

namespace zt_MatchHud {
namespace {

// The chat, kit and pause buttons of the touch layer: the chat button opens the line to everybody,
// the kit button throws the local character's call for an air drop, the pause button does what the
// pause key does.
class TouchHudLink final : public platform::Component {
 public:
  void OnEnable() override {
    auto& touch = zt_TouchHelper::statics();
    chat_ = touch.OnChatToggle.Add([] {
      if (zt_ChatRoom* chat = zt_ChatRoom::Instance()) {
        // Set only while the line is closed; pressing the button with it open keeps the target
        // already chosen and passes on the typed text.
        if (!chat->inputShown) chat->messageTarget = zt_ChatRoom::MessageTarget::All;
        chat->inputShown ? chat->SetChat(chat->inputText) : chat->SetChat();
      }
    });
    kit_ = touch.OnKit.Add([] {
      const zt_GameManager* gm = zt_GameManager::Instance();
      if (platform::GameObject* me = gm ? gm->LocalPlayer.get() : nullptr)
        if (auto* kits = me->GetComponent<zt_ThrowKits>()) kits->OnMobileClick();
    });
    pause_ = touch.OnPause.Add([] {
      if (zt_RoomMenu* menu = zt_RoomMenu::Instance()) menu->OnPause();
    });
  }
  void OnDisable() override {
    auto& touch = zt_TouchHelper::statics();
    // Without these removals, enabling the component again would run each handler twice per press.
    touch.OnChatToggle.Remove(chat_);
    touch.OnKit.Remove(kit_);
    touch.OnPause.Remove(pause_);
  }

 private:
  platform::Subscription chat_, kit_, pause_;
};

}  // namespace

void AddHudToMap(platform::Scene& scene) {
  auto* ui = scene.FindObjectOfType<zt_UIReferences>(true);
  platform::Transform* parent = ui ? &ui->transform() : nullptr;
  scene.CreateObject("Scoreboard", parent).AddComponent<zt_UIScoreboard>();
  platform::GameObject& chat = scene.CreateObject("ChatRoom", parent);
  auto& view = chat.AddComponent<platform::NetworkView>();
  // The view gets its id before the chat component is added. With no network bridge the view keeps
  // the id it was created with.
  if (auto* bridge = platform::NetworkBridge::Find(scene.device())) view.SetViewId(bridge->NextSceneViewId());
  chat.AddComponent<zt_ChatRoom>();
  scene.CreateObject("Crosshair", parent).AddComponent<zt_UCrosshair>();
  scene.CreateObject("LevelChecker", parent).AddComponent<zt_LevelChecker>();
  scene.CreateObject("TouchHudLink", parent).AddComponent<TouchHudLink>();
  scene.CreateObject("Options", parent).AddComponent<zt_InMatchOptions>();
}

}  // namespace zt_MatchHud
