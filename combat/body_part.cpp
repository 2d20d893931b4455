/*
 * Turns a hit on one bone's collider into a damage record scaled by that bone's hit box and passes
 * it to the character's health.
 */
#include "combat/body_part.h"

#include "combat/body_part_manager.h"
#include "combat/player_health_manager.h"

const BodyHitBox* zt_BodyPart::HitBox() const { return BodyManager ? BodyManager->GetHitBox(HitBoxIdentifier) : nullptr; }

DamageData zt_BodyPart::MakeRecord(const DamageData& data) const {
  DamageData record = data;
  const BodyHitBox* box = HitBox();
  // Without a hit box the damage passes unscaled and is no head shot; with a multiplier of 10, a
  // hit of 25 becomes 250.
  record.Damage = (box ? box->DamageMultiplier : 1.0f) * data.Damage;
  record.isHeadShot = box && box->Bone == HumanoidBone::Head;
  return record;
}

void zt_BodyPart::GetDamage(float damage, const std::string& t_from, DamageCause cause, const platform::Vec3& direction, int weapon_ID) {
  DamageData data;
  data.Damage = damage;
  data.From = t_from;
  data.Cause = cause;
  data.Direction = direction;
  data.GunID = weapon_ID;
  ReceiveDamage(data);
}

void zt_BodyPart::ReceiveDamage(const DamageData& data) {
  if (!HealtScript) return;
  HealtScript->GetDamage(MakeRecord(data));
}
