/*
 * Wires a character's parts together through callbacks, so that falls reach the health and the
 * replication can read the legs' movement. Install registers Link as a character contributor on
 * the device; Link searches the character's children and skips a connection whose parts are
 * absent.
 */
#include "movement/character_assembly.h"

#include "combat/gun_manager.h"
#include "combat/player_health_manager.h"
#include "combat/player_network.h"
#include "match/map_scenes.h"
#include "movement/first_person_controller.h"
#include "movement/mobile_gun_manager_link.h"
#include "platform/core/device.h"

namespace zt_CharacterAssembly {

void Link(platform::GameObject& character) {
  auto* legs = character.GetComponentInChildren<zt_FirstPersonController>(true);
  auto* health = character.GetComponentInChildren<zt_PlayerHealthManager>(true);
  if (legs && health) {
    // The callback looks the health up through the Ref at each call, so a fall after it is gone
    // does nothing.
    platform::Ref<zt_PlayerHealthManager> target(health);
    legs->FallDamageReceiver = [target](float damage) {
      if (zt_PlayerHealthManager* h = target.get()) h->GetFallDamage(damage);
    };
  }
  if (auto* network = character.GetComponentInChildren<zt_PlayerNetwork>(true); network && legs) {
    platform::Ref<zt_FirstPersonController> source(legs);
    network->MovementSource = [source]() {
      // Default values are returned once the legs are gone.
      zt_MovementReadout readout;
      if (zt_FirstPersonController* c = source.get()) {
        readout.State = c->State;
        readout.Grounded = c->isGrounded();
        readout.Velocity = c->Velocity;
      }
      return readout;
    };
  }
  if (character.GetComponentInChildren<zt_GunManager>(true)) AttachGunManager(character);
}

void Install(platform::Device& device) {
  zt_MapScenes::AddCharacterContributor(device, [](platform::GameObject& character) { Link(character); });
}

}  // namespace zt_CharacterAssembly
