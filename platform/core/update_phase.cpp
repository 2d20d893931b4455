/*
 * Turns an update phase into its name as text, with "?" for a value outside the five enumerators.
 */
#include "platform/core/update_phase.h"

namespace platform {

const char* ToString(UpdatePhase phase) {
  switch (phase) {
    case UpdatePhase::Input: return "Input";
    case UpdatePhase::Movement: return "Movement";
    case UpdatePhase::Action: return "Action";
    case UpdatePhase::Resolution: return "Resolution";
    case UpdatePhase::Replication: return "Replication";
  }
  return "?";
}

}  // namespace platform
