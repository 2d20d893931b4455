#pragma once
// A hit-box collider on one bone of a character, linked to the character's health.
//
// How a hit is delivered: a bullet or knife whose ray hits a collider tagged "BodyPart" (layer
// "Player") takes the hit object's zt_BodyPart (`hit.collider->gameObject().GetComponent<zt_BodyPart>()`)
// and, only on the client that fired it (never on a network copy of the shot), calls
// `bodyPart->GetDamage(damage, localNickname, DamageCause::Player, shooterPosition, gunID)`. The
// body part applies its bone's multiplier (head 10, others 1 by default), marks head shots and hands
// the record to zt_PlayerHealthManager::GetDamage, which decides whether the hit counts (spawn
// protection, friendly fire, a waiting match) and sends "SyncDamage" to every copy. Callers that
// already hold a DamageData use `ReceiveDamage(record)`: the multiplier and head-shot mark are applied
// to a copy of it. Nothing else is needed from the caller: the shooter is identified by the service
// stamp on the message, not by the name passed in.
#include <string>

#include "combat/damage_data.h"
#include "platform/core/component.h"
#include "platform/core/object_ref.h"

class zt_PlayerHealthManager;
class zt_BodyPartManager;
struct BodyHitBox;

class zt_BodyPart : public platform::Component {
 public:
  int HitBoxIdentifier = -1;
  platform::Ref<zt_PlayerHealthManager> HealtScript;
  platform::Ref<zt_BodyPartManager> BodyManager;

  // This collider's entry in the manager's list; null when the link is not set up.
  const BodyHitBox* HitBox() const;

  void GetDamage(float damage, const std::string& t_from, DamageCause cause, const platform::Vec3& direction, int weapon_ID);
  void ReceiveDamage(const DamageData& data);

  // The record this body part would hand to the health (multiplier and head-shot mark applied).
  DamageData MakeRecord(const DamageData& data) const;
};
