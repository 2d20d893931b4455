/*
 * Plays simulated matches on one or more devices and checks what the chat, scoreboard, crosshair
 * and level banner of each device hold. The Instance() lookups give a different object per device,
 * so code runs through On, which picks the device it acts for. An action on one device reaches
 * another one only as the simulation advances, hence the Step or RunFor between acting and
 * checking. The level preview and the wire format of a chat message are tested on plain values
 * without a match.
 */
#include <gtest/gtest.h>

#include "account/level_checker.h"
#include "combat/body_part.h"
#include "combat/gun_manager.h"
#include "combat/player_health_manager.h"
#include "movement/chat_room.h"
#include "movement/crosshair.h"
#include "movement/touch_helper.h"
#include "combat/item_manager.h"
#include "movement/scoreboard.h"
#include "platform/input/input.h"
#include "tests/match/match_fixture.h"
#include "tests/platform/net/record_round_trip.h"

namespace hud_test {
namespace {

using match_test::MatchOptions;
using match_test::MatchRoom;
using platform::KeyCode;

// The tests need guns, calls between devices and the HUD together, so all three parts are switched
// on. Without the countdown, play is not held up at the start.
MatchOptions Hud() {
  MatchOptions o;
  o.countdown = false;
  o.parts = zt_DeviceAssembly::Contents{.combat = true, .replication = true, .hud = true};
  return o;
}

// Counts the chat calls that reach a device, whatever they say.
class ChatCounter : public platform::Component {
 public:
  int received = 0;
};

// Helpers shared by the match tests. The pointers they return belong to the objects of one device
// and can be read directly, while calls that look up Instance() themselves go through On.
class HudTest : public match_test::MatchFixture {
 protected:
  // Expects one entry in `teams` for each of the n players, in device order. The second that runs
  // at the end lets the joins reach all devices before a test acts.
  void Players(int n, const std::string& mode, const std::vector<int>& teams) {
    StartMatch(n, MatchRoom(mode, 600, 500, RoundStyle::OneMacht), Hud());
    JoinTeams(teams);
    sim.RunFor(1.0);
  }
  zt_ChatRoom* Chat(int i) { return On(i, [] { return zt_ChatRoom::Instance(); }); }
  zt_UIScoreboard* Board(int i) { return On(i, [] { return zt_UIScoreboard::Instance(); }); }
  zt_UCrosshair* Cross(int i) { return On(i, [] { return zt_UCrosshair::Instance(); }); }
  // Adds a second handler for the chat call beside the chat room's own. It counts arrivals, even
  // of lines that the chat room then decides not to show, which tells "not sent here" from "sent
  // but hidden".
  ChatCounter& CountChat(int i) {
    // The return type is written out because a deduced one would drop the reference and count on a
    // copy.
    return On(i, [&]() -> ChatCounter& {
      zt_ChatRoom* chat = zt_ChatRoom::Instance();
      auto& counter = chat->gameObject().AddComponent<ChatCounter>();
      chat->networkView()->RegisterRpc<zt_ChatMessage>(counter, [&counter](const zt_ChatMessage&, const platform::RpcInfo&) { ++counter.received; });
      return counter;
    });
  }
  // The step between press and release gives the device a frame in which the key is down; the
  // second step lets it see the release, so the same key can be pressed again.
  void Press(int i, KeyCode key) {
    On(i, [&] { platform::Input::Of(device(i)).PressKey(key); });
    sim.Step();
    On(i, [&] { platform::Input::Of(device(i)).ReleaseKey(key); });
    sim.Step();
  }
  // Opens the line with `key`, types `text` and sends it with Return, as a player does.
  void Say(int i, KeyCode key, const std::string& text) {
    Press(i, key);
    On(i, [&] { zt_ChatRoom::Instance()->Type(text); });
    Press(i, KeyCode::Return);
    // Gives the line time to cross to the other devices before the caller checks them.
    sim.RunFor(0.3);
  }
  bool Chatting(int i) { return On(i, [] { return zt_GameData::Instance()->isChating; }); }
};

// --- chat ---

TEST_F(HudTest, ATeamLineReachesTeamMatesOnlyAndNeverAnEnemyDevice) {
  // Devices 0 and 1 share team 1, and device 2 is the enemy.
  Players(3, "TDM", {1, 1, 2});
  ChatCounter& mate = CountChat(1);
  ChatCounter& enemy = CountChat(2);
  Say(0, KeyCode::Y, "push B");
  EXPECT_EQ(mate.received, 1);
  EXPECT_EQ(enemy.received, 0);
  EXPECT_EQ(Chat(1)->messages.back(), "[TEAM] [p0]:push B");
  EXPECT_EQ(Chat(0)->messages.back(), "[TEAM] [p0]:push B");
  // No chat call has reached this device since counting began, so its single entry is not the team
  // line.
  EXPECT_EQ(Chat(2)->messages.size(), 1u);
  Say(0, KeyCode::T, "gg");
  EXPECT_EQ(enemy.received, 1);
  EXPECT_EQ(Chat(2)->messages.back(), "[ALL] [p0]:gg");
  EXPECT_FALSE(Chatting(0));
}

// Here the sender does not narrow the targets, so the call does reach the enemy and the receiving
// side has to drop it. Target 1 marks a team line, as the shown prefix confirms.
TEST_F(HudTest, ATeamLineSentToEveryoneAllTheSameIsNotShownToAnEnemy) {
  Players(2, "TDM", {1, 2});
  On(0, [&] { zt_ChatRoom::Instance()->networkView()->RPC(zt_ChatMessage{"secret", 1}, platform::net::RpcTarget::All); });
  sim.RunFor(0.3);
  EXPECT_EQ(Chat(1)->messages.size(), 1u);
  EXPECT_EQ(Chat(0)->messages.back(), "[TEAM] [p0]:secret");
}

// The characters &, < and > arrive as entities, so a player cannot colour or resize text on
// another screen. The limit applies to the typed text, without the prefix.
TEST_F(HudTest, MarkupIsShownAsTypedAndALongLineIsCut) {
  Players(2, "FFA", {0, 0});
  Say(0, KeyCode::T, "<color=#FF0000>red</color> & <size=200>");
  EXPECT_EQ(Chat(1)->messages.back(), "[ALL] [p0]:&lt;color=#FF0000&gt;red&lt;/color&gt; &amp; &lt;size=200&gt;");
  Say(0, KeyCode::T, std::string(300, 'a'));
  EXPECT_EQ(Chat(1)->messages.back(), "[ALL] [p0]:" + std::string(zt_ChatMessage::kMaxLength, 'a'));
  // A character of several bytes is never cut in half.
  EXPECT_EQ(zt_ChatRoom::Cap("ab\xC3\xA9", 3), "ab");
}

TEST_F(HudTest, AnEmptyOrBlankLineIsNotSentAndClosesTheInput) {
  Players(2, "FFA", {0, 0});
  ChatCounter& other = CountChat(1);
  for (const std::string text : {"", "   "}) {
    Press(0, KeyCode::T);
    // Makes sure the line was really open; otherwise the checks for a closed line below would
    // prove nothing.
    ASSERT_TRUE(Chatting(0));
    On(0, [&] { zt_ChatRoom::Instance()->Type(text); });
    Press(0, KeyCode::Return);
    sim.RunFor(0.3);
    EXPECT_FALSE(Chatting(0));
    EXPECT_FALSE(Chat(0)->inputShown);
  }
  EXPECT_EQ(other.received, 0);
}

TEST_F(HudTest, OnlyTheLastSevenLinesAreKeptAndTheyFadeAfterTenQuietSeconds) {
  Players(2, "FFA", {0, 0});
  for (int n = 1; n <= 8; ++n) Say(0, KeyCode::T, "line " + std::to_string(n));
  zt_ChatRoom* chat = Chat(1);
  ASSERT_EQ(chat->messages.size(), 7u);
  EXPECT_EQ(chat->messages.front(), "[ALL] [p0]:line 2");
  EXPECT_EQ(chat->chatText.substr(0, chat->messages.front().size() + 1), chat->messages.front() + "\n");
  sim.RunFor(1.0);
  EXPECT_FLOAT_EQ(chat->chatAlpha, 1.0f);
  sim.RunFor(9.0);
  EXPECT_FLOAT_EQ(chat->chatAlpha, 0.0f);
  // A new line brings the whole list back to full opacity, not just itself.
  Say(0, KeyCode::T, "back");
  sim.RunFor(0.2);
  EXPECT_FLOAT_EQ(chat->chatAlpha, 1.0f);
  EXPECT_EQ(chat->messages.size(), 7u);
}

// The trigger is pulled straight on the gun manager, past the input layer, so it is the open chat
// line that has to hold the shot back. The ammunition count shows whether a shot was fired.
TEST_F(HudTest, WhileTypingTheGunDoesNotFire) {
  Players(2, "FFA", {0, 0});
  zt_GunManager* guns = On(0, [] { return zt_GameManager::Instance()->LocalPlayer->GetComponentInChildren<zt_GunManager>(true); });
  zt_Gun* gun = guns->GetCurrentWeapon();
  const int before = gun->bulletsLeft;
  Press(0, KeyCode::T);
  On(0, [&] { guns->SetFire(true); });
  sim.RunFor(0.5);
  On(0, [&] { guns->SetFire(false); });
  EXPECT_EQ(gun->bulletsLeft, before);
}

// --- scoreboard ---

TEST_F(HudTest, RowsAreOrderedByScoreWithinTheirTeamAndSpectatorsAreCounted) {
  // Player 1 scores twice and player 0 once against player 2, so player 1 must be listed first
  // although he did not join first. Player 3 leaves his team and must show up in the spectator
  // count instead of a panel.
  Players(4, "TDM", {1, 1, 2, 1});
  // Device 3 goes back to watching.
  On(3, [&] { client(3).SetLocalPlayerProperties({{PropertiesKeys::TeamKey, platform::net::Value(ToString(Team::None))}}); });
  Kill(1, 2);
  Kill(1, 2);
  Kill(0, 2);
  sim.RunFor(1.5);
  zt_UIScoreboard* board = Board(2);
  On(2, [&] { board->UpdateScoreboard(); });
  const auto team1 = board->Team1Panel();
  ASSERT_EQ(team1.size(), 2u);
  EXPECT_EQ(team1[0]->ActorNumber, client(1).LocalActorNumber());
  EXPECT_EQ(team1[0]->KillsText, "2");
  EXPECT_EQ(team1[1]->ActorNumber, client(0).LocalActorNumber());
  const auto team2 = board->Team2Panel();
  ASSERT_EQ(team2.size(), 1u);
  EXPECT_EQ(team2[0]->DeathsText, "3");
  EXPECT_FLOAT_EQ(team2[0]->BackgroundAlpha, 0.35f);
  EXPECT_EQ(board->SpectatorsCountText, "<b>1</b> SPECTATORS");
  EXPECT_EQ(board->MaxPlayerText, "4 VS 4");
  EXPECT_EQ(board->RoomNameText, "ROOM");
}

// The players are added by hand because all of them need the same nickname. Rows have to be found
// by actor number; a lookup by name would fold the three into one.
TEST_F(HudTest, PlayersWithOneNicknameEachKeepTheirOwnRow) {
  for (int i = 0; i < 3; ++i) AddPlayer("Ann", Hud());
  Host(0, MatchRoom("FFA", 600, 500, RoundStyle::OneMacht));
  Join(1);
  Join(2);
  JoinTeams({0, 0, 0});
  Kill(1, 0);
  sim.RunFor(1.5);
  zt_UIScoreboard* board = Board(0);
  On(0, [&] { board->UpdateScoreboard(); });
  const auto rows = board->TeamFFAPanel();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0]->ActorNumber, client(1).LocalActorNumber());
  EXPECT_EQ(rows[0]->KillsText, "1");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(board->GetPlayerScoreboardUI(client(i).LocalPlayer())->ActorNumber, client(i).LocalActorNumber());
}

// Nobody has scored, so only the order in which the rows were created decides: the newest stands
// on top.
TEST_F(HudTest, EqualScoresListTheLaterRowHigher) {
  Players(3, "FFA", {0, 0, 0});
  zt_UIScoreboard* board = Board(0);
  On(0, [&] { board->UpdateScoreboard(); });
  const auto rows = board->TeamFFAPanel();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_GT(rows[0]->creation, rows[1]->creation);
  EXPECT_GT(rows[1]->creation, rows[2]->creation);
}

// The master has a kick button for each other player and none for himself: two with three players,
// one once a player has left. The buttons must move when the master role does.
TEST_F(HudTest, TheNewMasterGetsKickButtonsAndTheOldOnesBoardHasNone) {
  Players(3, "FFA", {0, 0, 0});
  for (int i = 0; i < 3; ++i) On(i, [&] { zt_UIScoreboard::Instance()->UpdateScoreboard(); });
  auto kicks = [&](int i) {
    int n = 0;
    for (const auto& row : Board(i)->cachePlayerScoreboard()) n += row.KickButton ? 1 : 0;
    return n;
  };
  EXPECT_EQ(kicks(0), 2);
  EXPECT_EQ(kicks(1), 0);
  client(0).LeaveRoom();
  sim.RunFor(0.5);
  // The test does not rely on which of the two remaining players becomes master. Below, 3 - master
  // picks the other one, since the two devices are 1 and 2.
  const int master = client(1).CurrentRoom().MasterClientActorNumber() == client(1).LocalActorNumber() ? 1 : 2;
  EXPECT_EQ(kicks(master), 1);
  EXPECT_EQ(kicks(3 - master), 0);
}

// The limit is used up by OnTeamChanged; asking CanChangeTeam costs nothing. Once it is reached,
// opening the menu must leave the change button hidden.
TEST_F(HudTest, ATeamCanBeChangedMaxChangeTeamTimesInAll) {
  Players(2, "TDM", {1, 2});
  zt_UIScoreboard* board = Board(0);
  const int max = On(0, [] { return zt_GameData::Instance()->MaxChangeTeamTimes; });
  for (int n = 0; n < max; ++n) {
    EXPECT_TRUE(On(0, [&] { return board->CanChangeTeam(); })) << n;
    board->OnTeamChanged();
  }
  EXPECT_FALSE(On(0, [&] { return board->CanChangeTeam(); }));
  On(0, [&] { board->ShowMenu(true); });
  EXPECT_FALSE(board->changeTeamButtonShown);
  EXPECT_EQ(board->State, zt_UIScoreboard::RoomMenuState::Full);
}

// --- crosshair ---

TEST_F(HudTest, TheCrosshairFollowsTheGunType) {
  Players(2, "FFA", {0, 0});
  zt_GunManager* guns = On(0, [] { return zt_GameManager::Instance()->LocalPlayer->GetComponentInChildren<zt_GunManager>(true); });
  zt_UCrosshair* cross = Cross(0);
  struct Case {
    int slot;
    int style;
  };
  EXPECT_EQ(cross->currentCross, 0);
  // The primary gun comes last, so that returning to style 0 is a real change and not just the
  // starting value.
  for (const Case c : {Case{zt_GunManager::KnifeSlot, 1}, Case{zt_GunManager::Special, 3}, Case{zt_GunManager::Primary, 0}}) {
    On(0, [&] { guns->SwitchToSlot(c.slot); });
    sim.RunFor(1.5);
    EXPECT_EQ(cross->currentCross, c.style) << c.slot;
  }
  // Switching by gun id goes around the slots. The shotgun has a style of its own, and only the
  // chosen crosshair may stay shown.
  const int shotgun = On(0, [] { return zt_GameData::Instance()->GetWeaponID("Pump Shotgun"); });
  On(0, [&] { guns->SwitchToGunID(shotgun); });
  sim.RunFor(0.2);
  EXPECT_EQ(cross->currentCross, 2);
  EXPECT_TRUE(cross->Crosshairs[2].shown);
  EXPECT_FALSE(cross->Crosshairs[0].shown);
}

// The list holds four crosshairs, so ids 0 to 3 are valid and 4 is the first one beyond it. With
// the list emptied even id 0 is out of range, and firing or aiming then has to do nothing.
TEST_F(HudTest, ACrosshairIdOutsideTheListChangesNothing) {
  Players(1, "FFA", {0});
  zt_UCrosshair* cross = Cross(0);
  for (int id : {-1, 4, 100}) {
    On(0, [&] { cross->Change(id); });
    EXPECT_EQ(cross->currentCross, 0) << id;
  }
  EXPECT_TRUE(device(0).log().Contains("the id is more bigger that cross hair list length!"));
  cross->Crosshairs.clear();
  On(0, [&] {
    cross->Change(0);
    cross->OnFire();
    cross->OnAim(true);
  });
  sim.RunFor(0.1);
  EXPECT_FALSE(cross->isAim);
}

// A shot throws the size up to 75 and it eases back from there, to 50 at rest or 35 while aiming.
// A second shot within 0.1 s is ignored, so one step later the size is still the eased one; after
// another 0.12 s a shot counts again.
TEST_F(HudTest, FireKicksAtMostEveryTenthOfASecondAndAimingNarrowsAndFades) {
  Players(1, "FFA", {0});
  zt_UCrosshair* cross = Cross(0);
  On(0, [&] { cross->OnFire(); });
  EXPECT_FLOAT_EQ(cross->sizeDelta, 75.f);
  sim.Step();
  const float eased = cross->sizeDelta;
  EXPECT_LT(eased, 75.f);
  On(0, [&] { cross->OnFire(); });
  EXPECT_FLOAT_EQ(cross->sizeDelta, eased);
  sim.RunFor(0.12);
  On(0, [&] { cross->OnFire(); });
  EXPECT_FLOAT_EQ(cross->sizeDelta, 75.f);
  zt_GunManager* guns = On(0, [] { return zt_GameManager::Instance()->LocalPlayer->GetComponentInChildren<zt_GunManager>(true); });
  On(0, [&] { guns->SetAim(true); });
  // Easing only nears its target, so three seconds and a tolerance stand in for an exact end.
  sim.RunFor(3.0);
  EXPECT_NEAR(cross->sizeDelta, 35.f, 0.01f);
  EXPECT_NEAR(cross->alpha, 0.f, 0.01f);
  On(0, [&] { guns->SetAim(false); });
  sim.RunFor(3.0);
  EXPECT_NEAR(cross->sizeDelta, 50.f, 0.01f);
  EXPECT_NEAR(cross->alpha, 1.f, 0.01f);
  On(0, [&] { cross->OnHit(); });
  EXPECT_FLOAT_EQ(cross->hitAlpha, 1.f);
  sim.RunFor(0.5);
  EXPECT_LT(cross->hitAlpha, 1.f);
  // A hit during the fade starts the marker afresh at full opacity and its default size.
  On(0, [&] { cross->OnHit(); });
  EXPECT_FLOAT_EQ(cross->hitAlpha, 1.f);
  EXPECT_FLOAT_EQ(cross->hitSize, cross->defaultHitSize);
}

// A request to show the crosshair is refused while weapons are blocked. Releasing them brings it
// back without another call to Show.
TEST_F(HudTest, BlockedWeaponsKeepTheCrosshairHidden) {
  Players(1, "FFA", {0});
  zt_UCrosshair* cross = Cross(0);
  zt_GunManager* guns = On(0, [] { return zt_GameManager::Instance()->LocalPlayer->GetComponentInChildren<zt_GunManager>(true); });
  On(0, [&] { guns->BlockAllWeapons(); });
  On(0, [&] { cross->Show(true); });
  EXPECT_FALSE(cross->shown);
  On(0, [&] { guns->ReleaseWeapons(false); });
  EXPECT_TRUE(cross->shown);
}

// --- levels ---

TEST_F(HudTest, TheBannerShowsOnceWhenAKillCrossesALevelAndHidesAfterItsTime) {
  Players(2, "FFA", {0, 0});
  zt_LevelChecker* banner = Find<zt_LevelChecker>(0);
  // Recruit from 0, Private from 500: no banner until a kill takes the score there.
  int score = 0;
  // The score for a kill is not fixed here, so kills go on until 500 is reached, with 20 as a stop
  // against an endless loop. The banner is checked before each kill, while the score is still
  // below the level.
  for (int kills = 0; kills < 20 && score < 500; ++kills) {
    EXPECT_FALSE(banner->bannerShown) << score;
    Kill(0, 1);
    sim.RunFor(0.5);
    score = On(0, [] { return zt_LevelManager::GetRuntimeLocalScore(); });
  }
  ASSERT_GE(score, 500);
  ASSERT_LT(score, 1750);
  EXPECT_TRUE(banner->bannerShown);
  EXPECT_EQ(banner->levelText, "1");
  EXPECT_EQ(banner->soundsPlayed, 1);
  // Shown for the show animation and five seconds, then hidden through its hide animation.
  sim.RunFor(4.5);
  EXPECT_TRUE(banner->bannerShown);
  // The loop already ran 0.5 s after the deciding kill, so the check above is at 5 s and this one
  // ends at 7 s, with the hiding done.
  sim.RunFor(2.0);
  EXPECT_FALSE(banner->bannerShown);
  EXPECT_EQ(banner->animatorState, "hide");
}

// A score of 1000 lies between Private and Sergeant. Sergeant shows 1000 / 2000 = 0.5, measured
// from zero and not from the level before.
TEST(LevelPreview, ReachedLevelsKeepTheirFillTheFirstUnreachedShowsProgressAndLaterOnesNone) {
  const LevelInfo rows[] = {{"Recruit", 0, "r"}, {"Private", 500, "p"}, {"Sergeant", 2000, "s"}, {"Major", 5000, "m"}};
  bool detected = false;
  std::vector<zt_LevelPreviewUI> out(4);
  for (std::size_t i = 0; i < 4; ++i) {
    out[i].ProgressFill = 0.9f;  // the template's own
    // Set raises `detected` at the first unreached level, and the rows after it get -1 as their
    // score. Without that, Major would show 1000 / 5000 = 0.2 instead of nothing.
    out[i].Set(rows[i], detected ? -1 : 1000, detected);
  }
  EXPECT_FLOAT_EQ(out[0].ProgressFill, 1.0f);
  EXPECT_FLOAT_EQ(out[1].ProgressFill, 0.9f);
  EXPECT_FLOAT_EQ(out[2].ProgressFill, 0.5f);
  EXPECT_FLOAT_EQ(out[3].ProgressFill, 0.0f);
  EXPECT_EQ(out[1].NameText, "PRIVATE");
  EXPECT_EQ(out[1].XpText, "500XP");
}

}  // namespace
}  // namespace hud_test

namespace hud_test {
namespace {

// The limits are enforced while decoding, so a receiver does not depend on the sender having kept
// them. Targets 0 and 1 are known and 2 is the first unknown one; a text one character over the
// limit is already refused.
TEST(ChatMessage, CrossesTheWireUnchangedAndRefusesAnEmptyOrOverlongLineOrAnUnknownTarget) {
  record_test::ExpectRoundTrip(zt_ChatMessage{"hello", 1});
  record_test::ExpectEveryArgumentChecked(zt_ChatMessage{"hello", 0});
  struct Case {
    zt_ChatMessage message;
    const char* field;
  };
  const Case cases[] = {{{"", 0}, "'text'"}, {{std::string(zt_ChatMessage::kMaxLength + 1, 'x'), 0}, "'text'"}, {{"hi", 2}, "'target'"}};
  for (const Case& c : cases) {
    std::string error;
    // Encoding lets the bad values through, and the error must name the field that failed.
    EXPECT_FALSE(platform::net::DecodeArgs<zt_ChatMessage>(platform::net::EncodeArgs(c.message), error)) << c.field;
    EXPECT_NE(error.find(c.field), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace hud_test

namespace hud_test {
namespace {

// The touch buttons are events kept per device, so they are fired inside On. The chat event is a
// toggle: the first one opens the line and the second closes it.
TEST_F(HudTest, TheTouchKitButtonThrowsACallAndTheChatButtonOpensTheLine) {
  Players(1, "FFA", {0});
  On(0, [] { zt_TouchHelper::statics().OnKit.Fire(); });
  EXPECT_EQ(On(0, [] { return zt_GameManager::Instance()->LocalPlayer->GetComponent<zt_ThrowKits>()->AmountOfKits; }), 2);
  On(0, [] { zt_TouchHelper::statics().OnChatToggle.Fire(); });
  EXPECT_TRUE(Chatting(0));
  EXPECT_TRUE(Chat(0)->inputShown);
  On(0, [] { zt_TouchHelper::statics().OnChatToggle.Fire(); });
  EXPECT_FALSE(Chatting(0));
}

}  // namespace
}  // namespace hud_test

namespace hud_test {
namespace {

TEST_F(HudTest, HurtingAnotherPlayerFlashesTheHitMarkerOnTheShootersScreenOnly) {
  Players(2, "FFA", {0, 0});
  sim.RunFor(3.0);  // past the spawn protection
  const int victim = client(1).LocalActorNumber();
  On(0, [&] {
    // Device 0 holds its own copy of the victim, found by the actor that owns it. One hit box with
    // a collider is hurt directly, without aiming or a bullet, and the early return keeps it to a
    // single hit.
    for (auto* h : device(0).scene().FindObjectsOfType<zt_PlayerHealthManager>())
      if (h->networkView() && h->networkView()->ownerActor() == victim && h->BodyManager)
        for (const BodyHitBox& box : h->BodyManager->HitBoxs)
          if (box.collider) {
            box.collider->gameObject().GetComponent<zt_BodyPart>()->GetDamage(10.f, "p0", DamageCause::Player, platform::Vec3(0.f), 0);
            return;
          }
    ADD_FAILURE() << "no copy of the victim";
  });
  sim.RunFor(0.1);
  // The marker has been fading for 0.1 s, so it is only required to be visible, not at full
  // strength.
  EXPECT_GT(Cross(0)->hitAlpha, 0.f);
  EXPECT_EQ(Cross(1)->hitAlpha, 0.f);
}

}  // namespace
}  // namespace hud_test

namespace hud_test {
namespace {

// Press is not used because it lets go of the key after one step. Two seconds with the key down
// show that the board does not close on a timer, and a single step after the release must hide it.
TEST_F(HudTest, HoldingTheScoreboardKeyShowsTheBoardForExactlyAsLongAsItIsHeld) {
  Players(1, "FFA", {0});
  zt_UIScoreboard* board = Board(0);
  On(0, [&] { platform::Input::Of(device(0)).PressKey(KeyCode::N); });
  sim.Step();
  EXPECT_TRUE(board->scoreboardShown);
  EXPECT_TRUE(board->isScoreboardActive());
  sim.RunFor(2.0);
  EXPECT_TRUE(board->scoreboardShown);
  On(0, [&] { platform::Input::Of(device(0)).ReleaseKey(KeyCode::N); });
  sim.Step();
  EXPECT_FALSE(board->scoreboardShown);
  EXPECT_EQ(board->State, zt_UIScoreboard::RoomMenuState::Hidde);
}

}  // namespace
}  // namespace hud_test
