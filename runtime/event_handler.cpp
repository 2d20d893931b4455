/*
 * Keeps one callback list per event and device and hands it out by reference. All lists sit in one
 * struct held as state of the current device, and a macro writes the accessors that return its
 * members. Subscribing and firing go through the same accessor, so both reach the same list as
 * long as the same device is current.
 */
#include "runtime/event_handler.h"

#include "platform/core/device.h"

namespace {

// The lists live as long as the device, across scene loads, like the game's static events.
struct EventLists {
  zt_EventHandler::Event<> onMatchStart;
  zt_EventHandler::Event<int> OnChangeWeapon;
  zt_EventHandler::Event<float> OnFall;
  zt_EventHandler::Event<int> onPickUpItem;
  zt_EventHandler::Event<platform::Vec3, int> onAirKit;
  zt_EventHandler::Event<int, int, int> OnKitAmmo;
  zt_EventHandler::Event<const KillInfo&> onLocalKill;
  zt_EventHandler::Event<> OnRoundEnd;
  zt_EventHandler::Event<> OnSmallImpact;
  zt_EventHandler::Event<const DamageData&> OnDamage;
  zt_EventHandler::Event<> onLocalPlayerDeath;
  zt_EventHandler::Event<> onLocalPlayerSpawn;
  zt_EventHandler::Event<const ShakerPresent&, const std::string&, float> onLocalPlayerShake;
  zt_EventHandler::Event<bool, bool, bool, bool, bool> OnEffectChange;
  zt_EventHandler::Event<const GunPickUpData&> OnPickUpGun;
  zt_EventHandler::Event<platform::Transform*, bool, bool> RemoteActorsChange;
};

// The device is asked on each call, so a change of the current device switches all events to that
// device's lists.
EventLists& Lists() { return platform::Device::Current().State<EventLists>(); }

}  // namespace

// The name serves as both accessor and EventLists field, so the two must be spelled alike:
// (OnFall, float) returns Lists().OnFall as an Event<float>&. The variadic part takes several
// types with their commas, or none, which gives Event<>.
#define ZT_EVENT_LIST(name, ...) \
  zt_EventHandler::Event<__VA_ARGS__>& zt_EventHandler::name() { return Lists().name; }

ZT_EVENT_LIST(onMatchStart)
ZT_EVENT_LIST(OnChangeWeapon, int)
ZT_EVENT_LIST(OnFall, float)
ZT_EVENT_LIST(onPickUpItem, int)
ZT_EVENT_LIST(onAirKit, platform::Vec3, int)
ZT_EVENT_LIST(OnKitAmmo, int, int, int)
ZT_EVENT_LIST(onLocalKill, const KillInfo&)
ZT_EVENT_LIST(OnRoundEnd)
ZT_EVENT_LIST(OnSmallImpact)
ZT_EVENT_LIST(OnDamage, const DamageData&)
ZT_EVENT_LIST(onLocalPlayerDeath)
ZT_EVENT_LIST(onLocalPlayerSpawn)
ZT_EVENT_LIST(onLocalPlayerShake, const ShakerPresent&, const std::string&, float)
ZT_EVENT_LIST(OnEffectChange, bool, bool, bool, bool, bool)
ZT_EVENT_LIST(OnPickUpGun, const GunPickUpData&)
ZT_EVENT_LIST(RemoteActorsChange, platform::Transform*, bool, bool)

#undef ZT_EVENT_LIST
