#pragma once
// The one place that puts a whole device together: the services, the subsystems' content, the
// contributors that build every map scene and player character, and the bindings between the
// subsystems (the interfaces a lower layer declares, bound per device; see platform/core/bindings.h).
//
// Callers choose which contents a device gets; the contents are always installed in the one order written
// in device_assembly.cpp, whatever subset is chosen, because network view ids and frame order
// depend on it: a map object gets its view id in the order it is placed, so every device of a room
// must place them alike.
#include "platform/core/device.h"

namespace zt_DeviceAssembly {

struct Contents {
  // Map scenes and the player character templates, the main menu scene, and the way into the
  // room's map on joining and back to the main menu on leaving.
  bool match = true;
  // The arsenal, health and hit boxes on every character; projectiles; kill feed and streaks.
  bool combat = false;
  // The player's replication on every character (goes with combat).
  bool replication = false;
  // The physics world of every map, with ladders and jump platforms; the first-person controller
  // on every character.
  bool movement = false;
  // The touch interface in every map (on phones) and the view turn and gun link on every character.
  bool touchControls = false;
  // The device is a phone: the stick and the touch buttons drive the character.
  bool phone = false;
  // Bot templates, navigation and the bot roster in every map.
  bool bots = false;
  // The account client's scenes and the match's link to the signed-in account.
  bool account = false;
  // The clan scene "ClanMenu" (goes with the account).
  bool clans = false;
  // The shop in the main menu, the stored class loadouts at spawn, the weapon customiser on the
  // guns, operators and adverts.
  bool economy = false;
  // The lobby scene as the main menu (rooms are created, listed and joined there, through the
  // waiting room when the settings choose it), the private rooms' guard, and the kick vote, idle
  // kick and ping kick in every map. Without it the main menu is the bare zt_MainMenu and joining a
  // room loads its map at once.
  bool lobby = false;
  // The in-match scoreboard, chat, crosshair and new-level banner in every map.
  bool hud = false;

  // Everything a phone in a match needs (the match runner's devices): all but the account.
  static Contents WholeMatch() {
    return Contents{.match = true, .combat = true, .replication = true, .movement = true, .touchControls = true, .phone = true, .bots = true, .hud = true};
  }
};

// Once per device, before its first scene loads, outside or inside the device's scope.
void Assemble(platform::Device& device, const Contents& contents);

}  // namespace zt_DeviceAssembly
