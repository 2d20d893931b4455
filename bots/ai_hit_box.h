#pragma once
// The hit box lives with the bot's health, whose damage it forwards.
#include "bots/ai_shooter_health.h"
