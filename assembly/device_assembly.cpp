#include "assembly/device_assembly.h"

#include <memory>

#include "account/account_scenes.h"
#include "assembly/account_binding.h"
#include "assembly/bot_bindings.h"
#include "assembly/character_assembly.h"
#include "assembly/room_flow.h"
#include "bots/bot_content.h"
#include "clans/clan_menu.h"
#include "combat/combat_content.h"
#include "combat/player_network_content.h"
#include "economy/customizer.h"
#include "economy/economy_content.h"
#include "lobby/lobby_content.h"
#include "match/map_scenes.h"
#include "movement/map_world.h"
#include "movement/match_hud.h"
#include "movement/movement_input.h"
#include "movement/touch_controls.h"
#include "platform/nav/navigation_world.h"
#include "platform/web/web_service.h"

namespace zt_DeviceAssembly {
namespace {

// What every map scene gets beyond the match's own objects, in this order: combat (bullet pools,
// kill feed, kill streaks, the weapon pick-ups, kits and air drops), movement (the physics world of
// the map's boxes, ladders and jump platforms), the touch interface, the in-match scoreboard, chat,
// crosshair and level banner, bots (navigation, cover points, the roster, which takes the next
// scene view id after those of combat and the chat).
class MapContent final : public zt_IMapContributor {
 public:
  explicit MapContent(const Contents& contents) : contents_(contents) {}
  void AddToMap(platform::Scene& scene, const zt_MapData& map) override {
    if (contents_.combat) zt_CombatContent::AddCombatToMap(scene, map);
    if (contents_.movement) zt_MovementContent::BuildMapWorld(scene, map);
    if (contents_.touchControls) zt_TouchControls::AddTouchControlsToMap(scene);
    if (contents_.hud) zt_MatchHud::AddHudToMap(scene);
    if (contents_.bots) zt_BotContent::BuildBotsScene(scene, map);
    if (contents_.lobby) zt_LobbyContent::AddToMap(scene);
  }

 private:
  Contents contents_;
};

// What every player character gets after its network view and zt_PlayerCharacter, in this order:
// combat (the camera rig with the arsenal, health, the body with its hit boxes), replication,
// movement (tag, capsule, camera root, the first-person controller), the touch layer (gun link,
// view turn), the customiser's parts on the guns. Components wake in this order, and the dispatcher calls those of one update phase
// in the order they woke.
class CharacterContent final : public zt_ICharacterContributor {
 public:
  explicit CharacterContent(const Contents& contents) : contents_(contents) {}
  void AddToCharacter(platform::GameObject& character) override {
    if (contents_.combat) zt_CombatContent::AddCombatToCharacter(character);
    if (contents_.replication) zt_PlayerNetworkContent::AddReplicationToCharacter(character);
    if (contents_.movement) zt_MovementContent::AddMovementToCharacter(character);
    if (contents_.touchControls) zt_TouchControls::AddLookToCharacter(character);
    if (contents_.economy && contents_.combat) zt_AddCustomizerToCharacter(character);
  }

 private:
  Contents contents_;
};

}  // namespace

// The one order of a device:
//  1. the match's scenes and character templates (they read the game settings, loading them);
//  2. services and templates of the subsystems: combat (weapon and projectile templates; the
//     physics world, the first service after the network bridge that the harness installs),
//     movement (the input service), the phone's input road, bots (bot templates; the navigation
//     world), the account client (its scenes; the web client), the clan scene;
//  3. the contributors above, one for maps and one for characters, added to their lists (a test
//     may add its own before or after them). Scene view ids follow from them: the match's own
//     networked map objects first (the controller, the room menu with the clock, flags, control
//     points, bomb sites, kits, see map_scenes.cpp), then the bot roster, then the kick vote;
//  4. the bindings between the subsystems (the economy's: class loadouts at spawn, the
//     customiser on the guns);
//  5. the main menu scene (the lobby, or the bare menu without it; where the sign-in and every
//     match lead) with the economy's screens and, in the lobby, the account's, the private rooms'
//     guard, and the device's own joins, leaves and statistics. This creates the device's relay of
//     room notifications, so it comes last: listeners added after it hear each notice after the
//     relay's own.
// The order in which components update within a frame (input, movement, action, resolution,
// replication) is written with the frame in platform/core/device.cpp.
void Assemble(platform::Device& device, const Contents& contents) {
  platform::Device::Scope scope(device);

  if (contents.match) zt_MapScenes::RegisterMatchContent(device);

  if (contents.combat) zt_CombatContent::RegisterCombatContent(device);
  if (contents.movement) zt_MovementContent::InstallMovement(device);
  if (contents.phone) zt_MovementInput::Of(device).isMobile = true;
  if (contents.bots) {
    zt_BotContent::InstallBots(device);
    platform::NavigationWorld::Of(device);
  }
  if (contents.account) {
    RegisterAccountScenes(device);
    platform::WebService::Current();
  }
  if (contents.account && contents.clans) RegisterClanScenes(device);

  if (contents.match) {
    device.AddBinding<zt_IMapContributor>(std::make_shared<MapContent>(contents));
    device.AddBinding<zt_ICharacterContributor>(std::make_shared<CharacterContent>(contents));
  }

  if (contents.combat && contents.movement) zt_CharacterAssembly::BindLegsToCombat(device);
  if (contents.combat && contents.touchControls) zt_CharacterAssembly::BindTouchToArsenal(device);
  if (contents.combat) zt_CharacterAssembly::BindGunRaceToArsenal(device);
  if (contents.combat) zt_CharacterAssembly::BindSuicideToHealth(device);
  if (contents.combat) zt_CharacterAssembly::BindBombToArsenal(device);
  if (contents.combat) zt_CharacterAssembly::BindObjectivesToHealth(device);
  if (contents.bots) zt_BotBindings::BindToMatch(device);
  if (contents.bots && contents.combat) zt_BotBindings::BindToCombat(device);
  if (contents.account) zt_AccountBinding::Bind(device);
  if (contents.account && contents.lobby) zt_AccountBinding::BindLobbyEntry(device);
  if (contents.economy) zt_EconomyContent::Install(device);

  // The account's screens (the friend panel, the ranking) need the lobby's connection; the
  // economy's (the shop ...) go into the bare menu too.
  const bool accountScreens = contents.account && contents.lobby;
  std::function<void(platform::Scene&)> screens;
  if (contents.economy || accountScreens) {
    screens = [economy = contents.economy, accountScreens](platform::Scene& scene) {
      if (economy) zt_EconomyContent::AddLobbyScreens(scene);
      if (accountScreens) AddAccountLobbyScreens(scene);
    };
  }
  if (contents.lobby) {
    zt_LobbyContent::InstallLobby(device, device.Run([] { return zt_RoomFlow::MainMenuScene(); }), std::move(screens));
  } else if (contents.match || contents.account) {
    zt_RoomFlow::RegisterMainMenu(device, std::move(screens));
  }
  if (contents.match) zt_RoomFlow::Install(device, /*loadMapOnJoin=*/!contents.lobby);
}

}  // namespace zt_DeviceAssembly
