#include <gtest/gtest.h>

#include "tests/match/objective_fixture.h"

namespace match_test {
namespace {

// The round's start puts everyone in a fresh character: the others learn of the new one and of
// the removal of the old one in either order, and the new one must stay in the registry alive.
TEST_F(ObjectiveTest, ACharacterReplacedAtTheRoundsStartStaysRegisteredAlive) {
  Play("CTF", {2, 1, 2});
  for (int on = 0; on < 3; ++on)
    for (int of = 0; of < 3; ++of) {
      if (on == of) continue;
      const SceneActors* actor = gm(on)->FindActor(client(of).Nickname());
      ASSERT_NE(actor, nullptr) << on << " of " << of;
      EXPECT_TRUE(actor->isAlive) << "device " << on << " thinks " << of << " is dead";
      EXPECT_NE(actor->Actor.get(), nullptr) << on << " of " << of;
    }
}

}  // namespace
}  // namespace match_test
