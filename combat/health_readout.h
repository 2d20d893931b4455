#pragma once
// The health a character or bot has now, for panels that show another actor's health. The health
// components implement it.
class zt_HealthReadout {
 public:
  virtual ~zt_HealthReadout() = default;
  virtual float CurrentHealth() const = 0;
};
