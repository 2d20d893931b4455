/*
 * Equips a character once with its pose sync, player component and head target; a second call
 * changes nothing.
 */
#include "combat/player_network_content.h"

#include "combat/player_network.h"

namespace zt_PlayerNetworkContent {

void AddReplicationToCharacter(platform::GameObject& character) {
  if (character.GetComponent<zt_PlayerNetwork>()) return;
  // Added before the player component, matching the stream, where position and rotation precede
  // the player's seven values.
  auto& sync = character.AddComponent<zt_PlayerTransformSync>();
  auto& network = character.AddComponent<zt_PlayerNetwork>();
  network.TransformSync = platform::Ref<zt_PlayerTransformSync>(sync);
  platform::GameObject& head = character.scene().CreateObject("HeatTarget", &character.transform());
  head.transform().SetLocalPosition({0.f, 1.6f, 10.f});
  network.HeatTarget = platform::Ref<platform::GameObject>(head);
}

}  // namespace zt_PlayerNetworkContent
